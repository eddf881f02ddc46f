// Tests of the camera's motions: every one is rigid (lengths, angles and aspect stay),
// an orbit keeps its pivot in view, a pan keeps its anchor under the cursor, a dolly
// closes the distance to its target, and the orbit never tips over the vertical.
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "camera_shape.h"
#include "geometry/matrix3.h"
#include "scene/camera.h"
#include "scene/camera_motion.h"

using namespace rt;
using rt::test::rigidShapeOf;

namespace {

constexpr double PI = std::numbers::pi;

// A camera like the example scenes': above the floor, looking a little down, the
// picture wider than high, the eye not on the window's normal.
Camera sceneCamera() {
    return makeCamera({0.3, 1.2, 4}, {1.2, 0, 0.1}, {0, 0.75, -0.2}, {0.1, 0.5, 2.2});
}

void expectRigid(const Camera& moved, const Camera& original) {
    const std::vector<double> before = rigidShapeOf(original);
    const std::vector<double> after = rigidShapeOf(moved);
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(after[i], before[i], 1e-12 * std::max(1.0, std::abs(before[i]))) << i;
    }
}

// The picture position (in pixels of a width x height picture) where `point` is seen:
// the window point on the line from the eye through it, in the window's coordinates.
std::pair<double, double> pictureSpot(const Camera& c, int width, int height, Vector3 point) {
    const Vector3 eye = eyePoint(c);
    // eye + s (point - eye) = centre + right u + down v, solved for (u, v, s).
    Matrix3 inverse;
    EXPECT_TRUE(invert3x3(matrixFromColumns(c.right, c.down, eye - point), inverse));
    const Vector3 uvs = inverse * (eye - c.windowCentre);
    return {(uvs.x + 1.0) / 2.0 * width, (uvs.y + 1.0) / 2.0 * height};
}

} // namespace

TEST(CameraMotion, EveryMotionIsRigid) {
    const Camera start = sceneCamera();
    const Vector3 pivot{0.5, 0.8, -1.5};
    Camera camera = start;
    // A long mixed session: small errors must not pile up into a scaled frame.
    for (int i = 0; i < 500; ++i) {
        camera = orbitCamera(camera, pivot, 0.013 * (i % 7 - 3), 0.011 * (i % 5 - 2));
        camera = panCamera(camera, panShift(camera, 400, 300, 3.0, -2.0, pivot));
        camera = dollyCamera(camera, pivot, i % 2 == 0 ? 0.05 : -0.05);
    }
    expectRigid(camera, start);
}

TEST(CameraMotion, OrbitKeepsThePivotWhereItWasSeen) {
    const Camera start = sceneCamera();
    const Vector3 pivot{-0.7, 0.4, -2.0};
    const auto [x, y] = pictureSpot(start, 400, 300, pivot);
    for (const auto& [yaw, pitch] : {std::pair{0.4, 0.0}, {0.0, 0.3}, {-1.2, -0.2}, {PI, 0.1}}) {
        const Camera moved = orbitCamera(start, pivot, yaw, pitch);
        const double distanceBefore = distance(eyePoint(start), pivot);
        EXPECT_NEAR(distance(eyePoint(moved), pivot), distanceBefore, 1e-12 * distanceBefore);
        if (yaw != 0.0 && pitch == 0.0) {
            // A pure turn about the vertical moves the camera, not the spot.
            const auto [movedX, movedY] = pictureSpot(moved, 400, 300, pivot);
            EXPECT_NEAR(movedX, x, 1e-9);
            EXPECT_NEAR(movedY, y, 1e-9);
        }
        expectRigid(moved, start);
    }
}

TEST(CameraMotion, HalfATurnLooksFromTheOtherSide) {
    const Camera start = makeCamera({0, 1, 4}, {1, 0, 0}, {0, 0.75, 0}, {0, 0, 2});
    const Camera moved = orbitCamera(start, {0, 1, 0}, PI, 0.0);
    const Vector3 eye = eyePoint(moved);
    EXPECT_NEAR(eye.x, 0.0, 1e-12);
    EXPECT_NEAR(eye.y, 1.0, 1e-12);
    EXPECT_NEAR(eye.z, -6.0, 1e-12);
    EXPECT_NEAR(viewDirection(moved).z, 1.0, 1e-12);
    EXPECT_NEAR(moved.right.x, -1.0, 1e-12);
}

