// The unit surface normal at a hit, by the kind of the object hit.
#include "geometry/surface_normal.h"

namespace rt {

namespace {

// The gradient of the ellipsoid's defining function: the transpose of the inverse
// applied to the local coordinates of the hit point.
Vector3 ellipsoidNormal(const EllipsoidGeometry& ellipsoid, Vector3 hitPoint) {
    if (!ellipsoid.invertible) {
        return {};
    }
    const Vector3 local = ellipsoid.inverse * (hitPoint - ellipsoid.centre);
    return normalize(multiplyTransposed(ellipsoid.inverse, local));
}

} // namespace

Vector3 surfaceNormal(const Shape& shape, const Ray& ray) {
    switch (kindOf(shape)) {
    case ObjectKind::Sphere:
        return normalize(ray.hitPoint - std::get_if<SphereGeometry>(&shape)->centre);
    case ObjectKind::Box:
    case ObjectKind::Polygon:
    case ObjectKind::Octahedron:
        return normalize(ray.normal);
    case ObjectKind::Ellipsoid:
        return ellipsoidNormal(*std::get_if<EllipsoidGeometry>(&shape), ray.hitPoint);
    }
    return {};
}

Vector3 surfaceNormal(const ShapeStore& shapes, std::uint32_t i, const Ray& ray) {
    const ShapeRef r = shapes.ref(i);
    switch (r.kind) {
    case ObjectKind::Sphere:
        return normalize(ray.hitPoint - shapes.sphere(r.index).centre);
    case ObjectKind::Box:
    case ObjectKind::Polygon:
    case ObjectKind::Octahedron:
        return normalize(ray.normal);
    case ObjectKind::Ellipsoid:
        return ellipsoidNormal(shapes.ellipsoid(r.index), ray.hitPoint);
    }
    return {};
}

} // namespace rt
