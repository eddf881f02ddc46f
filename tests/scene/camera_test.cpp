// Tests of the camera: the default view, the aspect ratio, the eye point and
// the primary ray directions through corners and centre of the picture.
#include <cmath>

#include <gtest/gtest.h>

#include "scene/camera.h"
#include "test_support.h"

using namespace rt;

namespace {

// The float nearest to 0.1, widened: the default window centre's x and y.
constexpr double FLOAT_TENTH = 0.100000001490116119384765625;

} // namespace

// Checks the camera's stored fields, its eye point and the unit directions of its primary rays.
// makeCamera takes window centre, right, up and eye offset, and keeps up negated as down. It
// derives the aspect ratio as |right| / |up|, and eyePoint adds the eye offset to the window
// centre. primaryRayDirection maps a position (x, y) to u = 2x / width - 1 and v = 2y / height -
// 1, then normalizes centre + right·u + down·v minus the eye, so (0, 0) is the window's top-left
// corner and (width, height) its bottom-right.
TEST(Camera, DefaultView) {
    const Camera camera = defaultCamera();
    EXPECT_EQ(camera.windowCentre, (Vector3{FLOAT_TENTH, FLOAT_TENTH, 1}));
    EXPECT_EQ(camera.right, (Vector3{0.5, 0, 0}));
    EXPECT_EQ(camera.down, (Vector3{0, -0.5, 0}));
    EXPECT_EQ(camera.eyeOffset, (Vector3{0, 0, 1}));
    EXPECT_EQ(camera.aspectRatio, 1.0);
}

// The eye is the window centre plus (0, 0, 1), so its x and y keep the widened float tenth, which
// is not the double 0.1.
TEST(Camera, DefaultEyeIsNotAtATenth) {
    const Vector3 eye = eyePoint(defaultCamera());
    EXPECT_EQ(eye, (Vector3{FLOAT_TENTH, FLOAT_TENTH, 2}));
    EXPECT_NE(eye.x, 0.1);
}

TEST(Camera, StoresUpAsDownAndEyeOffsetAsGiven) {
    // Distinct numbers show where each argument lands: up (7, 8, 9) is kept negated as down, and
    // the eye is (1, 2, 3) + (10, 11, 12).
    const Camera camera = makeCamera({1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12});
    EXPECT_EQ(camera.windowCentre, (Vector3{1, 2, 3}));
    EXPECT_EQ(camera.right, (Vector3{4, 5, 6}));
    EXPECT_EQ(camera.down, (Vector3{-7, -8, -9}));
    EXPECT_EQ(camera.eyeOffset, (Vector3{10, 11, 12}));
    EXPECT_EQ(eyePoint(camera), (Vector3{11, 13, 15}));
}

struct AspectCase {
    const char* name;
    Vector3 right;
    Vector3 up;
    double aspect;
};

class AspectRatio : public testing::TestWithParam<AspectCase> {};

TEST_P(AspectRatio, IsLengthOfRightOverLengthOfUp) {
    const AspectCase& c = GetParam();
    const Camera camera = makeCamera({0, 0, 0}, {c.right.x, c.right.y, c.right.z},
                                     {c.up.x, c.up.y, c.up.z}, {0, 0, 1});
    // Both zero gives 0 / 0, a NaN, which never equals itself, so EXPECT_EQ cannot check it.
    if (std::isnan(c.aspect)) {
        EXPECT_TRUE(std::isnan(camera.aspectRatio));
    } else {
        EXPECT_EQ(camera.aspectRatio, c.aspect);
    }
}

// Oblique: |(3, 0, 4)| = 5 over |(0, 2, 0)| = 2 gives 2.5; a zero up gives infinity and a zero
// right gives 0.
INSTANTIATE_TEST_SUITE_P(Camera, AspectRatio,
                         testing::Values(AspectCase{"Square", {0.5, 0, 0}, {0, 0.5, 0}, 1},
                                         AspectCase{"Wide", {2, 0, 0}, {0, 1, 0}, 2},
                                         AspectCase{"Tall", {1, 0, 0}, {0, 4, 0}, 0.25},
                                         AspectCase{"Oblique", {3, 0, 4}, {0, 2, 0}, 2.5},
                                         AspectCase{"ZeroUp", {1, 0, 0}, {0, 0, 0}, INFINITY},
                                         AspectCase{"ZeroRight", {0, 0, 0}, {0, 1, 0}, 0},
                                         AspectCase{"BothZero", {0, 0, 0}, {0, 0, 0}, NAN}),
                         [](const testing::TestParamInfo<AspectCase>& info) {
                             // Each case's name becomes its test's name, so names stay distinct
                             // and free of blanks.
                             return info.param.name;
                         });

