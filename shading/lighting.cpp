// lightTerm and shadePreview. Products are channel by channel; nothing is clamped.
#include "shading/lighting.h"

#include <cmath>

namespace rt {

namespace {

// pow(h, shininess) times the weight, with the power skipped where it cannot change
// the product: a zero weight (a matte object) times any power in [0, 1] is that zero.
double highlightPower(double h, double shininess, double weight) {
    if (weight == 0.0 && h <= 1.0 && shininess >= 0.0) {
        return weight;
    }
    return std::pow(h, shininess) * weight;
}

} // namespace

Vector3 lightTerm(const RenderOptions& options, const Light& light, const SurfacePoint& point,
                  Vector3 toLight) {
    return lightTerm(options, light, point, toLight, normalize(point.viewer - point.position));
}

Vector3 lightTerm(const RenderOptions& options, const Light& light, const SurfacePoint& point,
                  Vector3 toLight, Vector3 toViewer) {
    const Vector3 n = point.normal;
    const Vector3 l = toLight;
    Vector3 result;
    if (options.specular) {
        const double s = 2.0 * dot(l, n);
        const Vector3 mirrored = normalize(n * s - l);
        const double h = dot(toViewer, mirrored);
        if (h > 0.0) {
            result +=
                light.colour * highlightPower(h, point.material.shininess, point.reflectionWeight);
        }
    }
    // Two-sided: a light behind the surface lights it just the same.
    const double diffuse = std::fabs(dot(l, n));
    result += multiply(light.colour, point.material.colour) * diffuse;
    if (options.attenuation) {
        result =
            attenuate(result, point.mediumAttenuation, distance(light.position, point.position));
    }
    return result;
}

Vector3 shadePreview(const Material& material, const Ray& ray, Vector3 normal) {
    const Vector3 toOrigin = normalize(ray.origin - ray.hitPoint);
    const double c = std::fabs(dot(normal, toOrigin));
    return material.colour * c;
}

} // namespace rt
