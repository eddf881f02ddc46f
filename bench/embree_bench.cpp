// Embree 3 as a reference for the nearest-hit search: the primary rays of the
// 65536-triangle scene, and of the million-triangle torus's Preview frame, through
// rtcIntersect1 and through findNearestHit, one thread.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include "bench/bench_scenes.h"
#include "render/frame_loop.h"
#include "scene/scene_search.h"

namespace {

using namespace rt;

constexpr int CLIENT_SIDE = 400;
constexpr std::uint32_t TRIANGLES = 65536;
// The torus frame as frame_bench draws it.
constexpr std::uint32_t TORUS_TRIANGLES = 1u << 20;
constexpr int TORUS_WIDTH = 400;
constexpr int TORUS_HEIGHT = 300;

// The rays of a frame `width` x `height`, one through each pixel position, row by row.
std::vector<Ray> frameRays(const Scene& scene, int width, int height) {
    std::vector<Ray> rays;
    rays.reserve(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rays.push_back(makeRay(eyePoint(scene.camera),
                                   primaryRayDirection(scene.camera, width, height, x, y)));
        }
    }
    return rays;
}

// The renderer's primary rays: the picture fitted to the camera in a 400 x 400
// client area.
std::vector<Ray> primaryRays(const Scene& scene) {
    const PictureSize size = fitPicture(CLIENT_SIDE, CLIENT_SIDE, scene.camera.aspectRatio);
    return frameRays(scene, size.width, size.height);
}

struct DeviceRelease {
    void operator()(RTCDevice device) const { rtcReleaseDevice(device); }
};
struct SceneRelease {
    void operator()(RTCScene scene) const { rtcReleaseScene(scene); }
};
using DeviceHandle = std::unique_ptr<RTCDeviceTy, DeviceRelease>;
using SceneHandle = std::unique_ptr<RTCSceneTy, SceneRelease>;

// Every shape of the scene is a three-vertex polygon; Embree takes them in single
// precision as one triangle mesh, so its primitive ids are our object indices.
SceneHandle embreeScene(RTCDevice device, const Scene& scene) {
    RTCGeometry mesh = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    const auto count = static_cast<std::size_t>(objectCount(scene));
    auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(
        mesh, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), 3 * count));
    auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
        mesh, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), count));
    for (std::size_t i = 0; i < count; ++i) {
        const Shape shape = scene.shapes[i]; // the store hands out copies
        const auto& corners = std::get_if<PolygonGeometry>(&shape)->vertices;
        for (std::size_t k = 0; k < 3; ++k) {
            vertices[9 * i + 3 * k] = static_cast<float>(corners[k].x);
            vertices[9 * i + 3 * k + 1] = static_cast<float>(corners[k].y);
            vertices[9 * i + 3 * k + 2] = static_cast<float>(corners[k].z);
            indices[3 * i + k] = static_cast<unsigned>(3 * i + k);
        }
    }
    rtcCommitGeometry(mesh);
    SceneHandle handle(rtcNewScene(device));
    rtcSetSceneBuildQuality(handle.get(), RTC_BUILD_QUALITY_HIGH);
    rtcAttachGeometry(handle.get(), mesh);
    rtcReleaseGeometry(mesh);
    rtcCommitScene(handle.get());
    return handle;
}

RTCRayHit embreeRay(const Ray& ray) {
    RTCRayHit r{};
    r.ray.org_x = static_cast<float>(ray.origin.x);
    r.ray.org_y = static_cast<float>(ray.origin.y);
    r.ray.org_z = static_cast<float>(ray.origin.z);
    r.ray.dir_x = static_cast<float>(ray.direction.x);
    r.ray.dir_y = static_cast<float>(ray.direction.y);
    r.ray.dir_z = static_cast<float>(ray.direction.z);
    r.ray.tnear = 0.0f;
    r.ray.tfar = std::numeric_limits<float>::infinity();
    r.ray.mask = ~0u;
    r.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    r.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    return r;
}

