// Tests of the quick frames' pace: the block size follows the measured time per
// computed pixel so that the next frame fits the budget, and starts coarse.
#include <gtest/gtest.h>

#include "render/quick_frame_pace.h"

using namespace rt;

TEST(QuickFramePace, StartsCoarseBeforeAnyFrameIsTimed) {
    EXPECT_EQ(QuickFramePace().nextBlock({400, 300}), QuickFramePace::FIRST_BLOCK);
}

TEST(QuickFramePace, PicksTheSmallestBlockWithinBudget) {
    struct Case {
        double frameSeconds; // of a full-resolution 400 x 300 quick frame
        PictureSize next;
        int block;
    };
    const Case cases[] = {
        {0.020, {400, 300}, 1},  // fits as it is
        {0.036, {400, 300}, 2},  // the showcase's Preview on two workers: a quarter of it fits
        {0.100, {400, 300}, 2},  // 25 ms at one in four
        {0.130, {400, 300}, 3},  // 32.5 ms at 2 is over; 130 / 9 fits
        {0.036, {1280, 960}, 4}, // ten times the pixels
        {1000.0, {400, 300}, QuickFramePace::LARGEST_BLOCK},
    };
    for (const Case& c : cases) {
        QuickFramePace pace(0.030);
        pace.frameTimed({400, 300}, 1, c.frameSeconds);
        EXPECT_EQ(pace.nextBlock(c.next), c.block) << c.frameSeconds << " s";
    }
}

TEST(QuickFramePace, TimesCountPerComputedPixelNotPerShownPixel) {
    QuickFramePace pace(0.030);
    // 100 x 75 pixels computed in 30 ms at k = 4: a full frame would take 480 ms.
    pace.frameTimed({400, 300}, 4, 0.030);
    EXPECT_EQ(pace.nextBlock({400, 300}), 4);
}

// Frames of 400 x 300 whose time is fixed + perSample * computed pixels, at k = 2 and 4.
void timeFrames(QuickFramePace& pace, double fixed, double perSample) {
    for (int i = 0; i < 4; ++i) {
        for (int block : {2, 4}) {
            pace.frameTimed({400, 300}, block,
                            fixed + perSample * QuickFramePace::samples({400, 300}, block));
        }
    }
}

TEST(QuickFramePace, TheFixedPartOfAFrameIsToldApartFromItsPixels) {
    QuickFramePace pace(0.030);
    timeFrames(pace, 0.010, 1e-6);
    EXPECT_NEAR(pace.fixedSeconds(), 0.010, 1e-12);
    EXPECT_NEAR(pace.secondsPerSample(), 1e-6, 1e-15);
    // 20 ms are left for pixels: 134 x 100 blocks of 3 fit, 200 x 150 of 2 do not.
    EXPECT_EQ(pace.nextBlock({400, 300}), 3);
}

TEST(QuickFramePace, AFixedPartOverBudgetDoesNotDriveTheBlocksToTheLargest) {
    // Painting a large picture alone takes 40 ms; coarser blocks would not help.
    QuickFramePace pace(0.030);
    timeFrames(pace, 0.040, 1e-7);
    EXPECT_EQ(pace.nextBlock({400, 300}), 2); // 3 ms of pixels; k = 1 would be 12 ms
}
