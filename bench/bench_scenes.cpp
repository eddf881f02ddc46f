// The benchmark scenes. Their random numbers come from a fixed-seed splitmix64,
// so every build writes the same files.
#include "bench/bench_scenes.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace rt::bench {

namespace {

class SplitMix {
public:
    explicit SplitMix(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    double uniform(double low, double high) {
        return low + (high - low) * static_cast<double>(next() >> 11) * 0x1.0p-53;
    }

private:
    std::uint64_t state_;
};

struct Surface {
    Vector3 colour;
    double reflectivity = 0.0;
    double shininess = 1.0;
    Vector3 attenuation{1, 1, 1};
    double permittivity = 1.0;
    double permeability = 1.0;
};

const Surface MATTE_GREY{{0.6, 0.6, 0.55}};
// A high permittivity sends nearly all of the reflectivity into the mirror ray.
const Surface MIRROR{{0.8, 0.8, 0.8}, 1.0, 200, {1, 1, 1}, 10000, 1};
const Surface GLASS{{0.9, 0.9, 1.0}, 0.9, 80, {1, 1, 1}, 2.25, 1};

void add(Scene& scene, Shape shape, const Surface& m) {
    addObject(scene, makeSceneObject(std::move(shape),
                                     makeMaterial(m.colour, m.reflectivity, m.shininess,
                                                  m.attenuation, m.permittivity, m.permeability)));
}

// The two triangles of grid cell (i, j), whose corners a, b, c and d are vertex(i, j),
// vertex(i + 1, j), vertex(i + 1, j + 1) and vertex(i, j + 1); the second only while
// fewer than `count` are made. The diagonal a-c is the rim edge of the second
// triangle, which counts its points as inside, so no crack opens along it.
template <typename Vertex>
void addCell(Scene& scene, const Vertex& vertex, std::uint32_t i, std::uint32_t j,
             const Surface& surface, std::uint32_t count, std::uint32_t& made) {
    const Vector3 a = vertex(i, j), b = vertex(i + 1, j), c = vertex(i + 1, j + 1),
                  d = vertex(i, j + 1);
    add(scene, makePolygon({a, c, b}), surface);
    if (++made < count) {
        add(scene, makePolygon({d, c, a}), surface);
        ++made;
    }
}

void twoLights(Scene& scene) {
    addLight(scene, {{-3, 5, 6}, {0.8, 0.8, 0.8}, 0.5});
    addLight(scene, {{4, 6, 2}, {0.5, 0.5, 0.6}, 0.3});
}

} // namespace

Scene classicScene() {
    Scene scene;
    setCamera(scene, {0, 1.5, 4}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2});
    setAmbient(scene, {0.1, 0.1, 0.1});
    twoLights(scene);
    add(scene, makeSphere({-1, 1, -1}, 1), GLASS);
    add(scene, makeSphere({1.4, 0.8, -2}, 0.8), MIRROR);
    add(scene, makeSphere({2.1, 0.4, 0.4}, 0.4), {{0.9, 0.2, 0.2}});
    add(scene, makeBox({-4, -0.2, -6}, {8, 0, 0}, {0, 0.2, 0}, {0, 0, 8}), MATTE_GREY);
    add(scene, makeBox({-2.6, 0, -0.4}, {0.6, 0, 0.3}, {0, 0.7, 0}, {-0.3, 0, 0.6}),
        {{0.3, 0.6, 0.3}, 0.3, 40, {1, 1, 1}, 10000, 1});
    add(scene, makeEllipsoid({2.5, 1, -4}, {0.5, 0, 0}, {0, 1, 0}, {0, 0, 0.5}),
        {{0.2, 0.5, 0.9}, 0.2, 30, {1, 1, 1}, 10000, 1});
    add(scene, makeOctahedron({-2.5, 1, -4}, {0, 1, 0}, {0.6, 0, 0}, {0, 0, 0.6}),
        {{0.9, 0.6, 0.1}, 0.3, 40, {1, 1, 1}, 10000, 1});
    add(scene, makeOctahedron({0.2, 0.35, 1.2}, {0, 0.35, 0}, {0.25, 0, 0.1}, {-0.1, 0, 0.25}),
        {{0.7, 0.3, 0.8}});
    add(scene, makePolygon({{-4, 0, -6}, {4, 0, -6}, {4, 4, -6}, {-4, 4, -6}}), {{0.6, 0.6, 0.6}});
    add(scene, makePolygon({{0.9, 0, -0.3}, {1.7, 0, 0.3}, {1.1, 1.1, 0}}), {{0.9, 0.8, 0.2}});
    return scene;
}

