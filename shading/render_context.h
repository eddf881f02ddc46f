// RenderContext: what every pixel routine, the tracer and the light loop need
// to reach: the scene, the option flags, the stop request and the random source.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "scene/scene.h"
#include "shading/random.h"
#include "shading/render_options.h"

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

#include "scene/scene_search.h"

namespace rt {

inline bool findNearestHit(const RenderContext& context, Ray& ray) {
    ++context.raysTraced;
    return findNearestHit(context.scene, context.stopRequested, ray);
}

// Whether the nearest hit lies no farther than `limit`: the shadow rays' question.
inline bool nearestHitWithin(const RenderContext& context, Ray& ray, double limit) {
    ++context.raysTraced;
    return nearestHitWithin(context.scene, context.stopRequested, ray, limit);
}

} // namespace rt
