// Random scenes and rays for the tests that compare the accelerated search with
// the plain scan: every kind of object, well-shaped and degenerate alike.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "scene/scene.h"
#include "scene/scene_search.h"

namespace rt::testing {

class SceneDice {
public:
    explicit SceneDice(std::uint64_t seed) : engine_(seed) {}

    double uniform(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(engine_);
    }
    int integer(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(engine_);
    }
    bool chance(double p) { return uniform(0.0, 1.0) < p; }

    // Mostly free coordinates; sometimes whole numbers, so that hits tie exactly.
    double coordinate(double range) {
        const double v = uniform(-range, range);
        return chance(0.3) ? std::round(v) : v;
    }
    Vector3 point(double range) {
        return {coordinate(range), coordinate(range), coordinate(range)};
    }
    Vector3 vector(double size) {
        if (chance(0.25)) { // along a coordinate axis
            Vector3 v;
            const double s = chance(0.5) ? size : -size;
            (integer(0, 2) == 0 ? v.x : integer(0, 1) == 0 ? v.y : v.z) = s;
            return v;
        }
        return {uniform(-size, size), uniform(-size, size), uniform(-size, size)};
    }
    Vector3 unitVector() {
        while (true) {
            const Vector3 v = vector(1.0);
            const double l = length(v);
            if (l > 0.1 && l <= 1.0) {
                return v / l;
            }
        }
    }
    // A value that breaks an object: NaN, an infinity or a huge coordinate.
    double poison() {
        switch (integer(0, 3)) {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return std::numeric_limits<double>::infinity();
        case 2:
            return -std::numeric_limits<double>::infinity();
        default:
            return 1e40;
        }
    }

private:
    std::mt19937_64 engine_;
};

inline SceneObject withMaterial(SceneDice& dice, Shape geometry) {
    const bool glass = dice.chance(0.2);
    // Drawn one by one: the order of evaluation of call arguments is unspecified.
    const Vector3 colour{dice.uniform(0, 1), dice.uniform(0, 1), dice.uniform(0, 1)};
    const double reflectivity = dice.chance(0.5) ? dice.uniform(0, 1) : 0.0;
    const double shininess = dice.uniform(1, 100);
    const Vector3 attenuation{dice.uniform(0.8, 1), dice.uniform(0.8, 1), dice.uniform(0.8, 1)};
    const double permittivity = glass ? 2.25 : dice.uniform(1, 10000);
    return makeSceneObject(std::move(geometry), makeMaterial(colour, reflectivity, shininess,
                                                             attenuation, permittivity, 1.0));
}

// Three axes, sometimes degenerate: a zero axis, two parallel axes or a flat triple.
inline void randomAxes(SceneDice& dice, double size, Vector3& a1, Vector3& a2, Vector3& a3) {
    a1 = dice.vector(size);
    a2 = dice.vector(size);
    a3 = dice.vector(size);
    if (dice.chance(0.15)) {
        switch (dice.integer(0, 3)) {
        case 0:
            a3 = {};
            break;
        case 1:
            a2 = a1 * 2.0;
            break;
        case 2:
            a3 = a1 + a2;
            break;
        default:
            a1 = a1 * 1e-9; // nearly flat
            break;
        }
    }
}

inline SceneObject randomObject(SceneDice& dice, double range) {
    const double size = dice.chance(0.1) ? dice.uniform(1e-6, 1e-3) : dice.uniform(0.1, 3.0);
    const Vector3 at = dice.point(range);
    Vector3 a1, a2, a3;
    switch (dice.integer(0, 4)) {
    case 0: {
        const double radius = dice.chance(0.05) ? 0.0 : dice.chance(0.1) ? -size : size;
        return withMaterial(dice, makeSphere(at, radius));
    }
    case 1:
        randomAxes(dice, size, a1, a2, a3);
        return withMaterial(dice, makeBox(at, a1, a2, a3));
    case 2: {
        std::vector<Vector3> vertices;
        const int count = dice.chance(0.1) ? dice.integer(0, 2) : dice.integer(3, 6);
        for (int i = 0; i < count; ++i) {
            vertices.push_back(at + dice.vector(size));
        }
        if (count >= 3 && dice.chance(0.15)) {
            vertices[dice.integer(1, count - 1)] = vertices[0]; // coincident vertices
        }
        if (count >= 3 && dice.chance(0.1)) {
            vertices[2] = vertices[0] + (vertices[1] - vertices[0]) * 3.0; // collinear
        }
        return withMaterial(dice, makePolygon(std::move(vertices)));
    }
    case 3:
        randomAxes(dice, size, a1, a2, a3);
        return withMaterial(dice, makeEllipsoid(at, a1, a2, a3));
    default:
        randomAxes(dice, size, a1, a2, a3);
        return withMaterial(dice, makeOctahedron(at, a1, a2, a3));
    }
}

// Breaks one number of the object's geometry with NaN, an infinity or a huge value.
inline SceneObject poisoned(SceneDice& dice, SceneObject object) {
    const double bad = dice.poison();
    switch (kindOf(object.geometry)) {
    case ObjectKind::Sphere: {
        auto& s = *std::get_if<SphereGeometry>(&object.geometry);
        (dice.chance(0.5) ? s.radius : s.centre.y) = bad;
        break;
    }
    case ObjectKind::Box: {
        const auto& b = *std::get_if<BoxGeometry>(&object.geometry);
        object.geometry = makeBox({b.corner.x, bad, b.corner.z}, b.axis1, b.axis2, b.axis3);
        break;
    }
    case ObjectKind::Polygon: {
        auto& p = *std::get_if<PolygonGeometry>(&object.geometry);
        if (!p.vertices.empty()) {
            p.vertices.back().z = bad;
        }
        break;
    }
    case ObjectKind::Ellipsoid: {
        const auto& e = *std::get_if<EllipsoidGeometry>(&object.geometry);
        object.geometry = makeEllipsoid(e.centre, {bad, 0, 0}, e.axis2, e.axis3);
        break;
    }
    case ObjectKind::Octahedron: {
        const auto& o = *std::get_if<OctahedronGeometry>(&object.geometry);
        object.geometry = makeOctahedron({bad, o.centre.y, o.centre.z}, o.axis1, o.axis2, o.axis3);
        break;
    }
    }
    return object;
}

// A scene of `count` objects within +-range, some degenerate, some copies of
// earlier ones (equal distances must go to the earlier), an infinite plane now and then.
inline Scene randomScene(SceneDice& dice, int count, double range) {
    Scene scene;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && dice.chance(0.05)) {
            const auto copied = static_cast<std::uint32_t>(dice.integer(0, i - 1));
            addObject(scene, makeSceneObject(shapeAt(scene, copied), materialAt(scene, copied)));
        } else if (dice.chance(0.04)) {
            addObject(scene, poisoned(dice, randomObject(dice, range)));
        } else {
            addObject(scene, randomObject(dice, range));
        }
    }
    if (dice.chance(0.3)) { // a floor: a box with a zero axis is the whole plane y = c
        addObject(scene, withMaterial(dice, makeBox({0, -range, 0}, {1, 0, 0}, {0, 0, 1}, {})));
    }
    return scene;
}

