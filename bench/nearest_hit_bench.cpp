// findNearestHit over 1 to 65536 spheres or triangles, through the hierarchy and
// by the plain scan, for the primary rays of each scene's camera; and the time
// to build the hierarchy.
#include <atomic>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_rays.h"
#include "bench/bench_scenes.h"
#include "geometry/accelerator.h"
#include "scene/scene_search.h"

namespace {

using namespace rt;

// Scenes are built once per name and size and kept for every benchmark that uses them.
const Scene& cachedScene(const std::string& name) {
    static std::map<std::string, Scene> scenes;
    auto found = scenes.find(name);
    if (found == scenes.end()) {
        Scene scene = *bench::sceneByName(name);
        buildAccelerator(scene);
        found = scenes.emplace(name, std::move(scene)).first;
    }
    return found->second;
}

// One iteration searches the primary rays of a 32 x 32 picture, so that every
// variant averages over the same rays, spread over the whole picture.
void BM_NearestHit(benchmark::State& state, const std::string& kind, bool accelerated) {
    const Scene& scene = cachedScene(kind + "-" + std::to_string(state.range(0)));
    const std::vector<Ray> rays = bench::cameraRays(scene, 32);
    const std::atomic<bool> stop{false};
    std::int64_t hits = 0;
    for (auto _ : state) {
        for (Ray ray : rays) {
            const bool hit = accelerated ? findNearestHit(scene, stop, ray)
                                         : findNearestHitLinear(scene, stop, ray);
            hits += hit;
            benchmark::DoNotOptimize(ray);
        }
    }
    const auto searches = static_cast<std::int64_t>(state.iterations() * rays.size());
    state.SetItemsProcessed(searches);
    state.counters["ns_per_ray"] = benchmark::Counter(
        static_cast<double>(searches), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(searches);
}

void BM_BuildAccelerator(benchmark::State& state, const std::string& kind) {
    Scene scene = *bench::sceneByName(kind + "-" + std::to_string(state.range(0)));
    for (auto _ : state) {
        buildAccelerator(scene);
        benchmark::DoNotOptimize(scene.accelerator.wide.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int n = 1; n <= 65536; n *= 4) {
        b->Arg(n);
    }
}

// The sizes between 1 and 16, where the search must not lose to the scan.
void smallSizes(benchmark::internal::Benchmark* b) {
    for (int n : {2, 3, 5, 6, 8, 12}) {
        b->Arg(n);
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_NearestHit, spheres_hierarchy, std::string("spheres"), true)->Apply(sizes);
BENCHMARK_CAPTURE(BM_NearestHit, spheres_linear, std::string("spheres"), false)->Apply(sizes);
BENCHMARK_CAPTURE(BM_NearestHit, triangles_hierarchy, std::string("triangles"), true)->Apply(sizes);
BENCHMARK_CAPTURE(BM_NearestHit, triangles_linear, std::string("triangles"), false)->Apply(sizes);
BENCHMARK_CAPTURE(BM_NearestHit, few_spheres_hierarchy, std::string("spheres"), true)
    ->Apply(smallSizes);
BENCHMARK_CAPTURE(BM_NearestHit, few_spheres_linear, std::string("spheres"), false)
    ->Apply(smallSizes);
BENCHMARK_CAPTURE(BM_NearestHit, few_triangles_hierarchy, std::string("triangles"), true)
    ->Apply(smallSizes);
BENCHMARK_CAPTURE(BM_NearestHit, few_triangles_linear, std::string("triangles"), false)
    ->Apply(smallSizes);
BENCHMARK_CAPTURE(BM_BuildAccelerator, spheres, std::string("spheres"))
    ->Arg(4096)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildAccelerator, triangles, std::string("triangles"))
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
