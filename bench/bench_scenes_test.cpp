// Tests of the benchmark scene generator and its writers: sizes, kinds, and
// the exact text of the records.
#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <utility>

#include <gtest/gtest.h>

#include "bench/bench_scenes.h"
#include "bench/scene_text.h"
#include "geometry/object_bounds.h"

using namespace rt;
using namespace rt::bench;

struct SmallSceneCase {
    const char* name;
    Scene scene;
};

TEST(BenchScenes, SmallScenesHaveEveryKindTwoLightsAMirrorAndGlass) {
    // Both scenes are looked up by name too, at the end of the loop, so the names sceneByName
    // accepts stay in step with the functions.
    const SmallSceneCase cases[] = {{"classic", classicScene()}, {"room", roomScene()}};
    for (const SmallSceneCase& c : cases) {
        const Scene& scene = c.scene;
        std::set<ObjectKind> kinds;
        bool mirror = false;
        bool glass = false;
        for (std::uint32_t i = 0; i < objectCount(scene); ++i) {
            const ObjectKind kind = kindOf(shapeAt(scene, i));
            const Material& m = materialAt(scene, i);
            kinds.insert(kind);
            // MIRROR is made with reflectivity 1 and permittivity 10000, so this catches it
            // without naming it.
            mirror |= m.reflectivity == 1.0 && m.permittivity >= 1000;
            // GLASS is made with permittivity 2.25 and permeability 1, and the test expects its
            // material to report refractive index 1.5.
            glass |= kind == ObjectKind::Sphere && m.refractiveIndex == 1.5;
        }
        EXPECT_EQ(kinds.size(), 5u) << c.name;
        EXPECT_EQ(scene.lights.size(), 2u) << c.name;
        EXPECT_TRUE(mirror) << c.name;
        EXPECT_TRUE(glass) << c.name;
        // The classic scene adds 10 shapes and the room 12, both inside this range.
        EXPECT_GE(scene.shapes.size(), 9u) << c.name;
        EXPECT_LE(scene.shapes.size(), 12u) << c.name;
        EXPECT_TRUE(sceneByName(c.name)) << c.name;
    }
}

// The room's first object is a floor polygon under all the others: each one's
// bounds lie above it and within its reach.
TEST(BenchScenes, RoomStandsOnOneFloorPolygon) {
    const Scene scene = roomScene();
    ASSERT_EQ(kindOf(scene.shapes.front()), ObjectKind::Polygon);
    const ObjectBounds floor = objectBounds(scene.shapes.front());
    ASSERT_EQ(floor.reach, Reach::Bounded);
    // The floor lies in the plane y = 0, so its box has next to no height.
    EXPECT_LT(floor.box.upper.y - floor.box.lower.y, 1e-3);
    for (std::size_t i = 1; i < scene.shapes.size(); ++i) {
        const ObjectBounds b = objectBounds(scene.shapes[i]);
        ASSERT_EQ(b.reach, Reach::Bounded) << i;
        // Objects may touch the floor but not go below it; the mirror starts at y = 0.2 and the
        // table at 0.
        EXPECT_GE(b.box.lower.y, floor.box.lower.y) << i;
        EXPECT_GE(b.box.lower.x, floor.box.lower.x) << i;
        EXPECT_LE(b.box.upper.x, floor.box.upper.x) << i;
        EXPECT_GE(b.box.lower.z, floor.box.lower.z) << i;
        EXPECT_LE(b.box.upper.z, floor.box.upper.z) << i;
    }
}

struct SizedCase {
    const char* name;
    std::size_t objects;
    ObjectKind kind;
};

TEST(BenchScenes, SizedScenesHoldExactlyTheirCount) {
    // The counts end cells part way: for triangles-257, 129 cells are needed, giving 11 rows of 12
    // columns, and the 129th cell gets only its first triangle before made reaches 257 and both
    // loops stop.
    const SizedCase cases[] = {{"spheres-1", 1, ObjectKind::Sphere},
                               {"spheres-4096", 4096, ObjectKind::Sphere},
                               {"spheres-1000", 1000, ObjectKind::Sphere},
                               {"triangles-1", 1, ObjectKind::Polygon},
                               {"triangles-257", 257, ObjectKind::Polygon},
                               {"triangles-65536", 65536, ObjectKind::Polygon},
                               {"torus-1", 1, ObjectKind::Polygon},
                               {"torus-4097", 4097, ObjectKind::Polygon}};
    for (const SizedCase& c : cases) {
        const auto scene = sceneByName(c.name);
        ASSERT_TRUE(scene) << c.name;
        EXPECT_EQ(scene->shapes.size(), c.objects) << c.name;
        for (const Shape& shape : scene->shapes) {
            ASSERT_EQ(kindOf(shape), c.kind) << c.name;
        }
    }
    // These are an empty number, a zero count, a non-digit, an unknown prefix, and exact names
    // with something appended.
    for (const char* bad :
         {"spheres-", "spheres-0", "triangles-x", "torus-", "cubes-8", "classic2", "room1"}) {
        EXPECT_FALSE(sceneByName(bad)) << bad;
    }
}

