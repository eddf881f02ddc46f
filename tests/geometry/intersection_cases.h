// Rows for the tables of rays that must hit or miss one shape, and the checks
// every shape's intersection shares: what a hit stores, and a miss leaves alone.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace rt::test {

// A ray that meets the shape under test: t counts lengths of the direction, the
// distance is what the intersection returns.
struct HitCase {
    const char* name;
    Vector3 origin;
    Vector3 direction;
    double t;
    Vector3 hitPoint;
    double distance;
};

// A ray that must miss `shape`.
template <typename Geometry> struct MissCase {
    const char* name;
    Geometry shape;
    Vector3 origin;
    Vector3 direction;
};

// Runs `intersect` on a ray with stale results and checks the distance returned
// and the t and hit point stored; the ray is handed back for the shape's own checks.
template <typename Case, typename Geometry, typename Intersect>
Ray expectHit(const Case& c, const Geometry& shape, Intersect intersect) {
    Ray ray = staleRay(c.origin, c.direction);
    EXPECT_EQ(intersect(ray, shape), c.distance);
    EXPECT_EQ(ray.t, c.t);
    EXPECT_EQ(ray.hitPoint, c.hitPoint);
    return ray;
}

template <typename Geometry, typename Intersect>
void expectMissWritesNothing(const MissCase<Geometry>& c, Intersect intersect) {
    Ray ray = staleRay(c.origin, c.direction);
    EXPECT_EQ(intersect(ray, c.shape), NO_HIT_DISTANCE);
    expectResultsUntouched(ray);
}

// Names each instantiated row after its `name`.
struct CaseName {
    template <typename Row> std::string operator()(const testing::TestParamInfo<Row>& info) const {
        return info.param.name;
    }
};

} // namespace rt::test
