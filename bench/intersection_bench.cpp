// The intersection test of each kind of object, over rays of which about half
// hit (rays from a ring of origins aimed at points around the object).
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "geometry/convex_solid_intersection.h"
#include "geometry/ellipsoid_intersection.h"
#include "geometry/polygon_intersection.h"
#include "geometry/sphere_intersection.h"

namespace {

using namespace rt;

// Builds 1024 rays whose origins lie at distance 5 from the y axis with y between -3 and 3, each
// aimed at a point whose three coordinates lie within `spread` of zero, so a larger spread sends
// more rays past the object.
std::vector<Ray> raysAround(double spread) {
    std::vector<Ray> rays;
    for (int i = 0; i < 1024; ++i) {
        const double a = i * 2.399963; // golden angle: evenly spread origins
        const Vector3 origin{5 * std::cos(a), 3 * std::sin(a * 0.7), 5 * std::sin(a)};
        const Vector3 target{spread * std::sin(i * 1.7), spread * std::cos(i * 2.3),
                             spread * std::sin(i * 0.9)};
        rays.push_back(makeRay(origin, normalize(target - origin)));
    }
    return rays;
}

template <typename Shape, typename Test>
void runTest(benchmark::State& state, const Shape& geometry, Test test) {
    // Every object is tested with the same 1024 rays, aimed within 1.4 of the centre on each axis.
    const std::vector<Ray> rays = raysAround(1.4);
    std::size_t i = 0;
    for (auto _ : state) {
        // `i++ & 1023` cycles through the 1024 rays without a branch because 1024 is a power of
        // two, so the 1025th iteration takes ray 0 again; copying the ray gives each test a fresh
        // copy of the stored ray.
        Ray ray = rays[i++ & 1023];
        benchmark::DoNotOptimize(test(ray, geometry));
        benchmark::DoNotOptimize(ray);
    }
    // One item per iteration, so items per second counts single intersection tests.
    state.SetItemsProcessed(state.iterations());
}

void BM_Sphere(benchmark::State& state) {
    runTest(state, makeSphere({0, 0, 0}, 1), intersectSphere);
}
void BM_Triangle(benchmark::State& state) {
    runTest(state, makePolygon({{-1, -1, 0.2}, {1.2, -0.8, -0.1}, {0, 1.1, 0}}), intersectPolygon);
}
void BM_Quad(benchmark::State& state) {
    // A flat four-corner polygon, run through the same `intersectPolygon` as the triangle above.
    runTest(state, makePolygon({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}), intersectPolygon);
}
void BM_Box(benchmark::State& state) {
    runTest(state, makeBox({-1, -1, -1}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}), intersectBox);
}
void BM_Ellipsoid(benchmark::State& state) {
    runTest(state, makeEllipsoid({0, 0, 0}, {1.2, 0, 0}, {0, 0.8, 0.2}, {0, 0, 1}),
            intersectEllipsoid);
}
void BM_Octahedron(benchmark::State& state) {
    runTest(state, makeOctahedron({0, 0, 0}, {0, 1.2, 0}, {1, 0, 0}, {0, 0, 1}),
            intersectOctahedron);
}

} // namespace

BENCHMARK(BM_Sphere);
BENCHMARK(BM_Triangle);
BENCHMARK(BM_Quad);
BENCHMARK(BM_Box);
BENCHMARK(BM_Ellipsoid);
BENCHMARK(BM_Octahedron);

BENCHMARK_MAIN();
