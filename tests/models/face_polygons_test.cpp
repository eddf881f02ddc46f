// Faces to polygons: triangles untouched, convex planar faces kept whole, the rest
// cut into triangles that cover the face exactly once in its winding, and faces
// the renderer could never hit dropped.
#include <cmath>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "models/face_polygons.h"
#include "test_support.h"

namespace rt {
namespace {

using ::testing::ElementsAreArray;

struct Cut {
    FaceOutcome outcome;
    std::vector<std::vector<Vector3>> polygons;
};

Cut cut(const std::vector<Vector3>& face) {
    Cut result;
    std::vector<Vector3> scratch;
    result.outcome = facePolygons(
        face, [&](std::span<const Vector3> p) { result.polygons.emplace_back(p.begin(), p.end()); },
        scratch);
    return result;
}

Vector3 areaVector(const std::vector<Vector3>& p) {
    Vector3 sum;
    for (std::size_t i = 2; i < p.size(); ++i) {
        sum += cross(p[i - 1] - p[0], p[i] - p[0]) * 0.5;
    }
    return sum;
}

TEST(FacePolygons, TrianglesAndConvexPlanarFacesStayAsTheyAre) {
    const std::vector<std::vector<Vector3>> faces = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 0}}, // the other winding stays the other winding
        {{0.1, 0.2, 0.3}, {1e-300, 5, 7}, {-3, 1e300, 2}},
        {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}},
        {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {2, 2, 0}, {0, 2, 0}, {-1, 1, 0}},
        // tilted planes, off by far less than the tolerance
        {{0, 0, 0}, {1, 0, 1}, {1, 1, 1 + 1e-9}, {0, 1, 0}},
    };
    for (const auto& face : faces) {
        const Cut result = cut(face);
        EXPECT_EQ(result.outcome, FaceOutcome::Kept);
        ASSERT_EQ(result.polygons.size(), 1u);
        EXPECT_THAT(result.polygons[0], ElementsAreArray(face));
    }
}

TEST(FacePolygons, OtherFacesAreCutIntoTrianglesThatCoverThemOnce) {
    const struct {
        const char* name;
        std::vector<Vector3> face;
    } cases[] = {
        {"arrow head", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 1, 0}, {0, 4, 0}}},
        {"L turned clockwise", {{0, 0, 1}, {0, 3, 1}, {1, 3, 1}, {1, 1, 1}, {3, 1, 1}, {3, 0, 1}}},
        {"comb on a slope",
         {{0, 0, 0},
          {5, 0, 5},
          {5, 3, 5},
          {4, 3, 4},
          {4, 1, 4},
          {3, 1, 3},
          {3, 3, 3},
          {2, 3, 2},
          {2, 1, 2},
          {1, 1, 1},
          {1, 3, 1},
          {0, 3, 0}}},
        {"straight corner", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}},
    };
    for (const auto& c : cases) {
        const Cut result = cut(c.face);
        EXPECT_EQ(result.outcome, FaceOutcome::Triangulated) << c.name;
        const Vector3 whole = areaVector(c.face);
        Vector3 pieces;
        for (const auto& triangle : result.polygons) {
            ASSERT_EQ(triangle.size(), 3u) << c.name;
            const Vector3 piece = areaVector(triangle);
            EXPECT_GT(dot(piece, whole), 0.0) << c.name << ": a triangle turned over";
            pieces += piece;
        }
        EXPECT_NEAR(pieces.x, whole.x, 1e-12) << c.name;
        EXPECT_NEAR(pieces.y, whole.y, 1e-12) << c.name;
        EXPECT_NEAR(pieces.z, whole.z, 1e-12) << c.name;
        EXPECT_LE(result.polygons.size(), c.face.size() - 2) << c.name;
    }
}

TEST(FacePolygons, FacesOutOfTheirPlaneOrCrossingThemselvesAreNotKeptWhole) {
    const std::vector<std::vector<Vector3>> faces = {
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.01}, {0, 1, 0}},
        {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}}, // a bow tie
        // a five-pointed star whose corners all turn the same way
        {{0, 1, 0}, {0.588, -0.809, 0}, {-0.951, 0.309, 0}, {0.951, 0.309, 0}, {-0.588, -0.809, 0}},
    };
    for (const auto& face : faces) {
        const Cut result = cut(face);
        EXPECT_EQ(result.outcome, FaceOutcome::Triangulated);
        for (const auto& polygon : result.polygons) {
            EXPECT_EQ(polygon.size(), 3u);
        }
    }
}

TEST(FacePolygons, FacesThatCanNeverBeHitAreDropped) {
    const std::vector<std::vector<Vector3>> faces = {
        {},
        {{0, 0, 0}, {1, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
        {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}},
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}},
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}},
        {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
    };
    for (const auto& face : faces) {
        const Cut result = cut(face);
        EXPECT_EQ(result.outcome, FaceOutcome::Dropped) << face.size();
        EXPECT_TRUE(result.polygons.empty());
    }
}

// Exporters write triangles as quads with a corner twice: the corner counts once.
TEST(FacePolygons, ACornerRepeatedNextToItselfCountsOnce) {
    const Cut result = cut({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}});
    EXPECT_EQ(result.outcome, FaceOutcome::Kept);
    ASSERT_EQ(result.polygons.size(), 1u);
    EXPECT_THAT(result.polygons[0],
                ElementsAreArray(std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
}

// Beyond the ear clipper's limit a face is cut as a fan, so a hostile file with a
// face of many corners ends quickly.
TEST(FacePolygons, HugeConcaveFacesAreCutAsAFan) {
    std::vector<Vector3> face;
    const int teeth = 5000;
    for (int i = 0; i < teeth; ++i) {
        face.push_back({static_cast<double>(i), (i % 2 == 0) ? 0.0 : 1.0, 0.0});
    }
    face.push_back({static_cast<double>(teeth), 5.0, 0.0});
    face.push_back({0.0, 5.0, 0.0});
    const Cut result = cut(face);
    EXPECT_EQ(result.outcome, FaceOutcome::Triangulated);
    ASSERT_FALSE(result.polygons.empty());
    EXPECT_EQ(result.polygons[0][0], face[0]);
    EXPECT_EQ(result.polygons.back()[0], face[0]);
}

} // namespace
} // namespace rt
