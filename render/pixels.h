// The pixel routines of the four render modes: Preview, Normals and Depth from
// the primary ray's nearest hit, Render through the tracer with anti-aliasing.
#pragma once

#include <span>

#include "geometry/ray.h"
#include "render/render_mode.h"
#include "shading/render_context.h"

namespace rt {

// The hit distance that maps to full white in the depth picture.
inline constexpr double DEPTH_SCALE = 10.0;
// Samples per anti-aliased pixel: a 5 x 5 grid.
inline constexpr double AA_SAMPLE_COUNT = 25.0;

Vector3 previewPixel(const RenderContext& context, Ray ray);
Vector3 normalsPixel(const RenderContext& context, Ray ray);
Vector3 depthPixel(const RenderContext& context, Ray ray);

// Preview, Normals and Depth in two halves, so that a row can search one pixel while
// what the previous pixel's shading reads is still on its way from memory.
struct PrimaryHit {
    Ray ray; // with the search's result fields when `found`
    bool found = false;
};

// The primary rays of the pixels (x, y), (x + step, y) ... of a width x height picture,
// one per element of `rays`. Made together, their divisions and square roots overlap.
void primaryRays(const Camera& camera, int width, int height, int x, int y, int step,
                 std::span<Ray> rays);

// The search half: the nearest hit of a pixel's primary ray. It then starts fetching
// the hit object's kind and material, which the shading half reads first.
PrimaryHit findPrimaryHit(const RenderContext& context, const Ray& ray);
// The shading half: the colour in `mode` (Preview, Normals or Depth), exactly as
// computePixel gives it.
Vector3 shadePrimaryHit(const RenderContext& context, RenderMode mode, const PrimaryHit& hit);

// The shaded colour of pixel (x, y) of a width x height picture; makes its own rays.
Vector3 renderPixel(const RenderContext& context, int x, int y, int width, int height);

// The colour of pixel (x, y) in `mode`: the one routine the frame loops call.
Vector3 computePixel(const RenderContext& context, RenderMode mode, int x, int y, int width,
                     int height);

} // namespace rt
