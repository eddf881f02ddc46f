// Picking under the cursor with the scene's own nearest-hit search, and the
// fallbacks for a cursor over the background.
#include "scene/camera_pivot.h"

#include <atomic>

#include "geometry/object_bounds.h"
#include "scene/scene_search.h"

namespace rt {

namespace {

Ray cursorRay(const Camera& camera, int width, int height, double x, double y) {
    return makeRay(eyePoint(camera), primaryRayDirection(camera, width, height, x, y));
}

// The pivot when nothing is under the cursor.
Vector3 backgroundPivot(const Scene& scene, const Camera& camera) {
    // The middle of the bounded objects, or the window centre when there are none.
    return sceneBoundsCentre(scene).value_or(camera.windowCentre);
}

} // namespace

std::optional<Vector3> pointUnderCursor(const Scene& scene, const Camera& camera, int width,
                                        int height, double x, double y) {
    // A search that is never stopped, so a pick always runs to its end.
    const std::atomic<bool> neverStop{false};
    Ray ray = cursorRay(camera, width, height, x, y);
    // Short-circuit order: a picture without area returns nothing before any search is made with
    // its ray.
    if (width <= 0 || height <= 0 || !findNearestHit(scene, neverStop, ray)) {
        return std::nullopt;
    }
    return ray.hitPoint;
}

std::optional<Vector3> sceneBoundsCentre(const Scene& scene) {
    BoundingBox box;
    // Objects whose reach is not Bounded are left out, so they never pull the centre away.
    for (std::uint32_t i = 0; i < objectCount(scene); ++i) {
        const ObjectBounds bounds = objectBounds(scene.shapes, i);
        if (bounds.reach == Reach::Bounded) {
            include(box, bounds.box);
        }
    }
    // With no bounded object the box stays empty.
    if (isEmpty(box)) {
        return std::nullopt;
    }
    return centre(box);
}

Vector3 orbitPivot(const Scene& scene, const Camera& camera, int width, int height, double x,
                   double y) {
    if (const auto hit = pointUnderCursor(scene, camera, width, height, x, y)) {
        return *hit;
    }
    return backgroundPivot(scene, camera);
}

Vector3 dollyTarget(const Scene& scene, const Camera& camera, int width, int height, double x,
                    double y) {
    if (const auto hit = pointUnderCursor(scene, camera, width, height, x, y)) {
        return *hit;
    }
    const Vector3 eye = eyePoint(camera);
    // The fallback keeps the eye's distance to the background pivot, aimed along the cursor's ray.
    const double distance = length(backgroundPivot(scene, camera) - eye);
    if (width <= 0 || height <= 0) {
        // With no picture to place the cursor on, the target lies straight ahead along the view
        // direction.
        return eye + normalize(-camera.eyeOffset) * distance;
    }
    return eye + primaryRayDirection(camera, width, height, x, y) * distance;
}

} // namespace rt
