// The hit the nearest-hit search reports, for each kind of object, against the
// object's own intersection test of the same ray: the same bits whether the search
// scans every object, tests the flat list of bounds or walks the hierarchy.
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "geometry/accelerator.h"
#include "geometry/nearest_hit.h"

using namespace rt;

namespace {

const std::atomic<bool> noStop{false};

bool sameBits(Vector3 a, Vector3 b) {
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    return bits(a.x) == bits(b.x) && bits(a.y) == bits(b.y) && bits(a.z) == bits(b.z);
}

// Object i of a scene: one of the kind around `centre`, about one unit across. Its
// axes are skewed and turned a little more for each i, so that the face normals
// differ from object to object and are not along the coordinate axes. About a third
// of unit normals come out with other bits when normalised once more; a search that
// skips the normalisation shows only on those: the first object's double pyramid
// has four of them, on the faces seen from below (its apexes point along z).
using MakeShape = std::function<Shape(Vector3 centre, int i)>;

Vector3 turned(Vector3 v, int i) {
    const double angle = 0.37 * i;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {c * v.x - s * v.y, s * v.x + c * v.y, v.z};
}

struct KindCase {
    const char* name;
    MakeShape make;
    bool normalIsStored; // spheres and ellipsoids leave the ray's normal undefined
};

const KindCase kinds[] = {
    {"Sphere", [](Vector3 c, int i) { return Shape{makeSphere(c, 0.6 + 0.01 * i)}; }, false},
    {"Box",
     [](Vector3 c, int i) {
         return Shape{makeBox(c - turned({0.4, 0.35, 0.3}, i), turned({0.8, 0.1, 0.05}, i),
                              turned({-0.1, 0.7, 0.15}, i), turned({0.05, -0.2, 0.6}, i))};
     },
     true},
    {"Polygon",
     [](Vector3 c, int i) {
         return Shape{
             makePolygon({c + turned({-1.0, -0.8, 0.1}, i), c + turned({1.0, -0.7, -0.2}, i),
                          c + turned({0.0, 1.0, 0.3}, i)})};
     },
     true},
    {"Ellipsoid",
     [](Vector3 c, int i) {
         return Shape{makeEllipsoid(c, turned({0.6, 0.1, 0.0}, i), turned({-0.1, 0.4, 0.1}, i),
                                    turned({0.0, 0.2, 0.5}, i))};
     },
     false},
    {"DoublePyramid",
     [](Vector3 c, int i) {
         return Shape{makeOctahedron(c, turned({0.1, 0.2, 0.7}, i), turned({0.5, -0.1, 0.15}, i),
                                     turned({0.15, 0.45, 0.1}, i))};
     },
     true},
};

// Which way the search goes for a number of objects (see buildBvh).
enum class Route { Scan, FlatList, Hierarchy };

struct LayoutCase {
    const char* name;
    int objects;
    Route route;
};

const LayoutCase layouts[] = {
    {"Scan", 2, Route::Scan},
    {"FlatList", FLAT_BOUNDS_LIMIT, Route::FlatList},
    {"Hierarchy", 60, Route::Hierarchy},
};

// Objects on a grid in the plane z = 0, three units apart, seen from z = 40.
Vector3 gridPoint(int i) {
    return {3.0 * (i % 8) - 10.0, 3.0 * (i / 8) - 4.0, 0.0};
}

Route routeOf(const Bvh& bvh) {
    if (bvh.scanIsCheaper) {
        return Route::Scan;
    }
    return bvh.flat.count > 0 ? Route::FlatList : Route::Hierarchy;
}

// The search's hit for the ray from `eye` at `target` against object i's own test.
void expectSameResult(const ShapeStore& shapes, const Bvh& bvh, const KindCase& kind, Vector3 eye,
                      Vector3 target, int i) {
    Ray searched = makeRay(eye, target - eye);
    ASSERT_TRUE(findNearestHit(shapes, bvh, noStop, searched)) << "object " << i << " missed";
    ASSERT_EQ(searched.objectIndex, static_cast<std::uint32_t>(i));

    Ray own = makeRay(eye, target - eye);
    ASSERT_LT(intersectShape(own, shapes[i]), NO_HIT_DISTANCE);
    EXPECT_EQ(searched.t, own.t) << "object " << i;
    EXPECT_TRUE(sameBits(searched.hitPoint, own.hitPoint)) << "object " << i;
    if (kind.normalIsStored) {
        EXPECT_TRUE(sameBits(searched.normal, own.normal))
            << "object " << i << ": the search reports (" << searched.normal.x << ", "
            << searched.normal.y << ", " << searched.normal.z << "), its test (" << own.normal.x
            << ", " << own.normal.y << ", " << own.normal.z << ")";
    }
}

class SearchResult : public ::testing::TestWithParam<std::tuple<KindCase, LayoutCase>> {};

TEST_P(SearchResult, IsTheObjectsOwnTestsResult) {
    const auto& [kind, layout] = GetParam();
    ShapeStore shapes;
    for (int i = 0; i < layout.objects; ++i) {
        shapes.add(kind.make(gridPoint(i), i));
    }
    const Bvh bvh = buildBvh(shapes);
    ASSERT_EQ(routeOf(bvh), layout.route) << "the scene does not take the intended route";

    // From both sides of the grid, at each object's centre and at points around it,
    // so that every face of a solid is hit.
    const Vector3 eyes[] = {{0.3, 0.2, 40.0}, {-0.2, 0.4, -40.0}};
    const Vector3 offsets[] = {
        {0, 0, 0}, {0.2, 0.1, 0}, {-0.25, 0.15, 0}, {0.1, -0.3, 0}, {-0.15, -0.1, 0}};
    for (int i = 0; i < layout.objects; ++i) {
        for (const Vector3 eye : eyes) {
            for (const Vector3 offset : offsets) {
                expectSameResult(shapes, bvh, kind, eye, gridPoint(i) + offset, i);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(KindsAndRoutes, SearchResult,
                         ::testing::Combine(::testing::ValuesIn(kinds),
                                            ::testing::ValuesIn(layouts)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    std::get<1>(info.param).name;
                         });

} // namespace
