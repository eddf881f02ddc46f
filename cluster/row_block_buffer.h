// RowBlockBuffer: a pixel target for a block of consecutive rows, held as a picture
// of just those rows (8-bit RGB with no gaps, and their linear colours as floats
// for a floating-point picture), so that the finished block travels as one message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "render/parallel_frame.h"
#include "render/picture_buffer.h"

namespace rt {

class RowBlockBuffer {
public:
    // Holds `rows` of a picture `width` pixels wide, all black; with their colours
    // when `keepColours`.
    void reset(RowRange rows, int width, bool keepColours) {
        rows_ = rows;
        block_.keepLinearColours(keepColours);
        block_.startFrame(width, rows.count());
    }

    // The frame calls below come from renderRowsParallel, which never starts a frame.
    void startFrame(int, int) {}
    void finishFrame(int, int) {}

    // `y` counts from the picture's top row; only rows of the block may be set.
    void setPixel(int x, int y, std::uint32_t pixel) { block_.setPixel(x, y - rows_.first, pixel); }
    void setColour(int x, int y, Vector3 colour) { block_.setColour(x, y - rows_.first, colour); }

    RowRange rows() const { return rows_; }
    std::span<const std::uint8_t> bytes() const { return {block_.row(0), channels()}; }
    // Empty unless kept.
    std::span<const float> colours() const {
        if (!block_.keepsLinearColours()) {
            return {};
        }
        return {block_.colourRow(0), channels()};
    }

private:
    std::size_t channels() const {
        return block_.stride() * static_cast<std::size_t>(rows_.count());
    }

    RowRange rows_;
    PictureBuffer block_;
};

} // namespace rt