// A point the ray should pass: an object's centre, a vertex, or somewhere in space.
inline Vector3 randomTarget(SceneDice& dice, const Scene& scene, double range) {
    if (scene.shapes.empty() || dice.chance(0.2)) {
        return dice.point(range);
    }
    const Shape& shape = scene.shapes[dice.integer(0, int(scene.shapes.size()) - 1)];
    switch (kindOf(shape)) {
    case ObjectKind::Sphere: {
        const auto& s = *std::get_if<SphereGeometry>(&shape);
        return s.centre;
    }
    case ObjectKind::Box:
        return std::get_if<BoxGeometry>(&shape)->corner;
    case ObjectKind::Polygon: {
        const auto& v = std::get_if<PolygonGeometry>(&shape)->vertices;
        return v.empty() ? Vector3{} : v[dice.integer(0, int(v.size()) - 1)];
    }
    case ObjectKind::Ellipsoid:
        return std::get_if<EllipsoidGeometry>(&shape)->centre;
    case ObjectKind::Octahedron:
        return std::get_if<OctahedronGeometry>(&shape)->centre;
    }
    return {};
}

// A ray of one of many sorts: near or far origins, unit and non-unit directions,
// axis-aligned ones, rays aimed at objects or grazing spheres, and broken ones.
inline Ray randomRay(SceneDice& dice, const Scene& scene, double range) {
    const int sort = dice.integer(0, 9);
    Vector3 origin = dice.point(range * 1.5);
    if (sort == 0) {
        origin = dice.unitVector() * dice.uniform(1e3, 1e7); // far away
    }
    Vector3 direction = dice.unitVector();
    if (sort <= 4) {
        direction = normalize(randomTarget(dice, scene, range) - origin);
    }
    if (sort == 5 && !scene.shapes.empty()) {
        // Tangent to a sphere, or nearly: the worst case of the quadratic.
        const Shape& shape = scene.shapes[dice.integer(0, int(scene.shapes.size()) - 1)];
        if (const auto* s = std::get_if<SphereGeometry>(&shape)) {
            const Vector3 toCentre = s->centre - origin;
            const Vector3 side = normalize(cross(toCentre, dice.unitVector()));
            const Vector3 touch =
                s->centre + side * (s->radius * (1.0 + dice.uniform(-1e-9, 1e-9)));
            direction = normalize(touch - origin);
        }
    }
    if (sort == 6) {
        direction = {};
        (dice.integer(0, 2) == 0 ? direction.x
         : dice.chance(0.5)      ? direction.y
                                 : direction.z) = dice.chance(0.5) ? 1.0 : -1.0;
    }
    if (sort == 7) {
        direction = direction * dice.uniform(0.01, 100.0); // not unit length
    }
    if (sort == 9 && !scene.shapes.empty()) {
        // From a surface, as reflected, refracted and shadow rays start.
        Ray probe = makeRay(origin, normalize(randomTarget(dice, scene, range) - origin));
        const std::atomic<bool> noStop{false};
        if (findNearestHitLinear(scene, noStop, probe)) {
            origin = probe.hitPoint;
        }
    }
    if (sort == 8 && dice.chance(0.2)) {
        switch (dice.integer(0, 3)) {
        case 0:
            direction = {};
            break;
        case 1:
            direction.x = dice.poison();
            break;
        case 2:
            origin.z = dice.poison();
            break;
        default:
            direction = direction * 1e-305;
            break;
        }
    }
    return makeRay(origin, direction);
}

} // namespace rt::testing
