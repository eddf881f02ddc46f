// RowBlockBuffer: a pixel target for a block of consecutive rows, 8-bit RGB with
// no gaps (and their linear colours as floats, for a floating-point picture), so
// that the finished block travels as one message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/pack_pixel.h"
#include "render/parallel_frame.h"

namespace rt {

class RowBlockBuffer {
public:
    // Holds `rows` of a picture `width` pixels wide, all black; with their colours
    // when `keepColours`.
    void reset(RowRange rows, int width, bool keepColours) {
        rows_ = rows;
        rowBytes_ = static_cast<std::size_t>(width) * 3;
        const std::size_t channels = rowBytes_ * static_cast<std::size_t>(rows.count());
        rgb_.assign(channels, 0);
        keepsColours_ = keepColours;
        colours_.assign(keepColours ? channels : 0, 0.0F);
    }

    // The frame calls below come from renderRowsParallel, which never starts a frame.
    void startFrame(int, int) {}
    void finishFrame(int, int) {}

    // `y` counts from the picture's top row; only rows of the block may be set.
    void setPixel(int x, int y, std::uint32_t pixel) {
        std::uint8_t* p = &rgb_[offset(x, y)];
        p[0] = redOf(pixel);
        p[1] = greenOf(pixel);
        p[2] = blueOf(pixel);
    }
    void setColour(int x, int y, Vector3 colour) {
        if (!keepsColours_) {
            return;
        }
        float* p = &colours_[offset(x, y)];
        p[0] = static_cast<float>(colour.x);
        p[1] = static_cast<float>(colour.y);
        p[2] = static_cast<float>(colour.z);
    }

    RowRange rows() const { return rows_; }
    const std::vector<std::uint8_t>& bytes() const { return rgb_; }
    const std::vector<float>& colours() const { return colours_; } // empty unless kept

private:
    std::size_t offset(int x, int y) const {
        return static_cast<std::size_t>(y - rows_.first) * rowBytes_ +
               static_cast<std::size_t>(x) * 3;
    }

    RowRange rows_;
    std::size_t rowBytes_ = 0;
    std::vector<std::uint8_t> rgb_;
    bool keepsColours_ = false;
    std::vector<float> colours_;
};

} // namespace rt
