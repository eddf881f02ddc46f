// Tests of the bounding volume hierarchy: its answers against the plain scan,
// bit for bit, over many random scenes and rays; the conservative bounds; and
// when the search may and may not use it.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/accelerator.h"
#include "geometry/object_bounds.h"
#include "random_scenes.h"
#include "scene/scene_search.h"

using namespace rt;
using rt::testing::SceneDice;

namespace {

const std::atomic<bool> noStop{false};

bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
bool sameBits(Vector3 a, Vector3 b) {
    return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z);
}

// Result fields no search writes unless it reports a hit.
Ray withStaleResults(Ray ray) {
    ray.t = -7.25;
    ray.hitPoint = {-1.5, 2.5, -3.5};
    ray.objectIndex = 123456;
    ray.normal = {9.5, -8.5, 7.5};
    return ray;
}

bool normalIsDefined(const Scene& scene, std::uint32_t index) {
    const ObjectKind kind = kindOf(scene.shapes[index]);
    return kind == ObjectKind::Polygon || kind == ObjectKind::Box || kind == ObjectKind::Octahedron;
}

// Both searches on copies of `ray`: every field that the linear scan defines must match.
::testing::AssertionResult searchesAgree(const Scene& scene, const Ray& ray) {
    Ray linear = withStaleResults(ray);
    Ray accelerated = withStaleResults(ray);
    const bool linearHit = findNearestHitLinear(scene, noStop, linear);
    const bool acceleratedHit = findNearestHit(scene, noStop, accelerated);
    if (linearHit != acceleratedHit) {
        return ::testing::AssertionFailure() << "hit " << linearHit << " vs " << acceleratedHit;
    }
    const bool normalMatters = !linearHit || normalIsDefined(scene, linear.objectIndex);
    if (linear.objectIndex != accelerated.objectIndex || !sameBits(linear.t, accelerated.t) ||
        !sameBits(linear.hitPoint, accelerated.hitPoint) ||
        (normalMatters && !sameBits(linear.normal, accelerated.normal))) {
        return ::testing::AssertionFailure()
               << "object " << linear.objectIndex << " vs " << accelerated.objectIndex << ", t "
               << linear.t << " vs " << accelerated.t;
    }
    return ::testing::AssertionSuccess();
}

std::string describeRay(const Ray& ray) {
    std::ostringstream text;
    text.precision(17);
    text << "origin (" << ray.origin.x << ", " << ray.origin.y << ", " << ray.origin.z
         << ") direction (" << ray.direction.x << ", " << ray.direction.y << ", " << ray.direction.z
         << ")";
    return text.str();
}

// The distance from `from` to the farthest corner of the box: the search allows at
// least this much times the slack.
double farthestCorner(const BoundingBox& box, Vector3 from) {
    const Vector3 a = box.lower - from;
    const Vector3 b = box.upper - from;
    const Vector3 far{std::max(std::fabs(a.x), std::fabs(b.x)),
                      std::max(std::fabs(a.y), std::fabs(b.y)),
                      std::max(std::fabs(a.z), std::fabs(b.z))};
    return length(far);
}

double maxAbsOf(Vector3 a, Vector3 b) {
    return std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z), std::fabs(b.x), std::fabs(b.y),
                     std::fabs(b.z)});
}

// Broken rays (zero, tiny or non-finite directions) never reach the hierarchy:
// a zero direction, for one, meets every box at its own origin.
bool withinHierarchyScope(const Ray& ray) {
    const Vector3 d = ray.direction;
    const Vector3 o = ray.origin;
    const double largest = std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
    const double farthest = std::max({std::fabs(o.x), std::fabs(o.y), std::fabs(o.z)});
    return largest >= 1e-30 && largest <= MAX_BOUNDED_COORDINATE &&
           farthest <= MAX_BOUNDED_COORDINATE;
}

struct RandomCase {
    const char* name;
    int objects;
    double range;
};

class AgainstLinearScan : public ::testing::TestWithParam<RandomCase> {};

