// SurfacePoint: a hit as the lighting model sees it: where it is, who looks at
// it, the normal, the material, and the medium that light crosses to reach it.
#pragma once

#include "geometry/vector3.h"
#include "scene/material.h"

namespace rt {

struct SurfacePoint {
    Vector3 position;          // the hit point
    Vector3 viewer;            // the origin of the ray that found it
    Vector3 normal;            // unit, as the tracer chose its side
    const Material& material;  // of the object hit
    double reflectionWeight;   // the reflected share of the reflectivity; scales the highlight
    Vector3 mediumAttenuation; // of the medium between the point and the lights
};

} // namespace rt
