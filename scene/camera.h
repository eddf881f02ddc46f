// Camera: a view window in space with the eye behind it, the default view,
// and the primary ray direction through any position of a W x H picture.
#pragma once

#include "geometry/vector3.h"

namespace rt {

struct Camera {
    Vector3 windowCentre;
    Vector3 right;     // window centre to the middle of its right edge
    Vector3 down;      // window centre to the middle of its bottom edge (the negated up vector)
    Vector3 eyeOffset; // window centre to the eye
    double aspectRatio = 1.0; // |right| / |up|
};

// The four vectors in the order a scene file lists them.
Camera makeCamera(Vector3 windowCentre, Vector3 right, Vector3 up, Vector3 eyeOffset);

// The view before any scene is loaded: the window centre's x and y are the float
// nearest 0.1 widened to double, as the original program stored them.
Camera defaultCamera();

inline Vector3 eyePoint(const Camera& camera) {
    return camera.windowCentre + camera.eyeOffset;
}

// The unit direction from the eye through picture position (x, y), measured in
// pixels from the top-left corner of a width x height picture.
Vector3 primaryRayDirection(const Camera& camera, int width, int height, double x, double y);

} // namespace rt
