// The progress bar, redrawn in place with a carriage return and only when the
// percentage changes, so that a slow terminal never holds up the render.
#include "cli/progress_bar.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace rt {

namespace {

constexpr int BAR_WIDTH = 40;

} // namespace

ProgressBar::ProgressBar(bool wanted) : shown_(wanted && isatty(STDERR_FILENO) == 1) {}

void ProgressBar::update(int rowsFinished, int rows) {
    if (!shown_ || rows <= 0) {
        return;
    }
    const int percent = static_cast<int>(100LL * rowsFinished / rows);
    if (percent == lastPercent_) {
        return;
    }
    lastPercent_ = percent;
    const int filled = BAR_WIDTH * percent / 100;
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(BAR_WIDTH - filled), '.');
    std::fprintf(stderr, "\rrendering [%s] %3d%%", bar.c_str(), percent);
    std::fflush(stderr);
}

void ProgressBar::finish() {
    if (shown_ && lastPercent_ >= 0) {
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
        lastPercent_ = -1;
    }
}

} // namespace rt
