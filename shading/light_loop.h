// shadeLocal: the local colour of a hit point, every light weighted by how much
// of it is visible (shadows off, hard, or soft disc sampling), plus the ambient term.
#pragma once

#include "shading/render_context.h"
#include "shading/sample_angles.h"
#include "shading/surface_point.h"

namespace rt {

// Shadow rays and reflected rays start this far off the surface along the normal.
inline constexpr double SURFACE_OFFSET = 0.0001;

inline constexpr int SOFT_SHADOW_SAMPLES = 64;             // with anti-aliasing off
inline constexpr int SOFT_SHADOW_SAMPLES_ANTIALIASED = 16; // each pixel already has 25 rays

// The local colour of `point`, lit by every light of the context's scene.
Vector3 shadeLocal(const RenderContext& context, const SurfacePoint& point);

} // namespace rt
