// Tests of intersectBox and intersectOctahedron: entering and leaving planes,
// rays from inside or on a face, parallel planes, ties, and degenerate boxes.
#include <cmath>

#include <gtest/gtest.h>

#include "geometry/convex_solid_intersection.h"
#include "intersection_cases.h"
#include "test_support.h"

using namespace rt;
using rt::test::CaseName;
using rt::test::expectHit;
using rt::test::expectMissWritesNothing;
using rt::test::staleRay;

namespace {

BoxGeometry unitCube() {
    return makeBox({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
}

} // namespace

// A box reports the unit normal of the face it was hit on.
struct SolidHitCase : rt::test::HitCase {
    Vector3 normal;
};

class UnitCubeHit : public testing::TestWithParam<SolidHitCase> {};

TEST_P(UnitCubeHit, StoresUnitNormalAndReturnsDistance) {
    const SolidHitCase& c = GetParam();
    const Ray ray = expectHit(c, unitCube(), intersectBox);
    EXPECT_EQ(ray.normal, c.normal);
    EXPECT_EQ(ray.objectIndex, 99u);
}

INSTANTIATE_TEST_SUITE_P(
    IntersectBox, UnitCubeHit,
    testing::Values(
        // Plane 4 entered at t = 5, plane 5 left at t = 6.
        SolidHitCase{{"Entered", {0.5, 0.5, -5}, {0, 0, 1}, 5, {0.5, 0.5, 0}, 5}, {0, 0, -1}},
        SolidHitCase{{"LongDirection", {0.5, 0.5, -5}, {0, 0, 2}, 2.5, {0.5, 0.5, 0}, 5},
                     {0, 0, -1}},
        SolidHitCase{{"FromOtherSide", {0.5, 0.5, 4}, {0, 0, -1}, 3, {0.5, 0.5, 1}, 3}, {0, 0, 1}},
        SolidHitCase{{"AlongX", {-2, 0.25, 0.75}, {1, 0, 0}, 2, {0, 0.25, 0.75}, 2}, {-1, 0, 0}},
        SolidHitCase{{"AlongY", {0.25, 3, 0.75}, {0, -1, 0}, 2, {0.25, 1, 0.75}, 2}, {0, 1, 0}},
        // From inside nothing is entered ahead: the hit is where the ray leaves.
        SolidHitCase{{"FromInside", {0.5, 0.5, 0.5}, {0, 0, 1}, 0.5, {0.5, 0.5, 1}, 0.5},
                     {0, 0, 1}},
        // Starting on a face and moving in: that face is not entered (t = 0 is not
        // greater than 0), so the far side is reported.
        SolidHitCase{{"OnFaceMovingIn", {0.5, 0.5, 0}, {0, 0, 1}, 1, {0.5, 0.5, 1}, 1}, {0, 0, 1}},
        // Starting on a face and moving out: left at t = 0.
        SolidHitCase{{"OnFaceMovingOut", {0.5, 0.5, 1}, {0, 0, 1}, 0, {0.5, 0.5, 1}, 0}, {0, 0, 1}},
        // Grazing inside the plane y = 0 (num = den = 0): that plane imposes nothing.
        SolidHitCase{{"GrazingInFacePlane", {0.5, 0, -5}, {0, 0, 1}, 5, {0.5, 0, 0}, 5},
                     {0, 0, -1}},
        // Through the edge x = 0, y = 0: planes 0 (y) and 2 (x) are both entered at
        // t = 1 and the one earlier in the table keeps the normal.
        SolidHitCase{
            {"EdgeTieKeepsFirstPlane", {-1, -1, 0.5}, {1, 1, 0}, 1, {0, 0, 0.5}, std::sqrt(2.0)},
            {0, -1, 0}}),
    CaseName{});

using SolidMissCase = rt::test::MissCase<BoxGeometry>;

class BoxMiss : public testing::TestWithParam<SolidMissCase> {};

TEST_P(BoxMiss, ReturnsSentinelAndWritesNothing) {
    expectMissWritesNothing(GetParam(), intersectBox);
}

const BoxGeometry LEFT_HANDED = makeBox({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0});

INSTANTIATE_TEST_SUITE_P(
    IntersectBox, BoxMiss,
    testing::Values(
        // Plane 3 (x = 1) is parallel to the ray with the origin outside it.
        SolidMissCase{"ParallelOutside", unitCube(), {2, 0.5, -5}, {0, 0, 1}},
        SolidMissCase{"Behind", unitCube(), {0.5, 0.5, 5}, {0, 0, 1}},
        SolidMissCase{"PassesBeside", unitCube(), {-1, 2, 0.5}, {1, 0.1, 0}},
        // Left-handed axes give inward normals: never hit, from outside or inside.
        SolidMissCase{"LeftHandedFromOutside", LEFT_HANDED, {0.5, 0.5, -5}, {0, 0, 1}},
        SolidMissCase{"LeftHandedFromInside", LEFT_HANDED, {0.5, 0.5, 0.5}, {0, 0, 1}},
        SolidMissCase{"LeftHandedAlongX", LEFT_HANDED, {-5, 0.5, 0.5}, {1, 0, 0}}),
    CaseName{});

TEST(IntersectBox, ParallelepipedIsSpannedFromItsCorner) {
    // A sheared box: corner (1, 2, 3), axes (2, 0, 0), (1, 1, 0), (0, 0, 4).
    const BoxGeometry box = makeBox({1, 2, 3}, {2, 0, 0}, {1, 1, 0}, {0, 0, 4});
    // The point corner + 0.5 a1 + 0.5 a2 is (2.5, 2.5, 3), on the bottom face.
    Ray ray = makeRay({2.5, 2.5, -7}, {0, 0, 1});
    EXPECT_EQ(intersectBox(ray, box), 10.0);
    EXPECT_EQ(ray.hitPoint, (Vector3{2.5, 2.5, 3}));
    EXPECT_EQ(ray.normal, (Vector3{0, 0, -1}));
    // x = 1.2 at y = 2.5 lies left of the slanted face through the corner.
    Ray beside = makeRay({1.2, 2.5, -7}, {0, 0, 1});
    EXPECT_EQ(intersectBox(beside, box), NO_HIT_DISTANCE);
}

// With axis3 zero the four planes crossed with it vanish and planes 4 and 5
// coincide: the whole plane y = 0 is hit from either side, facing the origin.
struct FlatBoxCase {
    const char* name;
    Vector3 origin;
    Vector3 direction;
    Vector3 hitPoint;
    Vector3 normal;
};

class FlatBox : public testing::TestWithParam<FlatBoxCase> {};

TEST_P(FlatBox, HitsTheWholePlaneFacingTheOrigin) {
    const FlatBoxCase& c = GetParam();
    const BoxGeometry flat = makeBox({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0});
    Ray ray = makeRay(c.origin, c.direction);
    EXPECT_EQ(intersectBox(ray, flat), 5.0);
    EXPECT_EQ(ray.hitPoint, c.hitPoint);
    EXPECT_EQ(ray.normal, c.normal);
}

INSTANTIATE_TEST_SUITE_P(
    IntersectBox, FlatBox,
    testing::Values(FlatBoxCase{"FromAbove", {100, 5, 100}, {0, -1, 0}, {100, 0, 100}, {0, 1, 0}},
                    FlatBoxCase{"FromBelow", {-30, -5, 7}, {0, 1, 0}, {-30, 0, 7}, {0, -1, 0}}),
    [](const testing::TestParamInfo<FlatBoxCase>& info) { return info.param.name; });

TEST(IntersectOctahedron, HitsUpperFaceNearApex) {
    const OctahedronGeometry octahedron =
        makeOctahedron({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1});
    Ray ray = staleRay({0, 5, 0.1}, {0, -1, 0});
    const double distance = intersectOctahedron(ray, octahedron);
    EXPECT_NEAR(distance, 4.1, 1e-14);
    EXPECT_NEAR(ray.t, 4.1, 1e-14);
    EXPECT_EQ(ray.hitPoint.x, 0.0);
    EXPECT_NEAR(ray.hitPoint.y, 0.9, 1e-14);
    EXPECT_EQ(ray.hitPoint.z, 0.1);
    // Face 1, through (0, 0, 1) and the apex (0, 1, 0).
    EXPECT_THAT(ray.normal, rt::test::IsNear(Vector3{0, 1, 1} / std::sqrt(2.0), 1e-15));
}

// The middle section is the parallelogram centre +- axis2 +- axis3, here the square
// |x|, |z| <= 1, so the solid is max(|x|, |z|) + |y| <= 1.
TEST(IntersectOctahedron, MiddleSectionIsTheSquareOfTheAxes) {
    const OctahedronGeometry octahedron =
        makeOctahedron({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1});
    Ray nearCorner = makeRay({0.9, 5, 0.8}, {0, -1, 0});
    EXPECT_NEAR(intersectOctahedron(nearCorner, octahedron), 4.9, 1e-14);
    EXPECT_NEAR(nearCorner.hitPoint.y, 0.1, 1e-14);
}

TEST(IntersectOctahedron, MissesBesideTheMiddleSection) {
    const OctahedronGeometry octahedron =
        makeOctahedron({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1});
    Ray ray = staleRay({1.1, 5, 0.2}, {0, -1, 0});
    EXPECT_EQ(intersectOctahedron(ray, octahedron), NO_HIT_DISTANCE);
    rt::test::expectResultsUntouched(ray);
}

// Rays from points inside a solid towards many directions always leave it, and a
// ray started just beyond the exit point, going on, never meets the solid again.
TEST(ConvexSolid, RaysLeaveOnceAndNeverReturn) {
    const BoxGeometry box = makeBox({-1, -2, 0.5}, {2, 0.5, 0}, {-0.5, 3, 0}, {0.2, 0.1, 2.5});
    const OctahedronGeometry octahedron =
        makeOctahedron({1, 1, 1}, {0.3, 2, 0.1}, {1.5, 0, 0.4}, {-0.2, 0.3, 1.2});
    const Vector3 boxInside = box.corner + box.axis1 * 0.4 + box.axis2 * 0.5 + box.axis3 * 0.6;
    for (int k = 0; k < 64; ++k) {
        const double a = 0.37 * k;
        const double b = 0.91 * k;
        const Vector3 direction{std::cos(a) * std::cos(b), std::sin(a) * std::cos(b), std::sin(b)};

        Ray fromBox = makeRay(boxInside, direction);
        const double boxDistance = intersectBox(fromBox, box);
        ASSERT_LT(boxDistance, NO_HIT_DISTANCE) << "k = " << k;
        EXPECT_GT(dot(fromBox.normal, direction), 0.0) << "left through an outward face";
        Ray afterBox = makeRay(fromBox.hitPoint + direction * 1e-9, direction);
        EXPECT_EQ(intersectBox(afterBox, box), NO_HIT_DISTANCE) << "k = " << k;

        Ray fromOctahedron = makeRay(octahedron.centre, direction);
        ASSERT_LT(intersectOctahedron(fromOctahedron, octahedron), NO_HIT_DISTANCE);
        EXPECT_GT(dot(fromOctahedron.normal, direction), 0.0);
        Ray afterOctahedron = makeRay(fromOctahedron.hitPoint + direction * 1e-9, direction);
        EXPECT_EQ(intersectOctahedron(afterOctahedron, octahedron), NO_HIT_DISTANCE);
    }
}
