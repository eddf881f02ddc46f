// Whole frames of the torus of a million triangles at 400 x 300, loading left out:
// the frame rate of Preview, Normals and Depth, and the primary-ray search alone.
#include <atomic>
#include <cstdint>
#include <ctime>

#include <benchmark/benchmark.h>

#include "bench/bench_scenes.h"
#include "render/parallel_frame.h"
#include "render/picture_buffer.h"
#include "shading/render_context.h"

namespace {

using namespace rt;

constexpr int WIDTH = 400;
constexpr int HEIGHT = 300;

// Every thread of this process, unlike Google Benchmark's CPU time (the main thread's).
double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Built once for every benchmark here: building takes far longer than a frame.
const Scene& torus() {
    static const Scene scene = [] {
        Scene s = bench::torusScene(1u << 20);
        buildAccelerator(s);
        return s;
    }();
    return scene;
}

// Frames of `mode` drawn by renderFrameParallel into a picture buffer, as the
// command line draws them; arguments: the mode (0 Preview, 1 Normals, 2 Depth), threads.
void BM_TorusFrame(benchmark::State& state) {
    const Scene& scene = torus();
    const RenderMode modes[] = {RenderMode::Preview, RenderMode::Normals, RenderMode::Depth};
    RenderOptions options;
    const std::atomic<bool> stop{false};
    ParallelFrameSettings settings;
    settings.mode = modes[state.range(0)];
    settings.threads = static_cast<int>(state.range(1));
    PictureBuffer picture;
    const double cpuStart = processCpuSeconds();
    for (auto _ : state) {
        const FrameStatistics statistics = renderFrameParallel(
            scene, options, stop, settings, WIDTH, HEIGHT, picture, [](int, int) {});
        benchmark::DoNotOptimize(statistics.raysTraced);
    }
    const double cpuPerFrame =
        (processCpuSeconds() - cpuStart) / static_cast<double>(state.iterations());
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The CPU time of all threads per frame: on a busy machine the wall-clock rate
    // follows the load, while this shows the work itself. Frames a second on two
    // otherwise idle cores are at best 2 / cpu_seconds_per_frame.
    state.counters["cpu_ms_per_frame"] = cpuPerFrame * 1e3;
    state.SetItemsProcessed(state.iterations() * WIDTH * HEIGHT);
}

// The search alone for the same frame's primary rays, one thread, row by row.
void BM_TorusPrimarySearch(benchmark::State& state) {
    const Scene& scene = torus();
    const RenderOptions options;
    const std::atomic<bool> stop{false};
    Random random(1);
    const RenderContext context{scene, options, stop, random};
    std::uint64_t hits = 0;
    for (auto _ : state) {
        for (int y = 0; y < HEIGHT; ++y) {
            for (int x = 0; x < WIDTH; ++x) {
                Ray ray = makeRay(eyePoint(scene.camera),
                                  primaryRayDirection(scene.camera, WIDTH, HEIGHT, x, y));
                hits += findNearestHit(context, ray) ? 1 : 0;
            }
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * WIDTH * HEIGHT);
}

} // namespace

BENCHMARK(BM_TorusFrame)
    ->ArgsProduct({{0, 1, 2}, {1, 2}})
    ->ArgNames({"mode", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_TorusPrimarySearch)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