Scene roomScene() {
    Scene scene;
    setCamera(scene, {0, 1.8, 4}, {1.2, 0, 0}, {0, 1.2, 0}, {0, 0.4, 2.5});
    setAmbient(scene, {0.1, 0.1, 0.1});
    twoLights(scene);
    // The floor reaches far beyond the view, counter-clockwise seen from above.
    add(scene, makePolygon({{-30, 0, -30}, {-30, 0, 30}, {30, 0, 30}, {30, 0, -30}}),
        {{0.55, 0.5, 0.45}});
    add(scene, makePolygon({{-6, 0, -6}, {6, 0, -6}, {6, 5, -6}, {-6, 5, -6}}), {{0.6, 0.6, 0.65}});
    // A standing mirror on the left, turned toward the middle of the room.
    add(scene,
        makePolygon({{-3.9, 0.2, -4.5}, {-3.1, 0.2, -1.2}, {-3.1, 3, -1.2}, {-3.9, 3, -4.5}}),
        MIRROR);
    add(scene, makeSphere({0.2, 0.9, -1.5}, 0.9), GLASS);
    add(scene, makeSphere({2.2, 0.5, -0.3}, 0.5), {{0.9, 0.2, 0.2}});
    // A table with a vase and a ball on it.
    add(scene, makeBox({-2.4, 0, -3.8}, {1.6, 0, 0}, {0, 0.8, 0}, {0, 0, 1.2}), MATTE_GREY);
    add(scene, makeEllipsoid({-1.9, 1.3, -3.2}, {0.25, 0, 0}, {0, 0.5, 0}, {0, 0, 0.25}),
        {{0.2, 0.5, 0.9}, 0.2, 30, {1, 1, 1}, 10000, 1});
    add(scene, makeSphere({-1.2, 1.05, -3.0}, 0.25), {{0.3, 0.8, 0.4}});
    add(scene, makeOctahedron({1.8, 0.6, -3.6}, {0, 0.6, 0}, {0.4, 0, 0.2}, {-0.2, 0, 0.4}),
        {{0.9, 0.6, 0.1}, 0.3, 40, {1, 1, 1}, 10000, 1});
    add(scene, makeOctahedron({-0.9, 0.3, 0.6}, {0, 0.3, 0}, {0.2, 0, 0.1}, {-0.1, 0, 0.2}),
        {{0.7, 0.3, 0.8}});
    add(scene, makeBox({2.6, 0, -2.4}, {0.7, 0, 0.35}, {0, 0.7, 0}, {-0.35, 0, 0.7}),
        {{0.3, 0.6, 0.3}, 0.3, 40, {1, 1, 1}, 10000, 1});
    add(scene, makePolygon({{0.9, 0, 0.4}, {1.6, 0, 0.9}, {1.1, 1.0, 0.6}}), {{0.9, 0.8, 0.2}});
    return scene;
}

Scene spheresScene(std::uint32_t count) {
    Scene scene;
    setCamera(scene, {0, 0, 9}, {1.5, 0, 0}, {0, 1.5, 0}, {0, 0, 3});
    setAmbient(scene, {0.1, 0.1, 0.1});
    twoLights(scene);
    // Cells of a grid over the cube [-4, 4]^3, as few as hold `count` spheres,
    // taken in a shuffled order so that every size fills the cube evenly.
    const auto side = static_cast<std::uint32_t>(std::ceil(std::cbrt(static_cast<double>(count))));
    std::vector<std::uint32_t> cells(static_cast<std::size_t>(side) * side * side);
    std::iota(cells.begin(), cells.end(), 0u);
    SplitMix random(count);
    for (std::size_t i = cells.size(); i > 1; --i) {
        std::swap(cells[i - 1], cells[random.next() % i]);
    }
    const double spacing = 8.0 / side;
    for (std::uint32_t n = 0; n < count; ++n) {
        const std::uint32_t cell = cells[n];
        const double radius = spacing * random.uniform(0.2, 0.4);
        const double room = spacing / 2 - radius;
        const Vector3 centre{
            -4 + spacing * (cell % side + 0.5) + random.uniform(-room, room),
            -4 + spacing * (cell / side % side + 0.5) + random.uniform(-room, room),
            -4 + spacing * (cell / side / side + 0.5) + random.uniform(-room, room)};
        Surface m{{random.uniform(0.2, 1), random.uniform(0.2, 1), random.uniform(0.2, 1)}};
        if (random.uniform(0, 1) < 0.2) {
            m.reflectivity = 0.4;
            m.shininess = 60;
            m.permittivity = 10000;
        }
        add(scene, makeSphere(centre, radius), m);
    }
    return scene;
}

