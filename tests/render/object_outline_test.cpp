// Tests of the selected object's outline: the pixels that show the object and
// border on pixels that do not, with the rays that picking shoots.
#include <atomic>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/object_outline.h"
#include "scene/object_picking.h"

using namespace rt;

namespace {

constexpr int SIZE = 60;

// A sphere in front of a long box that shows on both sides of it; the camera at
// the origin looks down -z through a window 2 wide at z = 0.
const std::string SPHERE_BEFORE_BOX =
    "Camera(0,0,0) (1,0,0) (0,1,0) (0,0,1)\n"
    "Sphere(0,0,-4) 1.5 (1,0,0) 0 1 (1,1,1) 1 1\n"
    "Box(-6,-1,-9) (12,0,0) (0,2,0) (0,0,1) (1,1,1) 0 1 (1,1,1) 1 1\n";

// A box around the camera's whole view.
const std::string WALL = "Camera(0,0,0) (1,0,0) (0,1,0) (0,0,1)\n"
                         "Box(-50,-50,-6) (100,0,0) (0,100,0) (0,0,1) (1,1,1) 0 1 (1,1,1) 1 1\n";

// A beam beside the camera reaching behind the eye: its bounds do not project.
const std::string BEAM = "Camera(0,0,0) (1,0,0) (0,1,0) (0,0,1)\n"
                         "Box(1,-0.5,-50) (1,0,0) (0,1,0) (0,0,100) (1,1,1) 0 1 (1,1,1) 1 1\n";

// A camera whose vectors are neither perpendicular nor of one length, an
// ellipsoid and a triangle crossing it.
const std::string TILTED =
    "Camera(0.3,-0.2,0.5) (0.9,0.2,0.1) (-0.1,0.8,0.3) (0.2,-0.1,1.3)\n"
    "Ellipsoid(-0.3,0.1,-3.4) (0.6,0,0.2) (0,0.4,0) (0.1,0,0.5) (1,1,1) 0 1 (1,1,1) 1 1\n"
    "Polygon 3 (-1.5,-0.8,-4) (0.5,-1,-2.2) (-0.5,0.9,-3.9) (1,1,1) 0 1 (1,1,1) 1 1\n";

Scene sceneOf(const std::string& text) {
    Scene scene;
    std::istringstream input(text);
    EXPECT_TRUE(readScene(input, scene).clean());
    return scene;
}

std::size_t at(int column, int row) {
    return static_cast<std::size_t>(row) * SIZE + static_cast<std::size_t>(column);
}

// Which object each pixel centre shows, by picking.
std::vector<std::optional<std::size_t>> picked(const Scene& scene) {
    std::vector<std::optional<std::size_t>> shows(SIZE * SIZE);
    for (int row = 0; row < SIZE; ++row) {
        for (int column = 0; column < SIZE; ++column) {
            shows[at(column, row)] =
                objectUnderCursor(scene, scene.camera, SIZE, SIZE, column + 0.5, row + 0.5);
        }
    }
    return shows;
}

struct OutlineCase {
    const char* name;
    const std::string* scene;
    std::size_t index;
};

class ObjectOutline : public testing::TestWithParam<OutlineCase> {};

// Exactly the pixels that picking finds the object at and that have a 4-neighbour
// where it does not, or at the picture's edge.
TEST_P(ObjectOutline, MarksTheShownPixelsBorderingOnOthers) {
    const Scene scene = sceneOf(*GetParam().scene);
    const std::size_t index = GetParam().index;
    const std::vector<std::uint8_t> outline = objectOutline(scene, scene.camera, SIZE, SIZE, index);
    ASSERT_EQ(outline.size(), static_cast<std::size_t>(SIZE * SIZE));
    const auto shows = picked(scene);
    const auto showing = [&](int column, int row) {
        return column >= 0 && row >= 0 && column < SIZE && row < SIZE &&
               shows[at(column, row)] == index;
    };
    for (int row = 0; row < SIZE; ++row) {
        for (int column = 0; column < SIZE; ++column) {
            const bool border =
                showing(column, row) && (!showing(column - 1, row) || !showing(column + 1, row) ||
                                         !showing(column, row - 1) || !showing(column, row + 1));
            ASSERT_EQ(outline[at(column, row)], border ? 1 : 0)
                << "column " << column << ", row " << row;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SmallScenes, ObjectOutline,
                         testing::Values(OutlineCase{"SphereInFront", &SPHERE_BEFORE_BOX, 0},
                                         OutlineCase{"BoxBehind", &SPHERE_BEFORE_BOX, 1},
                                         OutlineCase{"NoSuchObject", &SPHERE_BEFORE_BOX, 7},
                                         OutlineCase{"WallFillingTheView", &WALL, 0},
                                         OutlineCase{"BeamReachingBehindTheEye", &BEAM, 0},
                                         OutlineCase{"EllipsoidSeenAskew", &TILTED, 0},
                                         OutlineCase{"TriangleSeenAskew", &TILTED, 1}),
                         [](const testing::TestParamInfo<OutlineCase>& info) {
                             return std::string(info.param.name);
                         });

// Pixels reachable from the picture's edge without crossing the outline.
std::vector<bool> outsideOf(const std::vector<std::uint8_t>& outline) {
    std::vector<bool> reached(outline.size(), false);
    std::vector<std::pair<int, int>> todo;
    for (int i = 0; i < SIZE; ++i) {
        todo.insert(todo.end(), {{i, 0}, {i, SIZE - 1}, {0, i}, {SIZE - 1, i}});
    }
    while (!todo.empty()) {
        const auto [column, row] = todo.back();
        todo.pop_back();
        if (column < 0 || row < 0 || column >= SIZE || row >= SIZE || reached[at(column, row)] ||
            outline[at(column, row)] != 0) {
            continue;
        }
        reached[at(column, row)] = true;
        todo.insert(todo.end(),
                    {{column - 1, row}, {column + 1, row}, {column, row - 1}, {column, row + 1}});
    }
    return reached;
}

TEST(ObjectOutlineShape, ASpheresOutlineIsAClosedRing) {
    const Scene scene = sceneOf(SPHERE_BEFORE_BOX);
    const std::vector<std::uint8_t> outline = objectOutline(scene, scene.camera, SIZE, SIZE, 0);
    const auto shows = picked(scene);
    const std::vector<bool> outside = outsideOf(outline);
    int inside = 0;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        if (shows[i] == 0u && outline[i] == 0) {
            ++inside;
            EXPECT_FALSE(outside[i]) << "pixel " << i << " is inside yet reached from the edge";
        }
    }
    EXPECT_GT(inside, 100);
}

TEST(ObjectOutlineShape, ABoxBehindIsOutlinedWhereTheSphereHidesIt) {
    const Scene scene = sceneOf(SPHERE_BEFORE_BOX);
    const std::vector<std::uint8_t> outline = objectOutline(scene, scene.camera, SIZE, SIZE, 1);
    const auto shows = picked(scene);
    int alongTheSphere = 0;
    for (int row = 1; row + 1 < SIZE; ++row) {
        for (int column = 1; column + 1 < SIZE; ++column) {
            if (outline[at(column, row)] != 0 &&
                (shows[at(column - 1, row)] == 0u || shows[at(column + 1, row)] == 0u ||
                 shows[at(column, row - 1)] == 0u || shows[at(column, row + 1)] == 0u)) {
                ++alongTheSphere;
            }
        }
    }
    EXPECT_GT(alongTheSphere, 4);
}

TEST(ObjectOutlineShape, GivesNothingWhenStoppedOrWithoutPixels) {
    const Scene scene = sceneOf(SPHERE_BEFORE_BOX);
    const std::atomic<bool> stop{true};
    EXPECT_TRUE(objectOutline(scene, scene.camera, SIZE, SIZE, 0, &stop).empty());
    EXPECT_TRUE(objectOutline(scene, scene.camera, 0, SIZE, 0).empty());
    EXPECT_TRUE(objectOutline(scene, scene.camera, SIZE, -1, 0).empty());
}

} // namespace
