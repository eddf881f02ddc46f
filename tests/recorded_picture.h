// A frame target for tests: it keeps the last frame's pixels, how often each one
// was written, and the size the frame said it finished at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rt::test {

struct RecordedPicture {
    // What every pixel holds until the frame writes it.
    std::uint32_t blank = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::vector<int> writes;
    int finishedWidth = -1;
    int finishedHeight = -1;

    void startFrame(int w, int h) {
        width = w;
        height = h;
        pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), blank);
        writes.assign(pixels.size(), 0);
    }
    void setPixel(int x, int y, std::uint32_t pixel) {
        pixels[index(x, y)] = pixel;
        ++writes[index(x, y)];
    }
    void finishFrame(int w, int h) {
        finishedWidth = w;
        finishedHeight = h;
    }

    std::uint32_t at(int x, int y) const { return pixels[index(x, y)]; }
    int writesAt(int x, int y) const { return writes[index(x, y)]; }

private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x);
    }
};

} // namespace rt::test