TEST_P(AgainstLinearScan, NearestHitMatchesBitForBit) {
    const RandomCase& c = GetParam();
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        SceneDice dice(seed * 7919 + c.objects);
        Scene scene = rt::testing::randomScene(dice, c.objects, c.range);
        buildAccelerator(scene);
        // Trees this small fit the caches; fetching ahead anyway must change no answer.
        scene.accelerator.fetchAhead = seed % 2 == 0;
        for (int i = 0; i < 400; ++i) {
            const Ray ray = rt::testing::randomRay(dice, scene, c.range);
            ASSERT_TRUE(searchesAgree(scene, ray)) << "seed " << seed << ", " << describeRay(ray);
        }
    }
}

// The leaves' stretches of the object order, in the order they take in it.
std::vector<std::pair<std::uint32_t, std::uint32_t>> leafRanges(const Bvh& bvh) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    for (const WideNode& node : bvh.wide) {
        for (std::uint32_t lane = 0; lane < WIDE_NODE_WIDTH; ++lane) {
            if (node.child[lane] == LEAF_CHILD) {
                ranges.emplace_back(node.record[lane].first, node.record[lane].count);
            }
        }
    }
    std::sort(ranges.begin(), ranges.end());
    return ranges;
}

// Whether each leaf's polygons take one stretch of the vertex pool, leaf after leaf
// from its start.
::testing::AssertionResult leavesLieInOrder(const Scene& scene) {
    const Bvh& bvh = scene.accelerator;
    std::uint32_t nextVertex = 0;
    for (const auto& [first, count] : leafRanges(bvh)) {
        std::uint32_t lowest = std::numeric_limits<std::uint32_t>::max();
        std::uint32_t vertices = 0;
        for (std::uint32_t k = first; k < first + count; ++k) {
            const ShapeRef ref = scene.shapes.ref(bvh.objectOrder[k]);
            if (ref.kind == ObjectKind::Polygon) {
                lowest = std::min(lowest, scene.shapes.polygonSpan(ref.index).first);
                vertices += scene.shapes.polygonSpan(ref.index).count;
            }
        }
        if (vertices > 0 && lowest != nextVertex) {
            return ::testing::AssertionFailure()
                   << "the leaf from " << first << " starts at vertex " << lowest << ", not "
                   << nextVertex;
        }
        nextVertex += vertices;
    }
    return ::testing::AssertionSuccess();
}

// Building lays the polygons' vertices out again: every object must stay as it was.
TEST_P(AgainstLinearScan, BuildingKeepsEveryObjectAndLaysLeavesOutInOrder) {
    const RandomCase& c = GetParam();
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        SceneDice dice(seed * 31337 + c.objects);
        Scene scene = rt::testing::randomScene(dice, c.objects, c.range);
        std::vector<Shape> before;
        for (std::uint32_t i = 0; i < objectCount(scene); ++i) {
            before.push_back(scene.shapes[i]);
        }
        buildAccelerator(scene);
        ASSERT_TRUE(leavesLieInOrder(scene)) << "seed " << seed;
        for (std::uint32_t i = 0; i < objectCount(scene); ++i) {
            const Shape after = scene.shapes[i];
            ASSERT_EQ(kindOf(after), kindOf(before[i])) << "seed " << seed << ", object " << i;
            if (const auto* polygon = std::get_if<PolygonGeometry>(&after)) {
                // Bit for bit: some scenes hold NaN coordinates on purpose.
                const std::vector<Vector3>& was =
                    std::get_if<PolygonGeometry>(&before[i])->vertices;
                ASSERT_TRUE(std::equal(polygon->vertices.begin(), polygon->vertices.end(),
                                       was.begin(), was.end(),
                                       [](Vector3 a, Vector3 b) { return sameBits(a, b); }))
                    << "seed " << seed << ", object " << i;
            }
        }
    }
}

