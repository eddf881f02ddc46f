// packPixel: a colour limited to 0..1 per channel and packed as 24 bits,
// red in bits 0-7, green in 8-15, blue in 16-23.
#pragma once

#include <cstdint>

#include "geometry/vector3.h"

namespace rt {

// A negative channel or one that is not a number packs as 0 (never wraps
// around to a bright value); a channel above 1 packs as 255.
constexpr std::uint32_t packChannel(double c) {
    if (!(c > 0.0)) {
        return 0;
    }
    if (c > 1.0) {
        c = 1.0;
    }
    return static_cast<std::uint32_t>(c * 255.0); // truncated toward zero
}

constexpr std::uint32_t packPixel(Vector3 colour) {
    return packChannel(colour.x) + 256 * packChannel(colour.y) + 65536 * packChannel(colour.z);
}

constexpr std::uint8_t redOf(std::uint32_t pixel) {
    return pixel & 0xffu;
}
constexpr std::uint8_t greenOf(std::uint32_t pixel) {
    return (pixel >> 8) & 0xffu;
}
constexpr std::uint8_t blueOf(std::uint32_t pixel) {
    return (pixel >> 16) & 0xffu;
}

} // namespace rt
