// surfaceNormal: the unit normal at a ray's hit on a shape, computed from the hit
// point for spheres and ellipsoids and from the stored face normal for the others.
#pragma once

#include "geometry/ray.h"
#include "geometry/shape_store.h"
#include "geometry/shapes.h"

namespace rt {

// `shape` is the one the ray hit. Never turned toward the ray; the zero vector for
// a flat ellipsoid.
Vector3 surfaceNormal(const Shape& shape, const Ray& ray);
// The same for object i of the store.
Vector3 surfaceNormal(const ShapeStore& shapes, std::uint32_t i, const Ray& ray);

} // namespace rt
