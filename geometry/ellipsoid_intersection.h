// intersectEllipsoid: the ray mapped back through the inverse axis matrix and
// met with the unit sphere there; the hit is reported in scene coordinates.
#pragma once

#include "geometry/hit_distance.h"
#include "geometry/quadratic.h"
#include "geometry/shapes.h"

namespace rt {

inline double intersectEllipsoid(Ray& ray, const EllipsoidGeometry& ellipsoid) {
    if (!ellipsoid.invertible) {
        return NO_HIT_DISTANCE; // a flat ellipsoid has no inside to meet
    }
    const Vector3 o = ray.origin;
    const Vector3 d = ray.direction;
    const Vector3 dLocal = ellipsoid.inverse * d;
    const Vector3 pLocal = ellipsoid.inverse * (o - ellipsoid.centre);
    const double a = dot(dLocal, dLocal);
    const double b = 2.0 * dot(dLocal, pLocal);
    const double c = dot(pLocal, pLocal) - 1.0;
    double t;
    if (!nearestRootAhead(a, b, c, t)) {
        return NO_HIT_DISTANCE;
    }
    return recordHit(ray, t, o + d * t);
}

} // namespace rt
