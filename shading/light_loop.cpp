// The light loop with its hard and soft shadow tests.
#include "shading/light_loop.h"

#include <cmath>
#include <optional>

#include "shading/lighting.h"
#include "shading/viewer_direction.h"

namespace rt {

namespace {

// True when something lies on the shadow ray no farther than `target`.
// The points come by reference: passed by value, each call copied them to the stack
// in halves that the callee then read whole, stalling on every soft shadow sample.
bool blocked(const RenderContext& context, std::uint32_t lightIndex, const Vector3& origin,
             const Vector3& direction, const Vector3& target) {
    // The same answer as the full nearest-hit search, which it may cut short.
    Ray shadowRay = makeRay(origin, direction);
    return nearestHitWithin(context, shadowRay, distance(origin, target), lightIndex);
}

// Two unit vectors perpendicular to the unit vector l and to each other.
void perpendicularPair(Vector3 l, Vector3& u, Vector3& w) {
    // Crossing with the x axis fails for l along it, in either direction.
    const bool alongX = l.y == 0.0 && l.z == 0.0 && (l.x == 1.0 || l.x == -1.0);
    const Vector3 auxiliary = alongX ? Vector3{0.0, 1.0, 0.0} : Vector3{1.0, 0.0, 0.0};
    u = normalize(cross(l, auxiliary));
    w = normalize(cross(l, u));
}

// The light's term weighted by the share of disc samples that reach the point.
Vector3 softShadowValue(const RenderContext& context, std::uint32_t lightIndex,
                        const SurfacePoint& point, Vector3 toLight, ViewerDirection& toViewer) {
    const Light& light = lightAt(context.scene, lightIndex);
    const Vector3 p0 = point.position;
    const Vector3 normal = point.normal;
    Vector3 u, w;
    perpendicularPair(toLight, u, w);
    const int samples =
        context.options.antiAliasOff ? SOFT_SHADOW_SAMPLES : SOFT_SHADOW_SAMPLES_ANTIALIASED;
    const Vector3 origin = p0 + normal * SURFACE_OFFSET;
    // Every unblocked sample adds the same term, so it is worked out once, when first needed.
    std::optional<Vector3> term;
    Vector3 sum;
    // The leading product of the radius below, the same for every sample.
    const double halfSquare = light.radius * light.radius * 0.5;
    // Looked up, not computed: the calls took about a sixth of a soft shadow render.
    const SampleAngleTable& angles = sampleAngleTable();
    for (int i = 0; i < samples; ++i) {
        const CosineSine& angle = angles[context.random.next()];
        const double f = context.random.next() / static_cast<double>(Random::MAX);
        // The square root of f spreads the samples evenly over the disc's area.
        const double rho = std::sqrt(halfSquare * f * 2.0);
        const Vector3 onDisc = light.position + u * (rho * angle.cosine) + w * (rho * angle.sine);
        const Vector3 direction = normalize(onDisc - p0);
        if (!blocked(context, lightIndex, origin, direction, onDisc)) {
            if (!term) {
                term = lightTerm(context.options, light, point, toLight, toViewer.get());
            }
            sum += *term;
        }
    }
    return sum / static_cast<double>(samples);
}

} // namespace

Vector3 shadeLocal(const RenderContext& context, const SurfacePoint& point) {
    const Scene& scene = context.scene;
    const Vector3 p0 = point.position;
    const Vector3 normal = point.normal;
    ViewerDirection toViewer(context.options, point);
    Vector3 result;
    for (std::uint32_t i = 0; i < lightCount(scene); ++i) {
        const Light& light = lightAt(scene, i);
        const Vector3 toLight = normalize(light.position - p0);
        switch (shadowMode(context.options)) {
        case ShadowMode::Hard:
            if (!blocked(context, i, p0 + normal * SURFACE_OFFSET, toLight, light.position)) {
                result += lightTerm(context.options, light, point, toLight, toViewer.get());
            }
            break;
        case ShadowMode::Soft:
            result += softShadowValue(context, i, point, toLight, toViewer);
            break;
        case ShadowMode::Off:
            result += lightTerm(context.options, light, point, toLight, toViewer.get());
            break;
        }
    }
    if (context.options.ambient) {
        result += multiply(point.material.colour, scene.ambientColour);
    }
    return result;
}

} // namespace rt
