// traceRay on the classic scene: one primary ray with its full recursion,
// shadows and lighting, through the hierarchy and by the plain scan.
#include <atomic>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_rays.h"
#include "bench/bench_scenes.h"
#include "geometry/accelerator.h"
#include "shading/render_context.h"
#include "shading/tracer.h"

namespace {

using namespace rt;

// The scene, the options, the context and the rays are built once, outside the timed loop. Each
// iteration traces a single ray.
template <bool Accelerated> void BM_TraceClassic(benchmark::State& state) {
    Scene scene = bench::classicScene();
    if (Accelerated) {
        buildAccelerator(scene);
    }
    RenderOptions options;
    // Argument 0 selects hard shadows and argument 1 soft, matching the label set below.
    selectShadowMode(options, state.range(0) == 0 ? ShadowMode::Hard : ShadowMode::Soft);
    const std::atomic<bool> stop{false};
    Random random(1);
    const RenderContext context{scene, options, stop, random};
    // A 100 x 100 picture gives 10000 rays. The index wraps through i++ % size, so a long run
    // cycles over the same rays.
    const std::vector<Ray> rays = bench::cameraRays(scene, 100);
    std::size_t i = 0;
    for (auto _ : state) {
        const Vector3 colour =
            traceRay(context, MAX_TRACE_DEPTH, rays[i++ % rays.size()], scene.air.refractiveIndex);
        benchmark::DoNotOptimize(colour);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) == 0 ? "hard shadows" : "soft shadows");
}

} // namespace

BENCHMARK_TEMPLATE(BM_TraceClassic, true)->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(BM_TraceClassic, false)->Arg(0)->Arg(1);

BENCHMARK_MAIN();
