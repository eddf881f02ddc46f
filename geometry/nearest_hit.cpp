// The nearest-hit search: every object's test in list order, keeping the
// strictly nearest distance, with the stop flag polled between objects.
#include "geometry/nearest_hit.h"

#include "geometry/convex_solid_intersection.h"
#include "geometry/ellipsoid_intersection.h"
#include "geometry/polygon_intersection.h"
#include "geometry/sphere_intersection.h"

namespace rt {

double intersectObject(Ray& ray, const SceneObject& object) {
    switch (object.kind) {
    case ObjectKind::Sphere:
        return intersectSphere(ray, *std::get_if<SphereGeometry>(&object.geometry));
    case ObjectKind::Box:
        return intersectBox(ray, *std::get_if<BoxGeometry>(&object.geometry));
    case ObjectKind::Polygon:
        return intersectPolygon(ray, *std::get_if<PolygonGeometry>(&object.geometry));
    case ObjectKind::Ellipsoid:
        return intersectEllipsoid(ray, *std::get_if<EllipsoidGeometry>(&object.geometry));
    case ObjectKind::Octahedron:
        return intersectOctahedron(ray, *std::get_if<OctahedronGeometry>(&object.geometry));
    }
    return NO_HIT_DISTANCE;
}

bool findNearestHitLinear(const Scene& scene, const std::atomic<bool>& stopRequested, Ray& ray) {
    if (stopRequested.load(std::memory_order_relaxed)) {
        return false;
    }
    // Tests write into a private ray so that a farther hit never disturbs the result.
    Ray working = makeRay(ray.origin, ray.direction);
    double nearest = NO_HIT_DISTANCE;
    const std::uint32_t count = objectCount(scene);
    for (std::uint32_t i = 0; i < count; ++i) {
        const double d = intersectObject(working, objectAt(scene, i));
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

bool findNearestHit(const Scene& scene, const std::atomic<bool>& stopRequested, Ray& ray) {
    return findNearestHitLinear(scene, stopRequested, ray);
}

} // namespace rt