TEST_P(AgainstLinearScan, ShadowTestMatchesFullSearch) {
    const RandomCase& c = GetParam();
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        SceneDice dice(seed * 104729 + c.objects);
        Scene scene = rt::testing::randomScene(dice, c.objects, c.range);
        buildAccelerator(scene);
        scene.accelerator.fetchAhead = seed % 2 == 0;
        for (int i = 0; i < 300; ++i) {
            Ray ray = rt::testing::randomRay(dice, scene, c.range);
            if (dice.chance(0.7)) {
                ray.direction = normalize(ray.direction); // as shadow rays are made
            }
            Ray full = ray;
            const bool hit = findNearestHitLinear(scene, noStop, full);
            // Limits on both sides of the nearest hit's t, exactly at it, and odd ones.
            const double t = hit ? full.t : dice.uniform(0, c.range);
            const double limits[] = {t,
                                     std::nextafter(t, -1e300),
                                     std::nextafter(t, 1e300),
                                     t * dice.uniform(0.5, 2.0),
                                     dice.uniform(0, 3 * c.range),
                                     -1.0,
                                     std::numeric_limits<double>::infinity(),
                                     std::numeric_limits<double>::quiet_NaN()};
            for (const double limit : limits) {
                Ray shadow = ray;
                ASSERT_EQ(nearestHitWithin(scene, noStop, shadow, limit), hit && limit >= full.t)
                    << "seed " << seed << ", limit " << limit << ", " << describeRay(ray);
                // Trying any object first, even one past the list, changes nothing, and
                // a blocker reported back is hit within the limit.
                const auto hint = static_cast<std::uint32_t>(dice.integer(0, c.objects + 1));
                std::uint32_t blocker = hint;
                Ray hinted = ray;
                const bool blocked = nearestHitWithin(scene, noStop, hinted, limit, blocker);
                ASSERT_EQ(blocked, hit && limit >= full.t)
                    << "seed " << seed << ", hint " << hint << ", " << describeRay(ray);
                if (blocked) {
                    ASSERT_LT(blocker, objectCount(scene));
                    Ray probe = makeRay(ray.origin, ray.direction);
                    ASSERT_LT(intersectShape(probe, shapeAt(scene, blocker)), NO_HIT_DISTANCE);
                    EXPECT_LE(probe.t, limit) << "seed " << seed << ", blocker " << blocker;
                } else {
                    EXPECT_GE(blocker, objectCount(scene));
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, AgainstLinearScan,
                         ::testing::Values(RandomCase{"Few", 4, 5.0},
                                           RandomCase{"FlatList", 16, 5.0},
                                           RandomCase{"Dozens", 40, 10.0},
                                           RandomCase{"Crowded", 300, 6.0},
                                           RandomCase{"Sparse", 200, 100.0}),
                         [](const auto& info) { return std::string(info.param.name); });

SceneObject plain(Shape geometry) {
    return makeSceneObject(std::move(geometry), makeMaterial({1, 1, 1}, 0, 1, {1, 1, 1}, 1, 1));
}

struct ReachCase {
    const char* name;
    Shape object;
    Reach expected;
};

TEST(ObjectBounds, SortsObjectsByWhetherBoundsCanBeTrusted) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const ReachCase cases[] = {
        {"sphere", (makeSphere({1, 2, 3}, 1)), Reach::Bounded},
        {"point sphere", (makeSphere({1, 2, 3}, 0)), Reach::Bounded},
        {"sphere of NaN radius", (makeSphere({0, 0, 0}, nan)), Reach::Unbounded},
        {"sphere at infinity", (makeSphere({inf, 0, 0}, 1)), Reach::Unbounded},
        {"unit cube", (makeBox({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1})), Reach::Bounded},
        {"left-handed box", (makeBox({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0})), Reach::Bounded},
        {"box with a zero axis: a plane", (makeBox({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0})),
         Reach::Unbounded},
        {"box with parallel axes", (makeBox({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1})),
         Reach::Unbounded},
        {"triangle", (makePolygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})), Reach::Bounded},
        {"two vertices", (makePolygon({{0, 0, 0}, {1, 0, 0}})), Reach::Never},
        {"collinear vertices", (makePolygon({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}})), Reach::Never},
        {"coincident vertices then a triangle",
         (makePolygon({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}})), Reach::Bounded},
        {"sliver triangle", (makePolygon({{0, 0, 0}, {1, 0, 0}, {1, 1e-5, 0}})), Reach::Unbounded},
        // Its Gram determinant rounds to exactly 0: every barycentric test fails.
        {"needle triangle", (makePolygon({{0, 0, 0}, {1, 0, 0}, {1, 1e-9, 0}})), Reach::Never},
        {"polygon with a NaN vertex", (makePolygon({{0, 0, 0}, {1, 0, 0}, {0, nan, 0}})),
         Reach::Unbounded},
        {"ellipsoid", (makeEllipsoid({0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 4})), Reach::Bounded},
        {"singular ellipsoid", (makeEllipsoid({0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {0, 0, 4})),
         Reach::Never},
        {"needle ellipsoid", (makeEllipsoid({0, 0, 0}, {1, 0, 0}, {0, 1e-6, 0}, {0, 0, 1})),
         Reach::Unbounded},
        {"octahedron", (makeOctahedron({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1})),
         Reach::Bounded},
        {"flat octahedron", (makeOctahedron({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0})),
         Reach::Unbounded},
    };
    for (const ReachCase& c : cases) {
        EXPECT_EQ(objectBounds(c.object).reach, c.expected) << c.name;
    }
}

