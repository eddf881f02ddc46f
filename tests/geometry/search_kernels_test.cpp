// Every set of search kernels this processor runs, each against the plain scan bit for
// bit: meshes whose rays meet shared edges and vertices, copies that tie, grazing rays.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "geometry/search_kernels.h"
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

std::string describe(const SearchKernels& kernels, const Ray& ray) {
    std::ostringstream text;
    text.precision(17);
    text << kernels.name << ": origin (" << ray.origin.x << ", " << ray.origin.y << ", "
         << ray.origin.z << ") direction (" << ray.direction.x << ", " << ray.direction.y << ", "
         << ray.direction.z << ")";
    return text.str();
}

bool normalIsDefined(const Scene& scene, std::uint32_t index) {
    const ObjectKind kind = scene.shapes.kindAt(index);
    return kind == ObjectKind::Polygon || kind == ObjectKind::Box || kind == ObjectKind::Octahedron;
}

// The kernels' nearest hit and shadow test against the plain scan, on copies of `ray`.
::testing::AssertionResult kernelsAgree(const SearchKernels& kernels, const Scene& scene,
                                        const Ray& ray) {
    Ray linear = ray;
    Ray searched = ray;
    const bool linearHit = findNearestHitLinear(scene, noStop, linear);
    const bool searchedHit =
        kernels.findNearestHit(scene.shapes, scene.accelerator, noStop, searched);
    if (linearHit != searchedHit) {
        return ::testing::AssertionFailure() << "hit " << linearHit << " vs " << searchedHit;
    }
    if (linearHit &&
        (linear.objectIndex != searched.objectIndex || !sameBits(linear.t, searched.t) ||
         !sameBits(linear.hitPoint, searched.hitPoint) ||
         (normalIsDefined(scene, linear.objectIndex) &&
          !sameBits(linear.normal, searched.normal)))) {
        return ::testing::AssertionFailure()
               << "object " << linear.objectIndex << " vs " << searched.objectIndex << ", t "
               << linear.t << " vs " << searched.t;
    }
    const double t = linearHit ? linear.t : 1.0;
    for (const double limit : {t, std::nextafter(t, 0.0), std::nextafter(t, 1e300)}) {
        Ray shadow = ray;
        std::uint32_t blocker = std::numeric_limits<std::uint32_t>::max();
        const bool blocked = kernels.nearestHitWithin(scene.shapes, scene.accelerator, noStop,
                                                      shadow, limit, blocker);
        if (blocked != (linearHit && limit >= linear.t)) {
            return ::testing::AssertionFailure() << "shadow test at limit " << limit;
        }
    }
    return ::testing::AssertionSuccess();
}

SceneObject plain(Shape geometry) {
    return makeSceneObject(std::move(geometry), makeMaterial({1, 1, 1}, 0, 1, {1, 1, 1}, 1, 1));
}

