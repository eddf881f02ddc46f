// Tests of findNearestHit: list order, strict ties, distance rather than t,
// misses that leave the ray alone, the stop request and unknown kinds.
#include <cmath>

#include <gtest/gtest.h>

#include "geometry/convex_solid_intersection.h"
#include "scene/scene_search.h"
#include "test_support.h"

using namespace rt;
using rt::test::Facing;
using rt::test::makeObject;
using rt::test::staleRay;
using rt::test::triangleAcrossZ;

class NearestHit : public testing::Test {
protected:
    Scene scene;
    std::atomic<bool> stop{false};

    void add(Shape geometry) { addObject(scene, makeObject(std::move(geometry))); }
    bool search(Ray& ray) { return findNearestHit(scene, stop, ray); }
};

TEST_F(NearestHit, EmptySceneMissesAndLeavesRay) {
    Ray ray = staleRay({0, 0, 0}, {0, 0, 1});
    EXPECT_FALSE(search(ray));
    rt::test::expectResultsUntouched(ray);
}

TEST_F(NearestHit, MissLeavesStaleResults) {
    add(makeSphere({0, 0, 10}, 2));
    Ray ray = staleRay({0, 0, 0}, {0, 0, -1});
    EXPECT_FALSE(search(ray));
    rt::test::expectResultsUntouched(ray);
    EXPECT_EQ(ray.direction, (Vector3{0, 0, -1}));
}

