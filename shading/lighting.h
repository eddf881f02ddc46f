// The local lighting model: one point light's diffuse and highlight terms with
// distance attenuation, and the flat shade of the preview picture.
#pragma once

#include "geometry/ray.h"
#include "scene/material.h"
#include "scene/scene.h"
#include "shading/render_options.h"
#include "shading/surface_point.h"

namespace rt {

// The light of `light` arriving at `point`. `toLight` is the unit direction from
// the point to the light's centre.
Vector3 lightTerm(const RenderOptions& options, const Light& light, const SurfacePoint& point,
                  Vector3 toLight);
// The same, given `toViewer` = normalize(point.viewer - point.position), which the
// light loop works out once for all lights of a point.
Vector3 lightTerm(const RenderOptions& options, const Light& light, const SurfacePoint& point,
                  Vector3 toLight, Vector3 toViewer);

// The material's colour scaled by |normal . (unit vector back to the ray's origin)|.
Vector3 shadePreview(const Material& material, const Ray& ray, Vector3 normal);

} // namespace rt
