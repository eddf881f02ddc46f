// Tests of the picture limits: sizes within them are kept, larger ones shrink
// to the largest picture that fits, keeping the shape where the pixels decide.
#include <gtest/gtest.h>

#include "render/picture_limits.h"

using namespace rt;

TEST(PictureLimits, LargestPictureWithinAClientArea) {
    struct Case {
        PictureSize client;
        PictureSize expected;
    };
    const Case cases[] = {
        {{400, 400}, {400, 400}},       // an ordinary window
        {{32768, 8192}, {32768, 8192}}, // exactly at both limits
        {{40000, 120}, {32768, 120}},   // only a side is too long
        {{120, 50000}, {120, 32768}},
        {{20000, 20000}, {16384, 16384}}, // a square stays square
        {{32768, 32768}, {16384, 16384}},
        {{32768, 10000}, {29658, 9051}},      // 3.2768 : 1 kept
        {{1000000, 1000000}, {16384, 16384}}, // sides cut first, then the area
        {{0, 0}, {0, 0}},                     // nothing to draw stays nothing
    };
    for (const Case& c : cases) {
        const PictureSize size = largestPictureWithin(c.client);
        SCOPED_TRACE(testing::Message() << c.client.width << "x" << c.client.height);
        EXPECT_EQ(size.width, c.expected.width);
        EXPECT_EQ(size.height, c.expected.height);
        EXPECT_TRUE(withinPictureLimits(size));
    }
}

TEST(PictureLimits, NamesSizesBeyondEitherLimit) {
    EXPECT_TRUE(withinPictureLimits({MAX_PICTURE_SIDE, 8192}));
    EXPECT_FALSE(withinPictureLimits({MAX_PICTURE_SIDE + 1, 1}));
    EXPECT_FALSE(withinPictureLimits({1, MAX_PICTURE_SIDE + 1}));
    EXPECT_FALSE(withinPictureLimits({MAX_PICTURE_SIDE, 8193}));
}
