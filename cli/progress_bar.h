// A progress bar on stderr, drawn only when stderr is a terminal, so that logs
// and pipes never receive control characters.
#pragma once

namespace rt {

class ProgressBar {
public:
    // Shows nothing when `wanted` is false or stderr is not a terminal.
    explicit ProgressBar(bool wanted);
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
    // Clears the line too, so that a run left early (interrupted) never glues its
    // message to the bar.
    ~ProgressBar() { finish(); }

    void update(int rowsFinished, int rows);
    // Clears the bar's line, once.
    void finish();

private:
    bool shown_;
    int lastPercent_ = -1;
};

} // namespace rt
