// The hierarchy searches, compiled once per instruction set into the namespace named by
// RAYTRACER_VECTOR_TARGET: four children's bounds and four triangles tested at once.
#include "geometry/search_kernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

#include "geometry/float_bounds.h"
#include "geometry/nearest_hit.h"
#include "geometry/object_bounds.h"
#include "geometry/stored_intersection.h"

// Only what follows is built for the wider instruction set. The shared headers above
// keep the baseline: their inline functions are merged across objects at link time,
// and a baseline caller must never be handed a copy built for AVX2.
#if defined(RAYTRACER_VECTOR_TARGET_AVX2) && defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#elif defined(RAYTRACER_VECTOR_TARGET_AVX2)
#pragma GCC target("avx2")
#endif

#include "geometry/lanes.h"
#include "geometry/sphere_lanes.h"
#include "geometry/triangle_lanes.h"

#define RAYTRACER_STRINGIFY_NAME(x) #x
#define RAYTRACER_STRINGIFY(x) RAYTRACER_STRINGIFY_NAME(x)

namespace rt::RAYTRACER_VECTOR_TARGET {

namespace {

using lanes::Doubles;

constexpr double INFINITE = std::numeric_limits<double>::infinity();
// Rays beyond these go to the plain scan, so that no node test overflows.
constexpr double MAX_RAY_COORDINATE = MAX_BOUNDED_COORDINATE;
constexpr double MIN_RAY_DIRECTION = 1e-30;
// The inverse of a direction component smaller than 1 / HUGE_INVERSE (zero included)
// is replaced by HUGE_INVERSE: its slab then only rejects a node the ray moves away
// from, and only bounds the entry from below, as the true inverse would more tightly.
// Its exit lies beyond 1e287 times the scene's scale, where no hit can be.
constexpr double HUGE_INVERSE = 1e300;
// Relative margin on the slab parameters, far above their few roundings.
constexpr double SLAB_MARGIN = 1e-12;
// Absolute margin per unit of the scene's scale around the ray: covers the
// rounding of a reported hit point off the exact ray and of the inflated bounds.
constexpr double POSITION_MARGIN = 1e-13;

// Every comparison with a NaN or an infinity of this size fails, so finiteness
// needs no test of its own.
bool withinRayLimit(Vector3 v) {
    return std::fabs(v.x) <= MAX_RAY_COORDINATE && std::fabs(v.y) <= MAX_RAY_COORDINATE &&
           std::fabs(v.z) <= MAX_RAY_COORDINATE;
}

bool suitsHierarchy(const Ray& ray) {
    return withinRayLimit(ray.origin) && withinRayLimit(ray.direction) &&
           maxAbs(ray.direction) >= MIN_RAY_DIRECTION;
}

bool hierarchyMatches(const ShapeStore& shapes, const Bvh& hierarchy) {
    return hierarchy.built && hierarchy.objectCount == shapes.size();
}

double slabInverse(double d) {
    return std::fabs(d) * HUGE_INVERSE >= 1.0 ? 1.0 / d : std::copysign(HUGE_INVERSE, d);
}

// What the node test needs of one ray, worked out once per search, in every lane.
struct RayBounds {
    // The origin moved by the position margin, against the lower and the upper bounds:
    // the box grows by the margin without a step of the node test's own. Only the
    // wide nodes' test reads them (addSlabOrigins).
    Doubles lowOrigin[3];
    Doubles highOrigin[3];
    Doubles inverseDirection[3]; // finite: products with finite numbers are never NaN
    Doubles entryScale;          // the direction's length, rounded down by twice the margin
    Doubles reach;               // bounds the distance from the origin to any point of any node
    Doubles positionMargin;
    double reachValue;
    double positionMarginValue;
};

RayBounds rayBounds(const Ray& ray, const BoundingBox& root) {
    using lanes::broadcast;
    const Vector3 toLower = root.lower - ray.origin;
    const Vector3 toUpper = root.upper - ray.origin;
    const double farthest = std::max(maxAbs(toLower), maxAbs(toUpper));
    // Twice the largest coordinate distance exceeds the Euclidean distance to any
    // point of the root box, and of any node box however far its slack inflates it.
    const double reach = 2.0 * farthest;
    const double positionMargin = POSITION_MARGIN * (maxAbs(ray.origin) + reach);
    RayBounds r;
    r.inverseDirection[0] = broadcast(slabInverse(ray.direction.x));
    r.inverseDirection[1] = broadcast(slabInverse(ray.direction.y));
    r.inverseDirection[2] = broadcast(slabInverse(ray.direction.z));
    r.entryScale = broadcast(length(ray.direction) * (1.0 - 2.0 * SLAB_MARGIN));
    r.reach = broadcast(reach);
    r.positionMargin = broadcast(positionMargin);
    r.reachValue = reach;
    r.positionMarginValue = positionMargin;
    return r;
}

void addSlabOrigins(const Ray& ray, RayBounds& r) {
    const double origin[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    for (int axis = 0; axis < 3; ++axis) {
        r.lowOrigin[axis] = lanes::broadcast(origin[axis] + r.positionMarginValue);
        r.highOrigin[axis] = lanes::broadcast(origin[axis] - r.positionMarginValue);
    }
}

// A wide node's children's bounds and slacks, one coordinate per vector.
struct ChildLanes {
    Doubles lower[3];
    Doubles upper[3];
    Doubles slack;
};

// The stored floats, widened exactly.
inline ChildLanes childLanes(const WideNode& node) {
    using lanes::loadWidened;
    return {{loadWidened(node.lowerX.data()), loadWidened(node.lowerY.data()),
             loadWidened(node.lowerZ.data())},
            {loadWidened(node.upperX.data()), loadWidened(node.upperY.data()),
             loadWidened(node.upperZ.data())},
            loadWidened(node.slack.data())};
}

inline ChildLanes childLanes(const ExactWideBounds& exact) {
    using lanes::load;
    return {{load(exact.lowerX.data()), load(exact.lowerY.data()), load(exact.lowerZ.data())},
            {load(exact.upperX.data()), load(exact.upperY.data()), load(exact.upperZ.data())},
            load(exact.slack.data())};
}

// For each of four children: a lower bound on the distance of any hit that an object
// below can report, or INFINITE when the ray cannot produce one there. Never NaN
// inside: the inverses are finite and the bounds never NaN, so a product can overflow
// but not be 0 * inf. Each slab parameter is rounded a few times, relative to the
// reach and the origin's size: the position margin covers that many times over, and
// the slab margin the products' and the entry's relative roundings. The steps are
// ordered so that the slack's product runs beside the bounds' first subtraction.
inline Doubles childDistanceBound(const RayBounds& r, const ChildLanes& child) {
    using lanes::maximum;
    using lanes::minimum;
    const Doubles inflate = child.slack * r.reach;
    const Doubles x1 = (child.lower[0] - r.lowOrigin[0] - inflate) * r.inverseDirection[0];
    const Doubles x2 = (child.upper[0] - r.highOrigin[0] + inflate) * r.inverseDirection[0];
    const Doubles y1 = (child.lower[1] - r.lowOrigin[1] - inflate) * r.inverseDirection[1];
    const Doubles y2 = (child.upper[1] - r.highOrigin[1] + inflate) * r.inverseDirection[1];
    const Doubles z1 = (child.lower[2] - r.lowOrigin[2] - inflate) * r.inverseDirection[2];
    const Doubles z2 = (child.upper[2] - r.highOrigin[2] + inflate) * r.inverseDirection[2];
    // Hits never lie behind the origin, so the entry is at least 0; an exit below 0
    // then misses either way, and exit + |exit| * margin may be written exit * (1 + margin).
    const Doubles enter = maximum(maximum(lanes::broadcast(0.0), minimum(x1, x2)),
                                  maximum(minimum(y1, y2), minimum(z1, z2)));
    const Doubles exit = minimum(maximum(x1, x2), minimum(maximum(y1, y2), maximum(z1, z2)));
    const Doubles enterLow = enter * lanes::broadcast(1.0 - SLAB_MARGIN);
    const Doubles exitHigh = exit * lanes::broadcast(1.0 + SLAB_MARGIN);
    return lanes::select(enterLow > exitHigh, lanes::broadcast(INFINITE),
                         enter * r.entryScale - r.positionMargin);
}

// The flat list's entries, four at a time, by the same bound. Every entry is inflated
// by the list's largest slack; the origin is moved by that inflation instead of each
// bound, which rounds no worse (both are a few ulps of the coordinates, far below the
// position margin). The entry is at least 0, so an exit below 0 misses either way and
// exit + |exit| * margin may be written exit * (1 + margin).
inline Doubles flatDistanceBound(const RayBounds& r, const std::array<Doubles, 3>& lowOrigin,
                                 const std::array<Doubles, 3>& highOrigin, const FlatBounds& flat,
                                 std::size_t i) {
    using lanes::load;
    const std::array<const double*, 3> lower = {&flat.lowerX[i], &flat.lowerY[i], &flat.lowerZ[i]};
    const std::array<const double*, 3> upper = {&flat.upperX[i], &flat.upperY[i], &flat.upperZ[i]};
    Doubles enter = lanes::broadcast(0.0);
    Doubles exit = lanes::broadcast(INFINITE);
    for (int axis = 0; axis < 3; ++axis) {
        const Doubles t1 = (load(lower[axis]) - lowOrigin[axis]) * r.inverseDirection[axis];
        const Doubles t2 = (load(upper[axis]) - highOrigin[axis]) * r.inverseDirection[axis];
        enter = lanes::maximum(enter, lanes::minimum(t1, t2));
        exit = lanes::minimum(exit, lanes::maximum(t1, t2));
    }
    const Doubles enterLow = enter * lanes::broadcast(1.0 - SLAB_MARGIN);
    const Doubles exitHigh = exit * lanes::broadcast(1.0 + SLAB_MARGIN);
    return lanes::select(enterLow > exitHigh, lanes::broadcast(INFINITE),
                         enter * r.entryScale - r.positionMargin);
}

// The running answer of a hierarchy search: the same rule as the scan, which keeps
// the strictly nearer hit and, at equal distance, the one earlier in the list.
struct Nearest {
    Ray working;
    double distance = NO_HIT_DISTANCE;
    bool found = false;
    UnitDirection unit;

    bool beats(double d, std::uint32_t index, const Ray& ray) const {
        return d < distance || (found && d == distance && index < ray.objectIndex);
    }

    bool offer(const ShapeStore& shapes, std::uint32_t index, Ray& ray) {
        const double d = intersectStored(working, shapes, index, unit);
        if (!beats(d, index, ray)) {
            return false;
        }
        distance = d;
        found = true;
        ray.t = working.t;
        ray.hitPoint = working.hitPoint;
        ray.normal = keptNormal(shapes, index, working.normal);
        ray.objectIndex = index;
        return true;
    }

    // The lanes of a packet that report a hit, each kept by the rule above as if
    // offered alone.
    template <typename Hits, typename Indices, typename NormalOf>
    bool offerLanes(const Hits& h, const Indices& index, NormalOf normalOf, Ray& ray) {
        bool improved = false;
        for (unsigned bits = h.hits; bits != 0; bits &= bits - 1) {
            const int lane = __builtin_ctz(bits);
            if (!beats(h.distance[lane], index[lane], ray)) {
                continue;
            }
            distance = h.distance[lane];
            found = true;
            improved = true;
            ray.t = h.t[lane];
            ray.hitPoint = {h.hitX[lane], h.hitY[lane], h.hitZ[lane]};
            ray.normal = normalOf(lane);
            ray.objectIndex = index[lane];
        }
        return improved;
    }

    // Triangles as the leaf's packet test takes them; `index` gives each lane's object.
    bool offer(const std::uint32_t* firstVertex, std::uint32_t count, const std::uint32_t* index,
               const Vector3* pool, const LaneRay& lanes, Ray& ray) {
        const TriangleLaneHits hits = intersectTriangleLanes(lanes, firstVertex, count, pool);
        const auto normalOf = [&hits](int lane) {
            return Vector3{hits.normalX[lane], hits.normalY[lane], hits.normalZ[lane]};
        };
        return offerLanes(hits, index, normalOf, ray);
    }

    // A sphere's test stores no normal: the working ray's stays, as after a scalar test.
    bool offer(const SpherePacket& packet, const LaneRay& lanes, Ray& ray) {
        const Vector3 u = unit.of(ray);
        const LaneUnitRay along{lanes.ox,
                                lanes.oy,
                                lanes.oz,
                                lanes::broadcast(u.x),
                                lanes::broadcast(u.y),
                                lanes::broadcast(u.z)};
        const auto normalOf = [this](int) { return working.normal; };
        return offerLanes(intersectSphereLanes(along, packet), packet.index, normalOf, ray);
    }
};

constexpr std::uint32_t NO_HINT = std::numeric_limits<std::uint32_t>::max();

struct PendingEntry {
    std::uint32_t index; // an object of the flat list
    double distance;
};

// Offers the flat entries whose bounds the ray may reach, nearest bound first.
// Returns true when the search is over (stopped or settled).
template <typename Cutoff, typename Settled>
bool searchFlat(const ShapeStore& shapes, const FlatBounds& flat, const RayBounds& bounds,
                const std::atomic<bool>& stopRequested, Ray& ray, Nearest& nearest,
                std::uint32_t skip, const Cutoff& cutoff, const Settled& settled) {
    const double inflate = flat.slack * bounds.reachValue + bounds.positionMarginValue;
    std::array<Doubles, 3> lowOrigin;
    std::array<Doubles, 3> highOrigin;
    const double origin[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    for (int axis = 0; axis < 3; ++axis) {
        lowOrigin[axis] = lanes::broadcast(origin[axis] + inflate);
        highOrigin[axis] = lanes::broadcast(origin[axis] - inflate);
    }
    std::array<double, FLAT_BOUNDS_LIMIT> distance;
    for (std::size_t i = 0; i < flat.count; i += lanes::WIDTH) {
        lanes::store(&distance[i], flatDistanceBound(bounds, lowOrigin, highOrigin, flat, i));
    }
    std::array<PendingEntry, FLAT_BOUNDS_LIMIT> order;
    std::size_t candidates = 0;
    const double reachable = cutoff(nearest.distance);
    for (std::uint32_t i = 0; i < flat.count; ++i) {
        if (!(distance[i] <= reachable) || flat.index[i] == skip) {
            continue;
        }
        std::size_t at = candidates++;
        for (; at > 0 && order[at - 1].distance > distance[i]; --at) {
            order[at] = order[at - 1];
        }
        order[at] = {flat.index[i], distance[i]};
    }
    for (std::size_t k = 0; k < candidates; ++k) {
        if (order[k].distance > cutoff(nearest.distance)) {
            break; // the rest lie farther still
        }
        const bool improved = nearest.offer(shapes, order[k].index, ray);
        if (stopRequested.load(std::memory_order_relaxed) ||
            (improved && settled(nearest.distance))) {
            return true;
        }
    }
    return false;
}

// A child of a wide node waiting to be visited, with its bound.
struct PendingChild {
    std::uint32_t child;       // as the node refers to it
    const ChildRecord* record; // in the same node
    double distance;
};

// The tree's depth stays below 57 levels, and each wide node leaves at most three
// children waiting.
constexpr std::size_t WIDE_STACK_SIZE = 3 * 64;

// Tests the objects of one leaf. Returns true when the search is over.
template <typename Settled>
bool searchLeaf(const ShapeStore& shapes, const Bvh& bvh, const ChildRecord& leaf,
                const LaneRay& lanes, const std::atomic<bool>& stopRequested, Ray& ray,
                Nearest& nearest, std::uint32_t skip, const Settled& settled) {
    std::uint32_t i = leaf.first;
    // The hint, offered already, changes nothing when offered again.
    if (leaf.triangles > 0) {
        if (bvh.fetchAhead) {
            // A hit reads which objects the triangles are: fetched while they are tested.
            __builtin_prefetch(&bvh.objectOrder[i]);
        }
        const bool improved = nearest.offer(leaf.triangleVertex.data(), leaf.triangles,
                                            &bvh.objectOrder[i], shapes.vertexPool(), lanes, ray);
        if (stopRequested.load(std::memory_order_relaxed) ||
            (improved && settled(nearest.distance))) {
            return true;
        }
        i += leaf.triangles;
    }
    if (leaf.spheres != NO_PACKET) {
        const SpherePacket& packet = bvh.spherePackets[leaf.spheres];
        const bool improved = nearest.offer(packet, lanes, ray);
        if (stopRequested.load(std::memory_order_relaxed) ||
            (improved && settled(nearest.distance))) {
            return true;
        }
        i += packet.count;
    }
    for (; i < leaf.first + leaf.count; ++i) {
        const std::uint32_t index = bvh.objectOrder[i];
        if (index == skip) {
            continue;
        }
        const bool improved = nearest.offer(shapes, index, ray);
        if (stopRequested.load(std::memory_order_relaxed) ||
            (improved && settled(nearest.distance))) {
            return true;
        }
    }
    return false;
}

// Near the leaves of a tree too large for the caches (Bvh::fetchAhead), each node the
// walk goes on to would wait on memory after the one before. So as the children of a
// node go on the stack they are fetched: a leaf's triangles; a wide node's test lines,
// and those of its whole subtree when it holds at most this many nodes (two levels,
// about). A node's child records are fetched as its test begins. The waits overlap.
constexpr std::uint32_t SUBTREE_FETCH_NODES = 8;
constexpr std::size_t CACHE_LINE = 64;

// The node test reads a wide node's first two cache lines, a child's record lies in the last two.
constexpr std::size_t NODE_TEST_BYTES = offsetof(WideNode, record);
static_assert(NODE_TEST_BYTES == 2 * CACHE_LINE && sizeof(WideNode) == 4 * CACHE_LINE);

void fetchLines(const void* start, std::size_t lines) {
    const char* first = static_cast<const char*>(start);
    for (std::size_t line = 0; line < lines; ++line) {
        __builtin_prefetch(first + line * CACHE_LINE);
    }
}

// The test lines of the node, and of every node of its subtree when that is small.
void fetchSubtree(const Bvh& bvh, std::uint32_t node, std::uint32_t nodes) {
    const std::uint32_t fetched = nodes <= SUBTREE_FETCH_NODES ? nodes : 1;
    for (std::uint32_t k = 0; k < fetched; ++k) {
        fetchLines(&bvh.wide[node + k], NODE_TEST_BYTES / CACHE_LINE);
    }
}

// Nine doubles from anywhere in a line reach at most into the next.
void fetchTriangles(const Vector3* pool, const ChildRecord& leaf) {
    for (std::uint32_t i = 0; i < leaf.triangles; ++i) {
        const char* first = reinterpret_cast<const char*>(&pool[leaf.triangleVertex[i]]);
        __builtin_prefetch(first);
        __builtin_prefetch(first + 3 * sizeof(Vector3) - 1);
    }
}

// Walks the wide tree, nearer children first. Returns true when the search is over.
template <typename Cutoff, typename Settled>
bool searchWide(const ShapeStore& shapes, const Bvh& bvh, const RayBounds& bounds,
                const std::atomic<bool>& stopRequested, Ray& ray, Nearest& nearest,
                std::uint32_t skip, const Cutoff& cutoff, const Settled& settled) {
    const LaneRay lanes = laneRay(ray);
    std::array<PendingChild, WIDE_STACK_SIZE> stack;
    std::size_t pending = 0;
    std::uint32_t node = 0;
    while (true) {
        const WideNode& wide = bvh.wide[node];
        if (bvh.fetchAhead) {
            // The children's records, which the test does not read, are read right after it.
            fetchLines(wide.record.data(), sizeof(wide.record) / CACHE_LINE);
        }
        std::array<double, lanes::WIDTH> bound;
        lanes::store(bound.data(), childDistanceBound(bounds, childLanes(wide)));
        const double reachable = cutoff(nearest.distance);
        // Waiting children go on the stack farthest first, so the nearest comes off first.
        // Their order is settled on lane numbers, and each entry is written once.
        std::array<std::uint32_t, WIDE_NODE_WIDTH> order;
        std::uint32_t waiting = 0;
        // Unused lanes, whose bound is infinite, never wait.
        for (std::uint32_t lane = 0; lane < WIDE_NODE_WIDTH; ++lane) {
            const double d = bound[lane];
            if (!(d <= reachable)) {
                continue;
            }
            std::uint32_t at = waiting++;
            for (; at > 0 && bound[order[at - 1]] < d; --at) {
                order[at] = order[at - 1];
            }
            order[at] = lane;
        }
        // The nearest is taken at once, without a round trip through the stack.
        for (std::uint32_t k = 0; k + 1 < waiting; ++k) {
            const std::uint32_t lane = order[k];
            stack[pending++] = {wide.child[lane], &wide.record[lane], bound[lane]};
        }
        if (bvh.fetchAhead) {
            for (std::uint32_t k = waiting; k-- > 0;) {
                const std::uint32_t lane = order[k];
                if (wide.child[lane] == LEAF_CHILD) {
                    fetchTriangles(shapes.vertexPool(), wide.record[lane]);
                } else {
                    fetchSubtree(bvh, wide.child[lane], wide.record[lane].subtreeNodes);
                }
            }
        }
        if (waiting > 0) {
            const std::uint32_t first = order[waiting - 1];
            if ((wide.child[first] & LEAF_CHILD) == 0) {
                node = wide.child[first];
                continue;
            }
            if (searchLeaf(shapes, bvh, wide.record[first], lanes, stopRequested, ray, nearest,
                           skip, settled)) {
                return true;
            }
        }
        bool descended = false;
        while (pending > 0 && !descended) {
            // Read in place: a copy would load across the fields stored one by one
            // just before, which the processor cannot forward from its store buffer.
            const PendingChild& child = stack[--pending];
            if (child.distance > cutoff(nearest.distance)) {
                continue;
            }
            if ((child.child & LEAF_CHILD) == 0) {
                node = child.child;
                descended = true;
            } else if (searchLeaf(shapes, bvh, *child.record, lanes, stopRequested, ray, nearest,
                                  skip, settled)) {
                return true;
            }
        }
        if (!descended) {
            return false;
        }
    }
}

// Finds the nearest hit through the hierarchy, or its flat list for a few objects.
// `cutoff(distance)` gives the distance beyond which nothing can change the caller's
// answer any more, and `settled(distance)` whether the answer is already certain; the
// plain nearest-hit search uses neither. The object `hint` (if any) is tried first:
// the answer does not depend on the order in which objects are offered.
template <typename Cutoff, typename Settled>
bool searchHierarchy(const ShapeStore& shapes, const Bvh& bvh,
                     const std::atomic<bool>& stopRequested, Ray& ray, std::uint32_t hint,
                     const Cutoff& cutoff, const Settled& settled) {
    const auto stop = [&stopRequested] { return stopRequested.load(std::memory_order_relaxed); };
    if (stop()) {
        return false;
    }
    Nearest nearest{makeRay(ray.origin, ray.direction), NO_HIT_DISTANCE, false, UnitDirection{}};
    const std::uint32_t skip = hint < shapes.size() ? hint : NO_HINT;
    if (skip != NO_HINT) {
        const bool improved = nearest.offer(shapes, skip, ray);
        if (stop() || (improved && settled(nearest.distance))) {
            return nearest.found;
        }
    }
    for (const std::uint32_t index : bvh.alwaysTested) {
        if (index == skip) {
            continue;
        }
        const bool improved = nearest.offer(shapes, index, ray);
        if (stop() || (improved && settled(nearest.distance))) {
            return nearest.found;
        }
    }
    if (bvh.flat.count > 0) {
        const RayBounds bounds = rayBounds(ray, bvh.flat.all);
        searchFlat(shapes, bvh.flat, bounds, stopRequested, ray, nearest, skip, cutoff, settled);
    } else if (!bvh.wide.empty()) {
        RayBounds bounds = rayBounds(ray, bvh.bounds);
        addSlabOrigins(ray, bounds);
        searchWide(shapes, bvh, bounds, stopRequested, ray, nearest, skip, cutoff, settled);
    }
    return nearest.found;
}

bool findNearestHitKernel(const ShapeStore& shapes, const Bvh& hierarchy,
                          const std::atomic<bool>& stopRequested, Ray& ray) {
    if (!hierarchyMatches(shapes, hierarchy) || hierarchy.scanIsCheaper || !suitsHierarchy(ray)) {
        return findNearestHitLinear(shapes, stopRequested, ray);
    }
    return searchHierarchy(
        shapes, hierarchy, stopRequested, ray, NO_HINT, [](double nearest) { return nearest; },
        [](double) { return false; });
}

bool nearestHitWithinKernel(const ShapeStore& shapes, const Bvh& hierarchy,
                            const std::atomic<bool>& stopRequested, Ray& ray, double limit,
                            std::uint32_t& hint) {
    // Early answers rely on t and the reported distance agreeing for a unit direction.
    const double lengthSquared = dot(ray.direction, ray.direction);
    const bool unitDirection = std::fabs(lengthSquared - 1.0) <= 1e-12;
    if (!hierarchyMatches(shapes, hierarchy) || !suitsHierarchy(ray) || !unitDirection) {
        return findNearestHitKernel(shapes, hierarchy, stopRequested, ray) && limit >= ray.t;
    }
    // For a unit direction a reported distance d and its t differ only by rounding:
    // |d - t| stays far below DISTANCE_MARGIN * (d + |origin|). So once a hit with
    // t surely at most `limit` is known, the nearest one (no farther) has one too;
    // and objects surely farther than `limit` cannot decide the answer.
    constexpr double DISTANCE_MARGIN = 1e-11;
    const double originSize = maxAbs(ray.origin);
    const double farthestUseful =
        (limit + DISTANCE_MARGIN * originSize) * (1.0 + 2.0 * DISTANCE_MARGIN);
    const auto cutoff = [farthestUseful](double nearest) {
        return std::min(nearest, farthestUseful);
    };
    const auto settled = [limit, originSize](double nearest) {
        const double largestT = nearest * (1.0 + DISTANCE_MARGIN) + DISTANCE_MARGIN * originSize;
        return largestT * (1.0 + DISTANCE_MARGIN) <= limit;
    };
    // A settled search stops at a hit whose own t is within the limit by the same bound.
    return searchHierarchy(shapes, hierarchy, stopRequested, ray, hint, cutoff, settled) &&
           limit >= ray.t;
}

template <typename Bounds>
void childDistanceBoundsKernel(const Ray& ray, const BoundingBox& root, const Bounds& children,
                               std::array<double, WIDE_NODE_WIDTH>& out) {
    RayBounds bounds = rayBounds(ray, root);
    addSlabOrigins(ray, bounds);
    lanes::store(out.data(), childDistanceBound(bounds, childLanes(children)));
}

} // namespace

extern const SearchKernels searchKernels{
    RAYTRACER_STRINGIFY(RAYTRACER_VECTOR_TARGET), findNearestHitKernel, nearestHitWithinKernel,
    childDistanceBoundsKernel<WideNode>, childDistanceBoundsKernel<ExactWideBounds>};

} // namespace rt::RAYTRACER_VECTOR_TARGET

#if defined(RAYTRACER_VECTOR_TARGET_AVX2) && defined(__clang__)
#pragma clang attribute pop
#endif
