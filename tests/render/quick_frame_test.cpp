// Quick frames: each block shows the full frame's own pixel at its top-left corner,
// blocks are cut at the picture's edges, and the statistics count block rows.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "render/parallel_frame.h"
#include "scene/scene_loader.h"

namespace rt {
namespace {

// A sphere on a floor in a 2:1 picture; 25 x 12 pixels leave cut blocks for k = 2..4.
constexpr const char* SCENE_TEXT = R"(
Camera(0,1,0) (1,0,0) (0,0.5,0) (0,0,3)
AMbient(0.1,0.1,0.1)
Light(-2,4,3) (1,1,1) 0.8
Sphere(0,1,-3) 1 (0.9,0.3,0.2) 0.3 40 (1,1,1) 1 1
Box(-5,-0.5,-9) (10,0,0) (0,0.5,0) (0,0,10) (0.5,0.6,0.5) 0 1 (1,1,1) 1 1
)";
constexpr int CLIENT_WIDTH = 25;
constexpr int CLIENT_HEIGHT = 13;

struct Picture {
    int width = 0;
    std::vector<std::uint32_t> pixels;
    std::vector<int> writes; // how often each pixel was set

    void startFrame(int w, int h) {
        width = w;
        pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0xdeadbeefu);
        writes.assign(pixels.size(), 0);
    }
    void setPixel(int x, int y, std::uint32_t pixel) {
        const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                              static_cast<std::size_t>(x);
        pixels[i] = pixel;
        ++writes[i];
    }
    void finishFrame(int, int) {}
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

class QuickFrame : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        std::istringstream text(SCENE_TEXT);
        ASSERT_TRUE(readScene(text, scene).clean());
    }

    Picture render(RenderMode mode, int block, FrameStatistics& statistics) {
        Picture picture;
        ParallelFrameSettings settings{mode, 2, 7, std::nullopt};
        settings.block = block;
        statistics = renderFrameParallel(scene, options, stop, settings, CLIENT_WIDTH,
                                         CLIENT_HEIGHT, picture, [](int, int) {});
        return picture;
    }

    Scene scene;
    RenderOptions options;
    std::atomic<bool> stop{false};
};

TEST_P(QuickFrame, EveryBlockShowsTheFullFramesPixelAtItsCorner) {
    const int block = GetParam();
    for (RenderMode mode :
         {RenderMode::Preview, RenderMode::Render, RenderMode::Normals, RenderMode::Depth}) {
        FrameStatistics fullStatistics;
        const Picture full = render(mode, 1, fullStatistics);
        FrameStatistics quickStatistics;
        const Picture quick = render(mode, block, quickStatistics);
        const PictureSize size = fullStatistics.size;
        ASSERT_GT(size.height, 0);
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                const int cornerX = x / block * block;
                const int cornerY = y / block * block;
                ASSERT_EQ(quick.at(x, y), full.at(cornerX, cornerY))
                    << "mode " << static_cast<int>(mode) << " at " << x << "," << y;
                ASSERT_EQ(quick.writes[static_cast<std::size_t>(y * quick.width + x)], 1);
            }
        }
        // Nothing outside the fitted picture is touched.
        for (int y = size.height; y < CLIENT_HEIGHT; ++y) {
            EXPECT_EQ(quick.at(0, y), 0xdeadbeefu);
        }
        EXPECT_TRUE(quickStatistics.complete());
        EXPECT_EQ(quickStatistics.rowsFinished, (size.height + block - 1) / block);
        EXPECT_EQ(quickStatistics.primaryRays,
                  static_cast<std::uint64_t>(quickStatistics.rowsFinished) *
                      static_cast<std::uint64_t>((size.width + block - 1) / block) *
                      (mode == RenderMode::Render && !options.antiAliasOff ? 25u : 1u));
    }
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, QuickFrame, ::testing::Values(1, 2, 3, 4, 7));

} // namespace
} // namespace rt
