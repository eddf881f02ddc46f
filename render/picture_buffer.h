// PictureBuffer: a pixel target of 8-bit RGB in memory, what the picture files
// write; worker threads may set pixels of distinct rows at the same time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "render/pack_pixel.h"

namespace rt {

class PictureBuffer {
public:
    // The whole client area, all black; only the fitted part is ever written out.
    void startFrame(int clientWidth, int clientHeight) {
        stride_ = static_cast<std::size_t>(clientWidth) * 3;
        rgb_.assign(stride_ * static_cast<std::size_t>(clientHeight), 0);
        width_ = 0;
        height_ = 0;
    }

    void setPixel(int x, int y, std::uint32_t pixel) {
        std::uint8_t* p =
            &rgb_[static_cast<std::size_t>(y) * stride_ + static_cast<std::size_t>(x) * 3];
        p[0] = redOf(pixel);
        p[1] = greenOf(pixel);
        p[2] = blueOf(pixel);
    }

    // Rows finished elsewhere: `count` rows of `width` pixels, packed RGB without gaps.
    void copyRows(int first, int count, int width, const std::uint8_t* rgb) {
        const auto rowBytes = static_cast<std::size_t>(width) * 3;
        for (int i = 0; i < count; ++i) {
            std::memcpy(&rgb_[static_cast<std::size_t>(first + i) * stride_],
                        rgb + static_cast<std::size_t>(i) * rowBytes, rowBytes);
        }
    }

    void finishFrame(int width, int height) {
        width_ = width;
        height_ = height;
    }

    // The fitted picture, anchored at the top-left corner of the client area.
    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t stride() const { return stride_; } // bytes from one row to the next
    const std::uint8_t* row(int y) const {
        return rgb_.data() + static_cast<std::size_t>(y) * stride_;
    }

private:
    std::vector<std::uint8_t> rgb_;
    std::size_t stride_ = 0;
    int width_ = 0;
    int height_ = 0;
};

} // namespace rt
