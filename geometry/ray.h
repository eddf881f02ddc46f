// Ray: origin and direction in, and the result fields that the nearest-hit
// search fills in place of a separate hit record.
#pragma once

#include <cstdint>

#include "geometry/vector3.h"

namespace rt {

// The miss sentinel of every intersection test; about a hundredth of the largest double.
inline constexpr double NO_HIT_DISTANCE = 1.7976931348623156e+306;

struct Ray {
    Vector3 origin;
    Vector3 direction;
    // Results, meaningful only after a search that reported a hit.
    double t = 0.0;
    Vector3 hitPoint;
    std::uint32_t objectIndex = 0;
    Vector3 normal; // stored by polygon, box and octahedron tests only
};

constexpr Ray makeRay(Vector3 origin, Vector3 direction) {
    Ray ray;
    ray.origin = origin;
    ray.direction = direction;
    return ray;
}

} // namespace rt
