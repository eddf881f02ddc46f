// Helpers shared by the core tests: compact builders for objects and scenes,
// a fixture that owns what a RenderContext refers to, and readable vectors.
#pragma once

#include <atomic>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <string_view>
#include <utility>

#include <gmock/gmock.h>

#include "scene/scene.h"
#include "scene/scene_search.h"
#include "shading/render_context.h"
#include "shading/surface_point.h"

namespace rt {

// Lets GoogleTest print a Vector3 in a failure message.
inline void PrintTo(const Vector3& v, std::ostream* os) {
    *os << std::setprecision(17) << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

namespace test {

struct Surface {
    Vector3 colour{1.0, 1.0, 1.0};
    double reflectivity = 0.0;
    double shininess = 1.0;
    Vector3 attenuation{1.0, 1.0, 1.0};
    double permittivity = 1.0;
    double permeability = 1.0;
};

inline SceneObject makeObject(Shape geometry, const Surface& m = {}) {
    return makeSceneObject(std::move(geometry),
                           makeMaterial(m.colour, m.reflectivity, m.shininess, m.attenuation,
                                        m.permittivity, m.permeability));
}

// The hit that `ray` reports, as the lighting model sees it.
inline SurfacePoint surfacePointOf(const Scene& scene, const Ray& ray, double reflectionWeight,
                                   Vector3 normal, Vector3 mediumAttenuation) {
    return {ray.hitPoint,     ray.origin,       normal, materialAt(scene, ray.objectIndex),
            reflectionWeight, mediumAttenuation};
}

enum class Facing { PlusZ, MinusZ };

// A triangle in the plane z = `z` that covers the disc of radius `size` around the
// z axis, with the axis well away from its edges and fan diagonals. Its stored
// normal is (0, 0, +-16 size^2).
inline PolygonGeometry triangleAcrossZ(double z, double size, Facing facing) {
    const Vector3 a{-size, -size, z};
    const Vector3 b{3.0 * size, -size, z};
    const Vector3 c{-size, 3.0 * size, z};
    return facing == Facing::PlusZ ? makePolygon({a, b, c}) : makePolygon({a, c, b});
}

// A ray whose result fields hold recognisable stale values, to show which a test writes.
inline Ray staleRay(Vector3 origin, Vector3 direction) {
    Ray ray = makeRay(origin, direction);
    ray.t = -123.0;
    ray.hitPoint = {7.0, 7.0, 7.0};
    ray.objectIndex = 99;
    ray.normal = {9.0, 9.0, 9.0};
    return ray;
}

inline void expectResultsUntouched(const Ray& ray) {
    EXPECT_EQ(ray.t, -123.0);
    EXPECT_EQ(ray.hitPoint, (Vector3{7.0, 7.0, 7.0}));
    EXPECT_EQ(ray.objectIndex, 99u);
    EXPECT_EQ(ray.normal, (Vector3{9.0, 9.0, 9.0}));
}

// Owns everything a RenderContext refers to. Options start at the program's defaults.
struct RenderFixture {
    Scene scene;
    RenderOptions options;
    std::atomic<bool> stop{false};
    Random random{1};

    RenderContext context() { return RenderContext{scene, options, stop, random, std::nullopt}; }

    // The primary ray (origin, direction) after a search that must find a hit.
    Ray searched(Vector3 origin, Vector3 direction) {
        Ray ray = makeRay(origin, direction);
        EXPECT_TRUE(findNearestHit(scene, stop, ray));
        return ray;
    }
};

// Component-wise closeness, for results that the arithmetic cannot give exactly.
MATCHER_P2(IsNear, expected, tolerance, "") {
    const Vector3& v = arg;
    return std::abs(v.x - expected.x) <= tolerance && std::abs(v.y - expected.y) <= tolerance &&
           std::abs(v.z - expected.z) <= tolerance;
}

} // namespace test
} // namespace rt

// Rows of the parameter tables print as their name in test listings and failures.
template <typename Row>
requires requires(const Row& row) {
    std::string_view(row.name);
}
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}
