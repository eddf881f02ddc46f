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
    // Asked before startFrame by a run that writes a floating-point picture: the
    // buffer then also keeps each pixel's linear colour, as 32-bit floats.
    void keepLinearColours(bool keep) { keepsColours_ = keep; }
    bool keepsLinearColours() const { return keepsColours_; }

    // The whole client area, all black; only the fitted part is ever written out.
    void startFrame(int clientWidth, int clientHeight) {
        stride_ = static_cast<std::size_t>(clientWidth) * 3;
        const std::size_t channels = stride_ * static_cast<std::size_t>(clientHeight);
        rgb_.assign(channels, 0);
        colours_.assign(keepsColours_ ? channels : 0, 0.0F);
        width_ = 0;
        height_ = 0;
    }

    void setPixel(int x, int y, std::uint32_t pixel) {
        std::uint8_t* p = &rgb_[offset(x, y)];
        p[0] = redOf(pixel);
        p[1] = greenOf(pixel);
        p[2] = blueOf(pixel);
    }

    // A single test per pixel when colours are not kept, so 8-bit runs stay as fast.
    void setColour(int x, int y, Vector3 colour) {
        if (!keepsColours_) {
            return;
        }
        float* p = &colours_[offset(x, y)];
        p[0] = static_cast<float>(colour.x);
        p[1] = static_cast<float>(colour.y);
        p[2] = static_cast<float>(colour.z);
    }

    // Rows finished elsewhere: `count` rows of `width` pixels, packed RGB without gaps.
    void copyRows(int first, int count, int width, const std::uint8_t* rgb) {
        copyRowsOf(rgb_, first, count, width, rgb);
    }
    // Their linear colours, likewise; only when colours are kept.
    void copyColourRows(int first, int count, int width, const float* rgb) {
        copyRowsOf(colours_, first, count, width, rgb);
    }

    void finishFrame(int width, int height) {
        width_ = width;
        height_ = height;
    }

    // The fitted picture, anchored at the top-left corner of the client area.
    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t stride() const { return stride_; } // channels from one row to the next
    const std::uint8_t* row(int y) const { return rgb_.data() + rowOffset(y); }
    // Only when linear colours are kept.
    const float* colourRow(int y) const { return colours_.data() + rowOffset(y); }

private:
    std::size_t rowOffset(int y) const { return static_cast<std::size_t>(y) * stride_; }
    std::size_t offset(int x, int y) const {
        return rowOffset(y) + static_cast<std::size_t>(x) * 3;
    }

    template <typename Channel>
    void copyRowsOf(std::vector<Channel>& to, int first, int count, int width,
                    const Channel* from) {
        const auto rowChannels = static_cast<std::size_t>(width) * 3;
        for (int i = 0; i < count; ++i) {
            std::memcpy(&to[rowOffset(first + i)], from + static_cast<std::size_t>(i) * rowChannels,
                        rowChannels * sizeof(Channel));
        }
    }

    std::vector<std::uint8_t> rgb_;
    std::vector<float> colours_;
    bool keepsColours_ = false;
    std::size_t stride_ = 0;
    int width_ = 0;
    int height_ = 0;
};

} // namespace rt
