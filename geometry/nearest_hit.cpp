// The nearest-hit search: the plain scan of every object in list order, and the
// same answer through the bounding volume hierarchy, which skips a node only when
// no object below it can report a hit at or nearer than the best found so far.
#include "geometry/nearest_hit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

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

bool findNearestHitLinear(std::span<const Shape> shapes, const std::atomic<bool>& stopRequested,
                          Ray& ray) {
    if (stopRequested.load(std::memory_order_relaxed)) {
        return false;
    }
    // Tests write into a private ray so that a farther hit never disturbs the result.
    Ray working = makeRay(ray.origin, ray.direction);
    double nearest = NO_HIT_DISTANCE;
    const auto count = static_cast<std::uint32_t>(shapes.size());
    for (std::uint32_t i = 0; i < count; ++i) {
        const double d = intersectShape(working, shapes[i]);
        if (d < nearest) {
            nearest = d;
            ray.t = working.t;
            ray.hitPoint = working.hitPoint;
            ray.normal = working.normal;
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

bool suitsHierarchy(const Ray& ray) {
    return isFinite(ray.origin) && isFinite(ray.direction) &&
           maxAbs(ray.origin) <= MAX_RAY_COORDINATE &&
           maxAbs(ray.direction) <= MAX_RAY_COORDINATE &&
           maxAbs(ray.direction) >= MIN_RAY_DIRECTION;
}

bool hierarchyMatches(std::span<const Shape> shapes, const Bvh& hierarchy) {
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

// The running answer of a hierarchy search: the same rule as the scan, which keeps
// the strictly nearer hit and, at equal distance, the one earlier in the list.
struct Nearest {
    Ray working;
    double distance = NO_HIT_DISTANCE;
    bool found = false;

    bool offer(std::span<const Shape> shapes, std::uint32_t index, Ray& ray) {
        const double d = intersectShape(working, shapes[index]);
        if (d < distance || (found && d == distance && index < ray.objectIndex)) {
            distance = d;
            found = true;
            ray.t = working.t;
            ray.hitPoint = working.hitPoint;
            ray.normal = working.normal;
            ray.objectIndex = index;
            return true;
        }
        return false;
    }
};

// Finds the nearest hit through the hierarchy. `cutoff(distance)` gives the distance
// beyond which nothing can change the caller's answer any more, and `settled(distance)`
// whether the answer is already certain; the plain nearest-hit search uses neither.
template <typename Cutoff, typename Settled>
bool searchHierarchy(std::span<const Shape> shapes, const Bvh& bvh,
                     const std::atomic<bool>& stopRequested, Ray& ray, Cutoff cutoff,
                     Settled settled) {
    const auto stop = [&stopRequested] { return stopRequested.load(std::memory_order_relaxed); };
    if (stop()) {
        return false;
    }
    Nearest nearest{makeRay(ray.origin, ray.direction)};
    for (const std::uint32_t index : bvh.alwaysTested) {
        const bool improved = nearest.offer(shapes, index, ray);
        if (stop() || (improved && settled(nearest.distance))) {
            return nearest.found;
        }
    }
    if (bvh.nodes.empty()) {
        return nearest.found;
    }
    const RayBounds bounds = rayBounds(ray, bvh.nodes[0].bounds);
    struct Pending {
        std::uint32_t node;
        double distance;
    };
    std::array<Pending, 64> stack; // the builder keeps the depth well below this
    std::size_t pending = 0;
    Pending current{0, nodeDistanceBound(bounds, bvh.nodes[0])};
    while (true) {
        if (current.distance <= cutoff(nearest.distance)) {
            const BvhNode& node = bvh.nodes[current.node];
            if (node.count > 0) {
                for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
                    const bool improved = nearest.offer(shapes, bvh.objectOrder[i], ray);
                    if (stop() || (improved && settled(nearest.distance))) {
                        return nearest.found;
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
            break;
        }
        current = stack[--pending];
    }
    return nearest.found;
}

} // namespace

bool findNearestHit(std::span<const Shape> shapes, const Bvh& hierarchy,
                    const std::atomic<bool>& stopRequested, Ray& ray) {
    if (!hierarchyMatches(shapes, hierarchy) || !suitsHierarchy(ray)) {
        return findNearestHitLinear(shapes, stopRequested, ray);
    }
    return searchHierarchy(
        shapes, hierarchy, stopRequested, ray, [](double nearest) { return nearest; },
        [](double) { return false; });
}

bool nearestHitWithin(std::span<const Shape> shapes, const Bvh& hierarchy,
                      const std::atomic<bool>& stopRequested, Ray& ray, double limit) {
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
    return searchHierarchy(shapes, hierarchy, stopRequested, ray, cutoff, settled) &&
           limit >= ray.t;
}

} // namespace rt