TEST(ObjectBounds, EncloseTheShape) {
    const ObjectBounds sphere = objectBounds((makeSphere({1, 2, 3}, -2)));
    EXPECT_LE(sphere.box.lower.x, -1.0);
    EXPECT_GE(sphere.box.upper.z, 5.0);
    EXPECT_LT(sphere.box.upper.z, 5.001);
    const ObjectBounds ellipsoid =
        objectBounds((makeEllipsoid({0, 0, 0}, {3, 4, 0}, {0, 0, 1}, {-4, 3, 0})));
    // Each coordinate reaches as far as the length of that row of the axis matrix.
    EXPECT_LE(ellipsoid.box.lower.x, -5.0);
    EXPECT_GE(ellipsoid.box.upper.y, 5.0);
    EXPECT_LT(ellipsoid.box.upper.y, 5.001);
    EXPECT_GE(ellipsoid.box.upper.z, 1.0);
}

// The tree holds every object with bounds once; the others are tested by every search.
TEST(Accelerator, HoldsEveryHittableObjectOnce) {
    Scene scene;
    addObject(scene, plain(makeSphere({0, 0, -5}, 1)));
    addObject(scene, plain(makeBox({0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {})));
    addObject(scene, plain(makePolygon({{0, 0, 0}})));
    for (int i = 0; i < 50; ++i) {
        addObject(scene, plain(makeSphere({i * 3.0, 0, -5}, 1)));
    }
    buildAccelerator(scene);
    const Bvh& bvh = scene.accelerator;
    EXPECT_EQ(bvh.alwaysTested, std::vector<std::uint32_t>{1});
    std::vector<std::uint32_t> order = bvh.objectOrder;
    std::sort(order.begin(), order.end());
    std::vector<std::uint32_t> expected{0};
    for (std::uint32_t i = 3; i < 53; ++i) {
        expected.push_back(i);
    }
    EXPECT_EQ(order, expected);
    EXPECT_GT(bvh.wide.size(), 1u);
}

// The number of wide nodes in the subtree of `node`, checking on the way that each
// child's subtree lies in `wide` right after the nodes before it, as the search's
// fetch of a small subtree assumes, and that its record counts it.
std::uint32_t checkedSubtree(const Bvh& bvh, std::uint32_t node) {
    std::uint32_t size = 1;
    const WideNode& wide = bvh.wide.at(node);
    for (std::uint32_t lane = 0; lane < WIDE_NODE_WIDTH && wide.child[lane] != NO_CHILD; ++lane) {
        if (wide.child[lane] == LEAF_CHILD) {
            continue;
        }
        EXPECT_EQ(wide.child[lane], node + size) << "node " << node << ", lane " << lane;
        const std::uint32_t child = checkedSubtree(bvh, wide.child[lane]);
        EXPECT_EQ(wide.record[lane].subtreeNodes, std::min<std::uint32_t>(child, 0xffff))
            << "node " << node << ", lane " << lane;
        size += child;
    }
    return size;
}

TEST(Accelerator, EachSubtreeTakesOneStretchOfNodes) {
    for (const int objects : {17, 300, 5000}) {
        SceneDice dice(static_cast<std::uint64_t>(objects));
        Scene scene = rt::testing::randomScene(dice, objects, 50.0);
        buildAccelerator(scene);
        const Bvh& bvh = scene.accelerator;
        ASSERT_FALSE(bvh.wide.empty());
        EXPECT_EQ(checkedSubtree(bvh, 0), bvh.wide.size()) << objects << " objects";
    }
}

// Adding an object or resetting the scene drops the tree, and searches still see
// every object; a scene assembled without building one is scanned.
TEST(Accelerator, IsDroppedWhenTheObjectsChange) {
    Scene scene;
    addObject(scene, plain(makeSphere({0, 0, -10}, 1)));
    buildAccelerator(scene);
    ASSERT_TRUE(scene.accelerator.built);
    addObject(scene, plain(makeSphere({0, 0, -5}, 1)));
    EXPECT_FALSE(scene.accelerator.built);
    Ray ray = makeRay({0, 0, 0}, {0, 0, -1});
    ASSERT_TRUE(findNearestHit(scene, noStop, ray));
    EXPECT_EQ(ray.objectIndex, 1u);
    EXPECT_EQ(ray.t, 4.0);

    buildAccelerator(scene);
    resetScene(scene);
    EXPECT_FALSE(scene.accelerator.built);
    addObject(scene, plain(makeSphere({0, 0, -3}, 1)));
    addObject(scene, plain(makeSphere({0, 0, -8}, 1)));
    ray = makeRay({0, 0, 0}, {0, 0, -1});
    ASSERT_TRUE(findNearestHit(scene, noStop, ray));
    EXPECT_EQ(ray.objectIndex, 0u);
    EXPECT_EQ(ray.t, 2.0);
}

TEST(Accelerator, StopBeforeTheSearchLeavesTheRayUntouched) {
    Scene scene;
    for (int i = 0; i < 20; ++i) {
        addObject(scene, plain(makeSphere({0, 0, -3.0 * (i + 1)}, 1)));
    }
    buildAccelerator(scene);
    const std::atomic<bool> stop{true};
    Ray ray = withStaleResults(makeRay({0, 0, 0}, {0, 0, -1}));
    EXPECT_FALSE(findNearestHit(scene, stop, ray));
    EXPECT_FALSE(nearestHitWithin(scene, stop, ray, 100.0));
    EXPECT_TRUE(sameBits(ray.t, -7.25) && ray.objectIndex == 123456u);
}

// Spheres and ellipsoids a hair apart, seen from up to 1e8 away by rays that graze
// them: which one is nearest is decided by rounding, where the slack must hold.
TEST(Accelerator, NearlyCoincidentShapesSeenFromAfar) {
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        SceneDice dice(seed);
        Scene scene;
        const Vector3 centre = dice.point(3.0);
        const double r = dice.uniform(0.01, 2.0);
        for (int i = dice.integer(2, 60); i > 0; --i) {
            const Vector3 c = centre + dice.vector(1e-9) * (dice.chance(0.5) ? 1.0 : 1e3);
            if (dice.chance(0.5)) {
                addObject(scene, plain(makeSphere(c, r * (1 + dice.uniform(-1e-12, 1e-12)))));
            } else {
                addObject(scene, plain(makeEllipsoid(c, {r * dice.uniform(0.2, 5), 0, 0}, {0, r, 0},
                                                     {0, 0, r * dice.uniform(0.2, 5)})));
            }
        }
        buildAccelerator(scene);
        for (int i = 0; i < 1000; ++i) {
            const Vector3 origin = centre + dice.unitVector() * std::pow(10.0, dice.uniform(0, 8));
            const Vector3 side = normalize(cross(centre - origin, dice.unitVector()));
            const Vector3 touch = centre + side * (r * (1 + dice.uniform(-1e-6, 1e-6)));
            Ray ray = makeRay(origin, normalize(touch - origin));
            if (dice.chance(0.3)) {
                ray.direction = ray.direction * dice.uniform(0.1, 10);
            }
            ASSERT_TRUE(searchesAgree(scene, ray)) << "seed " << seed << ", " << describeRay(ray);
        }
    }
}

