// The four pixel routines and the anti-aliasing grids.
#include "render/pixels.h"

#include <cmath>
#include <ctime>

#include "shading/lighting.h"
#include "shading/tracer.h"

namespace rt {

namespace {

// The ray from the eye through picture position (x, y); every mode and every anti-aliasing sample
// starts from it.
Ray primaryRay(const Camera& camera, int width, int height, double x, double y) {
    return makeRay(eyePoint(camera), primaryRayDirection(camera, width, height, x, y));
}

// Traces at the full depth, with the air's refractive index as the medium the ray starts in.
Vector3 tracePrimary(const RenderContext& context, int width, int height, double x, double y) {
    const Scene& scene = context.scene;
    return traceRay(context, MAX_TRACE_DEPTH, primaryRay(scene.camera, width, height, x, y),
                    scene.air.refractiveIndex);
}

// Sums the grid's samples at (x + i*step + offset(i, j)), x changing slowest. A stop
// ends the sampling, but the sum is still divided by the whole grid.
template <typename Offset>
Vector3 sampleGrid(const RenderContext& context, int x, int y, int width, int height,
                   Offset offset) {
    // AA_SAMPLE_COUNT 25 gives n = 5 and step = 0.2, so the uniform grid samples x + 0.1, 0.3,
    // 0.5, 0.7 and 0.9 across each pixel, and the same down it.
    const int n = static_cast<int>(std::sqrt(AA_SAMPLE_COUNT));
    const double step = 1.0 / n;
    const std::atomic<bool>& stop = context.stopRequested;
    Vector3 sum;
    if (stop) {
        return sum / static_cast<double>(n * n);
    }
    for (int i = 0; i < n; ++i) {
        if (stop) {
            break;
        }
        for (int j = 0; j < n; ++j) {
            // The offset is asked for once per sample, so the jittered one draws fresh numbers for
            // each of the 25.
            const auto [dx, dy] = offset(step);
            sum += tracePrimary(context, width, height, x + i * step + dx, y + j * step + dy);
            if (stop) {
                break;
            }
        }
        if (stop) {
            break;
        }
    }
    return sum / static_cast<double>(n * n);
}

// One sample's offset within its grid cell, in pixels.
struct Offset2 {
    double x;
    double y;
};

// A fixed clock gives every jittered pixel the same seed; otherwise the calendar seconds, cut to
// 32 bits, seed it.
std::uint32_t jitterSeed(const RenderContext& context) {
    if (context.fixedJitterClock) {
        return *context.fixedJitterClock;
    }
    return static_cast<std::uint32_t>(std::time(nullptr));
}

Vector3 previewColour(const RenderContext& context, const Ray& hit) {
    return shadePreview(materialAt(context.scene, hit.objectIndex), hit,
                        surfaceNormal(context.scene, hit));
}

// Maps each normal component from [-1, 1] to [0, 1]: a normal (0, 1, 0) shows as (0.5, 1, 0.5).
Vector3 normalsColour(const RenderContext& context, const Ray& hit) {
    const Vector3 n = surfaceNormal(context.scene, hit);
    return {(n.x + 1.0) * 0.5, (n.y + 1.0) * 0.5, (n.z + 1.0) * 0.5};
}

// A hit at t = 5 is 0.5 grey and one at t = 10 is full white.
Vector3 depthColour(const Ray& hit) {
    const double d = hit.t / DEPTH_SCALE;
    return {d, d, d};
}

// Depth's colour where the ray hits nothing, the same white as a hit at DEPTH_SCALE.
const Vector3 DEPTH_MISS{1.0, 1.0, 1.0};

} // namespace

void primaryRays(const Camera& camera, int width, int height, int x, int y, int step,
                 std::span<Ray> rays) {
    // Element k is pixel x + k * step of row y, each ray as primaryRay would make it alone.
    for (std::size_t k = 0; k < rays.size(); ++k) {
        rays[k] = primaryRay(camera, width, height, x + static_cast<int>(k) * step, y);
    }
}

PrimaryHit findPrimaryHit(const RenderContext& context, const Ray& ray) {
    // The search fills the copied ray's result fields and counts one traced ray in the context.
    PrimaryHit hit{ray, false};
    hit.found = findNearestHit(context, hit.ray);
    if (hit.found) {
        fetchObject(context.scene, hit.ray.objectIndex);
    }
    return hit;
}

Vector3 shadePrimaryHit(const RenderContext& context, RenderMode mode, const PrimaryHit& hit) {
    // Render is not a shading-half mode and yields black here; computePixel sends it to
    // renderPixel instead.
    switch (mode) {
    case RenderMode::Preview:
        return hit.found ? previewColour(context, hit.ray) : Vector3{};
    case RenderMode::Normals:
        return hit.found ? normalsColour(context, hit.ray) : Vector3{};
    case RenderMode::Depth:
        return hit.found ? depthColour(hit.ray) : DEPTH_MISS;
    case RenderMode::Render:
        break;
    }
    return {};
}

Vector3 previewPixel(const RenderContext& context, Ray ray) {
    return shadePrimaryHit(context, RenderMode::Preview, findPrimaryHit(context, ray));
}

Vector3 normalsPixel(const RenderContext& context, Ray ray) {
    return shadePrimaryHit(context, RenderMode::Normals, findPrimaryHit(context, ray));
}

Vector3 depthPixel(const RenderContext& context, Ray ray) {
    return shadePrimaryHit(context, RenderMode::Depth, findPrimaryHit(context, ray));
}

Vector3 renderPixel(const RenderContext& context, int x, int y, int width, int height) {
    const RenderOptions& options = context.options;
    // One ray through the pixel's top-left corner. The three flags are checked in this order, so
    // the first one set wins.
    if (options.antiAliasOff) {
        return tracePrimary(context, width, height, x, y);
    }
    if (options.antiAliasUniform) {
        return sampleGrid(context, x, y, width, height, [](double step) {
            return Offset2{step / 2, step / 2};
        });
    }
    if (options.antiAliasJittered) {
        // Seeded per pixel from the clock: pixels begun in the same second share offsets.
        context.random.seed(jitterSeed(context));
        return sampleGrid(context, x, y, width, height, [&context](double step) {
            // With n = 5, step = 0.2 and scale = 500, draws of 0 to 99 give offsets of 0 to 0.198,
            // so every sample stays inside its 0.2-wide cell.
            const double scale = 99 / (step - step / 100);
            const int rx = context.random.next() % 100;
            const int ry = context.random.next() % 100;
            return Offset2{rx / scale, ry / scale};
        });
    }
    return {1.0, 0.0, 0.0}; // caught while the user switches the group
}

Vector3 computePixel(const RenderContext& context, RenderMode mode, int x, int y, int width,
                     int height) {
    if (mode == RenderMode::Render) {
        return renderPixel(context, x, y, width, height);
    }
    // The other modes trace from the pixel's corner and go through the same two halves a row uses,
    // so both routes give the same colours.
    const Ray ray = primaryRay(context.scene.camera, width, height, x, y);
    return shadePrimaryHit(context, mode, findPrimaryHit(context, ray));
}

} // namespace rt
