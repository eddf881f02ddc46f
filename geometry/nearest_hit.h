// findNearestHit: which of a sequence of shapes a ray meets first, where, and
// with which stored normal; gives up early when a stop is requested.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "geometry/bvh.h"
#include "geometry/ray.h"
#include "geometry/shape_store.h"
#include "geometry/shapes.h"

namespace rt {

// The intersection test of the shape's kind.
double intersectShape(Ray& ray, const Shape& shape);
// The intersection test of object i of the store.
double intersectShape(Ray& ray, const ShapeStore& shapes, std::uint32_t i);

// Fills the ray's result fields with the nearest hit and returns true, or returns
// false and leaves them untouched. Among equally near shapes the earliest wins.
// Uses `hierarchy` when it was built for exactly these shapes; the answer is that
// of the plain scan either way (but for the `normal` field after a sphere or
// ellipsoid hit, which neither defines).
bool findNearestHit(const ShapeStore& shapes, const Bvh& hierarchy,
                    const std::atomic<bool>& stopRequested, Ray& ray);

// The plain scan over every shape in order: the reference answer.
bool findNearestHitLinear(const ShapeStore& shapes, const std::atomic<bool>& stopRequested,
                          Ray& ray);

// Whether findNearestHit would report a hit whose t is at most `limit`, the shadow
// test. May stop at the first shape that settles it, so the ray's result fields
// are left unspecified.
bool nearestHitWithin(const ShapeStore& shapes, const Bvh& hierarchy,
                      const std::atomic<bool>& stopRequested, Ray& ray, double limit);

// The same answer, found sooner when `blocker` names an object that blocks this ray
// too (the previous shadow ray's blocker towards the same light, say): that object
// is tried first. Any index is accepted; on a true answer `blocker` is set to an
// object hit no farther than `limit`, otherwise to an index past the list.
bool nearestHitWithin(const ShapeStore& shapes, const Bvh& hierarchy,
                      const std::atomic<bool>& stopRequested, Ray& ray, double limit,
                      std::uint32_t& blocker);

} // namespace rt
