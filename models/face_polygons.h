// A model's face as Polygon records: a triangle as it is, a larger face as one
// polygon when convex and planar, else as triangles; degenerate faces dropped.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "geometry/vector3.h"

namespace rt {

// A face of four or more corners stays one polygon when every corner lies within
// this fraction of the face's longest edge of its mean plane.
inline constexpr double PLANARITY_TOLERANCE = 1e-6;
// Faces with more corners that need cutting are cut as a fan around the first
// corner instead of by ear clipping, whose cost grows with the cube of the count.
inline constexpr std::size_t MAX_EAR_CLIPPED_CORNERS = 256;

enum class FaceOutcome {
    Kept,         // one polygon with the face's corners in their order
    Triangulated, // several triangles, each in the face's winding
    Dropped,      // nothing the renderer could ever hit: repeated or collinear corners
};

using PolygonSink = std::function<void(std::span<const Vector3> corners)>;

// Whether the renderer could never hit the triangle (a, b, c): its normal is zero.
inline bool isDegenerateTriangle(Vector3 a, Vector3 b, Vector3 c) {
    const Vector3 n = cross(b - a, c - a);
    return n.x == 0.0 && n.y == 0.0 && n.z == 0.0;
}

// Corners repeated next to each other count once. `scratch` is reused between calls.
FaceOutcome facePolygons(std::span<const Vector3> corners, const PolygonSink& emit,
                         std::vector<Vector3>& scratch);

} // namespace rt
