// QuickFramePace: the block size k of the next quick frame, chosen from the time
// the last quick frames took per computed pixel, so that a frame stays within budget.
#pragma once

#include <algorithm>

#include "render/block_row.h"
#include "render/frame_loop.h"

namespace rt {

class QuickFramePace {
public:
    static constexpr int LARGEST_BLOCK = 32;
    static constexpr int FIRST_BLOCK = 4; // before any frame has been timed
    // Below the 40 ms a frame may take, leaving room for the painting and the events.
    static constexpr double DEFAULT_BUDGET_SECONDS = 0.030;

    explicit QuickFramePace(double budgetSeconds = DEFAULT_BUDGET_SECONDS)
        : budget_(budgetSeconds) {}

    // How many pixels a quick frame of `size` computes with blocks of `block`.
    static double samples(PictureSize size, int block) {
        return static_cast<double>(blocksAcross(size.width, block)) *
               static_cast<double>(blocksAcross(size.height, block));
    }

    // A quick frame of `size` in blocks of `block` took `seconds`. The estimate
    // follows new times quickly but one slow frame does not throw it far.
    void frameTimed(PictureSize size, int block, double seconds) {
        const double n = samples(size, block);
        if (n <= 0.0 || !(seconds >= 0.0)) {
            return;
        }
        const double perSample = seconds / n;
        secondsPerSample_ =
            secondsPerSample_ > 0.0 ? 0.5 * secondsPerSample_ + 0.5 * perSample : perSample;
    }

    // The smallest block whose frame of `size` the estimate puts within budget.
    int nextBlock(PictureSize size) const {
        if (!(secondsPerSample_ > 0.0)) {
            return FIRST_BLOCK;
        }
        for (int block = 1; block < LARGEST_BLOCK; ++block) {
            if (secondsPerSample_ * samples(size, block) <= budget_) {
                return block;
            }
        }
        return LARGEST_BLOCK;
    }

    double secondsPerSample() const { return secondsPerSample_; }

private:
    double budget_;
    double secondsPerSample_ = 0.0; // 0: nothing timed yet
};

} // namespace rt
