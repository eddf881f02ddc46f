// Bvh: the bounding volume hierarchy over a scene's objects, kept with the
// scene and used by the nearest-hit search; plain data, built by buildAccelerator.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "geometry/bounding_box.h"

namespace rt {

// One cache line per node. A node's children are stored depth first: the first child right after
// the node, the second at `first`. A leaf holds `count` entries of objectOrder from `first`.
struct alignas(64) BvhNode {
    BoundingBox bounds;
    // How far, per unit of distance from the ray origin, a reported hit point of
    // an object below may lie outside `bounds` through rounding.
    double slack = 0.0;
    std::uint32_t first = 0;
    std::uint32_t count = 0; // 0 for an interior node
};

// Up to this many bounded objects the search tests every object's own bounds,
// two at a time, instead of walking the tree: with so few, a walk costs more than it saves.
inline constexpr std::uint32_t FLAT_BOUNDS_LIMIT = 16;

// The bounds of a few objects, coordinate by coordinate, padded to an even count.
struct FlatBounds {
    std::uint32_t count = 0; // 0: the tree is searched
    BoundingBox all;         // encloses every entry
    double slack = 0.0;      // the largest of the entries' slacks
    alignas(16) std::array<double, FLAT_BOUNDS_LIMIT> lowerX{}, lowerY{}, lowerZ{};
    alignas(16) std::array<double, FLAT_BOUNDS_LIMIT> upperX{}, upperY{}, upperZ{};
    std::array<std::uint32_t, FLAT_BOUNDS_LIMIT> index{};
};

struct Bvh {
    bool built = false;
    std::uint32_t objectCount = 0; // the size of the object list it was built for
    std::vector<BvhNode> nodes;    // nodes[0] is the root, when there is one
    std::vector<std::uint32_t> objectOrder;
    // Objects without trustworthy finite bounds, tested by every search, in list order.
    std::vector<std::uint32_t> alwaysTested;
    // The same objects as the tree, for the flat search of a small scene.
    FlatBounds flat;
    // So few and cheap objects that testing them all costs less than any set-up:
    // the nearest-hit search then scans them.
    bool scanIsCheaper = false;
};

} // namespace rt
