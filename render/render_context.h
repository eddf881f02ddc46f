// RenderContext: what every pixel routine, the tracer and the light loop need
// to reach: the scene, the option flags, the stop request and the random source.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "render/random.h"
#include "render/render_options.h"
#include "scene/scene.h"

namespace rt {

struct RenderContext {
    const Scene& scene;
    const RenderOptions& options;
    const std::atomic<bool>& stopRequested;
    Random& random;
    // Seeds each jittered pixel in place of the calendar clock, for reproducible pictures.
    std::optional<std::uint32_t> fixedJitterClock = std::nullopt;
    // Nearest-hit searches made through this context, for statistics. A context
    // belongs to one thread, so the count needs no synchronisation.
    mutable std::uint64_t raysTraced = 0;
};

} // namespace rt

#include "geometry/nearest_hit.h"

namespace rt {

inline bool findNearestHit(const RenderContext& context, Ray& ray) {
    ++context.raysTraced;
    return findNearestHit(context.scene, context.stopRequested, ray);
}

} // namespace rt
