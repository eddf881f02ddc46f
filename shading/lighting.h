// The local lighting model: one point light's diffuse and highlight terms with
// distance attenuation, and the flat shade of the preview picture.
#pragma once

#include <cstdint>

#include "geometry/ray.h"
#include "render/render_options.h"
#include "scene/scene.h"

namespace rt {

// The light of light `lightIndex` arriving at ray.hitPoint on object ray.objectIndex,
// seen from ray.origin. `toLight` is the unit direction to the light's centre.
Vector3 lightTerm(const Scene& scene, const RenderOptions& options, std::uint32_t lightIndex,
                  const Ray& ray, double reflectionWeight, Vector3 normal,
                  Vector3 mediumAttenuation, Vector3 toLight);

// The hit object's colour scaled by |normal . (unit vector back to the ray's origin)|.
Vector3 shadePreview(const Scene& scene, const Ray& ray, Vector3 normal);

} // namespace rt
