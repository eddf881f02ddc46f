// Embree 3 as a reference for the nearest-hit search: the primary rays of the
// 65536-triangle scene through rtcIntersect1 and through findNearestHit, one thread.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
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

// The renderer's primary rays: the picture fitted to the camera in a 400 x 400
// client area, one ray through each pixel position, row by row.
std::vector<Ray> primaryRays(const Scene& scene) {
    const PictureSize size = fitPicture(CLIENT_SIDE, CLIENT_SIDE, scene.camera.aspectRatio);
    std::vector<Ray> rays;
    rays.reserve(static_cast<std::size_t>(size.width) * size.height);
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            rays.push_back(
                makeRay(eyePoint(scene.camera),
                        primaryRayDirection(scene.camera, size.width, size.height, x, y)));
        }
    }
    return rays;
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
    Scene scene = bench::trianglesScene(TRIANGLES);
    std::vector<Ray> rays;
    DeviceHandle device{rtcNewDevice("threads=1")};
    SceneHandle embree;

    Fixture() {
        buildAccelerator(scene);
        rays = primaryRays(scene);
        embree = embreeScene(device.get(), scene);
    }
};

const Fixture& fixture() {
    static const Fixture f;
    return f;
}

void setCounters(benchmark::State& state, std::size_t raysPerIteration, std::int64_t hits) {
    const auto searches = static_cast<double>(state.iterations()) * raysPerIteration;
    state.counters["rays_per_second"] = benchmark::Counter(searches, benchmark::Counter::kIsRate);
    state.counters["hit_share"] = static_cast<double>(hits) / searches;
}

void BM_Embree(benchmark::State& state) {
    const Fixture& f = fixture();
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

void BM_FindNearestHit(benchmark::State& state) {
    const Fixture& f = fixture();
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
void BM_Agreement(benchmark::State& state) {
    const Fixture& f = fixture();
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

} // namespace

BENCHMARK(BM_Embree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNearestHit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Agreement)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