// Built once: the scene, our hierarchy, the rays, and Embree's device and scene
// (its build also on one thread).
struct Fixture {
    Scene scene;
    std::vector<Ray> rays;
    DeviceHandle device{rtcNewDevice("threads=1")};
    SceneHandle embree;

    Fixture(Scene s, std::vector<Ray> (*raysOf)(const Scene&)) : scene(std::move(s)) {
        buildAccelerator(scene);
        rays = raysOf(scene);
        embree = embreeScene(device.get(), scene);
    }
};

const Fixture& fixture() {
    static const Fixture f(bench::trianglesScene(TRIANGLES), primaryRays);
    return f;
}

const Fixture& torusFixture() {
    static const Fixture f(bench::torusScene(TORUS_TRIANGLES), [](const Scene& scene) {
        return frameRays(scene, TORUS_WIDTH, TORUS_HEIGHT);
    });
    return f;
}

void setCounters(benchmark::State& state, std::size_t raysPerIteration, std::int64_t hits) {
    const auto searches = static_cast<double>(state.iterations()) * raysPerIteration;
    state.counters["rays_per_second"] = benchmark::Counter(searches, benchmark::Counter::kIsRate);
    state.counters["hit_share"] = static_cast<double>(hits) / searches;
}

void embreeSearch(benchmark::State& state, const Fixture& f) {
    RTCIntersectContext context;
    std::int64_t hits = 0;
    for (auto _ : state) {
        for (const Ray& ray : f.rays) {
            RTCRayHit r = embreeRay(ray);
            rtcInitIntersectContext(&context);
            rtcIntersect1(f.embree.get(), &context, &r);
            hits += r.hit.geomID != RTC_INVALID_GEOMETRY_ID;
        }
    }
    setCounters(state, f.rays.size(), hits);
}

void ourSearch(benchmark::State& state, const Fixture& f) {
    const std::atomic<bool> stop{false};
    std::int64_t hits = 0;
    for (auto _ : state) {
        for (Ray ray : f.rays) {
            hits += findNearestHit(f.scene, stop, ray);
            benchmark::DoNotOptimize(ray);
        }
    }
    setCounters(state, f.rays.size(), hits);
}

// Both searches should see the same picture: the share of rays on which they name
// the same triangle (or both miss). Single precision moves a few rays near edges.
void agreement(benchmark::State& state, const Fixture& f) {
    const std::atomic<bool> stop{false};
    std::int64_t same = 0;
    for (auto _ : state) {
        same = 0;
        for (Ray ray : f.rays) {
            RTCRayHit r = embreeRay(ray);
            RTCIntersectContext context;
            rtcInitIntersectContext(&context);
            rtcIntersect1(f.embree.get(), &context, &r);
            const bool embreeHit = r.hit.geomID != RTC_INVALID_GEOMETRY_ID;
            const bool ourHit = findNearestHit(f.scene, stop, ray);
            same += embreeHit == ourHit && (!ourHit || r.hit.primID == ray.objectIndex);
        }
    }
    state.counters["same_answer_share"] =
        static_cast<double>(same) / static_cast<double>(f.rays.size());
    state.counters["rays"] = static_cast<double>(f.rays.size());
}

void BM_Embree(benchmark::State& state) {
    embreeSearch(state, fixture());
}
void BM_FindNearestHit(benchmark::State& state) {
    ourSearch(state, fixture());
}
void BM_Agreement(benchmark::State& state) {
    agreement(state, fixture());
}
// The torus's 120,000 Preview rays: what one frame's primary search costs each.
void BM_EmbreeTorus(benchmark::State& state) {
    embreeSearch(state, torusFixture());
}
void BM_FindNearestHitTorus(benchmark::State& state) {
    ourSearch(state, torusFixture());
}
void BM_AgreementTorus(benchmark::State& state) {
    agreement(state, torusFixture());
}

} // namespace

BENCHMARK(BM_Embree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNearestHit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Agreement)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EmbreeTorus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNearestHitTorus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AgreementTorus)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
