// Tests of the shape store's vertex layout: polygons' vertices laid out in a given
// object order, with every object left as it was.
#include <cstdint>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/shape_store.h"

using namespace rt;

namespace {

std::vector<Vector3> triangle(double z) {
    return {{0, 0, z}, {1, 0, z}, {0, 1, z}};
}

// Objects 0, 2, 3 and 5 are polygons 0 to 3; 1 is a sphere and 4 a box.
ShapeStore mixedStore() {
    ShapeStore store;
    store.add(makePolygon(triangle(1)));
    store.add(makeSphere({0, 0, 0}, 1));
    store.add(makePolygon({{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}}));
    store.add(makePolygon(triangle(3)));
    store.add(makeBox({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
    store.add(makePolygon(triangle(4)));
    return store;
}

std::vector<std::vector<Vector3>> polygonVertexLists(const ShapeStore& store) {
    std::vector<std::vector<Vector3>> lists;
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::span<const Vector3> v = store.polygonVertices(k);
        lists.emplace_back(v.begin(), v.end());
    }
    return lists;
}

struct ArrangeCase {
    const char* name;
    std::vector<std::uint32_t> objects;
    std::vector<std::uint32_t> polygonsInPoolOrder;
};

class ArrangePolygonVertices : public ::testing::TestWithParam<ArrangeCase> {};

TEST_P(ArrangePolygonVertices, LaysPolygonsOutInOrderAndKeepsEveryObject) {
    const ArrangeCase& c = GetParam();
    ShapeStore store = mixedStore();
    const auto before = polygonVertexLists(store);
    store.arrangePolygonVertices(c.objects);

    EXPECT_EQ(polygonVertexLists(store), before);
    std::uint32_t next = 0;
    for (const std::uint32_t k : c.polygonsInPoolOrder) {
        EXPECT_EQ(store.polygonSpan(k).first, next) << "polygon " << k;
        next += store.polygonSpan(k).count;
    }
    EXPECT_EQ(next, 3u + 4u + 3u + 3u) << "every vertex once";
    EXPECT_EQ(kindOf(store[1]), ObjectKind::Sphere);
    EXPECT_EQ(kindOf(store[4]), ObjectKind::Box);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ArrangePolygonVertices,
    ::testing::Values(
        ArrangeCase{"Empty", {}, {0, 1, 2, 3}},
        ArrangeCase{"Reversed", {5, 4, 3, 2, 1, 0}, {3, 2, 1, 0}},
        // Polygons left out follow in list order; other kinds and repeats are passed over.
        ArrangeCase{"SomeRepeatedAndOtherKinds", {3, 1, 3, 4, 5}, {2, 3, 0, 1}}),
    [](const ::testing::TestParamInfo<ArrangeCase>& info) { return info.param.name; });

} // namespace
