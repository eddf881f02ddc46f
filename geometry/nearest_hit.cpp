// The nearest-hit search: the plain scan of every object in list order, and the
// same answer through the bounding volume hierarchy, which skips a node only when
// no object below it can report a hit at or nearer than the best found so far.
#include "geometry/nearest_hit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <emmintrin.h>

#include "geometry/convex_solid_intersection.h"
#include "geometry/ellipsoid_intersection.h"
#include "geometry/object_bounds.h"
#include "geometry/polygon_intersection.h"
#include "geometry/sphere_intersection.h"

namespace rt {

double intersectShape(Ray& ray, const Shape& shape) {
    switch (kindOf(shape)) {
    case ObjectKind::Sphere:
        return intersectSphere(ray, *std::get_if<SphereGeometry>(&shape));
    case ObjectKind::Box:
        return intersectBox(ray, *std::get_if<BoxGeometry>(&shape));
    case ObjectKind::Polygon:
        return intersectPolygon(ray, *std::get_if<PolygonGeometry>(&shape));
    case ObjectKind::Ellipsoid:
        return intersectEllipsoid(ray, *std::get_if<EllipsoidGeometry>(&shape));
    case ObjectKind::Octahedron:
        return intersectOctahedron(ray, *std::get_if<OctahedronGeometry>(&shape));
    }
    return NO_HIT_DISTANCE;
}

namespace {

// The unit direction of one search's ray, normalised on the first sphere test and
// kept for the others: every sphere test of the ray would compute the same bits.
class UnitDirection {
public:
    Vector3 of(const Ray& ray) {
        if (!known_) {
            unit_ = normalize(ray.direction);
            known_ = true;
        }
        return unit_;
    }

private:
    Vector3 unit_;
    bool known_ = false;
};

double intersectStored(Ray& ray, const ShapeStore& shapes, std::uint32_t i, UnitDirection& unit) {
    const ShapeRef r = shapes.ref(i);
    switch (r.kind) {
    case ObjectKind::Sphere:
        return intersectSphereAlong(ray, shapes.sphere(r.index), unit.of(ray));
    case ObjectKind::Box:
        return intersectConvexSolid<false>(ray, shapes.box(r.index), 6);
    case ObjectKind::Polygon:
        return intersectPolygonVertices(ray, shapes.polygonVertices(r.index));
    case ObjectKind::Ellipsoid:
        return intersectEllipsoid(ray, shapes.ellipsoid(r.index));
    case ObjectKind::Octahedron:
        return intersectConvexSolid<false>(ray, shapes.octahedron(r.index), 8);
    }
    return NO_HIT_DISTANCE;
}

// The normal of a kept hit as the object's own test reports it: intersectStored
// leaves the solids' face normals to be normalised here, for the kept hit only.
Vector3 keptNormal(const ShapeStore& shapes, std::uint32_t i, Vector3 normal) {
    const ObjectKind kind = shapes.kindAt(i);
    const bool solid = kind == ObjectKind::Box || kind == ObjectKind::Octahedron;
    return solid ? normalize(normal) : normal;
}

} // namespace

double intersectShape(Ray& ray, const ShapeStore& shapes, std::uint32_t i) {
    const ShapeRef r = shapes.ref(i);
    switch (r.kind) {
    case ObjectKind::Sphere:
        return intersectSphere(ray, shapes.sphere(r.index));
    case ObjectKind::Box:
        return intersectBox(ray, shapes.box(r.index));
    case ObjectKind::Polygon:
        return intersectPolygonVertices(ray, shapes.polygonVertices(r.index));
    case ObjectKind::Ellipsoid:
        return intersectEllipsoid(ray, shapes.ellipsoid(r.index));
    case ObjectKind::Octahedron:
        return intersectOctahedron(ray, shapes.octahedron(r.index));
    }
    return NO_HIT_DISTANCE;
}

bool findNearestHitLinear(const ShapeStore& shapes, const std::atomic<bool>& stopRequested,
                          Ray& ray) {
    if (stopRequested.load(std::memory_order_relaxed)) {
        return false;
    }
    // Tests write into a private ray so that a farther hit never disturbs the result.
    Ray working = makeRay(ray.origin, ray.direction);
    double nearest = NO_HIT_DISTANCE;
    UnitDirection unit;
    const auto count = static_cast<std::uint32_t>(shapes.size());
    for (std::uint32_t i = 0; i < count; ++i) {
        const double d = intersectStored(working, shapes, i, unit);
        if (d < nearest) {
            nearest = d;
            ray.t = working.t;
            ray.hitPoint = working.hitPoint;
            ray.normal = keptNormal(shapes, i, working.normal);
            ray.objectIndex = i;
        }
        if (stopRequested.load(std::memory_order_relaxed)) {
            break;
        }
    }
    return nearest < NO_HIT_DISTANCE;
}

namespace {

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

// What the node test needs of one ray, worked out once per search.
struct RayBounds {
    Vector3 origin;
    Vector3 inverseDirection; // finite: products with finite numbers are never NaN
    double directionLength;   // rounded down by the margin
    double reach;             // bounds the distance from the origin to any point of any node
    double positionMargin;
};

RayBounds rayBounds(const Ray& ray, const BoundingBox& root) {
    RayBounds r;
    r.origin = ray.origin;
    r.inverseDirection = {slabInverse(ray.direction.x), slabInverse(ray.direction.y),
                          slabInverse(ray.direction.z)};
    const Vector3 toLower = root.lower - ray.origin;
    const Vector3 toUpper = root.upper - ray.origin;
    const double farthest = std::max(maxAbs(toLower), maxAbs(toUpper));
    r.directionLength = length(ray.direction) * (1.0 - SLAB_MARGIN);
    // Twice the largest coordinate distance exceeds the Euclidean distance to any
    // point of the root box, and of any node box however far its slack inflates it.
    r.reach = 2.0 * farthest;
    r.positionMargin = POSITION_MARGIN * (maxAbs(ray.origin) + r.reach);
    return r;
}

// A lower bound on the distance of any hit that an object below the node can
// report, or INFINITE when the ray cannot produce one there. Never NaN inside:
// bounds and inverses are finite, so a product can overflow but not be 0 * inf.
inline double nodeDistanceBound(const RayBounds& r, const BvhNode& node) {
    const double inflate = node.slack * r.reach + r.positionMargin;
    const Vector3 o = r.origin;
    const Vector3 inv = r.inverseDirection;
    const Vector3 lower = node.bounds.lower;
    const Vector3 upper = node.bounds.upper;
    const double x1 = (lower.x - inflate - o.x) * inv.x;
    const double x2 = (upper.x + inflate - o.x) * inv.x;
    const double y1 = (lower.y - inflate - o.y) * inv.y;
    const double y2 = (upper.y + inflate - o.y) * inv.y;
    const double z1 = (lower.z - inflate - o.z) * inv.z;
    const double z2 = (upper.z + inflate - o.z) * inv.z;
    // Hits never lie behind the origin, so the entry is at least 0.
    const double enter =
        std::max(std::max(0.0, std::min(x1, x2)), std::max(std::min(y1, y2), std::min(z1, z2)));
    const double exit = std::min(std::max(x1, x2), std::min(std::max(y1, y2), std::max(z1, z2)));
    const double enterLow = enter * (1.0 - SLAB_MARGIN);
    const double exitHigh = exit + std::fabs(exit) * SLAB_MARGIN;
    if (enterLow > exitHigh) {
        return INFINITE;
    }
    return enterLow * r.directionLength - r.positionMargin;
}

// What the flat list's bound needs of one ray, broadcast into both lanes. Every
// entry is inflated by the list's largest slack; the origin is moved by that
// inflation instead of each bound, which rounds no worse (both are a few ulps of
// the coordinates, far below the position margin).
struct FlatRay {
    __m128d lowOrigin[3];  // origin + inflation, taken from lower bounds
    __m128d highOrigin[3]; // origin - inflation, taken from upper bounds
    __m128d inverse[3];
    __m128d enterScale;
    __m128d exitScale;
    __m128d directionLength;
    __m128d positionMargin;
};

FlatRay flatRay(const RayBounds& r, const FlatBounds& flat) {
    const double inflate = flat.slack * r.reach + r.positionMargin;
    const std::array<double, 3> o = {r.origin.x, r.origin.y, r.origin.z};
    const std::array<double, 3> inv = {r.inverseDirection.x, r.inverseDirection.y,
                                       r.inverseDirection.z};
    FlatRay f;
    for (int axis = 0; axis < 3; ++axis) {
        f.lowOrigin[axis] = _mm_set1_pd(o[axis] + inflate);
        f.highOrigin[axis] = _mm_set1_pd(o[axis] - inflate);
        f.inverse[axis] = _mm_set1_pd(inv[axis]);
    }
    f.enterScale = _mm_set1_pd(1.0 - SLAB_MARGIN);
    f.exitScale = _mm_set1_pd(1.0 + SLAB_MARGIN);
    f.directionLength = _mm_set1_pd(r.directionLength);
    f.positionMargin = _mm_set1_pd(r.positionMargin);
    return f;
}

// The node test's lower bound for two flat entries at once. The entry is at least
// 0, so an exit below 0 misses either way and exit + |exit| * margin may be
// written exit * (1 + margin).
inline __m128d flatDistanceBoundPair(const FlatRay& f, const FlatBounds& flat, std::size_t i) {
    const std::array<const double*, 3> lower = {&flat.lowerX[i], &flat.lowerY[i], &flat.lowerZ[i]};
    const std::array<const double*, 3> upper = {&flat.upperX[i], &flat.upperY[i], &flat.upperZ[i]};
    __m128d enter = _mm_setzero_pd();
    __m128d exit = _mm_set1_pd(INFINITE);
    for (int axis = 0; axis < 3; ++axis) {
        const __m128d t1 =
            _mm_mul_pd(_mm_sub_pd(_mm_load_pd(lower[axis]), f.lowOrigin[axis]), f.inverse[axis]);
        const __m128d t2 =
            _mm_mul_pd(_mm_sub_pd(_mm_load_pd(upper[axis]), f.highOrigin[axis]), f.inverse[axis]);
        enter = _mm_max_pd(enter, _mm_min_pd(t1, t2));
        exit = _mm_min_pd(exit, _mm_max_pd(t1, t2));
    }
    const __m128d enterLow = _mm_mul_pd(enter, f.enterScale);
    const __m128d exitHigh = _mm_mul_pd(exit, f.exitScale);
    const __m128d bound = _mm_sub_pd(_mm_mul_pd(enterLow, f.directionLength), f.positionMargin);
    const __m128d missed = _mm_cmpgt_pd(enterLow, exitHigh);
    return _mm_or_pd(_mm_and_pd(missed, _mm_set1_pd(INFINITE)), _mm_andnot_pd(missed, bound));
}

// The running answer of a hierarchy search: the same rule as the scan, which keeps
// the strictly nearer hit and, at equal distance, the one earlier in the list.
struct Nearest {
    Ray working;
    double distance = NO_HIT_DISTANCE;
    bool found = false;
    UnitDirection unit;

