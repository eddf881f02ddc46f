// Rays for the benchmarks: the primary rays of a scene's camera over a grid.
#pragma once

#include <vector>

#include "geometry/ray.h"
#include "scene/scene.h"

namespace rt::bench {

// The primary rays through the corners of a side x side picture, row by row.
inline std::vector<Ray> cameraRays(const Scene& scene, int side) {
    std::vector<Ray> rays;
    rays.reserve(static_cast<std::size_t>(side) * side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            rays.push_back(makeRay(eyePoint(scene.camera),
                                   primaryRayDirection(scene.camera, side, side, x, y)));
        }
    }
    return rays;
}

} // namespace rt::bench
