// Rigid camera motions: one rotation matrix or one shift applied to the window
// centre, the right and down vectors and the eye offset alike.
#include "scene/camera_motion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "geometry/matrix3.h"

namespace rt {

namespace {

// How close an orbit may come to looking straight up or down (one degree).
constexpr double POLE_MARGIN = std::numbers::pi / 180.0;

// The rotation by `angle` radians about the unit axis `k` (right-handed).
Matrix3 rotationAbout(Vector3 k, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double t = 1.0 - c;
    return {{t * k.x * k.x + c, t * k.x * k.y - s * k.z, t * k.x * k.z + s * k.y,
             t * k.x * k.y + s * k.z, t * k.y * k.y + c, t * k.y * k.z - s * k.x,
             t * k.x * k.z - s * k.y, t * k.y * k.z + s * k.x, t * k.z * k.z + c}};
}

// The turned vectors' lengths differ from the old in their last bits, and so may
// their ratio, which sets the picture's size: the right and down vectors are then
// scaled by a few half-ulps each, the smallest pair of scales that gives the old
// ratio exactly. Lengths stay within 1e-14 of the turn's.
Camera withAspectOf(const Camera& camera, double aspectRatio) {
    constexpr double HALF_ULP = std::numeric_limits<double>::epsilon() / 2.0;
    constexpr int MOST_HALF_ULPS = 24;
    if (camera.aspectRatio == aspectRatio || !std::isfinite(aspectRatio)) {
        return camera;
    }
    for (int total = 1; total <= 2 * MOST_HALF_ULPS; ++total) {
        for (int i = -MOST_HALF_ULPS; i <= MOST_HALF_ULPS; ++i) {
            const int rest = total - std::abs(i);
            if (rest < 0 || rest > MOST_HALF_ULPS) {
                continue;
            }
            for (const int j : {rest, -rest}) {
                const Camera scaled =
                    makeCamera(camera.windowCentre, camera.right * (1.0 + i * HALF_ULP),
                               -(camera.down * (1.0 + j * HALF_ULP)), camera.eyeOffset);
                if (scaled.aspectRatio == aspectRatio) {
                    return scaled;
                }
            }
        }
    }
    return camera;
}

// The camera turned by `rotation` about `pivot`, every vector by the same matrix.
Camera turned(const Camera& camera, const Matrix3& rotation, Vector3 pivot) {
    Camera moved = camera;
    moved.windowCentre = pivot + rotation * (camera.windowCentre - pivot);
    moved.right = rotation * camera.right;
    moved.down = rotation * camera.down;
    moved.eyeOffset = rotation * camera.eyeOffset;
    // The aspect ratio as a record of these vectors would give it, so the picture
    // matches the scene that "Save Camera to Scene" writes; and the same as before.
    return withAspectOf(makeCamera(moved.windowCentre, moved.right, -moved.down, moved.eyeOffset),
                        camera.aspectRatio);
}

// The horizontal axis that a pitch turns about: across the view and the vertical,
// or the camera's right vector when it looks straight along the vertical.
Vector3 pitchAxis(const Camera& camera) {
    const Vector3 across = cross(viewDirection(camera), WORLD_UP);
    if (length(across) > 1e-12) {
        return normalize(across);
    }
    return normalize(camera.right);
}

} // namespace

Vector3 viewDirection(const Camera& camera) {
    return normalize(-camera.eyeOffset);
}

Camera orbitCamera(const Camera& camera, Vector3 pivot, double yaw, double pitch) {
    const Camera yawed = turned(camera, rotationAbout(WORLD_UP, yaw), pivot);
    // A turn by +angle about the pitch axis raises the view; the camera rises (looks
    // further down) for a positive pitch, so it turns by -pitch, within the poles.
    const double fromUp = std::acos(std::clamp(dot(viewDirection(yawed), WORLD_UP), -1.0, 1.0));
    const double lowest = fromUp - (std::numbers::pi - POLE_MARGIN);
    const double highest = fromUp - POLE_MARGIN;
    const double raise = std::clamp(-pitch, std::min(lowest, 0.0), std::max(highest, 0.0));
    if (raise == 0.0) {
        return yawed;
    }
    return turned(yawed, rotationAbout(pitchAxis(yawed), raise), pivot);
}

Camera panCamera(const Camera& camera, Vector3 shift) {
    Camera moved = camera;
    moved.windowCentre = camera.windowCentre + shift;
    return moved;
}

Vector3 panShift(const Camera& camera, int width, int height, double dx, double dy,
                 Vector3 anchor) {
    // Depths along the window's normal: a shift within the window's plane keeps the
    // anchor's ratio to the window, so the anchor follows the window's own motion.
    const Vector3 eye = eyePoint(camera);
    const Vector3 normal = cross(camera.right, camera.down);
    const double windowDepth = dot(camera.windowCentre - eye, normal);
    const double anchorDepth = dot(anchor - eye, normal);
    const double ratio = anchorDepth / windowDepth;
    const double scale = std::isfinite(ratio) && ratio > 0.0 ? ratio : 1.0;
    const Vector3 onWindow = camera.right * (2.0 * dx / static_cast<double>(width)) +
                             camera.down * (2.0 * dy / static_cast<double>(height));
    return -(onWindow * scale);
}

Camera dollyCamera(const Camera& camera, Vector3 target, double fraction) {
    return panCamera(camera, (target - eyePoint(camera)) * fraction);
}

} // namespace rt
