// RenderContext: what every pixel routine, the tracer and the light loop need
// to reach: the scene, the option flags, the stop request and the random source.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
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
    // The object that last blocked a shadow ray towards each of the first lights:
    // neighbouring shadow rays are mostly blocked by the same one, so it is tried first.
    mutable std::array<std::uint32_t, 8> lastBlockers = noBlockers();

    static constexpr std::array<std::uint32_t, 8> noBlockers() {
        std::array<std::uint32_t, 8> none{};
        none.fill(std::numeric_limits<std::uint32_t>::max());
        return none;
    }
};

} // namespace rt

#include "scene/scene_search.h"

namespace rt {

inline bool findNearestHit(const RenderContext& context, Ray& ray) {
    ++context.raysTraced;
    return findNearestHit(context.scene, context.stopRequested, ray);
}

// Whether the nearest hit lies no farther than `limit`: the shadow rays' question,
// asked of the ray towards light `lightIndex`.
inline bool nearestHitWithin(const RenderContext& context, Ray& ray, double limit,
                             std::uint32_t lightIndex) {
    ++context.raysTraced;
    if (lightIndex >= context.lastBlockers.size()) {
        return nearestHitWithin(context.scene, context.stopRequested, ray, limit);
    }
    return nearestHitWithin(context.scene, context.stopRequested, ray, limit,
                            context.lastBlockers[lightIndex]);
}

} // namespace rt