// A height field of whole-numbered vertices, two triangles per cell, either diagonal:
// neighbours share edges and vertices, and the tree's bounds lie on whole numbers.
// Some triangles come again later in the list (the earlier copy must win), some in
// the other winding, and a few spheres and parallelograms sit among them.
Scene meshScene(SceneDice& dice, int cells) {
    Scene scene;
    std::vector<std::vector<double>> height(cells + 1, std::vector<double>(cells + 1));
    for (auto& row : height) {
        for (double& h : row) {
            h = dice.integer(-2, 2);
        }
    }
    std::vector<Shape> triangles;
    for (int i = 0; i < cells; ++i) {
        for (int k = 0; k < cells; ++k) {
            const Vector3 a{double(i), height[i][k], double(k)};
            const Vector3 b{double(i + 1), height[i + 1][k], double(k)};
            const Vector3 c{double(i + 1), height[i + 1][k + 1], double(k + 1)};
            const Vector3 d{double(i), height[i][k + 1], double(k + 1)};
            if (dice.chance(0.5)) {
                triangles.push_back(makePolygon({a, b, c}));
                triangles.push_back(makePolygon({a, c, d}));
            } else {
                triangles.push_back(makePolygon({a, b, d}));
                triangles.push_back(makePolygon({b, c, d}));
            }
        }
    }
    for (const Shape& triangle : triangles) {
        addObject(scene, plain(triangle));
        if (dice.chance(0.05)) {
            const auto& v = std::get_if<PolygonGeometry>(&triangle)->vertices;
            addObject(scene, plain(makePolygon({v[0], v[2], v[1]})));
        }
        // A parallelogram's four vertices shift where later triangles lie in the pool.
        if (dice.chance(0.05)) {
            const auto& v = std::get_if<PolygonGeometry>(&triangle)->vertices;
            addObject(scene, plain(makePolygon({v[0], v[1], v[2], v[0] + v[2] - v[1]})));
        }
        if (dice.chance(0.05)) {
            addObject(scene, plain(makeSphere(Vector3{double(dice.integer(0, cells)), 0,
                                                      double(dice.integer(0, cells))},
                                              dice.integer(1, 2))));
        }
    }
    for (int copies = dice.integer(1, 20); copies > 0; --copies) {
        const auto i = static_cast<std::uint32_t>(dice.integer(0, int(objectCount(scene)) - 1));
        addObject(scene, plain(shapeAt(scene, i)));
    }
    buildAccelerator(scene);
    // Fetching ahead, meant for trees larger than the caches, must change no answer.
    scene.accelerator.fetchAhead = dice.chance(0.5);
    return scene;
}

// A whole-numbered point of the mesh's box, or one halfway between two.
Vector3 latticePoint(SceneDice& dice, int cells) {
    const auto coordinate = [&](int low, int high) {
        return dice.integer(2 * low, 2 * high) * 0.5;
    };
    return {coordinate(0, cells), coordinate(-2, 2), coordinate(0, cells)};
}

// Rays at vertices and edge midpoints, and rays along the axes through whole-numbered
// points: they run along the faces of the tree's boxes and the edges of the mesh.
Ray meshRay(SceneDice& dice, int cells) {
    const Vector3 target = latticePoint(dice, cells);
    Vector3 origin = latticePoint(dice, cells) + Vector3{0, 4, 0};
    Vector3 direction = target - origin;
    switch (dice.integer(0, 3)) {
    case 0:
        origin = latticePoint(dice, cells);
        direction = {};
        (dice.integer(0, 2) == 0 ? direction.x
         : dice.chance(0.5)      ? direction.y
                                 : direction.z) = dice.chance(0.5) ? 1.0 : -1.0;
        break;
    case 1:
        origin = dice.point(cells);
        direction = normalize(target - origin);
        break;
    case 2:
        direction = normalize(direction);
        break;
    default:
        break; // not unit length
    }
    if (!(length(direction) > 0.0)) {
        direction = {0, -1, 0};
    }
    return makeRay(origin, direction);
}

// Spheres on a whole-numbered lattice, neighbours touching or overlapping, some
// repeated: rays through the contact points meet two at the same distance.
Scene sphereScene(SceneDice& dice, int cells) {
    Scene scene;
    for (int i = 0; i < cells * cells; ++i) {
        const Vector3 centre{double(dice.integer(0, cells)), double(dice.integer(-2, 2)),
                             double(dice.integer(0, cells))};
        addObject(scene, plain(makeSphere(centre, dice.chance(0.5) ? 0.5 : 1.0)));
        if (dice.chance(0.1)) {
            addObject(scene, plain(shapeAt(scene, objectCount(scene) - 1)));
        }
    }
    buildAccelerator(scene);
    return scene;
}

TEST(SearchKernels, TheBaselineIsAlwaysRunnableAndOneIsActive) {
    const auto runnable = runnableSearchKernels();
    ASSERT_FALSE(runnable.empty());
    EXPECT_STREQ(runnable.front()->name, "baseline");
    bool activeIsRunnable = false;
    for (const SearchKernels* kernels : runnable) {
        activeIsRunnable = activeIsRunnable || kernels == &activeSearchKernels();
    }
    EXPECT_TRUE(activeIsRunnable);
}