TEST(CameraMotion, PositivePitchRaisesTheCameraAndStopsShortOfThePole) {
    const Camera start = makeCamera({0, 1, 4}, {1, 0, 0}, {0, 0.75, 0}, {0, 0, 2});
    const Vector3 pivot{0, 1, 0};
    const Camera raised = orbitCamera(start, pivot, 0.0, 0.3);
    EXPECT_GT(eyePoint(raised).y, eyePoint(start).y);
    EXPECT_LT(viewDirection(raised).y, 0.0);
    for (const double pitch : {10.0, -10.0}) {
        const Camera tipped = orbitCamera(start, pivot, 0.0, pitch);
        const double alongVertical = std::abs(dot(viewDirection(tipped), WORLD_UP));
        EXPECT_LT(alongVertical, std::cos(PI / 180.0) + 1e-9) << pitch;
        EXPECT_GT(alongVertical, std::cos(2.0 * PI / 180.0)) << pitch;
        // The picture stays upright: its up vector keeps to the same side of the vertical.
        EXPECT_GE(dot(-tipped.down, WORLD_UP), 0.0) << pitch;
        expectRigid(tipped, start);
    }
}

TEST(CameraMotion, PanKeepsTheAnchorUnderTheCursor) {
    const Camera start = sceneCamera();
    for (const Vector3 anchor :
         {Vector3{0.2, 0.9, -1.0}, Vector3{-3, 0, -20}, Vector3{1, 1.5, 2.5}}) {
        const auto [x, y] = pictureSpot(start, 400, 300, anchor);
        const Camera moved = panCamera(start, panShift(start, 400, 300, 37.0, -12.5, anchor));
        const auto [movedX, movedY] = pictureSpot(moved, 400, 300, anchor);
        EXPECT_NEAR(movedX, x + 37.0, 1e-6);
        EXPECT_NEAR(movedY, y - 12.5, 1e-6);
        EXPECT_EQ(moved.right, start.right);
        EXPECT_EQ(moved.down, start.down);
        EXPECT_EQ(moved.eyeOffset, start.eyeOffset);
        EXPECT_EQ(moved.aspectRatio, start.aspectRatio);
    }
}

TEST(CameraMotion, DollyClosesTheDistanceByItsFraction) {
    const Camera start = sceneCamera();
    const Vector3 target{0.5, 0.2, -3.0};
    const double before = distance(eyePoint(start), target);
    const Camera closer = dollyCamera(start, target, 0.25);
    EXPECT_NEAR(distance(eyePoint(closer), target), 0.75 * before, 1e-12 * before);
    const Camera farther = dollyCamera(start, target, -0.25);
    EXPECT_NEAR(distance(eyePoint(farther), target), 1.25 * before, 1e-12 * before);
    EXPECT_EQ(closer.eyeOffset, start.eyeOffset);
    // The target stays where it was seen: the camera moved along the line to it.
    const auto [x, y] = pictureSpot(start, 400, 300, target);
    const auto [closerX, closerY] = pictureSpot(closer, 400, 300, target);
    EXPECT_NEAR(closerX, x, 1e-9);
    EXPECT_NEAR(closerY, y, 1e-9);
}

// The aspect ratio decides the picture's size (fitPicture truncates), so it must stay
// the very same double: otherwise the picture loses a row at some angles and not at others.
TEST(CameraMotion, OrbitKeepsTheAspectRatioBitForBit) {
    const Camera cameras[] = {
        sceneCamera(), makeCamera({0, 1.4, 3}, {1, 0, 0}, {0, 0.75, 0}, {0, 0.3, 2.2}),
        makeCamera({0.1, 0.2, 0.3}, {0.7, 0.1, 0}, {0, 0.3, 0.11}, {0, 0, 1})};
    for (const Camera& start : cameras) {
        Camera camera = start;
        for (int i = 0; i < 200; ++i) {
            camera =
                orbitCamera(camera, {0.5, 0.8, -1.5}, 0.0123 * (i % 7 - 3), 0.017 * (i % 5 - 2));
            ASSERT_EQ(camera.aspectRatio, start.aspectRatio) << "after orbit " << i;
        }
        expectRigid(camera, start);
    }
}

TEST(CameraMotion, RandomOrbitsKeepTheAspectRatioBitForBit) {
    std::mt19937_64 random(17);
    std::uniform_real_distribution<double> coordinate(-3.0, 3.0);
    std::uniform_real_distribution<double> angle(-3.0, 3.0);
    const auto vector = [&] {
        return Vector3{coordinate(random), coordinate(random), coordinate(random)};
    };
    for (int i = 0; i < 2000; ++i) {
        const Vector3 right = vector();
        const Vector3 up = cross(vector(), right); // any up across the right vector
        const Camera start = makeCamera(vector(), right, up, vector());
        const Camera moved = orbitCamera(start, vector(), angle(random), angle(random));
        ASSERT_EQ(moved.aspectRatio, start.aspectRatio) << "camera " << i;
        expectRigid(moved, start);
    }
}
