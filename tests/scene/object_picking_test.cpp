// Tests of picking: the object under a picture position, the record that made an
// object, and the record around a place in the text.
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "scene/object_picking.h"

using namespace rt;

namespace {

// A camera at the origin looking down -z through a window 2 wide at z = 0, the
// eye at z = 1: the point (x, y, -4) shows at u = x / 5, v = -y / 5.
const std::string SCENE =
    "# picking\n"                                   // 1
    "Camera(0,0,0) (1,0,0) (0,1,0) (0,0,1)\n"       // 2
    "Light(0,5,5) (1,1,1) 0\n"                      // 3
    "Sphere(-3,0,-4) 0.5 (1,0,0) 0 1 (1,1,1) 1 1\n" // 4
    "AMbient(0.1,0.1,0.1)\n"                        // 5
    "Box(-2,-0.5,-4.5) (1,0,0) (0,1,0) (0,0,1) (1,1,1) 0 1 (1,1,1) 1 1\n"
    "Ellipsoid(0,0,-4) (0.5,0,0) (0,0.5,0) (0,0,0.5) (1,1,1) 0 1 (1,1,1) 1 1\n"
    "\n"                        // 8
    "Light(0,-5,5) (1,1,1) 0\n" // 9
    "DoublePyramid(1.5,0,-4) (0,0.5,0) (0.5,0,0) (0,0,0.5) (1,1,1) 0 1 "
    "(1,1,1) 1 1\n" // 10
    "Polygon 3 (2.5,-0.5,-4) (3.5,-0.5,-4) (3,0.5,-4) (1,1,1) 0 1 (1,1,1) 1 "
    "1\n"                                           // 11
    "Sphere(0,0,-9) 2 (1,0,0) 0 1 (1,1,1) 1 1\n"; // 12

// Loads one small scene and checks three things. Picking must find the right object under a pixel,
// the object's index must lead back to the text record that made it, and an offset in the text
// must find the record around it. loaded() reads SCENE once into a function-local static that
// every test shares. pixelOf turns a world x, or a negated world y, at z = -4 into a pixel of a
// SIZE by SIZE picture, following the mapping in SCENE's comment. Objects are numbered in the
// order of their records, with lights, camera and ambient light not counted.
constexpr int SIZE = 200;

struct Loaded {
    Scene scene;
    LoadReport report;
};

const Loaded& loaded() {
    // Initialized on the first call only; later calls return the same scene and report.
    static const Loaded scene = [] {
        Loaded l;
        std::istringstream input(SCENE);
        l.report = readScene(input, l.scene);
        return l;
    }();
    return scene;
}

double pixelOf(double worldCoordinate) {
    // Example: world x = -3 gives u = -0.6 and pixel (-0.6 + 1) · 200 / 2 = 40, which maps back to
    // u = 40 / 200 · 2 - 1 = -0.6.
    return (worldCoordinate / 5 + 1) * SIZE / 2;
}

struct PickCase {
    const char* what;
    double x; // world x and y of a point at z = -4
    double y;
    std::optional<std::size_t> object;
    std::uint64_t recordLine;
};

class ObjectPicking : public testing::TestWithParam<PickCase> {};

TEST_P(ObjectPicking, FindsTheObjectAndTheLineOfItsRecord) {
    const PickCase& c = GetParam();
    // Picking is only checked on a scene read without problems; describe prints the report when it
    // was not.
    ASSERT_TRUE(loaded().report.clean()) << describe(loaded().report);
    const std::optional<std::size_t> object = objectUnderCursor(
        loaded().scene, loaded().scene.camera, SIZE, SIZE, pixelOf(c.x), pixelOf(-c.y));
    ASSERT_EQ(object, c.object);
    if (!object) {
        return;
    }
    const RecordPlace* record = objectRecord(loaded().report.records, *object);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->line, c.recordLine);
    // Each object record begins its line, so its column is 1.
    EXPECT_EQ(record->column, 1u);
    EXPECT_TRUE(isObjectRecord(record->kind));
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, ObjectPicking,
    testing::Values(PickCase{"sphere", -3, 0, 0, 4}, PickCase{"box", -1.5, 0, 1, 6},
                    // In front of the second sphere, which it hides.
                    PickCase{"ellipsoid", 0, 0, 2, 7}, PickCase{"doublepyramid", 1.5, 0, 3, 10},
                    PickCase{"polygon", 3, 0, 4, 11}, PickCase{"sphere_behind", 0, 0.75, 5, 12},
                    PickCase{"background", 0, -3, std::nullopt, 0}),
    [](const testing::TestParamInfo<PickCase>& info) { return std::string(info.param.what); });

TEST(ObjectPicking, FindsNothingInAPictureWithoutPixels) {
    EXPECT_EQ(objectUnderCursor(loaded().scene, loaded().scene.camera, 0, 0, 0, 0), std::nullopt);
}

TEST(ObjectRecord, FindsNoRecordForAnObjectTheSceneLacks) {
    // The six objects are numbered 0 to 5, so 6 has no record, and an empty list has none for any
    // index.
    EXPECT_EQ(objectRecord(loaded().report.records, 6), nullptr);
    EXPECT_EQ(objectRecord({}, 0), nullptr);
}

std::int64_t offsetOf(const std::string& what) {
    const std::size_t at = SCENE.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    return static_cast<std::int64_t>(at);
}

TEST(RecordAtOffset, FindsTheRecordAroundAPlaceInTheText) {
    const struct {
        const char* where;
        std::int64_t offset;
        std::optional<std::uint64_t> line; // of the record found
    } cases[] = {
        {"a comment", offsetOf("picking"), 1},
        {"a record letter", offsetOf("Light(0,5"), 3},
        {"a number", offsetOf("0.5 (1,0,0)"), 4},
        {"just after the last number", offsetOf("\nAMbient"), 4},
        {"the ambient light", offsetOf("AMbient") + 3, 5},
        {"the empty line", offsetOf("\n\nLight") + 1, std::nullopt},
        {"a polygon's material", offsetOf("(1,1,1) 1 1\nSphere(0,0,-9)"), 11},
        {"the last character", static_cast<std::int64_t>(SCENE.size()) - 2, 12},
        {"after the text", static_cast<std::int64_t>(SCENE.size()) + 5, std::nullopt},
        {"before the text", -1, std::nullopt},
    };
    for (const auto& c : cases) {
        const RecordPlace* record = recordAtOffset(loaded().report.records, c.offset);
        if (!c.line) {
            EXPECT_EQ(record, nullptr) << c.where;
            continue;
        }
        ASSERT_NE(record, nullptr) << c.where;
        EXPECT_EQ(record->line, *c.line) << c.where;
    }
    EXPECT_EQ(recordAtOffset({}, 0), nullptr);
}

} // namespace
