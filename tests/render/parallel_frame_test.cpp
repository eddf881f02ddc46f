// The parallel frame driver: the same pixels as the single-threaded frame loop
// for every thread count, seeded randomness per row, statistics and stopping.
#include "render/parallel_frame.h"

#include <gtest/gtest.h>

#include <vector>

#include "recorded_picture.h"
#include "render/sphere_on_floor.h"

namespace rt {
namespace {

using PixelBuffer = test::RecordedPicture;

// Renders the sphere-on-floor scene at 24 x 16, either through renderFrameParallel or through the
// single-threaded renderFrame, so that each test can compare the two buffers.
class ParallelFrame : public test::SphereOnFloorTest<> {
protected:
    // The settings hold the mode, thread count, seed and no fixed clock (nullopt). The progress
    // callback is ignored, and the statistics are copied out only when a pointer is given.
    PixelBuffer renderParallel(RenderMode mode, int threads, std::uint32_t seed = 7,
                               FrameStatistics* statistics = nullptr) {
        PixelBuffer buffer;
        ParallelFrameSettings settings{mode, threads, seed, std::nullopt};
        const FrameStatistics result =
            renderFrameParallel(scene, options, stop, settings, 24, 16, buffer, [](int, int) {});
        if (statistics) {
            *statistics = result;
        }
        return buffer;
    }

