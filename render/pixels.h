// The pixel routines of the four render modes: Preview, Normals and Depth from
// the primary ray's nearest hit, Render through the tracer with anti-aliasing.
#pragma once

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

// The pixels whose primary rays are searched together in Preview, Normals and Depth:
// a run of neighbouring pixels of one row shares most of the hierarchy's nodes.
inline constexpr int PRIMARY_PACKET_WIDTH = 16;

// The colours of pixels x .. x + count - 1 of row y (count at most PRIMARY_PACKET_WIDTH)
// in Preview, Normals or Depth: each exactly computePixel's, the rays searched together.
void computePrimaryPixels(const RenderContext& context, RenderMode mode, int x, int y, int count,
                          int width, int height, Vector3* colours);

// The shaded colour of pixel (x, y) of a width x height picture; makes its own rays.
Vector3 renderPixel(const RenderContext& context, int x, int y, int width, int height);

// The colour of pixel (x, y) in `mode`: the one routine the frame loops call.
Vector3 computePixel(const RenderContext& context, RenderMode mode, int x, int y, int width,
                     int height);

} // namespace rt
