// The camera's setter, its default and the primary ray directions.
#include "scene/camera.h"

#include <cmath>

namespace rt {

Camera makeCamera(double centreX, double centreY, double centreZ, double rightX, double rightY,
                  double rightZ, double upX, double upY, double upZ, double eyeOffsetX,
                  double eyeOffsetY, double eyeOffsetZ) {
    Camera camera;
    camera.windowCentre = {centreX, centreY, centreZ};
    camera.right = {rightX, rightY, rightZ};
    camera.down = {-upX, -upY, -upZ};
    camera.eyeOffset = {eyeOffsetX, eyeOffsetY, eyeOffsetZ};
    camera.aspectRatio = std::sqrt(rightX * rightX + rightY * rightY + rightZ * rightZ) /
                         std::sqrt(upX * upX + upY * upY + upZ * upZ);
    return camera;
}

Camera defaultCamera() {
    const double centre = static_cast<double>(0.1f);
    return makeCamera(centre, centre, 1.0, 0.5, 0.0, 0.0, 0.0, 0.5, 0.0, 0.0, 0.0, 1.0);
}

Vector3 primaryRayDirection(const Camera& camera, int width, int height, double x, double y) {
    const double u = (x / static_cast<double>(width)) * 2.0 - 1.0;
    const double v = (y / static_cast<double>(height)) * 2.0 - 1.0;
    const Vector3 onWindow = (camera.right * u + camera.windowCentre) + camera.down * v;
    const Vector3 d = onWindow - eyePoint(camera);
    const double l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return {d.x / l, d.y / l, d.z / l};
}

} // namespace rt
