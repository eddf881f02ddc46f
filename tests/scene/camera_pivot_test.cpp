// Tests of what motions turn about and head for: the nearest hit under the
// cursor, the centre of the scene's bounds over the background, the window
// centre in an empty scene.
#include <cmath>

#include <gtest/gtest.h>

#include "scene/camera_pivot.h"

using namespace rt;

namespace {

const Material PLAIN = makeMaterial({1, 1, 1}, 0, 1, {1, 1, 1}, 1, 1);

// Looking down -z from (0, 0, 2) through a window at z = 1, 100 x 100 pixels.
Camera frontCamera() {
    return makeCamera({0, 0, 1}, {0.5, 0, 0}, {0, 0.5, 0}, {0, 0, 1});
}

Scene twoSpheres() {
    Scene scene;
    addObject(scene, makeSceneObject(makeSphere({0, 0, -4}, 1), PLAIN));  // straight ahead
    addObject(scene, makeSceneObject(makeSphere({10, 0, -4}, 1), PLAIN)); // far to the side
    buildAccelerator(scene);
    return scene;
}

void expectNear(Vector3 got, Vector3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-12);
    EXPECT_NEAR(got.y, want.y, 1e-12);
    EXPECT_NEAR(got.z, want.z, 1e-12);
}

} // namespace

TEST(CameraPivot, TheNearestHitUnderTheCursor) {
    const Scene scene = twoSpheres();
    const auto hit = pointUnderCursor(scene, frontCamera(), 100, 100, 50, 50);
    ASSERT_TRUE(hit);
    expectNear(*hit, {0, 0, -3});
    expectNear(orbitPivot(scene, frontCamera(), 100, 100, 50, 50), {0, 0, -3});
    expectNear(dollyTarget(scene, frontCamera(), 100, 100, 50, 50), {0, 0, -3});
}

TEST(CameraPivot, OverTheBackgroundTheCentreOfTheBounds) {
    const Scene scene = twoSpheres();
    EXPECT_FALSE(pointUnderCursor(scene, frontCamera(), 100, 100, 0, 0));
    const Vector3 pivot = orbitPivot(scene, frontCamera(), 100, 100, 0, 0);
    EXPECT_NEAR(pivot.x, 5, 1e-6); // the bounds may be a hair wider than the spheres
    EXPECT_NEAR(pivot.y, 0, 1e-6);
    EXPECT_NEAR(pivot.z, -4, 1e-6);
    // The dolly heads along the cursor's ray, as far out as that centre.
    const Vector3 eye{0, 0, 2};
    const Vector3 target = dollyTarget(scene, frontCamera(), 100, 100, 0, 0);
    EXPECT_NEAR(length(target - eye), length(pivot - eye), 1e-12);
    const Vector3 along = normalize(target - eye);
    expectNear(along, primaryRayDirection(frontCamera(), 100, 100, 0, 0));
}

TEST(CameraPivot, AnEmptySceneTurnsAboutTheWindowCentre) {
    const Scene scene;
    EXPECT_FALSE(sceneBoundsCentre(scene));
    expectNear(orbitPivot(scene, frontCamera(), 100, 100, 10, 90), {0, 0, 1});
}
