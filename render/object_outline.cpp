// Which pixels show the object, one primary ray per pixel centre with the scene's
// nearest-hit search, then the shown pixels that border on pixels that do not.
#include "render/object_outline.h"

#include "scene/scene_search.h"

namespace rt {

namespace {

// 1 where the object is the first hit of the pixel's centre ray.
std::vector<std::uint8_t> pixelsShowing(const Scene& scene, const Camera& camera, int width,
                                        int height, std::size_t index,
                                        const std::atomic<bool>& stop) {
    std::vector<std::uint8_t> shown(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height));
    const Vector3 eye = eyePoint(camera);
    for (int row = 0; row < height; ++row) {
        if (stop.load(std::memory_order_relaxed)) {
            return {};
        }
        for (int column = 0; column < width; ++column) {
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
