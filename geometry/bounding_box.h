// BoundingBox: an axis-aligned box given by its lower and upper corners, with
// the few operations that building a bounding volume hierarchy needs.
#pragma once

#include <algorithm>
#include <limits>

#include "geometry/vector3.h"

namespace rt {

struct BoundingBox {
    Vector3 lower{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                  std::numeric_limits<double>::infinity()};
    Vector3 upper{-std::numeric_limits<double>::infinity(),
                  -std::numeric_limits<double>::infinity(),
                  -std::numeric_limits<double>::infinity()};
};

inline Vector3 componentMin(Vector3 a, Vector3 b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
inline Vector3 componentMax(Vector3 a, Vector3 b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

inline void include(BoundingBox& box, Vector3 point) {
    box.lower = componentMin(box.lower, point);
    box.upper = componentMax(box.upper, point);
}

inline void include(BoundingBox& box, const BoundingBox& other) {
    box.lower = componentMin(box.lower, other.lower);
    box.upper = componentMax(box.upper, other.upper);
}

inline bool isEmpty(const BoundingBox& box) {
    return !(box.lower.x <= box.upper.x && box.lower.y <= box.upper.y &&
             box.lower.z <= box.upper.z);
}

inline Vector3 centre(const BoundingBox& box) {
    return (box.lower + box.upper) * 0.5;
}

// Half the surface area, the measure the surface-area heuristic weighs by.
inline double halfArea(const BoundingBox& box) {
    if (isEmpty(box)) {
        return 0.0;
    }
    const Vector3 e = box.upper - box.lower;
    return e.x * e.y + e.y * e.z + e.z * e.x;
}

inline double component(Vector3 v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

} // namespace rt
