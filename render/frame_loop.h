// The frame loop: the picture fitted to the camera's aspect inside the client
// area, then every pixel in row order into a pixel target, honouring a stop.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "render/pack_pixel.h"
#include "render/pixels.h"

namespace rt {

struct PictureSize {
    int width = 0;
    int height = 0;
};

// Shrinks exactly one side of the client area (truncating toward zero) so that
// width / height matches `aspectRatio`; an aspect of 0, infinity or NaN leaves no pixel.
PictureSize fitPicture(int clientWidth, int clientHeight, double aspectRatio);

// Where a frame's pixels go: the application's off-screen image or a plain buffer.
template <typename T>
concept PixelTarget = requires(T target, int x, int y, std::uint32_t pixel) {
    target.startFrame(x, y); // client width and height; all black
    target.setPixel(x, y, pixel);
    target.finishFrame(x, y); // the fitted width and height
};

// A target that also keeps each pixel's linear colour, as it was before packPixel
// limited and packed it, for the floating-point picture files.
template <typename T>
concept LinearColourTarget = requires(T target, int x, int y, Vector3 colour) {
    target.setColour(x, y, colour);
};

template <PixelTarget Target> void drawPixel(Target& target, int x, int y, Vector3 colour) {
    if constexpr (LinearColourTarget<Target>) {
        target.setColour(x, y, colour);
    }
    target.setPixel(x, y, packPixel(colour));
}

// How many primary rays a row makes at a time, ahead of their searches.
inline constexpr int RAYS_MADE_AHEAD = 8;

// The pixels (0, y), (step, y), (2 step, y) ... of a width x height picture in Preview,
// Normals or Depth, each drawn by `draw(x, colour)`. Each is shaded after the next one's
// search, while what its shading reads arrives from memory; the drawing order and the
// stops stay those of a plain loop. Returns false when a stop cut the row short.
template <typename Draw>
bool renderHitRow(const RenderContext& context, RenderMode mode, int y, PictureSize size, int step,
                  Draw draw) {
    std::array<Ray, RAYS_MADE_AHEAD> rays;
    PrimaryHit previous;
    for (int x = 0, k = 0; x < size.width; x += step, k = (k + 1) % RAYS_MADE_AHEAD) {
        if (k == 0) {
            const int left = (size.width - 1 - x) / step + 1;
            const auto count = static_cast<std::size_t>(std::min(RAYS_MADE_AHEAD, left));
            primaryRays(context.scene.camera, size.width, size.height, x, y, step,
                        std::span(rays).first(count));
        }
        const PrimaryHit hit = findPrimaryHit(context, rays[static_cast<std::size_t>(k)]);
        // A stop that rose during this search lands on this pixel: it is still drawn.
        const bool stoppedInSearch = context.stopRequested;
        if (x > 0) {
            draw(x - step, shadePrimaryHit(context, mode, previous));
        }
        if (stoppedInSearch) {
            draw(x, shadePrimaryHit(context, mode, hit));
            return false;
        }
        if (x > 0 && context.stopRequested) {
            return false; // it rose while the previous pixel was drawn
        }
        previous = hit;
    }
    if (size.width > 0) {
        draw((size.width - 1) / step * step, shadePrimaryHit(context, mode, previous));
    }
    return !context.stopRequested;
}

// Renders row `y` of a width x height picture; returns false when a stop cut it short.
template <PixelTarget Target>
bool renderRow(const RenderContext& context, RenderMode mode, int y, PictureSize size,
               Target& target) {
    if (mode != RenderMode::Render) {
        return renderHitRow(context, mode, y, size, 1,
                            [&](int x, Vector3 colour) { drawPixel(target, x, y, colour); });
    }
    for (int x = 0; x < size.width; ++x) {
        drawPixel(target, x, y, computePixel(context, mode, x, y, size.width, size.height));
        if (context.stopRequested) {
            return false;
        }
    }
    return true;
}

// One frame on the calling thread. The stop flag is read before the first row, at
// the start of every row, after every pixel and after every row; the pixel in
// progress when it rises is still drawn.
template <PixelTarget Target>
void renderFrame(const RenderContext& context, RenderMode mode, int clientWidth, int clientHeight,
                 Target& target) {
    target.startFrame(clientWidth, clientHeight);
    const PictureSize size =
        fitPicture(clientWidth, clientHeight, context.scene.camera.aspectRatio);
    const std::atomic<bool>& stop = context.stopRequested;
    if (!stop) {
        for (int y = 0; y < size.height; ++y) {
            if (stop || !renderRow(context, mode, y, size, target) || stop) {
                break;
            }
        }
    }
    target.finishFrame(size.width, size.height);
}

} // namespace rt
