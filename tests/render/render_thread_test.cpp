// Tests of RenderThread: a frame on its own thread, stop and join, busy cleared
// before the end-of-frame hook, and many quick start and stop cycles.
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "render/frame_loop.h"
#include "render/render_thread.h"
#include "test_support.h"

using namespace rt;

namespace {

// A frame that runs until it is asked to stop.
void untilStopped(const std::atomic<bool>& stopRequested) {
    // The frame returns only after the flag is raised. Each test that uses it therefore relies on
    // stopAndJoin or the destructor to end it.
    while (!stopRequested) {
        std::this_thread::yield();
    }
}

} // namespace

// Step numbers record the order: the frame takes step 0, then busy is cleared, then the hook takes
// step 1, leaving step at 2.
TEST(RenderThread, RunsFrameThenClearsBusyThenRunsHook) {
    std::atomic<bool> busy{true};
    std::atomic<int> step{0};
    // These start at the values opposite to the expected ones, so a callback that never ran fails
    // the checks.
    int frameStep = -1;
    bool stopSeenByFrame = true;
    bool busySeenByHook = true;
    std::promise<void> hookDone;
    RenderThread thread;
    thread.start(
        busy,
        [&](const std::atomic<bool>& stopRequested) {
            stopSeenByFrame = stopRequested;
            frameStep = step++;
        },
        [&] {
            busySeenByHook = busy;
            ++step;
            hookDone.set_value();
        });
    // Waiting for the hook lets the frame end by itself first. Otherwise stopAndJoin could raise
    // the flag before the frame read it, and stopSeenByFrame would be true.
    hookDone.get_future().wait();
    thread.stopAndJoin();
    EXPECT_EQ(frameStep, 0);
    EXPECT_EQ(step, 2);
    EXPECT_FALSE(stopSeenByFrame);
    EXPECT_FALSE(busySeenByHook);
    EXPECT_FALSE(busy);
}

TEST(RenderThread, StopAndJoinEndsARunningFrame) {
    std::atomic<bool> busy{true};
    std::atomic<int> hooks{0};
    RenderThread thread;
    thread.start(busy, untilStopped, [&] { ++hooks; });
    // untilStopped cannot end on its own, so the thread is still running here.
    EXPECT_TRUE(thread.running());
    thread.stopAndJoin();
    EXPECT_FALSE(thread.running());
    EXPECT_EQ(hooks, 1);
    EXPECT_FALSE(busy);
    // The flag stays raised after the join; only the next start lowers it.
    EXPECT_TRUE(thread.stopRequested());
}

TEST(RenderThread, StartClearsAnEarlierStop) {
    std::atomic<bool> busy{false};
    RenderThread thread;
    thread.stopAndJoin(); // nothing running: only raises the flag
    ASSERT_TRUE(thread.stopRequested());
    std::promise<bool> seen;
    busy = true;
    thread.start(
        busy, [&](const std::atomic<bool>& stopRequested) { seen.set_value(stopRequested); },
        nullptr);
    // The frame sees the flag lowered, so start cleared the earlier stop before the frame began.
    EXPECT_FALSE(seen.get_future().get());
    thread.stopAndJoin();
    EXPECT_FALSE(busy);
}

TEST(RenderThread, NextStartJoinsAFinishedFrame) {
    std::atomic<bool> busy{true};
    std::atomic<int> frames{0};
    std::promise<void> firstHook;
    RenderThread thread;
    thread.start(
        busy, [&](const std::atomic<bool>&) { ++frames; }, [&] { firstHook.set_value(); });
    // The first frame and its hook are finished here but its thread is not yet joined. The second
    // start has to join it.
    firstHook.get_future().wait();
    // The first frame's thread cleared busy, so it is raised again as a caller would before a new
    // start.
    busy = true;
    thread.start(
        busy, [&](const std::atomic<bool>&) { ++frames; }, nullptr);
    thread.stopAndJoin();
    EXPECT_EQ(frames, 2);
    EXPECT_FALSE(busy);
}

TEST(RenderThread, DestructionStopsAndWaits) {
    std::atomic<bool> busy{true};
    std::atomic<int> hooks{0};
    {
        RenderThread thread;
        thread.start(busy, untilStopped, [&] { ++hooks; });
    }
    // The hook count is read after the scope ends, so the destructor must have raised the flag and
    // waited for the hook.
    EXPECT_EQ(hooks, 1);
    EXPECT_FALSE(busy);
}

TEST(RenderThread, HundredStartStopCycles) {
    std::atomic<bool> busy{false};
    std::atomic<int> hooks{0};
    RenderThread thread;
    // Stops often land before the frame has begun. The hook still has to run exactly once per
    // cycle, and busy still has to be cleared.
    for (int i = 0; i < 100; ++i) {
        busy = true;
        thread.start(busy, untilStopped, [&] { ++hooks; });
        thread.stopAndJoin();
        ASSERT_EQ(hooks, i + 1);
        ASSERT_FALSE(busy);
    }
}

namespace {

// Pixels written on the render thread, read only after it has been joined.
struct CountingTarget {
    // The vector has no lock. It is written only by the render thread and read after stopAndJoin
    // has joined it.
    std::vector<std::pair<int, int>> pixels;
    bool finished = false;
    int width = 0;

    void startFrame(int, int) {}
    void setPixel(int x, int y, std::uint32_t) { pixels.emplace_back(x, y); }
    void finishFrame(int w, int) {
        finished = true;
        width = w;
    }
};

} // namespace

// A real frame stopped from outside at an unknown moment: whatever was drawn is a
// prefix of the row order, and the frame is finished and the hook run all the same.
TEST(RenderThread, StoppedFrameDrawsAPrefixInRowOrder) {
    rt::test::RenderFixture fixture;
    addObject(fixture.scene, rt::test::makeObject(makeSphere({0.1, 0.1, -1}, 0.5)));
    std::atomic<bool> busy{true};
    std::atomic<bool> hookRan{false};
    CountingTarget target;
    RenderThread thread;
    thread.start(
        busy,
        [&](const std::atomic<bool>& stopRequested) {
            const RenderContext context{fixture.scene, fixture.options, stopRequested,
                                        fixture.random, std::nullopt};
            renderFrame(context, RenderMode::Render, 400, 400, target);
        },
        [&] { hookRan = true; });
    // The sleep makes a stop in mid-frame likely. The checks also hold if the stop comes before
    // the first pixel or after the last.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    thread.stopAndJoin();
    EXPECT_TRUE(hookRan);
    EXPECT_FALSE(busy);
    EXPECT_TRUE(target.finished);
    ASSERT_EQ(target.width, 400);
    // Pixel number i must be at row i / 400, column i % 400. For example i = 401 is (1, 1), so any
    // skipped or reordered pixel fails.
    for (std::size_t i = 0; i < target.pixels.size(); ++i) {
        const int expectedX = static_cast<int>(i % 400);
        const int expectedY = static_cast<int>(i / 400);
        ASSERT_EQ(target.pixels[i], std::make_pair(expectedX, expectedY)) << "pixel " << i;
    }
}
