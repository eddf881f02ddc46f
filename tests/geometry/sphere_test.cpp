// Tests of intersectSphere: the root choice, distances along directions of any
// length, grazing and starting-on-surface rays, and misses that write nothing.
#include <cmath>

#include <gtest/gtest.h>

#include "geometry/sphere_intersection.h"
#include "intersection_cases.h"
#include "test_support.h"

using namespace rt;
using rt::test::CaseName;
using rt::test::expectHit;
using rt::test::expectMissWritesNothing;

struct SphereHitCase {
    const char* name;
    SphereGeometry sphere;
    Vector3 origin;
    Vector3 direction;
    double t;
    Vector3 hitPoint;
    double distance;
};

class SphereHit : public testing::TestWithParam<SphereHitCase> {};

TEST_P(SphereHit, StoresTAndHitPointAndReturnsDistance) {
    const SphereHitCase& c = GetParam();
    const Ray ray = expectHit(c, c.sphere, intersectSphere);
    EXPECT_EQ(ray.normal, (Vector3{9, 9, 9})) << "the sphere test never writes a normal";
    EXPECT_EQ(ray.objectIndex, 99u);
}

INSTANTIATE_TEST_SUITE_P(
    IntersectSphere, SphereHit,
    testing::Values(
        // disc = 16, roots 8 and 12: the near side.
        SphereHitCase{"NearRoot", makeSphere({0, 0, 10}, 2), {0, 0, 0}, {0, 0, 1}, 8, {0, 0, 8}, 8},
        // The direction is normalised first, so t is a length, not a multiple of d.
        SphereHitCase{
            "LongDirection", makeSphere({0, 0, 10}, 2), {0, 0, 0}, {0, 0, 2}, 8, {0, 0, 8}, 8},
        // From the centre the near root is behind: the far side at the radius.
        SphereHitCase{
            "FromCentre", makeSphere({0, 0, 10}, 2), {0, 0, 10}, {0, 0, 1}, 2, {0, 0, 12}, 2},
        SphereHitCase{
            "FromInside", makeSphere({0, 0, 10}, 2), {0, 0, 9}, {0, 0, -1}, 1, {0, 0, 8}, 1},
        // C = 0: roots -2 and 0, and a root of exactly 0 is accepted.
        SphereHitCase{
            "StartsOnSurface", makeSphere({0, 0, 0}, 1), {1, 0, 0}, {1, 0, 0}, 0, {1, 0, 0}, 0},
        // disc exactly 0: a grazing hit at the touching point.
        SphereHitCase{
            "Tangent", makeSphere({0, 0, 10}, 2), {2, 0, 0}, {0, 0, 1}, 10, {2, 0, 10}, 10},
        // Only the square of the radius enters.
        SphereHitCase{
            "NegativeRadius", makeSphere({0, 0, 10}, -2), {0, 0, 0}, {0, 0, 1}, 8, {0, 0, 8}, 8},
        SphereHitCase{
            "Sideways", makeSphere({10, 0, 0}, 5), {0, 0, 0}, {3, 0, 0}, 5, {5, 0, 0}, 5}),
    CaseName{});

using SphereMissCase = rt::test::MissCase<SphereGeometry>;

class SphereMiss : public testing::TestWithParam<SphereMissCase> {};

TEST_P(SphereMiss, ReturnsSentinelAndWritesNothing) {
    expectMissWritesNothing(GetParam(), intersectSphere);
}

INSTANTIATE_TEST_SUITE_P(
    IntersectSphere, SphereMiss,
    testing::Values(SphereMissCase{"Behind", makeSphere({0, 0, -10}, 2), {0, 0, 0}, {0, 0, 1}},
                    SphereMissCase{
                        "PassesBeside", makeSphere({0, 0, 10}, 2), {2.5, 0, 0}, {0, 0, 1}},
                    SphereMissCase{"PointsAway", makeSphere({0, 0, 10}, 2), {0, 0, 0}, {0, 1, 0}}),
    CaseName{});

TEST(IntersectSphere, ZeroDirectionGivesNaNDistance) {
    Ray ray = makeRay({0, 0, 0}, {0, 0, 0});
    EXPECT_TRUE(std::isnan(intersectSphere(ray, makeSphere({0, 0, 10}, 2))));
}

// Rays from outside that point radially away never meet the sphere.
TEST(IntersectSphere, RaysPointingAwayFromOutsideMiss) {
    const SphereGeometry sphere = makeSphere({1, -2, 3}, 1.5);
    for (int k = 0; k < 32; ++k) {
        const double angle = 0.2 * k;
        const Vector3 out{std::cos(angle), std::sin(angle), 0.3};
        const Vector3 start = sphere.centre + normalize(out) * 1.6;
        Ray ray = makeRay(start, out);
        EXPECT_EQ(intersectSphere(ray, sphere), NO_HIT_DISTANCE) << "k = " << k;
    }
}
