// RowBlockBuffer: a pixel target for a block of consecutive rows, 8-bit RGB with
// no gaps, so that the finished block travels as one message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/pack_pixel.h"
#include "render/parallel_frame.h"

namespace rt {

class RowBlockBuffer {
public:
    // Holds `rows` of a picture `width` pixels wide, all black.
    void reset(RowRange rows, int width) {
        rows_ = rows;
        rowBytes_ = static_cast<std::size_t>(width) * 3;
        rgb_.assign(rowBytes_ * static_cast<std::size_t>(rows.count()), 0);
    }

    // The frame calls below come from renderRowsParallel, which never starts a frame.
    void startFrame(int, int) {}
    void finishFrame(int, int) {}

    // `y` counts from the picture's top row; only rows of the block may be set.
    void setPixel(int x, int y, std::uint32_t pixel) {
        std::uint8_t* p = &rgb_[static_cast<std::size_t>(y - rows_.first) * rowBytes_ +
                                static_cast<std::size_t>(x) * 3];
        p[0] = redOf(pixel);
        p[1] = greenOf(pixel);
        p[2] = blueOf(pixel);
    }

    RowRange rows() const { return rows_; }
    const std::vector<std::uint8_t>& bytes() const { return rgb_; }

private:
    RowRange rows_;
    std::size_t rowBytes_ = 0;
    std::vector<std::uint8_t> rgb_;
};

} // namespace rt
