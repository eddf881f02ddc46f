// Tests of intersectEllipsoid: the ray taken into the unit sphere's frame, t in
// lengths of the direction, the far root from inside, and flat ellipsoids.
#include <cmath>

#include <gtest/gtest.h>

#include "geometry/ellipsoid_intersection.h"
#include "geometry/sphere_intersection.h"
#include "intersection_cases.h"
#include "test_support.h"

using namespace rt;
using rt::test::CaseName;
using rt::test::expectHit;
using rt::test::expectMissWritesNothing;

namespace {

// Semi-axes 2, 1 and 4 along x, y and z around (0, 0, 10).
EllipsoidGeometry stretched() {
    return makeEllipsoid({0, 0, 10}, {2, 0, 0}, {0, 1, 0}, {0, 0, 4});
}

} // namespace

using EllipsoidHitCase = rt::test::HitCase;

class StretchedHit : public testing::TestWithParam<EllipsoidHitCase> {};

TEST_P(StretchedHit, StoresTAndHitPointButNoNormal) {
    const Ray ray = expectHit(GetParam(), stretched(), intersectEllipsoid);
    EXPECT_EQ(ray.normal, (Vector3{9, 9, 9}));
}

INSTANTIATE_TEST_SUITE_P(
    IntersectEllipsoid, StretchedHit,
    testing::Values(
        // d' = (0, 0, 0.25), p' = (0, 0, -2.5): roots 6 and 14.
        EllipsoidHitCase{"AlongLongAxis", {0, 0, 0}, {0, 0, 1}, 6, {0, 0, 6}, 6},
        // t counts lengths of the direction.
        EllipsoidHitCase{"LongDirection", {0, 0, 0}, {0, 0, 2}, 3, {0, 0, 6}, 6},
        // From inside the near root is behind: the far side.
        EllipsoidHitCase{"FromCentre", {0, 0, 10}, {0, 0, 1}, 4, {0, 0, 14}, 4},
        EllipsoidHitCase{"FromCentreAlongX", {0, 0, 10}, {-1, 0, 0}, 2, {-2, 0, 10}, 2},
        EllipsoidHitCase{"AlongShortAxis", {0, -5, 10}, {0, 1, 0}, 4, {0, -1, 10}, 4}),
    CaseName{});

using EllipsoidMissCase = rt::test::MissCase<EllipsoidGeometry>;

class EllipsoidMiss : public testing::TestWithParam<EllipsoidMissCase> {};

TEST_P(EllipsoidMiss, ReturnsSentinelAndWritesNothing) {
    expectMissWritesNothing(GetParam(), intersectEllipsoid);
}

INSTANTIATE_TEST_SUITE_P(
    IntersectEllipsoid, EllipsoidMiss,
    testing::Values(EllipsoidMissCase{"Behind", stretched(), {0, 0, 20}, {0, 0, 1}},
                    // Within the radius 2 along x, but beyond the semi-axis 1 along y.
                    EllipsoidMissCase{"BesideShortAxis", stretched(), {0, 1.5, 0}, {0, 0, 1}},
                    // A singular axis matrix is never hit, however the ray runs.
                    EllipsoidMissCase{"FlatThroughCentre",
                                      makeEllipsoid({0, 0, 10}, {2, 0, 0}, {0, 1, 0}, {0, 0, 0}),
                                      {0, 0, 0},
                                      {0, 0, 1}},
                    EllipsoidMissCase{"FlatAcrossItsDisc",
                                      makeEllipsoid({0, 0, 10}, {2, 0, 0}, {0, 0, 0}, {0, 0, 4}),
                                      {0, -5, 10},
                                      {0, 1, 0}},
                    EllipsoidMissCase{"TwoEqualAxes",
                                      makeEllipsoid({0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {0, 0, 1}),
                                      {0, 0, -5},
                                      {0, 0, 1}}),
    CaseName{});

TEST(IntersectEllipsoid, UnitAxesAgreeWithUnitSphere) {
    const Vector3 centre{1, -2, 3};
    const EllipsoidGeometry ellipsoid = makeEllipsoid(centre, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    const SphereGeometry sphere = makeSphere(centre, 1);
    for (int k = 0; k < 24; ++k) {
        const double a = 0.3 * k;
        const Vector3 origin = centre + Vector3{5 * std::cos(a), 5 * std::sin(a), 0.7};
        const Vector3 direction = normalize(centre + Vector3{0.1 * k / 24, 0, 0} - origin);
        Ray viaEllipsoid = makeRay(origin, direction);
        Ray viaSphere = makeRay(origin, direction);
        const double d1 = intersectEllipsoid(viaEllipsoid, ellipsoid);
        const double d2 = intersectSphere(viaSphere, sphere);
        ASSERT_LT(d1, NO_HIT_DISTANCE) << "k = " << k;
        EXPECT_DOUBLE_EQ(d1, d2);
        EXPECT_THAT(viaEllipsoid.hitPoint, rt::test::IsNear(viaSphere.hitPoint, 1e-14));
    }
}

TEST(IntersectEllipsoid, RotatedAxesAreSemiAxes) {
    // Semi-axes along the diagonals: (3, 3, 0) has length 3 sqrt 2.
    const EllipsoidGeometry ellipsoid =
        makeEllipsoid({0, 0, 0}, {3, 3, 0}, {-1, 1, 0}, {0, 0, 0.5});
    Ray ray = makeRay({10, 10, 0}, normalize(Vector3{-1, -1, 0}));
    const double distance = intersectEllipsoid(ray, ellipsoid);
    EXPECT_NEAR(distance, std::sqrt(200.0) - std::sqrt(18.0), 1e-12);
    EXPECT_THAT(ray.hitPoint, rt::test::IsNear(Vector3{3, 3, 0}, 1e-12));
}
