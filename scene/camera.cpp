// The camera's setter, its default and the primary ray directions.
#include "scene/camera.h"

#include <cmath>

namespace rt {

Camera makeCamera(Vector3 windowCentre, Vector3 right, Vector3 up, Vector3 eyeOffset) {
    Camera camera;
    camera.windowCentre = windowCentre;
    camera.right = right;
    // Stored pointing down because picture rows grow downward in primaryRayDirection.
    camera.down = -up;
    camera.eyeOffset = eyeOffset;
    // From the vectors' lengths, not their components: right and up both 0.5 long give 1.0.
    camera.aspectRatio = std::sqrt(dot(right, right)) / std::sqrt(dot(up, up));
    return camera;
}

Camera defaultCamera() {
    const double centre = static_cast<double>(0.1f);
    return makeCamera({centre, centre, 1.0}, {0.5, 0.0, 0.0}, {0.0, 0.5, 0.0}, {0.0, 0.0, 1.0});
}

Vector3 primaryRayDirection(const Camera& camera, int width, int height, double x, double y) {
    // x = 0 maps to u = -1 at the left edge, x = width to +1 and width / 2 to the window centre; v
    // works the same down the window.
    const double u = (x / static_cast<double>(width)) * 2.0 - 1.0;
    const double v = (y / static_cast<double>(height)) * 2.0 - 1.0;
    const Vector3 onWindow = (camera.right * u + camera.windowCentre) + camera.down * v;
    const Vector3 d = onWindow - eyePoint(camera);
    const double l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return {d.x / l, d.y / l, d.z / l};
}

} // namespace rt
