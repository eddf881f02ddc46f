// surfaceNormal: the unit normal at a ray's hit, computed from the hit point
// for spheres and ellipsoids and from the stored face normal for the others.
#pragma once

#include "geometry/ray.h"
#include "scene/scene.h"

namespace rt {

// Never turned toward the ray; the zero vector for an unknown kind or a flat ellipsoid.
Vector3 surfaceNormal(const Scene& scene, const Ray& ray);

} // namespace rt
