// OffscreenImage: the last frame's picture, written pixel by pixel by the render
// thread while the user's thread copies it out to paint; a frame's pixel target.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "render/frame_loop.h"

namespace rt {

// Pixels are atomic words so that a pixel write never waits for a paint; the lock
// only keeps the replacement of the whole image apart from a copy of it. Beside
// each packed pixel the image keeps its linear colour as three atomic floats, for
// saving floating-point pictures; relaxed stores of them cost a plain store.
class OffscreenImage {
public:
    // A new all-black image of the client size replaces the previous one.
    void startFrame(int clientWidth, int clientHeight);
    void setPixel(int x, int y, std::uint32_t pixel) {
        pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                static_cast<std::size_t>(x)]
            .store(pixel, std::memory_order_relaxed);
    }
    void setColour(int x, int y, Vector3 colour) {
        std::atomic<float>* channels =
            &colours_[3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                           static_cast<std::size_t>(x))];
        channels[0].store(static_cast<float>(colour.x), std::memory_order_relaxed);
        channels[1].store(static_cast<float>(colour.y), std::memory_order_relaxed);
        channels[2].store(static_cast<float>(colour.z), std::memory_order_relaxed);
    }
    void finishFrame(int, int) {}

    // Copies the packed pixels, row by row, into `out` and gives the image's size;
    // nothing before the first frame.
    std::optional<PictureSize> copyPixels(std::vector<std::uint32_t>& out) const;
    // Likewise the linear colours, three floats (red, green, blue) per pixel.
    std::optional<PictureSize> copyColours(std::vector<float>& out) const;

    // Under the lock, calls prepare(size) and then readRow(y, row) for each row,
    // `row` being its packed pixels, so a painter copies straight into its own
    // picture. Gives the image's size; nothing (and no call) before the first frame.
    template <typename Prepare, typename RowReader>
    std::optional<PictureSize> readRows(Prepare prepare, RowReader readRow) const {
        const std::lock_guard lock(mutex_);
        if (!exists_) {
            return std::nullopt;
        }
        prepare(PictureSize{width_, height_});
        const auto width = static_cast<std::size_t>(width_);
        for (int y = 0; y < height_; ++y) {
            const std::atomic<std::uint32_t>* row =
                pixels_.get() + static_cast<std::size_t>(y) * width;
            readRow(y, std::span<const std::atomic<std::uint32_t>>(row, width));
        }
        return PictureSize{width_, height_};
    }

private:
    mutable std::mutex mutex_;
    bool exists_ = false;
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<std::atomic<std::uint32_t>[]> pixels_;
    std::unique_ptr<std::atomic<float>[]> colours_;
};

static_assert(PixelTarget<OffscreenImage> && LinearColourTarget<OffscreenImage>);
static_assert(std::atomic<float>::is_always_lock_free);

} // namespace rt
