// Quick frames: each block shows the full frame's own pixel at its top-left corner,
// blocks are cut at the picture's edges, and the statistics count block rows.
#include <gtest/gtest.h>

#include <vector>

#include "recorded_picture.h"
#include "render/parallel_frame.h"
#include "render/sphere_on_floor.h"

namespace rt {
namespace {

// The sphere on a floor has a 2:1 picture: 25 x 12 pixels leave cut blocks for k = 2..4.
constexpr int CLIENT_WIDTH = 25;
constexpr int CLIENT_HEIGHT = 13;

using Picture = test::RecordedPicture;

class QuickFrame : public test::SphereOnFloorTest<::testing::TestWithParam<int>> {
protected:
    Picture render(RenderMode mode, int block, FrameStatistics& statistics) {
        Picture picture;
        picture.blank = 0xdeadbeefu;
        ParallelFrameSettings settings{mode, 2, 7, std::nullopt};
        settings.block = block;
        statistics = renderFrameParallel(scene, options, stop, settings, CLIENT_WIDTH,
                                         CLIENT_HEIGHT, picture, [](int, int) {});
        return picture;
    }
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
                ASSERT_EQ(quick.writesAt(x, y), 1);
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
