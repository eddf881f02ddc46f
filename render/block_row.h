// Quick frames: one pixel of every block x block square computed and shown over
// its whole square, so a moving camera gets a coarse picture in a fraction of the time.
#pragma once

#include <algorithm>

#include "render/frame_loop.h"

namespace rt {

// How many rows or columns of blocks cover `pixels` pixels.
constexpr int blocksAcross(int pixels, int block) {
    return (pixels + block - 1) / block;
}

// Renders block row `blockRow` of a width x height picture: the top-left pixel of
// each block, exactly as the full frame computes that pixel, fills its block (cut at
// the picture's edges). Returns false when a stop cut it short.
template <PixelTarget Target>
bool renderBlockRow(const RenderContext& context, RenderMode mode, int blockRow, PictureSize size,
                    int block, Target& target) {
    const int y = blockRow * block;
    const int rowsDown = std::min(block, size.height - y);
    const auto fillBlock = [&](int x, Vector3 colour) {
        const std::uint32_t pixel = packPixel(colour);
        const int columnsAcross = std::min(block, size.width - x);
        for (int dy = 0; dy < rowsDown; ++dy) {
            for (int dx = 0; dx < columnsAcross; ++dx) {
                target.setPixel(x + dx, y + dy, pixel);
            }
        }
    };
    if (mode != RenderMode::Render) {
        return renderHitRow(context, mode, y, size, block, fillBlock);
    }
    for (int x = 0; x < size.width; x += block) {
        fillBlock(x, computePixel(context, mode, x, y, size.width, size.height));
        if (context.stopRequested) {
            return false;
        }
    }
    return true;
}

} // namespace rt
