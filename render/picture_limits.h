// The largest picture either program makes, beyond which its memory alone is
// unreasonable: the headless renderer refuses more, the window renders less.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/frame_loop.h"

namespace rt {

inline constexpr int MAX_PICTURE_SIDE = 32768;
inline constexpr std::int64_t MAX_PICTURE_PIXELS = std::int64_t{1} << 28;

inline bool withinPictureLimits(PictureSize size) {
    return size.width <= MAX_PICTURE_SIDE && size.height <= MAX_PICTURE_SIDE &&
           std::int64_t{size.width} * size.height <= MAX_PICTURE_PIXELS;
}

// `client` itself when it is within the limits; otherwise each side is cut to the
// largest side, and then both shrink together, keeping the shape, until the
// pixels fit too.
inline PictureSize largestPictureWithin(PictureSize client) {
    const std::int64_t width = std::clamp(client.width, 0, MAX_PICTURE_SIDE);
    const std::int64_t height = std::clamp(client.height, 0, MAX_PICTURE_SIDE);
    if (width * height <= MAX_PICTURE_PIXELS) {
        return {static_cast<int>(width), static_cast<int>(height)};
    }
    // The largest w with w * w * height <= MAX_PICTURE_PIXELS * width, in whole numbers
    // (both sides stay below 2^46), so a square window gets an exact square.
    const std::int64_t bound = MAX_PICTURE_PIXELS * width;
    auto shrunk = static_cast<std::int64_t>(std::sqrt(static_cast<double>(bound) / height));
    while (shrunk * shrunk * height > bound) {
        --shrunk;
    }
    while ((shrunk + 1) * (shrunk + 1) * height <= bound) {
        ++shrunk;
    }
    shrunk = std::max<std::int64_t>(shrunk, 1);
    return {static_cast<int>(shrunk),
            static_cast<int>(std::min(height, MAX_PICTURE_PIXELS / shrunk))};
}

} // namespace rt
