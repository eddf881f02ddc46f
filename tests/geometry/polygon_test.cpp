// Tests of intersectPolygon: the fan of triangles around the first vertex, its
// strict fan edges and inclusive rim, planes behind the ray and degenerate lists.
#include <cmath>

#include <gtest/gtest.h>

#include "geometry/polygon_intersection.h"
#include "intersection_cases.h"
#include "test_support.h"

using namespace rt;
using rt::test::CaseName;
using rt::test::expectHit;
using rt::test::expectMissWritesNothing;

namespace {

// The square from (-1, -1) to (1, 1) in the plane z = 5, its fan diagonal from
// (-1, -1, 5) to (1, 1, 5), its stored normal (0, 0, 4).
PolygonGeometry square() {
    return makePolygon({{-1, -1, 5}, {1, -1, 5}, {1, 1, 5}, {-1, 1, 5}});
}

} // namespace

using PolygonHitCase = rt::test::HitCase;

class SquareHit : public testing::TestWithParam<PolygonHitCase> {};

TEST_P(SquareHit, StoresUnnormalisedNormalAndReturnsDistance) {
    const Ray ray = expectHit(GetParam(), square(), intersectPolygon);
    EXPECT_EQ(ray.normal, (Vector3{0, 0, 4}));
}

INSTANTIATE_TEST_SUITE_P(
    IntersectPolygon, SquareHit,
    testing::Values(
        // First triangle: s = 0.5, r = 0.25.
        PolygonHitCase{"FirstTriangle", {0.5, -0.5, 0}, {0, 0, 1}, 5, {0.5, -0.5, 5}, 5},
        // t counts lengths of the direction; the distance does not.
        PolygonHitCase{"LongDirection", {0.5, -0.5, 0}, {0, 0, 2}, 2.5, {0.5, -0.5, 5}, 5},
        PolygonHitCase{"SecondTriangle", {-0.5, 0.5, 0}, {0, 0, 1}, 5, {-0.5, 0.5, 5}, 5},
        // From the far side the normal is still the stored one: it is never turned.
        PolygonHitCase{"FromBehind", {0.5, -0.5, 10}, {0, 0, -1}, 5, {0.5, -0.5, 5}, 5},
        // The rim edge from (1, -1) to (1, 1) is inside (s + r = 1 exactly).
        PolygonHitCase{"OnOuterRimEdge", {1, 0, 0}, {0, 0, 1}, 5, {1, 0, 5}, 5},
        // Origin in the plane, inside a triangle: t = 0.
        PolygonHitCase{"OriginInPlane", {0.5, -0.5, 5}, {0, 0, 1}, 0, {0.5, -0.5, 5}, 0}),
    CaseName{});

using PolygonMissCase = rt::test::MissCase<PolygonGeometry>;

class PolygonMiss : public testing::TestWithParam<PolygonMissCase> {};

TEST_P(PolygonMiss, ReturnsSentinelAndWritesNothing) {
    expectMissWritesNothing(GetParam(), intersectPolygon);
}

INSTANTIATE_TEST_SUITE_P(
    IntersectPolygon, PolygonMiss,
    testing::Values(
        // The centre lies on the fan diagonal: s = 0 in one triangle, r = 0 in the other.
        PolygonMissCase{"CentreOnFanDiagonal", square(), {0, 0, 0}, {0, 0, 1}},
        PolygonMissCase{"ElsewhereOnFanDiagonal", square(), {0.25, 0.25, 0}, {0, 0, 1}},
        // The polygon's own edges from the first vertex are fan edges too: strict.
        PolygonMissCase{"OnEdgeFromFirstVertex", square(), {0, -1, 0}, {0, 0, 1}},
        PolygonMissCase{"OnLastEdgeToFirstVertex", square(), {-1, 0, 0}, {0, 0, 1}},
        PolygonMissCase{"Outside", square(), {1.5, 0, 0}, {0, 0, 1}},
        // t = -5 for the first triangle: missed at once.
        PolygonMissCase{"PlaneBehind", square(), {0.5, -0.5, 10}, {0, 0, 1}},
        PolygonMissCase{"ParallelInFront", square(), {0, 0, 0}, {1, 0, 0}},
        PolygonMissCase{"ParallelInPlane", square(), {-2, 0.5, 5}, {1, 0, 0}},
        PolygonMissCase{"NoVertices", makePolygon({}), {0, 0, 0}, {0, 0, 1}},
        PolygonMissCase{"OneVertex", makePolygon({{0, 0, 5}}), {0, 0, 0}, {0, 0, 1}},
        PolygonMissCase{"TwoVertices", makePolygon({{0, 0, 5}, {1, 0, 5}}), {0, 0, 0}, {0, 0, 1}},
        PolygonMissCase{"CollinearVertices",
                        makePolygon({{-1, 0, 5}, {0, 0, 5}, {1, 0, 5}}),
                        {0, 0, 0},
                        {0, 0, 1}},
        // The first triangle's plane (through the diagonal, rising steeply towards
        // (1, -1, 25)) is crossed behind the ray, which ends the test although the
        // second triangle, in z = 5, lies straight ahead.
        PolygonMissCase{"NonPlanarFirstPlaneBehind",
                        makePolygon({{-1, -1, 5}, {1, -1, 25}, {1, 1, 5}, {-1, 1, 5}}),
                        {-0.5, 0.5, 0},
                        {0, 0, 1}}),
    CaseName{});

TEST(IntersectPolygon, SecondTriangleAloneIsHitWhereNonPlanarFanStops) {
    // The companion of NonPlanarFirstPlaneBehind: the same ray meets that triangle.
    Ray ray = makeRay({-0.5, 0.5, 0}, {0, 0, 1});
    EXPECT_EQ(intersectPolygon(ray, makePolygon({{-1, -1, 5}, {1, 1, 5}, {-1, 1, 5}})), 5.0);
}

TEST(IntersectPolygon, StoredNormalFollowsVertexOrder) {
    Ray ray = makeRay({0.5, 0.5, 0}, {0, 0, 1});
    const PolygonGeometry reversed = makePolygon({{-1, 1, 5}, {1, 1, 5}, {1, -1, 5}, {-1, -1, 5}});
    ASSERT_EQ(intersectPolygon(ray, reversed), 5.0);
    EXPECT_EQ(ray.normal, (Vector3{0, 0, -4}));
}

TEST(IntersectPolygon, UsesTheVertexListNotTheCount) {
    PolygonGeometry polygon = square();
    polygon.vertexCount = 0;
    Ray ray = makeRay({0.5, -0.5, 0}, {0, 0, 1});
    EXPECT_EQ(intersectPolygon(ray, polygon), 5.0);
}

// A concave outline: the fan around the first vertex can cover area outside it.
TEST(IntersectPolygon, ConcaveFanCoversAreaOutsideTheOutline) {
    // An arrowhead pointing down with its notch at (0, 0), listed from the tip of
    // its right arm: the first fan triangle is the notch itself.
    const PolygonGeometry arrow = makePolygon({{2, 2, 5}, {0, 0, 5}, {-2, 2, 5}, {0, -2, 5}});
    Ray inNotch = makeRay({0, 1, 0}, {0, 0, 1});
    EXPECT_EQ(intersectPolygon(inNotch, arrow), 5.0);
    Ray belowTheArms = makeRay({1.5, 0, 0}, {0, 0, 1});
    EXPECT_EQ(intersectPolygon(belowTheArms, arrow), NO_HIT_DISTANCE);
}
