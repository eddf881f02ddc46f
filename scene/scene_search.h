// The geometry layer's queries asked of a whole Scene: the nearest hit among its
// objects, the shadow test, and the normal at a hit on the object it reports.
#pragma once

#include <atomic>

#include "geometry/nearest_hit.h"
#include "geometry/surface_normal.h"
#include "scene/scene.h"

namespace rt {

inline bool findNearestHit(const Scene& scene, const std::atomic<bool>& stopRequested, Ray& ray) {
    return findNearestHit(scene.shapes, scene.accelerator, stopRequested, ray);
}

inline bool findNearestHitLinear(const Scene& scene, const std::atomic<bool>& stopRequested,
                                 Ray& ray) {
    return findNearestHitLinear(scene.shapes, stopRequested, ray);
}

inline bool nearestHitWithin(const Scene& scene, const std::atomic<bool>& stopRequested, Ray& ray,
                             double limit) {
    return nearestHitWithin(scene.shapes, scene.accelerator, stopRequested, ray, limit);
}

// The shadow test that tries `blocker` first and leaves the object that blocked in it.
inline bool nearestHitWithin(const Scene& scene, const std::atomic<bool>& stopRequested, Ray& ray,
                             double limit, std::uint32_t& blocker) {
    return nearestHitWithin(scene.shapes, scene.accelerator, stopRequested, ray, limit, blocker);
}

// The normal at the hit that a search reported in `ray`.
inline Vector3 surfaceNormal(const Scene& scene, const Ray& ray) {
    return surfaceNormal(scene.shapes, ray.objectIndex, ray);
}

} // namespace rt
