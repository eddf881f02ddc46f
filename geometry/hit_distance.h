// Stores a found hit in the ray and returns its distance from the origin,
// the common last step of every intersection test.
#pragma once

#include "geometry/ray.h"

namespace rt {

// The distance is recomputed from the hit point, not taken from t: the search
// compares true distances even for directions that are not unit length.
inline double recordHit(Ray& ray, double t, Vector3 hitPoint) {
    ray.t = t;
    ray.hitPoint = hitPoint;
    return distance(hitPoint, ray.origin);
}

} // namespace rt
