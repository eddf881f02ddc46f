// intersectStored: one object of a shape store tested as the nearest-hit searches
// test it, with the ray's unit direction worked out once per search.
#pragma once

#include <cstdint>

#include "geometry/convex_solid_intersection.h"
#include "geometry/ellipsoid_intersection.h"
#include "geometry/polygon_intersection.h"
#include "geometry/shape_store.h"
#include "geometry/sphere_intersection.h"

namespace rt {

// The unit direction of one search's ray, normalised on the first sphere test and
// kept for the others: every sphere test of the ray would compute the same bits.
class UnitDirection {
public:
    Vector3 of(const Ray& ray) {
        if (!known_) {
            unit_ = normalize(ray.direction);
            known_ = true;
        }
        return unit_;
    }

private:
    Vector3 unit_;
    bool known_ = false;
};

inline double intersectStored(Ray& ray, const ShapeStore& shapes, std::uint32_t i,
                              UnitDirection& unit) {
    const ShapeRef r = shapes.ref(i);
    switch (r.kind) {
    case ObjectKind::Sphere:
        return intersectSphereAlong(ray, shapes.sphere(r.index), unit.of(ray));
    case ObjectKind::Box:
        return intersectConvexSolid<false>(ray, shapes.box(r.index), 6);
    case ObjectKind::Polygon:
        return intersectPolygonVertices(ray, shapes.polygonVertices(r.index));
    case ObjectKind::Ellipsoid:
        return intersectEllipsoid(ray, shapes.ellipsoid(r.index));
    case ObjectKind::Octahedron:
        return intersectConvexSolid<false>(ray, shapes.octahedron(r.index), 8);
    }
    return NO_HIT_DISTANCE;
}

// The normal of a kept hit as the object's own test reports it: intersectStored
// leaves the solids' face normals to be normalised here, for the kept hit only.
inline Vector3 keptNormal(const ShapeStore& shapes, std::uint32_t i, Vector3 normal) {
    const ObjectKind kind = shapes.kindAt(i);
    const bool solid = kind == ObjectKind::Box || kind == ObjectKind::Octahedron;
    return solid ? normalize(normal) : normal;
}

} // namespace rt
