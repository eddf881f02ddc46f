// QuickFramePace: the block size k of the next quick frame, chosen from the times
// of the last quick frames so that a frame stays within budget. A frame's time is
// a fixed part (clearing, filling and painting every pixel, waking the workers)
// and a part per computed pixel; both are fitted to the last frames.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

#include "render/block_row.h"
#include "render/frame_loop.h"

namespace rt {

class QuickFramePace {
public:
    static constexpr int LARGEST_BLOCK = 32;
    static constexpr int FIRST_BLOCK = 4; // before any frame has been timed
    // Below the 40 ms a frame may take, leaving room for the events around it.
    static constexpr double DEFAULT_BUDGET_SECONDS = 0.030;

    explicit QuickFramePace(double budgetSeconds = DEFAULT_BUDGET_SECONDS)
        : budget_(budgetSeconds) {}

    // How many pixels a quick frame of `size` computes with blocks of `block`.
    static double samples(PictureSize size, int block) {
        return static_cast<double>(blocksAcross(size.width, block)) *
               static_cast<double>(blocksAcross(size.height, block));
    }

    // A quick frame of `size` in blocks of `block` took `seconds`.
    void frameTimed(PictureSize size, int block, double seconds) {
        const double n = samples(size, block);
        if (n <= 0.0 || !(seconds >= 0.0)) {
            return;
        }
        frames_[next_ % HISTORY] = {n, seconds};
        ++next_;
        fit();
    }

    // The smallest block whose frame of `size` the fit puts within budget. When
    // the fixed part alone nearly fills the budget, coarser blocks gain little: the
    // computed pixels then get a quarter of the budget.
    int nextBlock(PictureSize size) const {
        if (!(secondsPerSample_ > 0.0)) {
            return FIRST_BLOCK;
        }
        const double forSamples = std::max(budget_ - fixedSeconds_, budget_ / 4.0);
        for (int block = 1; block < LARGEST_BLOCK; ++block) {
            if (secondsPerSample_ * samples(size, block) <= forSamples) {
                return block;
            }
        }
        return LARGEST_BLOCK;
    }

    double secondsPerSample() const { return secondsPerSample_; }
    double fixedSeconds() const { return fixedSeconds_; }

private:
    static constexpr std::size_t HISTORY = 8;

    struct Timing {
        double samples = 0.0;
        double seconds = 0.0;
    };

    // Least squares of seconds = fixed + perSample * samples over the frames kept,
    // when their sample counts differ enough to tell the parts apart; otherwise
    // the fixed part stays and the rest is per sample.
    void fit() {
        const std::size_t count = std::min<std::size_t>(next_, HISTORY);
        double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
        double fewest = frames_[0].samples, most = frames_[0].samples;
        for (std::size_t i = 0; i < count; ++i) {
            const Timing& t = frames_[i];
            n += 1.0;
            sx += t.samples;
            sy += t.seconds;
            sxx += t.samples * t.samples;
            sxy += t.samples * t.seconds;
            fewest = std::min(fewest, t.samples);
            most = std::max(most, t.samples);
        }
        const double spread = n * sxx - sx * sx;
        if (most >= 1.5 * fewest && spread > 0.0) {
            const double slope = (n * sxy - sx * sy) / spread;
            const double intercept = (sy - slope * sx) / n;
            if (slope > 0.0 && intercept >= 0.0) {
                secondsPerSample_ = slope;
                fixedSeconds_ = intercept;
                return;
            }
        }
        const Timing& last = frames_[(next_ - 1) % HISTORY];
        secondsPerSample_ =
            std::max(last.seconds - fixedSeconds_, last.seconds / 2.0) / last.samples;
    }

    double budget_;
    std::array<Timing, HISTORY> frames_{};
    std::size_t next_ = 0;
    double secondsPerSample_ = 0.0; // 0: nothing timed yet
    double fixedSeconds_ = 0.0;
};

} // namespace rt
