// The core's own pictures of a scene, rendered without the window, for the window's
// suites to hold what it shows against.
#pragma once

#include <atomic>
#include <cstdint>

#include "app_test_support.h"
#include "render/offscreen_image.h"
#include "render/pack_pixel.h"
#include "render/parallel_frame.h"
#include "render/pixels.h"
#include "shading/render_context.h"

namespace rt::test {

// The core's frame of `scene` as the window draws it: the same target, client and options.
inline Picture coreFrame(const Scene& scene, const RenderOptions& options, RenderMode mode,
                         PictureSize client, int block = 1) {
    const std::atomic<bool> stop{false};
    ParallelFrameSettings settings;
    settings.mode = mode;
    settings.threads = 2;
    settings.block = block;
    OffscreenImage image;
    renderFrameParallel(scene, options, stop, settings, client.width, client.height, image,
                        [](int, int) {});
    Picture picture;
    const auto size = image.copyPixels(picture.pixels);
    picture.width = size->width;
    picture.height = size->height;
    return picture;
}

// The core's packed pixel (x, y) of a frame of `size`.
inline std::uint32_t referencePixel(const Scene& scene, const RenderOptions& options,
                                    RenderMode mode, int x, int y, PictureSize size) {
    const std::atomic<bool> stop{false};
    Random random;
    const RenderContext context{scene, options, stop, random};
    return packPixel(computePixel(context, mode, x, y, size.width, size.height));
}

} // namespace rt::test
