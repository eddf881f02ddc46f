// intersectBox and intersectOctahedron: the ray's parameter interval clipped
// against the solid's face planes in order, ties kept by the plane met first.
#pragma once

#include "geometry/hit_distance.h"
#include "geometry/shapes.h"

namespace rt {

// Without `unitNormal` it leaves in ray.normal the face plane's normal as stored: a
// search normalises only the normal of the hit it keeps.
template <bool unitNormal = true, typename Solid>
double intersectConvexSolid(Ray& ray, const Solid& solid, int planeCount) {
    const Vector3 o = ray.origin;
    const Vector3 d = ray.direction;
    double tNear = 0.0;
    double tFar = NO_HIT_DISTANCE;
    Vector3 enterNormal;
    Vector3 exitNormal;
    for (int k = 0; k < planeCount && tFar >= tNear; ++k) {
        const FacePlane plane = facePlane(solid, k);
        const double num = dot(plane.normal, o - plane.point);
        const double den = dot(plane.normal, d);
        if (den < 0.0) {
            const double t = -num / den;
            if (t > tNear) {
                tNear = t;
                enterNormal = plane.normal;
            }
        } else if (den > 0.0) {
            const double t = -num / den;
            if (t < tFar) {
                tFar = t;
                exitNormal = plane.normal;
            }
        } else if (num > 0.0) {
            tNear = tFar + 1.0; // parallel and outside: the interval is empty
        }
    }
    if (tNear > tFar) {
        return NO_HIT_DISTANCE;
    }
    // Nothing entered ahead of the origin: it starts inside, the hit is where it leaves.
    const bool startsInside = tNear == 0.0;
    const double t = startsInside ? tFar : tNear;
    const Vector3 faceNormal = startsInside ? exitNormal : enterNormal;
    ray.normal = unitNormal ? normalize(faceNormal) : faceNormal;
    return recordHit(ray, t, o + d * t);
}

inline double intersectBox(Ray& ray, const BoxGeometry& box) {
    return intersectConvexSolid(ray, box, 6);
}

inline double intersectOctahedron(Ray& ray, const OctahedronGeometry& octahedron) {
    return intersectConvexSolid(ray, octahedron, 8);
}

} // namespace rt