TEST(SearchKernels, MeshesWithSharedEdgesAndTiesMatchTheScan) {
    for (const SearchKernels* kernels : runnableSearchKernels()) {
        for (std::uint64_t seed = 1; seed <= 25; ++seed) {
            SceneDice dice(seed);
            const int cells = dice.integer(3, 12);
            const Scene scene = meshScene(dice, cells);
            for (int i = 0; i < 1500; ++i) {
                const Ray ray = meshRay(dice, cells);
                ASSERT_TRUE(kernelsAgree(*kernels, scene, ray))
                    << "seed " << seed << ", " << describe(*kernels, ray);
            }
        }
    }
}

TEST(SearchKernels, TouchingSpheresMatchTheScan) {
    for (const SearchKernels* kernels : runnableSearchKernels()) {
        for (std::uint64_t seed = 1; seed <= 25; ++seed) {
            SceneDice dice(seed);
            const int cells = dice.integer(3, 10);
            const Scene scene = sphereScene(dice, cells);
            for (int i = 0; i < 1000; ++i) {
                const Ray ray = meshRay(dice, cells);
                ASSERT_TRUE(kernelsAgree(*kernels, scene, ray))
                    << "seed " << seed << ", " << describe(*kernels, ray);
            }
        }
    }
}

TEST(SearchKernels, RandomScenesMatchTheScan) {
    for (const SearchKernels* kernels : runnableSearchKernels()) {
        for (const int objects : {12, 16, 60, 400}) {
            for (std::uint64_t seed = 1; seed <= 15; ++seed) {
                SceneDice dice(seed * 31 + objects);
                Scene scene = rt::testing::randomScene(dice, objects, 8.0);
                buildAccelerator(scene);
                for (int i = 0; i < 400; ++i) {
                    const Ray ray = rt::testing::randomRay(dice, scene, 8.0);
                    ASSERT_TRUE(kernelsAgree(*kernels, scene, ray))
                        << objects << " objects, seed " << seed << ", " << describe(*kernels, ray);
                }
            }
        }
    }
}

// The walk takes a lane's bound alone to tell whether a child waits, so a node's unused
// lanes must come out unreachable for every ray, above all for rays that reach the
// node's first child.
TEST(SearchKernels, UnusedLanesAreNeverReached) {
    for (const SearchKernels* kernels : runnableSearchKernels()) {
        int unusedLanesTested = 0;
        for (std::uint64_t seed = 1; seed <= 10; ++seed) {
            SceneDice dice(seed);
            Scene scene = rt::testing::randomScene(dice, 80, 8.0);
            buildAccelerator(scene);
            const Bvh& bvh = scene.accelerator;
            for (const WideNode& node : bvh.wide) {
                const Vector3 firstChild{0.5 * node.lowerX[0] + 0.5 * node.upperX[0],
                                         0.5 * node.lowerY[0] + 0.5 * node.upperY[0],
                                         0.5 * node.lowerZ[0] + 0.5 * node.upperZ[0]};
                for (int i = 0; i < 10; ++i) {
                    const Vector3 origin{dice.uniform(-8.0, 8.0), dice.uniform(-8.0, 8.0),
                                         dice.uniform(-8.0, 8.0)};
                    const Ray ray = makeRay(origin, firstChild - origin);
                    std::array<double, WIDE_NODE_WIDTH> bound{};
                    kernels->childDistanceBounds(ray, bvh.bounds, node, bound);
                    for (std::uint32_t lane = 0; lane < WIDE_NODE_WIDTH; ++lane) {
                        if (node.child[lane] != NO_CHILD) {
                            continue;
                        }
                        ++unusedLanesTested;
                        ASSERT_EQ(bound[lane], std::numeric_limits<double>::infinity())
                            << "seed " << seed << ", lane " << lane << ", "
                            << describe(*kernels, ray);
                    }
                }
            }
        }
        EXPECT_GT(unusedLanesTested, 0) << kernels->name; // the trees had nodes with room left
    }
}

} // namespace