// Hundreds of copies of one triangle and one sphere: every hit ties, the tree cannot
// split them by position, and the earliest copy must still win.
TEST(Accelerator, IdenticalCopiesGoToTheEarliest) {
    Scene scene;
    const SceneObject triangle = plain(makePolygon({{-1, -1, -4}, {1, -1, -4}, {0, 1, -4}}));
    const SceneObject sphere = plain(makeSphere({0, 0, -2}, 0.5));
    for (int i = 0; i < 300; ++i) {
        addObject(scene, i % 3 == 0 ? sphere : triangle);
    }
    buildAccelerator(scene);
    SceneDice dice(5);
    for (int i = 0; i < 2000; ++i) {
        const Ray ray =
            makeRay({dice.uniform(-0.5, 0.5), dice.uniform(-0.5, 0.5), 0},
                    normalize(Vector3{dice.uniform(-0.3, 0.3), dice.uniform(-0.3, 0.3), -1}));
        ASSERT_TRUE(searchesAgree(scene, ray)) << describeRay(ray);
    }
    Ray centre = makeRay({0, 0, 0}, {0, 0, -1});
    ASSERT_TRUE(findNearestHit(scene, noStop, centre));
    EXPECT_EQ(centre.objectIndex, 0u);
}

// Every hit an object's test reports lies within its bounds, widened by the slack
// the search allows for at that distance: the claim that makes skipping nodes safe.
TEST(ObjectBounds, ContainEveryReportedHit) {
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        SceneDice dice(seed);
        const Scene scene = rt::testing::randomScene(dice, 20, 8.0);
        for (std::uint32_t index = 0; index < objectCount(scene); ++index) {
            const Shape& object = shapeAt(scene, index);
            const ObjectBounds bounds = objectBounds(object);
            Scene alone;
            addObject(alone, makeSceneObject(object, materialAt(scene, index)));
            for (int i = 0; i < 200; ++i) {
                Ray ray = rt::testing::randomRay(dice, alone, 8.0);
                if (!withinHierarchyScope(ray)) {
                    continue; // such rays are always given to the plain scan
                }
                const double d = intersectShape(ray, object);
                if (!(d < NO_HIT_DISTANCE)) {
                    continue;
                }
                ASSERT_NE(bounds.reach, Reach::Never) << "seed " << seed;
                if (bounds.reach == Reach::Unbounded) {
                    continue;
                }
                const double allowed = bounds.slack * farthestCorner(bounds.box, ray.origin) +
                                       1e-13 * maxAbsOf(ray.origin, ray.hitPoint);
                const Vector3 low = bounds.box.lower - Vector3{allowed, allowed, allowed};
                const Vector3 high = bounds.box.upper + Vector3{allowed, allowed, allowed};
                const Vector3 h = ray.hitPoint;
                ASSERT_TRUE(h.x >= low.x && h.y >= low.y && h.z >= low.z && h.x <= high.x &&
                            h.y <= high.y && h.z <= high.z)
                    << "seed " << seed << ", kind " << int(kindOf(object)) << ", "
                    << describeRay(ray);
            }
        }
    }
}

} // namespace
