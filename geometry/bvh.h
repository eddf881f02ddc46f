// Bvh: the bounding volume hierarchy over a scene's objects, kept with the
// scene and used by the nearest-hit search; plain data, built by buildAccelerator.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/bounding_box.h"

namespace rt {

// A node of the binary tree that the builder makes first. A node's children are stored depth
// first: the first child right after the node, the second at `first`. A leaf holds `count`
// entries of objectOrder from `first`.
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

// Writes a box into lane i of a record that keeps boxes coordinate by coordinate
// (arrays lowerX to upperZ), as the flat bounds and a wide node's exact bounds do.
template <typename BoxLanes>
void storeBoxLane(BoxLanes& lanes, std::size_t i, const BoundingBox& box) {
    lanes.lowerX[i] = box.lower.x;
    lanes.lowerY[i] = box.lower.y;
    lanes.lowerZ[i] = box.lower.z;
    lanes.upperX[i] = box.upper.x;
    lanes.upperY[i] = box.upper.y;
    lanes.upperZ[i] = box.upper.z;
}

// Children per wide node: one vector per coordinate of their bounds.
inline constexpr std::uint32_t WIDE_NODE_WIDTH = 4;
inline constexpr std::uint32_t NO_PACKET = 0xffffffffu;

// What the search reads of a child once it takes it, kept in the parent node: for a
// leaf its objects; for a wide node the size of its subtree, so that a small subtree
// can be fetched from memory at once.
struct alignas(32) ChildRecord {
    using Indices = std::array<std::uint32_t, WIDE_NODE_WIDTH>;
    std::uint32_t first = 0;     // a leaf's start in objectOrder
    std::uint32_t count = 0;     // its number of objects
    std::uint16_t triangles = 0; // how many leading objects are triangles tested together
    // A wide node's subtree: how many wide nodes it holds, itself included. They lie
    // side by side in Bvh::wide from the child on. Capped at the largest uint16.
    std::uint16_t subtreeNodes = 0;
    std::uint32_t spheres = NO_PACKET; // the spheres after them as a SpherePacket, or NO_PACKET
    // Where each of those triangles starts in the shape store's vertex pool, which the
    // packet test reads: no vertex is held twice. Unused lanes repeat the first.
    Indices triangleVertex{};
};
static_assert(sizeof(ChildRecord) == 32);

// A wide node's reference to a child: a wide node's index, or LEAF_CHILD for a leaf;
// an unused lane holds NO_CHILD and bounds at +infinity, which no ray reaches, and
// unused lanes come last.
inline constexpr std::uint32_t LEAF_CHILD = 0x80000000u;
inline constexpr std::uint32_t NO_CHILD = 0xffffffffu;

// Up to four nodes of the binary tree side by side, for a test of all their bounds at
// once. The test reads only the first two cache lines: each lane's binary node's bounds
// and slack as floats rounded outward (see float_bounds.h), so its box encloses the
// exact one, and the children's references. The children's records follow in the same
// node, so taking a child needs no further address.
struct alignas(64) WideNode {
    using Lanes = std::array<float, WIDE_NODE_WIDTH>;
    using Indices = std::array<std::uint32_t, WIDE_NODE_WIDTH>;
    Lanes lowerX{}, lowerY{}, lowerZ{};
    Lanes upperX{}, upperY{}, upperZ{};
    Lanes slack{};
    Indices child{NO_CHILD, NO_CHILD, NO_CHILD, NO_CHILD};
    std::array<ChildRecord, WIDE_NODE_WIDTH> record{};
};
static_assert(sizeof(WideNode) == 256);

// The spheres of a leaf after its triangles, coordinate by coordinate.
struct alignas(64) SpherePacket {
    using Lanes = std::array<double, WIDE_NODE_WIDTH>;
    Lanes cx{}, cy{}, cz{}, radius{};
    std::array<std::uint32_t, WIDE_NODE_WIDTH> index{};
    std::uint32_t count = 0;
};

struct Bvh {
    bool built = false;
    std::uint32_t objectCount = 0; // the size of the object list it was built for
    BoundingBox bounds;            // encloses every object of the tree
    std::vector<std::uint32_t> objectOrder;
    // The tree with four children per node, which the search walks; wide[0] is the root.
    // Each node's subtree follows it, so a subtree takes one stretch of memory.
    // (The builder's binary tree is gathered into it and then let go.)
    std::vector<WideNode> wide;
    std::vector<SpherePacket> spherePackets;
    // Objects without trustworthy finite bounds, tested by every search, in list order.
    std::vector<std::uint32_t> alwaysTested;
    // The same objects as the tree, for the flat search of a small scene.
    FlatBounds flat;
    // So few and cheap objects that testing them all costs less than any set-up:
    // the nearest-hit search then scans them.
    bool scanIsCheaper = false;
    // The tree and what its leaves test take more memory than the caches hold: the
    // search then fetches ahead what it will soon read (see search_kernels.cpp).
    bool fetchAhead = false;
};

} // namespace rt
