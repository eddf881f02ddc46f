// traceRay: the colour a ray brings back in the full render: local light plus
// Fresnel-weighted reflected and refracted rays, dimmed by the medium crossed.
#pragma once

#include "geometry/ray.h"
#include "shading/render_context.h"

namespace rt {

// The depth budget of a primary ray: it and ten generations of child rays.
inline constexpr int MAX_TRACE_DEPTH = 10;

// `mediumIndex` is the refractive index of the medium the ray travels in; the
// ray counts as inside an object exactly when it differs from the air's.
Vector3 traceRay(const RenderContext& context, int depth, Ray ray, double mediumIndex);

} // namespace rt