struct DirectionCase {
    const char* name;
    int width;
    int height;
    double x;
    double y;
    Vector3 direction;
};

class DefaultCameraDirection : public testing::TestWithParam<DirectionCase> {};

TEST_P(DefaultCameraDirection, IsExact) {
    const DirectionCase& c = GetParam();
    EXPECT_EQ(primaryRayDirection(defaultCamera(), c.width, c.height, c.x, c.y), c.direction);
}

// At the top-left, window point minus eye is (-0.5, 0.5, -1), of length sqrt(0.25 + 0.25 + 1) =
// sqrt(1.5), by which these components are divided.
constexpr double SIDE = 0.4082482904638631;  // 0.5 / sqrt(1.5)
constexpr double DEPTH = 0.8164965809277261; // 1 / sqrt(1.5)

// In both centre cases u = v = 0, so the ray runs from the eye through the window centre, straight
// along -z. u and v are each scaled by their own dimension, so proportions change nothing:
// BottomLeft in a 64 by 32 picture still gives u = -1, v = 1.
INSTANTIATE_TEST_SUITE_P(
    Camera, DefaultCameraDirection,
    testing::Values(DirectionCase{"Centre", 100, 100, 50, 50, {0, 0, -1}},
                    DirectionCase{"CentreOfWidePicture", 200, 100, 100, 50, {0, 0, -1}},
                    // u = v = -1: through the window centre minus right plus up.
                    DirectionCase{"TopLeft", 100, 100, 0, 0, {-SIDE, SIDE, -DEPTH}},
                    // One pixel beyond the last: the bottom-right corner of the window.
                    DirectionCase{"BottomRight", 100, 100, 100, 100, {SIDE, -SIDE, -DEPTH}},
                    DirectionCase{"TopRight", 100, 100, 100, 0, {SIDE, SIDE, -DEPTH}},
                    DirectionCase{"BottomLeft", 64, 32, 0, 32, {-SIDE, -SIDE, -DEPTH}}),
    [](const testing::TestParamInfo<DirectionCase>& info) { return info.param.name; });

TEST(Camera, LastPixelStopsOnePixelShortOfTheEdge) {
    const Camera camera = defaultCamera();
    // Positions are pixel corners, not centres: pixel 99 of 100 gives u = 99 / 100 · 2 - 1 = 0.98,
    // short of the edge's 1.
    const Vector3 last = primaryRayDirection(camera, 100, 100, 99, 99);
    const Vector3 corner = primaryRayDirection(camera, 100, 100, 100, 100);
    EXPECT_LT(last.x, corner.x);
    EXPECT_GT(last.y, corner.y);
    // u = 0.98: the window point is 0.49 right of the centre, seen from 1 unit away.
    EXPECT_NEAR(last.x / -last.z, 0.49, 1e-15);
}

TEST(Camera, DirectionsAreUnitAndThroughTheWindowPoint) {
    // A camera with a tilted window and an eye off its axis.
    const Camera camera = makeCamera({1, 2, 3}, {2, 0, 1}, {0, 1.5, 0}, {0.5, -0.25, 4});
    const Vector3 eye = eyePoint(camera);
    // x sweeps the full width, 0 to 80, while y falls from 60 to 20, so v runs from 1 down to
    // -1/3.
    for (int k = 0; k <= 8; ++k) {
        const double x = 10.0 * k;
        const double y = 60.0 - 5.0 * k;
        const Vector3 d = primaryRayDirection(camera, 80, 60, x, y);
        EXPECT_NEAR(length(d), 1.0, 1e-15);
        // The mapping is recomputed here on its own terms, so the check covers a tilted window and
        // an off-axis eye, not just the default camera.
        const double u = x / 80 * 2 - 1;
        const double v = y / 60 * 2 - 1;
        const Vector3 onWindow = camera.windowCentre + camera.right * u + camera.down * v;
        const Vector3 expected = normalize(onWindow - eye);
        EXPECT_THAT(d, rt::test::IsNear(expected, 1e-15));
    }
}
