// intersectSphere: the ray-sphere quadratic along the normalised direction,
// nearer root not behind the origin.
#pragma once

#include <cmath>

#include "geometry/hit_distance.h"
#include "scene/shapes.h"

namespace rt {

inline double intersectSphere(Ray& ray, const SphereGeometry& sphere) {
    const Vector3 u = normalize(ray.direction);
    const Vector3 p = ray.origin - sphere.centre;
    const double a = dot(u, u);
    const double b = 2.0 * dot(u, p);
    const double c = dot(p, p) - sphere.radius * sphere.radius;
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0) {
        return NO_HIT_DISTANCE;
    }
    const double m = -b / (2.0 * a);
    const double h = std::sqrt(disc) / (2.0 * a);
    if (m + h < 0.0) {
        return NO_HIT_DISTANCE;
    }
    const double t = (m - h >= 0.0) ? m - h : m + h;
    return recordHit(ray, t, ray.origin + u * t);
}

} // namespace rt