    // A fresh default Random per call, so every reference render starts from the same generator
    // state.
    PixelBuffer renderSingle(RenderMode mode) {
        PixelBuffer buffer;
        Random random;
        RenderContext context{scene, options, stop, random};
        renderFrame(context, mode, 24, 16, buffer);
        return buffer;
    }
};

TEST_F(ParallelFrame, DrawsTheSinglePixelsOfTheFrameLoopForEveryThreadCount) {
    for (RenderMode mode :
         {RenderMode::Preview, RenderMode::Render, RenderMode::Normals, RenderMode::Depth}) {
        const PixelBuffer reference = renderSingle(mode);
        for (int threads : {1, 2, 3, 5, 64}) {
            SCOPED_TRACE(testing::Message()
                         << "mode " << static_cast<int>(mode) << ", threads " << threads);
            const PixelBuffer picture = renderParallel(mode, threads);
            EXPECT_EQ(picture.pixels, reference.pixels);
            EXPECT_EQ(picture.finishedWidth, 24);
            EXPECT_EQ(picture.finishedHeight, 12); // 24 x 16 fitted to the 2:1 camera
        }
    }
}

TEST_F(ParallelFrame, SoftShadowsDependOnTheSeedButNotOnTheThreadCount) {
    // With soft shadows on, only the seed decides the randomness: seed 11 gives the same pixels
    // for 1, 2 and 3 threads, while seed 12 gives different ones.
    selectShadowMode(options, ShadowMode::Soft);
    const PixelBuffer one = renderParallel(RenderMode::Render, 1, 11);
    EXPECT_EQ(renderParallel(RenderMode::Render, 2, 11).pixels, one.pixels);
    EXPECT_EQ(renderParallel(RenderMode::Render, 3, 11).pixels, one.pixels);
    EXPECT_NE(renderParallel(RenderMode::Render, 1, 12).pixels, one.pixels);
}

TEST_F(ParallelFrame, JitteredPixelsWithAFixedClockDoNotDependOnTheThreadCount) {
    selectAntiAliasMode(options, AntiAliasMode::Jittered);
    selectShadowMode(options, ShadowMode::Soft);
    auto render = [&](int threads) {
        PixelBuffer buffer;
        // The fourth setting fixes the clock at 1234, so jittered sampling does not depend on the
        // moment each pixel starts.
        ParallelFrameSettings settings{RenderMode::Render, threads, 5, 1234u};
        renderFrameParallel(scene, options, stop, settings, 12, 6, buffer, [](int, int) {});
        return buffer.pixels;
    };
    EXPECT_EQ(render(2), render(1));
}

TEST_F(ParallelFrame, CountsOneSearchPerPixelInDepthAndMoreInRender) {
    FrameStatistics depth;
    renderParallel(RenderMode::Depth, 2, 7, &depth);
    EXPECT_TRUE(depth.complete());
    // Depth traces exactly one ray per pixel, so both counts are 24 x 12 = 288, the fitted picture
    // rather than the 24 x 16 client area.
    EXPECT_EQ(depth.primaryRays, 24u * 12u);
    EXPECT_EQ(depth.raysTraced, 24u * 12u);

    selectAntiAliasMode(options, AntiAliasMode::Uniform);
    FrameStatistics render;
    renderParallel(RenderMode::Render, 3, 7, &render);
    // The uniform grid casts 25 primary rays per pixel: 25 x 288 = 7200.
    EXPECT_EQ(render.primaryRays, 25u * 24u * 12u);
    // Every hit casts a shadow ray, and the reflective sphere adds child rays.
    EXPECT_GT(render.raysTraced, render.primaryRays + render.primaryRays / 2);
}

// With the stop raised before the call, no row finishes and no ray is traced. The buffer keeps its
// 24 x 16 zeros, yet the frame is still finished at its fitted height of 12.
TEST_F(ParallelFrame, AStopBeforeTheStartDrawsNothing) {
    stop = true;
    FrameStatistics statistics;
    const PixelBuffer picture = renderParallel(RenderMode::Preview, 2, 7, &statistics);
    EXPECT_FALSE(statistics.complete());
    EXPECT_EQ(statistics.rowsFinished, 0);
    EXPECT_EQ(statistics.raysTraced, 0u);
    EXPECT_EQ(picture.pixels, std::vector<std::uint32_t>(24u * 16u, 0u));
    EXPECT_EQ(picture.finishedHeight, 12);
}

TEST_F(ParallelFrame, AStopDuringTheFrameEndsIt) {
    PixelBuffer buffer;
    ParallelFrameSettings settings{RenderMode::Preview, 1, 7, std::nullopt};
    // The progress report comes from the calling thread; pixels land on a worker,
    // so raise the stop from the target as soon as the last row (on the floor) begins.
    struct StoppingTarget {
        PixelBuffer& buffer;
        std::atomic<bool>& stop;
        void startFrame(int w, int h) { buffer.startFrame(w, h); }
        void setPixel(int x, int y, std::uint32_t p) {
            buffer.setPixel(x, y, p);
            // Row 11 is the last of the 12 fitted rows, so rows 0 to 10 are complete when the stop
            // rises, which gives rowsFinished 11.
            if (y == 11) {
                stop = true;
            }
        }
        void finishFrame(int w, int h) { buffer.finishFrame(w, h); }
    } target{buffer, stop};
    const FrameStatistics statistics =
        renderFrameParallel(scene, options, stop, settings, 24, 16, target, [](int, int) {});
    EXPECT_EQ(statistics.rowsFinished, 11);
    EXPECT_FALSE(statistics.complete());
    // The pixel in progress when the stop rose is drawn; nothing after it.
    stop = false;
    const std::vector<std::uint32_t> full = renderSingle(RenderMode::Preview).pixels;
    // This guard makes the loop below meaningful: pixel 1 of row 11 is not black in a full render,
    // so a missed stop would show there.
    ASSERT_NE(full[11 * 24 + 1], 0u);
    EXPECT_EQ(buffer.pixels[11 * 24 + 0], full[11 * 24 + 0]);
    for (int x = 1; x < 24; ++x) {
        EXPECT_EQ(buffer.pixels[static_cast<std::size_t>(11 * 24 + x)], 0u) << "x " << x;
    }
}

// rowSeed must be deterministic and must change when either argument changes. The third check
// swaps seed and row, showing that the order of the arguments matters.
TEST(RowSeed, GivesEveryRowAndSeedItsOwnStream) {
    EXPECT_NE(rowSeed(1, 0), rowSeed(1, 1));
    EXPECT_NE(rowSeed(1, 0), rowSeed(2, 0));
    EXPECT_NE(rowSeed(0, 1), rowSeed(1, 0));
    EXPECT_EQ(rowSeed(42, 17), rowSeed(42, 17));
}

} // namespace
} // namespace rt