    bool offer(const ShapeStore& shapes, std::uint32_t index, Ray& ray) {
        const double d = intersectStored(working, shapes, index, unit);
        if (d < distance || (found && d == distance && index < ray.objectIndex)) {
            distance = d;
            found = true;
            ray.t = working.t;
            ray.hitPoint = working.hitPoint;
            ray.normal = keptNormal(shapes, index, working.normal);
            ray.objectIndex = index;
            return true;
        }
        return false;
    }
};

constexpr std::uint32_t NO_HINT = std::numeric_limits<std::uint32_t>::max();

struct Pending {
    std::uint32_t node; // a node of the tree, or an object of the flat list
    double distance;
};

// Offers the flat entries whose bounds the ray may reach, nearest bound first.
// Returns true when the search is over (stopped or settled).
template <typename Cutoff, typename Settled>
bool searchFlat(const ShapeStore& shapes, const FlatBounds& flat, const RayBounds& bounds,
                const std::atomic<bool>& stopRequested, Ray& ray, Nearest& nearest,
                std::uint32_t skip, Cutoff cutoff, Settled settled) {
    alignas(16) std::array<double, FLAT_BOUNDS_LIMIT> distance;
    const FlatRay f = flatRay(bounds, flat);
    for (std::size_t i = 0; i < flat.count; i += 2) {
        _mm_store_pd(&distance[i], flatDistanceBoundPair(f, flat, i));
    }
    std::array<Pending, FLAT_BOUNDS_LIMIT> order;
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
        const bool improved = nearest.offer(shapes, order[k].node, ray);
        if (stopRequested.load(std::memory_order_relaxed) ||
            (improved && settled(nearest.distance))) {
            return true;
        }
    }
    return false;
}

// Walks the tree, nearer child first. Returns true when the search is over.
template <typename Cutoff, typename Settled>
bool searchTree(const ShapeStore& shapes, const Bvh& bvh, const RayBounds& bounds,
                const std::atomic<bool>& stopRequested, Ray& ray, Nearest& nearest,
                std::uint32_t skip, Cutoff cutoff, Settled settled) {
    std::array<Pending, 64> stack; // the builder keeps the depth well below this
    std::size_t pending = 0;
    Pending current{0, nodeDistanceBound(bounds, bvh.nodes[0])};
    while (true) {
        if (current.distance <= cutoff(nearest.distance)) {
            const BvhNode& node = bvh.nodes[current.node];
            if (node.count > 0) {
                for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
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
            } else {
                // Visit the nearer child first; the other waits with its bound.
                Pending first{current.node + 1,
                              nodeDistanceBound(bounds, bvh.nodes[current.node + 1])};
                Pending second{node.first, nodeDistanceBound(bounds, bvh.nodes[node.first])};
                if (second.distance < first.distance) {
                    std::swap(first, second);
                }
                stack[pending++] = second;
                current = first;
                continue;
            }
        }
        if (pending == 0) {
            return false;
        }
        current = stack[--pending];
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
                     Cutoff cutoff, Settled settled) {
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
    } else if (!bvh.nodes.empty()) {
        const RayBounds bounds = rayBounds(ray, bvh.nodes[0].bounds);
        searchTree(shapes, bvh, bounds, stopRequested, ray, nearest, skip, cutoff, settled);
    }
    return nearest.found;
}

bool nearestHitWithinFrom(const ShapeStore& shapes, const Bvh& hierarchy,
                          const std::atomic<bool>& stopRequested, Ray& ray, double limit,
                          std::uint32_t hint) {
    // Early answers rely on t and the reported distance agreeing for a unit direction.
    const double lengthSquared = dot(ray.direction, ray.direction);
    const bool unitDirection = std::fabs(lengthSquared - 1.0) <= 1e-12;
    if (!hierarchyMatches(shapes, hierarchy) || !suitsHierarchy(ray) || !unitDirection) {
        return findNearestHit(shapes, hierarchy, stopRequested, ray) && limit >= ray.t;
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

} // namespace

bool findNearestHit(const ShapeStore& shapes, const Bvh& hierarchy,
                    const std::atomic<bool>& stopRequested, Ray& ray) {
    if (!hierarchyMatches(shapes, hierarchy) || hierarchy.scanIsCheaper || !suitsHierarchy(ray)) {
        return findNearestHitLinear(shapes, stopRequested, ray);
    }
    return searchHierarchy(
        shapes, hierarchy, stopRequested, ray, NO_HINT, [](double nearest) { return nearest; },
        [](double) { return false; });
}

bool nearestHitWithin(const ShapeStore& shapes, const Bvh& hierarchy,
                      const std::atomic<bool>& stopRequested, Ray& ray, double limit) {
    std::uint32_t blocker = NO_HINT;
    return nearestHitWithin(shapes, hierarchy, stopRequested, ray, limit, blocker);
}

bool nearestHitWithin(const ShapeStore& shapes, const Bvh& hierarchy,
                      const std::atomic<bool>& stopRequested, Ray& ray, double limit,
                      std::uint32_t& blocker) {
    const bool isBlocked =
        nearestHitWithinFrom(shapes, hierarchy, stopRequested, ray, limit, blocker);
    // An unblocked ray forgets the blocker, so that a lit stretch of surface does
    // not pay for one needless test per shadow ray.
    blocker = isBlocked ? ray.objectIndex : NO_HINT;
    return isBlocked;
}

} // namespace rt
