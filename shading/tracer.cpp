// The recursive tracer: which side of the surface the ray is on, the Fresnel
// split of the reflectivity, then local light, reflection and transmission.
#include "shading/tracer.h"

#include <cmath>

#include "shading/light_loop.h"

namespace rt {

namespace {

// The two sides of the surface that a ray crosses at its hit.
struct Interface {
    double farIndex;           // n2: the refractive index beyond the surface
    double permeabilityRatio;  // mu1 / mu2
    Vector3 mediumAttenuation; // of the medium the ray travelled through
    Vector3 normal;            // facing the side the ray came from when leaving an object
};

Interface crossing(const Scene& scene, const Material& object, Vector3 normal, double mediumIndex) {
    const Medium& air = scene.air;
    if (mediumIndex == air.refractiveIndex) {
        return {object.refractiveIndex, air.permeability / object.permeability, air.attenuation,
                normal};
    }
    return {air.refractiveIndex, object.permeability / air.permeability, object.attenuation,
            -normal};
}

// The mean of the two polarisations' reflectances, for media with permeabilities.
double fresnelReflectance(double ci, double ct, double eta, double mu) {
    const double a = (ci * mu - eta * ct) / (ci * mu + eta * ct);
    const double b = (eta * ci - mu * ct) / (eta * ci + mu * ct);
    return (a * a + b * b) * 0.5;
}

// The tracer proper, on a ray its caller owns. Children are made in place and handed
// down by reference: passed by value, each was stored field by field and read back
// in wider pieces for the copy, a store-forwarding stall on every bounce.
Vector3 traceInPlace(const RenderContext& context, int depth, Ray& ray, double mediumIndex) {
    if (depth < 0) {
        return {};
    }
    if (!findNearestHit(context, ray)) {
        return {}; // the background is black
    }
    const Scene& scene = context.scene;
    const RenderOptions& options = context.options;
    const Vector3 v = -ray.direction;
    const Material& object = materialAt(scene, ray.objectIndex);
    const Interface side = crossing(scene, object, surfaceNormal(scene, ray), mediumIndex);
    const Vector3 n = side.normal;

    const double c = dot(n, v);
    const double ci = std::fabs(c);
    const double eta = mediumIndex / side.farIndex;
    const double k = 1.0 - eta * eta * (1.0 - ci * ci);

    double reflectionWeight = object.reflectivity;
    double transmissionWeight = 0.0;
    double ct = 0.0;
    // Written as "not total internal reflection" so that a NaN k still takes the Fresnel path.
    if (!(k <= 0.0) && options.transmission) {
        ct = std::sqrt(k);
        const double f = fresnelReflectance(ci, ct, eta, side.permeabilityRatio);
        reflectionWeight = object.reflectivity * f;
        transmissionWeight = object.reflectivity * (1.0 - f);
    }

    const SurfacePoint point{ray.hitPoint, ray.origin,       n,
                             object,       reflectionWeight, side.mediumAttenuation};
    Vector3 colour = shadeLocal(context, point);

    if (options.reflection && reflectionWeight != 0.0) {
        const Vector3 r = normalize(n * (2.0 * c) - v);
        Ray child = makeRay(ray.hitPoint + n * SURFACE_OFFSET, r);
        colour += traceInPlace(context, depth - 1, child, mediumIndex) * reflectionWeight;
    }
    if (options.transmission && transmissionWeight != 0.0) {
        const double x = (c >= 0.0 ? -ct : ct) + c * eta;
        const Vector3 t = normalize(n * x - v * eta);
        Ray child = makeRay(ray.hitPoint - n * SURFACE_OFFSET, t);
        colour += traceInPlace(context, depth - 1, child, side.farIndex) * transmissionWeight;
    }
    if (options.attenuation) {
        colour = attenuate(colour, side.mediumAttenuation, ray.t);
    }
    return colour;
}

} // namespace

Vector3 traceRay(const RenderContext& context, int depth, Ray ray, double mediumIndex) {
    return traceInPlace(context, depth, ray, mediumIndex);
}

} // namespace rt