TEST_F(NearestHit, NearerLaterObjectWinsWithItsStoredNormal) {
    add(makeSphere({0, 0, 7}, 2));              // met at distance 5
    add(triangleAcrossZ(3, 1, Facing::MinusZ)); // met at distance 3
    Ray ray = staleRay({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(search(ray));
    EXPECT_EQ(ray.objectIndex, 1u);
    EXPECT_EQ(ray.t, 3.0);
    EXPECT_EQ(ray.hitPoint, (Vector3{0, 0, 3}));
    EXPECT_EQ(ray.normal, (Vector3{0, 0, -16}));
    EXPECT_EQ(ray.origin, (Vector3{0, 0, 0}));
    EXPECT_EQ(ray.direction, (Vector3{0, 0, 1}));
}

TEST_F(NearestHit, FartherLaterObjectDoesNotDisturbResult) {
    add(triangleAcrossZ(3, 1, Facing::MinusZ));
    add(makeBox({-1, -1, 6}, {2, 0, 0}, {0, 2, 0}, {0, 0, 1}));
    add(makeSphere({0, 0, 20}, 2));
    Ray ray = staleRay({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(search(ray));
    EXPECT_EQ(ray.objectIndex, 0u);
    EXPECT_EQ(ray.t, 3.0);
    EXPECT_EQ(ray.hitPoint, (Vector3{0, 0, 3}));
    EXPECT_EQ(ray.normal, (Vector3{0, 0, -16}));
}

TEST_F(NearestHit, EqualDistancesKeepTheEarliest) {
    add(makeSphere({0, 0, 10}, 2));
    add(makeSphere({0, 0, 10}, 2));
    add(makeBox({-1, -1, 8}, {2, 0, 0}, {0, 2, 0}, {0, 0, 1})); // its face z = 8 too
    Ray ray = makeRay({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(search(ray));
    EXPECT_EQ(ray.objectIndex, 0u);
}

TEST_F(NearestHit, EqualDistancesKeepTheEarliestWhicheverKind) {
    add(makeBox({-1, -1, 8}, {2, 0, 0}, {0, 2, 0}, {0, 0, 1}));
    add(makeSphere({0, 0, 10}, 2));
    Ray ray = makeRay({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(search(ray));
    EXPECT_EQ(ray.objectIndex, 0u);
    EXPECT_EQ(ray.normal, (Vector3{0, 0, -1}));
}

TEST_F(NearestHit, HitAtDistanceZeroWins) {
    add(makeBox({3, -1, -1}, {1, 0, 0}, {0, 2, 0}, {0, 0, 2})); // ahead of the ray
    add(makeSphere({0, 0, 0}, 1));                              // the ray starts on its surface
    Ray ray = makeRay({1, 0, 0}, {1, 0, 0});
    ASSERT_TRUE(search(ray));
    EXPECT_EQ(ray.objectIndex, 1u);
    EXPECT_EQ(ray.t, 0.0);
    EXPECT_EQ(ray.hitPoint, (Vector3{1, 0, 0}));
}

// The search compares distances: with a direction of length 2 the polygon's t is
// 3 at distance 6, the sphere's t is 5 at distance 5, and the sphere wins.
TEST_F(NearestHit, ComparesDistanceNotT) {
    add(triangleAcrossZ(6, 1, Facing::MinusZ));
    add(makeSphere({0, 0, 7}, 2));
    Ray ray = makeRay({0, 0, 0}, {0, 0, 2});
    ASSERT_TRUE(search(ray));
    EXPECT_EQ(ray.objectIndex, 1u);
    EXPECT_EQ(ray.t, 5.0);
}

TEST_F(NearestHit, StopBeforeCallTouchesNothing) {
    add(makeSphere({0, 0, 10}, 2));
    stop = true;
    Ray ray = staleRay({0, 0, 0}, {0, 0, 1});
    EXPECT_FALSE(search(ray));
    rt::test::expectResultsUntouched(ray);
}

TEST_F(NearestHit, NaNDistanceNeverWins) {
    add(makeSphere({0, 0, 10}, 2));
    Ray ray = staleRay({0, 0, 0}, {0, 0, 0}); // a zero direction makes the distance NaN
    EXPECT_FALSE(search(ray));
    rt::test::expectResultsUntouched(ray);
}

// A flat box seen edge-on from outside its plane clips to an empty interval only
// through tNear = tFar + 1, which cannot move the sentinel; it must still never win.
TEST_F(NearestHit, FlatBoxEdgeOnFromOutsideIsNeverReported) {
    add(makeBox({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}));
    Ray ray = staleRay({0, 5, 0}, {1, 0, 0});
    EXPECT_FALSE(search(ray));
    rt::test::expectResultsUntouched(ray);
}

// Every intersection test measures the returned distance from the origin to the
// hit, while t is in lengths of the direction, except for the sphere, whose test
// works along the normalised direction.
struct LengthTwoCase {
    const char* name;
    Shape geometry;
    double t;
    double tolerance; // the octahedron's unit normals are rounded
};

class DirectionOfLengthTwo : public testing::TestWithParam<LengthTwoCase> {};

TEST_P(DirectionOfLengthTwo, HitTenUnitsAway) {
    Ray ray = makeRay({0, 0, 0}, {0, 0, 2});
    const LengthTwoCase& c = GetParam();
    EXPECT_NEAR(intersectShape(ray, c.geometry), 10.0, c.tolerance);
    EXPECT_NEAR(ray.t, c.t, c.tolerance);
    EXPECT_THAT(ray.hitPoint, rt::test::IsNear(Vector3{0, 0, 10}, 2 * c.tolerance));
}

INSTANTIATE_TEST_SUITE_P(
    IntersectObject, DirectionOfLengthTwo,
    testing::Values(
        LengthTwoCase{"Sphere", makeSphere({0, 0, 12}, 2), 10, 0},
        LengthTwoCase{"Box", makeBox({-1, -1, 10}, {2, 0, 0}, {0, 2, 0}, {0, 0, 1}), 5, 0},
        LengthTwoCase{"Polygon", triangleAcrossZ(10, 1, Facing::MinusZ), 5, 0},
        LengthTwoCase{"Ellipsoid", makeEllipsoid({0, 0, 12}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}), 5,
                      0},
        // Met at its lower apex (0, 0, 10).
        LengthTwoCase{"Octahedron", makeOctahedron({0, 0, 11}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}), 5,
                      1e-14}),
    [](const testing::TestParamInfo<LengthTwoCase>& info) { return info.param.name; });
