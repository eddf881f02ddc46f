// intersectPolygon: a fan of triangles around the first vertex, each tried by
// a plane hit and a barycentric test (strict on the fan edges, inclusive on the rim).
#pragma once

#include <cstddef>

#include "geometry/hit_distance.h"
#include <span>

#include "geometry/shapes.h"

namespace rt {

// The fan test over the vertices in order; their own count bounds the fan.
inline double intersectPolygonVertices(Ray& ray, std::span<const Vector3> v) {
    if (v.size() < 3) {
        return NO_HIT_DISTANCE;
    }
    const Vector3 o = ray.origin;
    const Vector3 d = ray.direction;
    for (std::size_t i = 2; i < v.size(); ++i) {
        const Vector3 e1 = v[i - 1] - v[0];
        const Vector3 e2 = v[i] - v[0];
        const Vector3 n = cross(e1, e2);
        const double t = -dot(n, o - v[0]) / dot(n, d);
        if (t < 0.0) {
            return NO_HIT_DISTANCE; // this plane lies behind: the rest are not tried
        }
        const Vector3 hit = o + d * t;
        const Vector3 w = hit - v[0];
        const double d11 = dot(e1, e1);
        const double d22 = dot(e2, e2);
        const double d12 = dot(e1, e2);
        const double w1 = dot(w, e1);
        const double w2 = dot(w, e2);
        const double den = d11 * d22 - d12 * d12;
        const double s = (d22 * w1 - d12 * w2) / den;
        const double r = (d11 * w2 - d12 * w1) / den;
        if (s > 0.0 && r > 0.0 && s + r <= 1.0) {
            ray.normal = n;
            return recordHit(ray, t, hit);
        }
    }
    return NO_HIT_DISTANCE;
}

inline double intersectPolygon(Ray& ray, const PolygonGeometry& polygon) {
    return intersectPolygonVertices(ray, polygon.vertices);
}

} // namespace rt
