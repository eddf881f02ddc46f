// lightTerm and shadePreview. Products are channel by channel; nothing is clamped.
#include "shading/lighting.h"

#include <cmath>

namespace rt {

Vector3 lightTerm(const Scene& scene, const RenderOptions& options, std::uint32_t lightIndex,
                  const Ray& ray, double reflectionWeight, Vector3 normal,
                  Vector3 mediumAttenuation, Vector3 toLight) {
    const SceneObject& object = objectAt(scene, ray.objectIndex);
    const Light& light = lightAt(scene, lightIndex);
    const Vector3 n = normal;
    const Vector3 l = toLight;
    Vector3 result;
    if (options.specular) {
        const double s = 2.0 * dot(l, n);
        const Vector3 mirrored = normalize(n * s - l);
        const Vector3 toOrigin = normalize(ray.origin - ray.hitPoint);
        const double h = dot(toOrigin, mirrored);
        if (h > 0.0) {
            result += light.colour * (std::pow(h, object.shininess) * reflectionWeight);
        }
    }
    // Two-sided: a light behind the surface lights it just the same.
    const double diffuse = std::fabs(dot(l, n));
    result += multiply(light.colour, object.colour) * diffuse;
    if (options.attenuation) {
        result = attenuate(result, mediumAttenuation, distance(light.position, ray.hitPoint));
    }
    return result;
}

Vector3 shadePreview(const Scene& scene, const Ray& ray, Vector3 normal) {
    const Vector3 toOrigin = normalize(ray.origin - ray.hitPoint);
    const double c = std::fabs(dot(normal, toOrigin));
    return objectAt(scene, ray.objectIndex).colour * c;
}

} // namespace rt
