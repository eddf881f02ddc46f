// RenderThread: the life of the one background render thread: start with the
// stop request cleared, stop and join, and the end-of-frame steps, without Qt.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace rt {

class RenderThread {
public:
    using Frame = std::function<void(const std::atomic<bool>& stopRequested)>;
    using EndOfFrameHook = std::function<void()>;

    RenderThread() = default;
    RenderThread(const RenderThread&) = delete;
    RenderThread& operator=(const RenderThread&) = delete;
    ~RenderThread() { stopAndJoin(); }

    // Clears the stop request, joins the previous thread (which has already ended,
    // since a render only starts while none is busy) and runs `frame` on a new
    // thread. The thread then clears `busy` and runs `endOfFrame`; it never waits
    // for the caller's thread.
    void start(std::atomic<bool>& busy, Frame frame, EndOfFrameHook endOfFrame) {
        stopRequested_ = false;
        join();
        thread_ = std::thread(
            [this, &busy, frame = std::move(frame), endOfFrame = std::move(endOfFrame)] {
                frame(stopRequested_);
                busy = false;
                if (endOfFrame) {
                    endOfFrame();
                }
            });
    }

    // Asks a running frame to end and waits for it without a time limit.
    void stopAndJoin() {
        stopRequested_ = true;
        join();
    }

    const std::atomic<bool>& stopRequested() const { return stopRequested_; }
    bool running() const { return thread_.joinable(); }

private:
    void join() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    std::thread thread_;
    std::atomic<bool> stopRequested_{false};
};

} // namespace rt
