// The frame loop: the picture fitted to the camera's aspect inside the client
// area, then every pixel in row order into a pixel target, honouring a stop.
#pragma once

#include <cstdint>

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

// Renders row `y` of a width x height picture; returns false when a stop cut it short.
template <PixelTarget Target>
bool renderRow(const RenderContext& context, RenderMode mode, int y, PictureSize size,
               Target& target) {
    for (int x = 0; x < size.width; ++x) {
        const Vector3 colour = computePixel(context, mode, x, y, size.width, size.height);
        if constexpr (LinearColourTarget<Target>) {
            target.setColour(x, y, colour);
        }
        target.setPixel(x, y, packPixel(colour));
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
