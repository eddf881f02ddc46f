// intersectSphere: the ray-sphere quadratic along the normalised direction,
// nearer root not behind the origin.
#pragma once

#include "geometry/hit_distance.h"
#include "geometry/quadratic.h"
#include "geometry/shapes.h"

namespace rt {

// `u` is normalize(ray.direction), which a search over many objects works out once.
inline double intersectSphereAlong(Ray& ray, const SphereGeometry& sphere, Vector3 u) {
    const Vector3 p = ray.origin - sphere.centre;
    const double a = dot(u, u);
    const double b = 2.0 * dot(u, p);
    const double c = dot(p, p) - sphere.radius * sphere.radius;
    double t;
    if (!nearestRootAhead(a, b, c, t)) {
        return NO_HIT_DISTANCE;
    }
    return recordHit(ray, t, ray.origin + u * t);
}

inline double intersectSphere(Ray& ray, const SphereGeometry& sphere) {
    return intersectSphereAlong(ray, sphere, normalize(ray.direction));
}

} // namespace rt
