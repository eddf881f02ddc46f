// Which pixels show the object, one primary ray per pixel centre with the scene's
// nearest-hit search (only where its bounds project), then the shown pixels that
// border on pixels that do not.
#include "render/object_outline.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "geometry/object_bounds.h"
#include "scene/scene_search.h"

namespace rt {

namespace {

// The pixels whose centre rays are shot: columns [column0, column1), rows [row0, row1).
struct PixelRange {
    int column0 = 0;
    int column1 = 0;
    int row0 = 0;
    int row1 = 0;
};

// Where the ray from the eye through picture position (u, v) in -1..1 meets `point`:
// point - eye = t * (windowCentre + right * u + down * v - eye), solved by Cramer's
// rule. False when the point is not ahead of the eye or the camera is degenerate.
bool project(const Camera& camera, Vector3 point, double& u, double& v) {
    const Vector3 a = -camera.eyeOffset;
    const Vector3 b = camera.right;
    const Vector3 c = camera.down;
    const Vector3 x = point - eyePoint(camera);
    const double det = dot(a, cross(b, c));
    const double t = dot(x, cross(b, c)) / det;
    if (!(std::isfinite(t) && t > 0.0)) {
        return false;
    }
    u = dot(a, cross(x, c)) / det / t;
    v = dot(a, cross(b, x)) / det / t;
    return std::isfinite(u) && std::isfinite(v);
}

// Pixels beyond this distance from the projected bounds cannot show the object,
// the rounding of the projection included.
constexpr double MARGIN_PIXELS = 2.0;

// The pixels that can show object `index`: those within the projection of its
// bounds, or the whole picture when the bounds are unknown or reach behind the eye.
PixelRange pixelsThatCanShow(const Scene& scene, const Camera& camera, int width, int height,
                             std::size_t index) {
    const PixelRange whole{0, width, 0, height};
    if (index >= objectCount(scene)) {
        return {};
    }
    const ObjectBounds bounds = objectBounds(scene.shapes, static_cast<std::uint32_t>(index));
    if (bounds.reach == Reach::Never) {
        return {};
    }
    if (bounds.reach != Reach::Bounded) {
        return whole;
    }
    const Vector3 eye = eyePoint(camera);
    const Vector3 lo = bounds.box.lower;
    const Vector3 hi = bounds.box.upper;
    double farthest = 0.0;
    std::array<Vector3, 8> corners;
    for (int i = 0; i < 8; ++i) {
        corners[i] = {i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
        farthest = std::max(farthest, length(corners[i] - eye));
    }
    const double grow = bounds.slack * farthest;
    double xMin = INFINITY, xMax = -INFINITY, yMin = INFINITY, yMax = -INFINITY;
    for (int i = 0; i < 8; ++i) {
        const Vector3 corner = {i & 1 ? hi.x + grow : lo.x - grow,
                                i & 2 ? hi.y + grow : lo.y - grow,
                                i & 4 ? hi.z + grow : lo.z - grow};
        double u = 0.0;
        double v = 0.0;
        if (!project(camera, corner, u, v)) {
            return whole;
        }
        xMin = std::min(xMin, (u + 1.0) * 0.5 * width);
        xMax = std::max(xMax, (u + 1.0) * 0.5 * width);
        yMin = std::min(yMin, (v + 1.0) * 0.5 * height);
        yMax = std::max(yMax, (v + 1.0) * 0.5 * height);
    }
    // Pixel column c is shot at c + 0.5.
    const auto first = [](double from, int size) {
        return static_cast<int>(
            std::clamp(std::floor(from - MARGIN_PIXELS - 0.5), 0.0, static_cast<double>(size)));
    };
    const auto end = [](double to, int size) {
        return static_cast<int>(
            std::clamp(std::ceil(to + MARGIN_PIXELS), 0.0, static_cast<double>(size)));
    };
    return {first(xMin, width), end(xMax, width), first(yMin, height), end(yMax, height)};
}

// 1 where the object is the first hit of the pixel's centre ray.
std::vector<std::uint8_t> pixelsShowing(const Scene& scene, const Camera& camera, int width,
                                        int height, std::size_t index,
                                        const std::atomic<bool>& stop) {
    std::vector<std::uint8_t> shown(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height));
    const Vector3 eye = eyePoint(camera);
    const PixelRange range = pixelsThatCanShow(scene, camera, width, height, index);
    for (int row = range.row0; row < range.row1; ++row) {
        if (stop.load(std::memory_order_relaxed)) {
            return {};
        }
        for (int column = range.column0; column < range.column1; ++column) {
            Ray ray =
                makeRay(eye, primaryRayDirection(camera, width, height, column + 0.5, row + 0.5));
            if (findNearestHit(scene, stop, ray) && ray.objectIndex == index) {
                shown[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(column)] = 1;
            }
        }
    }
    if (stop.load(std::memory_order_relaxed)) {
        return {}; // the last row's search may have given up early
    }
    return shown;
}

} // namespace

std::vector<std::uint8_t> objectOutline(const Scene& scene, const Camera& camera, int width,
                                        int height, std::size_t index,
                                        const std::atomic<bool>* stop) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    const std::atomic<bool> neverStop{false};
    const std::vector<std::uint8_t> shown =
        pixelsShowing(scene, camera, width, height, index, stop != nullptr ? *stop : neverStop);
    if (shown.empty()) {
        return {};
    }
    const auto at = [&](int column, int row) {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(column);
    };
    // A neighbour outside the picture does not show the object.
    const auto showing = [&](int column, int row) {
        return column >= 0 && row >= 0 && column < width && row < height &&
               shown[at(column, row)] != 0;
    };
    std::vector<std::uint8_t> outline(shown.size());
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            if (showing(column, row) && (!showing(column - 1, row) || !showing(column + 1, row) ||
                                         !showing(column, row - 1) || !showing(column, row + 1))) {
                outline[at(column, row)] = 1;
            }
        }
    }
    return outline;
}

} // namespace rt
