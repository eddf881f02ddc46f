// Bvh: the bounding volume hierarchy over a scene's objects, kept with the
// scene and used by the nearest-hit search; plain data, built by buildAccelerator.
#pragma once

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

struct Bvh {
    bool built = false;
    std::uint32_t objectCount = 0; // the size of the object list it was built for
    std::vector<BvhNode> nodes;    // nodes[0] is the root, when there is one
    std::vector<std::uint32_t> objectOrder;
    // Objects without trustworthy finite bounds, tested by every search, in list order.
    std::vector<std::uint32_t> alwaysTested;
};

} // namespace rt
