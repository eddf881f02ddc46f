// Tests of Vector3 and Ray: normalisation, products and makeRay.
#include <cmath>

#include <gtest/gtest.h>

#include "geometry/ray.h"

using namespace rt;

TEST(Vector3, NormalizeDividesByLength) {
    const Vector3 n = normalize({3.0, 0.0, 4.0});
    EXPECT_EQ(n, (Vector3{0.6, 0.0, 0.8}));
}

TEST(Vector3, NormalizeOfZeroIsNaN) {
    const Vector3 n = normalize({0.0, 0.0, 0.0});
    EXPECT_TRUE(std::isnan(n.x) && std::isnan(n.y) && std::isnan(n.z));
}

TEST(Vector3, CrossProductIsRightHanded) {
    EXPECT_EQ(cross({1, 0, 0}, {0, 1, 0}), (Vector3{0, 0, 1}));
    EXPECT_EQ(cross({0, 1, 0}, {1, 0, 0}), (Vector3{0, 0, -1}));
    EXPECT_EQ(cross({2, 3, 4}, {5, 6, 7}), (Vector3{-3, 6, -3}));
}

TEST(Vector3, DotSumsInOrderXYZ) {
    // (1 + 1e16) - 1e16 loses the 1; summing y and z first would keep it.
    EXPECT_EQ(dot({1, 1e16, -1e16}, {1, 1, 1}), 0.0);
}

TEST(Ray, MakeRayCopiesOriginAndDirection) {
    const Ray ray = makeRay({1, 2, 3}, {0, 0, -1});
    EXPECT_EQ(ray.origin, (Vector3{1, 2, 3}));
    EXPECT_EQ(ray.direction, (Vector3{0, 0, -1}));
    EXPECT_EQ(NO_HIT_DISTANCE, 1.7976931348623156e+306);
}
