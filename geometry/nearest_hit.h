// findNearestHit: which object of the scene a ray meets first, where, and with
// which stored normal; gives up early when a stop is requested.
#pragma once

#include <atomic>

#include "geometry/ray.h"
#include "scene/scene.h"

namespace rt {

// The intersection test of the object's kind; NO_HIT_DISTANCE for an unknown kind.
double intersectObject(Ray& ray, const SceneObject& object);

// Fills the ray's result fields with the nearest hit and returns true, or returns
// false and leaves them untouched. Among equally near objects the earliest wins.
// Uses the scene's accelerator when it was built for the current object list; the
// answer is that of the plain scan either way (but for the `normal` field after a
// sphere or ellipsoid hit, which neither defines).
bool findNearestHit(const Scene& scene, const std::atomic<bool>& stopRequested, Ray& ray);

// The plain scan over every object in list order: the reference answer.
bool findNearestHitLinear(const Scene& scene, const std::atomic<bool>& stopRequested, Ray& ray);

// Whether findNearestHit would report a hit whose t is at most `limit`, the shadow
// test. May stop at the first object that settles it, so the ray's result fields
// are left unspecified.
bool nearestHitWithin(const Scene& scene, const std::atomic<bool>& stopRequested, Ray& ray,
                      double limit);

} // namespace rt
