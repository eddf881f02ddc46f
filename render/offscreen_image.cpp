// Replacing the off-screen image and copying it out, both under its lock; the
// pixel writes in between take no lock.
#include "render/offscreen_image.h"

#include <algorithm>

namespace rt {

void OffscreenImage::startFrame(int clientWidth, int clientHeight) {
    const int width = std::max(clientWidth, 0);
    const int height = std::max(clientHeight, 0);
    // Allocated outside the lock so that a paint is held up only by the swap.
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    auto fresh = std::make_unique<std::atomic<std::uint32_t>[]>(pixels);
    auto freshColours = std::make_unique<std::atomic<float>[]>(3 * pixels);
    const std::lock_guard lock(mutex_);
    pixels_.swap(fresh);
    colours_.swap(freshColours);
    width_ = width;
    height_ = height;
    exists_ = true;
}

std::optional<PictureSize> OffscreenImage::copyPixels(std::vector<std::uint32_t>& out) const {
    return readRows(
        [&out](PictureSize size) {
            out.resize(static_cast<std::size_t>(size.width) *
                       static_cast<std::size_t>(size.height));
        },
        [&out](int y, std::span<const std::atomic<std::uint32_t>> row) {
            std::uint32_t* copy = out.data() + static_cast<std::size_t>(y) * row.size();
            for (const auto& pixel : row) {
                *copy++ = pixel.load(std::memory_order_relaxed);
            }
        });
}

} // namespace rt

namespace rt {

std::optional<PictureSize> OffscreenImage::copyColours(std::vector<float>& out) const {
    const std::lock_guard lock(mutex_);
    if (!exists_) {
        return std::nullopt;
    }
    const std::size_t channels =
        3 * static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    out.resize(channels);
    for (std::size_t i = 0; i < channels; ++i) {
        out[i] = colours_[i].load(std::memory_order_relaxed);
    }
    return PictureSize{width_, height_};
}

} // namespace rt
