// Tests of surfaceNormal: normals from the hit point for spheres and
// ellipsoids, the stored face normal made unit for the flat-faced kinds.
#include <cmath>

#include <gtest/gtest.h>

#include "geometry/surface_normal.h"
#include "test_support.h"

using namespace rt;
using rt::test::makeObject;

namespace {

// A ray whose results say: object `index` was hit at `hitPoint` with stored `normal`.
Ray hitResult(std::uint32_t index, Vector3 hitPoint, Vector3 normal = {}) {
    Ray ray = makeRay({0, 0, 0}, {0, 0, 1});
    ray.objectIndex = index;
    ray.hitPoint = hitPoint;
    ray.normal = normal;
    return ray;
}

} // namespace

class SurfaceNormal : public testing::Test {
protected:
    Scene scene;

    std::uint32_t add(Shape geometry) {
        addObject(scene, makeObject(std::move(geometry)));
        return objectCount(scene) - 1;
    }
};

TEST_F(SurfaceNormal, SphereIsRadialFromCentre) {
    const std::uint32_t sphere = add(makeSphere({0, 0, 10}, 2));
    EXPECT_EQ(surfaceNormal(scene, hitResult(sphere, {0, 0, 8})), (Vector3{0, 0, -1}));
    EXPECT_EQ(surfaceNormal(scene, hitResult(sphere, {0, 3, 14})), (Vector3{0, 0.6, 0.8}));
}

TEST_F(SurfaceNormal, SphereUsesLengthOfOffsetNotRadius) {
    const std::uint32_t sphere = add(makeSphere({0, 0, 10}, 2));
    // A point off the surface still gives a unit vector.
    EXPECT_EQ(surfaceNormal(scene, hitResult(sphere, {0, 0, 7})), (Vector3{0, 0, -1}));
}

TEST_F(SurfaceNormal, FlatKindsNormaliseTheStoredNormal) {
    const std::uint32_t polygon = add(makePolygon({{-1, -1, 5}, {1, -1, 5}, {1, 1, 5}}));
    const std::uint32_t box = add(makeBox({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
    const std::uint32_t octahedron =
        add(makeOctahedron({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}));
    EXPECT_EQ(surfaceNormal(scene, hitResult(polygon, {0, 0, 5}, {0, 0, 4})), (Vector3{0, 0, 1}));
    EXPECT_EQ(surfaceNormal(scene, hitResult(box, {0, 0, 0}, {3, 0, -4})), (Vector3{0.6, 0, -0.8}));
    const Vector3 stored = normalize({0, 1, 1});
    EXPECT_THAT(surfaceNormal(scene, hitResult(octahedron, {0, 0.5, 0.5}, stored)),
                rt::test::IsNear(stored, 1e-15));
}

TEST_F(SurfaceNormal, EllipsoidIsGradientNotRadial) {
    const std::uint32_t ellipsoid = add(makeEllipsoid({0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 4}));
    EXPECT_EQ(surfaceNormal(scene, hitResult(ellipsoid, {2, 0, 0})), (Vector3{1, 0, 0}));
    const double r2 = std::sqrt(2.0);
    const Vector3 n = surfaceNormal(scene, hitResult(ellipsoid, {r2, 0, 2 * r2}));
    EXPECT_THAT(n, rt::test::IsNear(Vector3{2, 0, 1} / std::sqrt(5.0), 1e-15));
    EXPECT_NEAR(n.x, 0.894, 0.0005);
    EXPECT_NEAR(n.z, 0.447, 0.0005);
}

TEST_F(SurfaceNormal, EllipsoidNormalPointsAwayFromCentreFromEitherSide) {
    const std::uint32_t ellipsoid = add(makeEllipsoid({1, 1, 1}, {0, 0, 3}, {0, 2, 0}, {1, 0, 0}));
    // The hit point of a ray from inside gets the same outward normal.
    EXPECT_EQ(surfaceNormal(scene, hitResult(ellipsoid, {1, 1, 4})), (Vector3{0, 0, 1}));
    EXPECT_EQ(surfaceNormal(scene, hitResult(ellipsoid, {1, -1, 1})), (Vector3{0, -1, 0}));
}

TEST_F(SurfaceNormal, FlatEllipsoidHasZeroNormal) {
    const std::uint32_t flat = add(makeEllipsoid({0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 0}));
    EXPECT_EQ(surfaceNormal(scene, hitResult(flat, {2, 0, 0})), (Vector3{0, 0, 0}));
}
// With axes that are not perpendicular, or turned and of unequal lengths, the
// inverse M^-1 and its transpose differ, so only the gradient (M^-1)^T * l is right.
struct TiltedEllipsoidCase {
    const char* name;
    Vector3 axis1, axis2, axis3;
    Vector3 hitPoint; // M * l for a unit l off every axis
    Vector3 expected;
};

class TiltedEllipsoidNormal : public SurfaceNormal,
                              public testing::WithParamInterface<TiltedEllipsoidCase> {};

TEST_P(TiltedEllipsoidNormal, IsTheGradientAtAnOffAxisPoint) {
    const TiltedEllipsoidCase& c = GetParam();
    const std::uint32_t ellipsoid = add(makeEllipsoid({1, 2, 3}, c.axis1, c.axis2, c.axis3));
    const Vector3 n = surfaceNormal(scene, hitResult(ellipsoid, Vector3{1, 2, 3} + c.hitPoint));
    EXPECT_THAT(n, rt::test::IsNear(c.expected, 1e-14));
}

INSTANTIATE_TEST_SUITE_P(
    SurfaceNormal, TiltedEllipsoidNormal,
    testing::Values(
        // Sheared: M = [1 1 0; 0 1 0; 0 0 1], M^-1 = [1 -1 0; 0 1 0; 0 0 1].
        // l = (0.6, 0.8, 0): hit M*l = (1.4, 0.8, 0); (M^-1)^T l = (0.6, 0.2, 0),
        // that is (3, 1, 0)/sqrt(10). The surface (x - y)^2 + y^2 = 1 has the gradient
        // (2(x - y), 2(2y - x)) = (1.2, 0.4) there too. M^-1 l would give (-0.2, 0.8, 0).
        TiltedEllipsoidCase{"Sheared",
                            {1, 0, 0},
                            {1, 1, 0},
                            {0, 0, 1},
                            {1.4, 0.8, 0},
                            Vector3{3, 1, 0} / std::sqrt(10.0)},
        // Turned about z by the angle with cosine 0.6 and sine 0.8, semi-axes 2, 1, 4:
        // M = R S, (M^-1)^T = R S^-1. l = (0.6, 0, 0.8): hit = 0.6 (1.2, 1.6, 0) +
        // 0.8 (0, 0, 4) = (0.72, 0.96, 3.2); S^-1 l = (0.3, 0, 0.2), turned: (0.18, 0.24,
        // 0.2), that is (9, 12, 10)/sqrt(325). M^-1 l = S^-1 R^T l = (0.18, -0.48, 0.2).
        TiltedEllipsoidCase{"Turned",
                            {1.2, 1.6, 0},
                            {-0.8, 0.6, 0},
                            {0, 0, 4},
                            {0.72, 0.96, 3.2},
                            Vector3{9, 12, 10} / std::sqrt(325.0)}),
    [](const testing::TestParamInfo<TiltedEllipsoidCase>& info) { return info.param.name; });
