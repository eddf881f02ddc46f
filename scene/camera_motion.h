// Moving a camera as one rigid body: orbit about a point, pan, dolly. Each motion
// turns or shifts all four vectors together, so lengths, angles and aspect stay.
#pragma once

#include "geometry/vector3.h"
#include "scene/camera.h"

namespace rt {

// The world's vertical axis, about which an orbit turns left and right.
inline constexpr Vector3 WORLD_UP{0.0, 1.0, 0.0};

// The camera turned about `pivot`: first by `yaw` radians about the vertical axis
// through the pivot, then by `pitch` radians about the camera's own horizontal axis
// (positive pitch looks further down on the pivot). The pitch stops short of looking
// straight along the vertical axis, where the turn to the left would lose its sense.
Camera orbitCamera(const Camera& camera, Vector3 pivot, double yaw, double pitch);

// The camera moved by `shift`, its direction unchanged.
Camera panCamera(const Camera& camera, Vector3 shift);

// The shift that keeps the point `anchor` under the cursor when the cursor moves by
// (dx, dy) pixels over a width x height picture: the anchor's depth sets the scale.
Vector3 panShift(const Camera& camera, int width, int height, double dx, double dy, Vector3 anchor);

// The camera moved toward `target` by `fraction` of the eye's distance to it (a
// negative fraction moves away); steps shrink as the target comes near.
Camera dollyCamera(const Camera& camera, Vector3 target, double fraction);

// The unit direction the camera looks in: from the eye through the window centre.
Vector3 viewDirection(const Camera& camera);

} // namespace rt