// 1152 triangles fill the torus' 48 x 12 cells exactly: every edge, the seams where
// the indices wrap included, is shared by exactly two triangles, with the same doubles.
TEST(BenchScenes, TheTorusIsClosed) {
    const Scene scene = torusScene(1152);
    using Point = std::tuple<double, double, double>;
    std::map<std::pair<Point, Point>, int> edges;
    for (const Shape& shape : scene.shapes) {
        // Every torus shape is expected to be a three-vertex polygon.
        const auto& v = std::get_if<PolygonGeometry>(&shape)->vertices;
        ASSERT_EQ(v.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            const Vector3 a = v[k], b = v[(k + 1) % 3];
            const Point p{a.x, a.y, a.z}, q{b.x, b.y, b.z};
            // minmax orders the two ends, so an edge counts once whichever way a triangle walks
            // it. The points are compared as exact doubles, so a vertex recomputed even slightly
            // differently would split the edge in two.
            ++edges[std::minmax(p, q)];
        }
    }
    // Each triangle has 3 edges and each edge belongs to 2 triangles: 1152 * 3 / 2 = 1728 distinct
    // edges.
    EXPECT_EQ(edges.size(), 1152u * 3 / 2);
    for (const auto& [edge, count] : edges) {
        ASSERT_EQ(count, 2);
    }
}

TEST(BenchScenes, SpheresDoNotOverlap) {
    // 512 fills an 8 x 8 x 8 grid with spacing 1. A radius below 0.4 and jitter within spacing / 2
    // - radius keep each sphere inside its own cell, so the gap is strictly positive.
    const Scene scene = spheresScene(512);
    for (std::size_t i = 0; i < scene.shapes.size(); ++i) {
        const Shape shapeA = scene.shapes[i];
        const auto& a = *std::get_if<SphereGeometry>(&shapeA);
        for (std::size_t j = i + 1; j < scene.shapes.size(); ++j) {
            const Shape shapeB = scene.shapes[j];
            const auto& b = *std::get_if<SphereGeometry>(&shapeB);
            ASSERT_GT(distance(a.centre, b.centre), a.radius + b.radius) << i << " " << j;
        }
    }
}

TEST(SceneText, WritesRecordsWhoseWordsFillTheSkips) {
    Scene scene;
    setCamera(scene, {0, 1, 4}, {1, 0, 0}, {0, 0.75, 0}, {0, 0, 2});
    setAmbient(scene, {0.1, 0.1, 0.1});
    addLight(scene, {{-3, 5, 6}, {0.8, 0.8, 0.8}, 0.5});
    addObject(scene, makeSceneObject(makeSphere({-1, 1, -1}, 1),
                                     makeMaterial({0.9, 0.9, 1}, 1, 80, {0.95, 0.97, 1}, 2.25, 1)));
    addObject(scene, makeSceneObject(makePolygon({{0, 0, 0}, {1, 0, 0}, {0, 1e-20, 1.0 / 3}}),
                                     makeMaterial({1, 1, 1}, 0, 1, {1, 1, 1}, 1, 1)));
    addObject(scene, makeSceneObject(makeOctahedron({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}),
                                     makeMaterial({1, 0, 0}, 0, 1, {1, 1, 1}, 1, 1)));
    std::ostringstream text;
    writeSceneText(text, scene, "test");
    // The air line appears though the scene sets no air. 1.0 / 3 is written with enough digits to
    // read back the same double, and 1e-20 stays in exponent form.
    EXPECT_EQ(text.str(), "# test\n"
                          "Camera(0,1,4) (1,0,0) (0,0.75,0) (0,0,2)\n"
                          "AMbient(0.1,0.1,0.1)\n"
                          "AIr 1 1 (1,1,1)\n"
                          "Light(-3,5,6) (0.8,0.8,0.8) 0.5\n"
                          "Sphere(-1,1,-1) 1 (0.9,0.9,1) 1 80 (0.95,0.97,1) 2.25 1\n"
                          "Polygon 3 (0,0,0) (1,0,0) (0,1e-20,0.3333333333333333) "
                          "(1,1,1) 0 1 (1,1,1) 1 1\n"
                          "DoublePyramid(0,0,0) (0,1,0) (1,0,0) (0,0,1) (1,0,0) 0 1 (1,1,1) 1 1\n");
}

TEST(SceneText, PovraySceneGroupsTrianglesIntoOneMesh) {
    // Six triangles need 3 cells: 1 row of 3 columns, each cell with both its triangles.
    const Scene scene = trianglesScene(6);
    std::ostringstream text;
    writePovray(text, scene, "test");
    const std::string pov = text.str();
    // The first and last match are the same place, so there is exactly one mesh block.
    EXPECT_EQ(pov.find("mesh {"), pov.rfind("mesh {"));
    std::size_t triangles = 0;
    for (std::size_t at = pov.find("triangle {"); at != std::string::npos;
         at = pov.find("triangle {", at + 1)) {
        ++triangles;
    }
    EXPECT_EQ(triangles, 6u);
    EXPECT_NE(pov.find("max_trace_level 11"), std::string::npos);
    // A light of radius 0.5 becomes, when soft shadows are declared, a disc of diameter 1.
    EXPECT_NE(pov.find("#if (Soft_shadows) area_light <1, 0, 0>, <0, 0, 1>, 8, 8 circular orient "
                       "#end }"),
              std::string::npos);
    // Equal counts of opening and closing braces are a rough check that every block the writer
    // opens is closed.
    EXPECT_EQ(std::count(pov.begin(), pov.end(), '{'), std::count(pov.begin(), pov.end(), '}'));
}
