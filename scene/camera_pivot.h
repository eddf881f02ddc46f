// The points a camera motion turns about or heads for: the scene under the
// cursor, or, over the background, the middle of what the scene holds.
#pragma once

#include <optional>

#include "scene/scene.h"

namespace rt {

// The nearest hit of the ray from `camera` through position (x, y) of a width x
// height picture (in pixels from its top-left corner); nothing over the background.
std::optional<Vector3> pointUnderCursor(const Scene& scene, const Camera& camera, int width,
                                        int height, double x, double y);

// The centre of the box around every object that has finite bounds; nothing
// when no object has.
std::optional<Vector3> sceneBoundsCentre(const Scene& scene);

// What an orbit turns about: the point under the cursor, else the centre of the
// scene's bounds, else the camera's window centre.
Vector3 orbitPivot(const Scene& scene, const Camera& camera, int width, int height, double x,
                   double y);

// What a dolly heads for: the point under the cursor, else the point of the
// cursor's ray as far from the eye as the orbit's fallback pivot.
Vector3 dollyTarget(const Scene& scene, const Camera& camera, int width, int height, double x,
                    double y);

} // namespace rt