Scene trianglesScene(std::uint32_t count) {
    Scene scene;
    // Looking down at the terrain from the +z side, about 37 degrees below the horizon;
    // a little off x = 0 so that no pixel ray runs exactly along a grid line.
    setCamera(scene, {0.0123, 3.1, 6.3}, {2, 0, 0}, {0, 1.6, -1.2}, {0, 2.4, 3.2});
    setAmbient(scene, {0.1, 0.1, 0.1});
    twoLights(scene);
    // rows x columns cells of two triangles each, nearly square, at least count / 2.
    const std::uint32_t cellsNeeded = (count + 1) / 2;
    auto rows = static_cast<std::uint32_t>(std::sqrt(static_cast<double>(cellsNeeded)));
    rows = std::max(rows, 1u);
    const std::uint32_t columns = (cellsNeeded + rows - 1) / rows;
    const auto height = [](double x, double z) {
        return 0.5 * std::sin(1.3 * x) * std::cos(1.1 * z) + 0.2 * std::sin(3.1 * x + 2.3 * z);
    };
    const auto vertex = [&](std::uint32_t i, std::uint32_t j) {
        const double x = -4 + 8.0 * i / columns;
        const double z = -4 + 8.0 * j / rows;
        return Vector3{x, height(x, z), z};
    };
    const Surface ground{{0.45, 0.7, 0.35}};
    std::uint32_t made = 0;
    // Both triangles of a cell run counter-clockwise seen from above, so their
    // normals face the sky and the lights.
    for (std::uint32_t j = 0; j < rows && made < count; ++j) {
        for (std::uint32_t i = 0; i < columns && made < count; ++i) {
            addCell(scene, vertex, i, j, ground, count, made);
        }
    }
    return scene;
}

Scene torusScene(std::uint32_t count) {
    Scene scene;
    // From the +z side, about 37 degrees below the horizon, a 4:3 window (the preview's
    // 400 x 300) a little off x = 0, so that no pixel ray runs along the seam at u = 0.
    setCamera(scene, {0.0123, 3.1, 6.3}, {2.4, 0, 0}, {0, 1.44, -1.08}, {0, 2.4, 3.2});
    setAmbient(scene, {0.1, 0.1, 0.1});
    twoLights(scene);
    // Around the ring `around` cells, around the tube a quarter as many (more when
    // few), at least count / 2 cells of two triangles each.
    const std::uint32_t cellsNeeded = (count + 1) / 2;
    auto tube = static_cast<std::uint32_t>(std::sqrt(static_cast<double>(cellsNeeded) / 4.0));
    tube = std::max(tube, 3u);
    const std::uint32_t around = std::max((cellsNeeded + tube - 1) / tube, 3u);
    constexpr double RING = 3.0;
    constexpr double TUBE = 1.0;
    constexpr double TURN = 6.283185307179586;
    // Indices wrap, so each vertex is computed from the same numbers wherever it is
    // used: the mesh closes without cracks.
    const auto vertex = [&](std::uint32_t i, std::uint32_t j) {
        const double u = TURN * (i % around) / around;
        const double v = TURN * (j % tube) / tube;
        const double r = RING + TUBE * std::cos(v);
        return Vector3{r * std::cos(u), TUBE * std::sin(v), r * std::sin(u)};
    };
    const Surface skin{{0.8, 0.45, 0.3}};
    std::uint32_t made = 0;
    for (std::uint32_t i = 0; i < around && made < count; ++i) {
        for (std::uint32_t j = 0; j < tube && made < count; ++j) {
            addCell(scene, vertex, i, j, skin, count, made);
        }
    }
    return scene;
}

std::optional<Scene> sceneByName(const std::string& name) {
    if (name == "classic") {
        return classicScene();
    }
    if (name == "room") {
        return roomScene();
    }
    const auto countAfter = [&name](const std::string& prefix) -> std::optional<std::uint32_t> {
        if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size() ||
            name.size() > prefix.size() + 8 ||
            name.find_first_not_of("0123456789", prefix.size()) != std::string::npos) {
            return std::nullopt;
        }
        const unsigned long n = std::stoul(name.substr(prefix.size()));
        return n == 0 ? std::nullopt : std::optional<std::uint32_t>(static_cast<std::uint32_t>(n));
    };
    if (const auto n = countAfter("spheres-")) {
        return spheresScene(*n);
    }
    if (const auto n = countAfter("triangles-")) {
        return trianglesScene(*n);
    }
    if (const auto n = countAfter("torus-")) {
        return torusScene(*n);
    }
    return std::nullopt;
}

} // namespace rt::bench
