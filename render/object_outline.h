// The one-pixel outline of one object as the picture shows it, for the window to
// draw over the picture when the object's record is selected.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "scene/camera.h"
#include "scene/scene.h"

namespace rt {

// For each pixel of a width x height picture (row-major, width * height bytes):
// 1 where the ray through the pixel's centre, (column + 0.5, row + 0.5) shot as
// pointUnderCursor shoots it, hits object `index` first and the ray of a
// 4-neighbour does not (or the neighbour lies outside the picture); else 0.
// `stop` is read once per row: when it is set, the result is empty. Empty too
// for a picture without pixels.
std::vector<std::uint8_t> objectOutline(const Scene& scene, const Camera& camera, int width,
                                        int height, std::size_t index,
                                        const std::atomic<bool>* stop = nullptr);

} // namespace rt
