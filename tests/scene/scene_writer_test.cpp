// The scene writer: every record kind and awkward numbers read back bit for bit,
// the filler fills the skipped characters, and what no scene can hold is refused.
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/scene_loader.h"
#include "scene/scene_writer.h"
#include "scene_bits.h"

namespace rt {
namespace {

// The smallest positive subnormal double, the hardest case for printing and reading digits back.
constexpr double SUBNORMAL = 4.9406564584124654e-324;
constexpr double BIG = 1e308;
constexpr double LARGEST = std::numeric_limits<double>::max();
constexpr double SMALLEST_NORMAL = std::numeric_limits<double>::min();

// Each material mixes -0.0, 1/3, 1e-300, a subnormal, 1e308 and a permeability one unit in the
// last place above 1. The seed varies the colour and reflectivity from one object to the next.
Material awkwardMaterial(double seed) {
    return makeMaterial({seed, -0.0, 1.0 / 3.0}, 0.1 + seed, 1e-300, {SUBNORMAL, 2.5, BIG}, 2.25,
                        1.0000000000000002);
}

// One record of each kind: camera, ambient, air, two lights, sphere, box, ellipsoid, octahedron,
// and polygons of 4, 0 and 3 vertices. The values include extremes such as a sphere radius of
// 1e-320 and camera components of ±LARGEST.
Scene everyKindOfRecord() {
    Scene scene;
    setCamera(scene, {0.1, -0.0, 1e22}, {1.0 / 3.0, SUBNORMAL, 0.0}, {0.0, 0.75, -SUBNORMAL},
              {LARGEST, -LARGEST, 2.0});
    // 0.30000000000000004 is the double nearest 0.1 + 0.2, which needs 17 significant digits to
    // read back.
    setAmbient(scene, {0.1, 0.2, 0.30000000000000004});
    setAir(scene, 1.0000001, 0.9999999999999999, {SMALLEST_NORMAL, 1.0, 123456789012345678.0});
    addLight(scene, {{-3.0, 5.0, 6.0}, {0.8, 0.8, 0.8}, 0.5});
    addLight(scene, {{BIG, -BIG, SUBNORMAL}, {-0.0, 0.0, 1e-5}, 1e21});
    addObject(scene, makeSceneObject(makeSphere({-1.0, 1.0, -1.0}, 1e-320), awkwardMaterial(0)));
    addObject(scene, makeSceneObject(makeBox({-4, -0.2, -6}, {8, 0, 0}, {0, 0.2, 0}, {0, 0, 8}),
                                     awkwardMaterial(0.7)));
    addObject(scene,
              makeSceneObject(makeEllipsoid({2.5, 1, -4}, {0.5, 0, 0}, {0, 1, 0}, {0, 0, 0.5}),
                              awkwardMaterial(1e-7)));
    addObject(scene,
              makeSceneObject(makeOctahedron({-2.5, 1, -4}, {0, 1, 0}, {0.6, 0, 0}, {0, 0, 0.6}),
                              awkwardMaterial(-2)));
    addObject(scene,
              makeSceneObject(makePolygon({{-4, 0, -6}, {4, 0, -6}, {4, 4, -6}, {-4, 4, -6.1}}),
                              awkwardMaterial(0.5)));
    addObject(scene, makeSceneObject(makePolygon({}), awkwardMaterial(3)));
    addObject(scene, makeSceneObject(makePolygon({{SUBNORMAL, -SUBNORMAL, 1e-310},
                                                  {LARGEST, 0.1, -0.0},
                                                  {1.0 / 7.0, 2.0 / 3.0, 5e-324}}),
                                     awkwardMaterial(0.25)));
    return scene;
}

// Parses the text into a fresh Scene and hands the LoadReport back through the reference argument.
Scene readBack(const std::string& text, LoadReport& report) {
    std::istringstream input(text);
    Scene scene;
    report = readScene(input, scene);
    return scene;
}

// sceneText returns an empty optional when it refuses a scene. sceneBits compares bit patterns, so
// every -0.0, subnormal and last-bit difference must survive the trip through text.
TEST(SceneWriter, EveryRecordReadsBackBitForBit) {
    const Scene original = everyKindOfRecord();
    const std::optional<std::string> text = sceneText(original);
    ASSERT_TRUE(text);
    LoadReport report;
    const Scene reread = readBack(*text, report);
    EXPECT_TRUE(report.clean()) << describe(report) << "\n" << *text;
    EXPECT_EQ(test::firstDifference(test::sceneBits(reread), test::sceneBits(original)), "")
        << *text;
}

// A mesh's polygons share vertices and materials, whose texts the writer reuses:
// every reuse must be of the very same bits (0 and -0 are different numbers).
TEST(SceneWriter, SharedVerticesAndMaterialsReadBackBitForBit) {
    Scene original;
    std::vector<Vector3> grid;
    // For odd i, the two vertices of a pair differ only in the sign of y's zero. Neighbouring
    // triangles therefore share some vertices exactly and others only up to the sign of zero.
    for (int i = 0; i < 100; ++i) {
        const double a = i / 7.0;
        grid.push_back({a, i % 2 == 0 ? 0.0 : -0.0, 1.0 / (i + 1)});
        grid.push_back({a, 0.0, 1.0 / (i + 1)});
    }
    const Material materials[] = {
        makeMaterial({0.8, 0.8, 0.8}, 0, 1, {1, 1, 1}, 1, 1),
        makeMaterial({0.8, 0.8, 0.8}, -0.0, 1, {1, 1, 1}, 1, 1),
        makeMaterial({0.8, 0.8, 0.8000000000000002}, 0, 1, {1, 1, 1}, 1, 1),
    };
    // 200 vertices give 198 triangles, i = 0 to 197. (i / 3) % 3 switches material every three
    // polygons: 0 0 0 1 1 1 2 2 2 0 and so on. The three materials differ only by the sign of zero
    // or by the last bit of one channel.
    for (std::size_t i = 0; i + 2 < grid.size(); ++i) {
        addObject(original, makeSceneObject(makePolygon({grid[i], grid[i + 1], grid[i + 2]}),
                                            materials[(i / 3) % 3]));
    }
    const std::optional<std::string> text = sceneText(original);
    ASSERT_TRUE(text);
    LoadReport report;
    const Scene reread = readBack(*text, report);
    EXPECT_TRUE(report.clean()) << describe(report);
    EXPECT_EQ(test::firstDifference(test::sceneBits(reread), test::sceneBits(original)), "");
}

// Pins the exact output. It fixes the spelling of each record word, prints numbers in their
// shortest form (0.75, 1), writes vectors as (x,y,z) and puts a polygon's vertex count before its
// vertices. The default air is written even though it was never set.
TEST(SceneWriter, RecordsAreSpelledSoThatTheFillerIsWholeWords) {
    Scene scene;
    setCamera(scene, {0, 1, 4}, {1, 0, 0}, {0, 0.75, 0}, {0, 0, 2});
    setAmbient(scene, {0.1, 0.1, 0.1});
    addLight(scene, {{-3, 5, 6}, {0.8, 0.8, 0.8}, 0.5});
    addObject(scene, makeSceneObject(makeSphere({0, 0, -5}, 1),
                                     makeMaterial({1, 0, 0}, 0.5, 20, {1, 1, 1}, 1, 1)));
    addObject(scene, makeSceneObject(makePolygon({{-1, -1, 5}, {1, -1, 5}, {1, 1, 5}}),
                                     makeMaterial({0.9, 0.9, 0.9}, 0, 1, {1, 1, 1}, 1, 1)));
    // value_or makes a refused scene show up as the word "refused" in the failure message.
    EXPECT_EQ(sceneText(scene).value_or("refused"),
              "Camera(0,1,4) (1,0,0) (0,0.75,0) (0,0,2)\n"
              "AMbient(0.1,0.1,0.1)\n"
              "AIr 1 1 (1,1,1)\n"
              "Light(-3,5,6) (0.8,0.8,0.8) 0.5\n"
              "Sphere(0,0,-5) 1 (1,0,0) 0.5 20 (1,1,1) 1 1\n"
              "Polygon 3 (-1,-1,5) (1,-1,5) (1,1,5) (0.9,0.9,0.9) 0 1 (1,1,1) 1 1\n");
}

// A comment of many lines or of more characters than the loader discards must
// not leak text that would be read as records (a stray "S" starts a sphere).
TEST(SceneWriter, CommentsNeverSpillIntoRecords) {
    std::string text;
    // The sink gets each piece of text in turn; returning true accepts it.
    SceneWriter writer([&text](std::string_view piece) {
        text += piece;
        return true;
    });
    // Carriage return, line feed, a run of 3000 'S' and a last line "end" each test a way for
    // comment text to escape and be read as records.
    writer.comment("Spheres and Boxes\r\nLights " + std::string(3000, 'S') + "\nend");
    writer.comment("");
    writer.light({{1, 2, 3}, {1, 1, 1}, 0});
    ASSERT_TRUE(writer.finish());
    LoadReport report;
    const Scene scene = readBack(text, report);
    EXPECT_TRUE(report.clean()) << describe(report);
    // Any leaked 'S' would have started a sphere, so no objects may load; the first 200 characters
    // of the text are shown on failure.
    EXPECT_EQ(objectCount(scene), 0u) << text.substr(0, 200);
    ASSERT_EQ(lightCount(scene), 1u);
    // z = 3 shows that the light after the comments was read from its own start.
    EXPECT_EQ(lightAt(scene, 0).position.z, 3.0);
}

TEST(SceneWriter, RefusesNumbersNoSceneFileCanHold) {
    const struct {
        double value;
        const char* named;
    } cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    // For each value, finish reports failure, the error names the value, and nothing of the sphere
    // record reaches the sink.
    for (const auto& c : cases) {
        std::string text;
        SceneWriter writer([&text](std::string_view piece) {
            text += piece;
            return true;
        });
        writer.light({{1, 2, 3}, {1, 1, 1}, 0});
        writer.object(makeSphere({0, c.value, 0}, 1), Material{});
        writer.light({{4, 5, 6}, {1, 1, 1}, 0});
        EXPECT_FALSE(writer.finish()) << c.named;
        EXPECT_NE(writer.error().find(c.named), std::string::npos) << writer.error();
        EXPECT_EQ(text.find("Sphere"), std::string::npos) << c.named;
    }
}

// Once the sink rejects text, finish fails with this fixed message.
TEST(SceneWriter, ASinkThatFailsIsReported) {
    SceneWriter writer([](std::string_view) { return false; });
    writer.scene(everyKindOfRecord());
    EXPECT_FALSE(writer.finish());
    EXPECT_EQ(writer.error(), "the text could not be written");
}

} // namespace
} // namespace rt
