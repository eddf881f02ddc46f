// Conservative bounds per kind of object. The intersection tests round, and a
// hit point they report can lie off the true surface: near-tangent rays move the
// roots of the quadratics by about sqrt(eps) of the distance travelled, and the
// flat-faced tests lose accuracy in proportion to how badly shaped the object is.
// Bounds are therefore widened generously, a slack proportional to the distance
// from the ray origin is recorded, and ill-conditioned objects get no bounds.
#include "geometry/object_bounds.h"

#include <cmath>
#include <initializer_list>
#include <span>

namespace rt {

namespace {

// Safety factors, each far above the rounding error it covers (eps is 1.1e-16).
constexpr double RELATIVE_WIDENING = 1e-6;   // of the object's own size
constexpr double COORDINATE_WIDENING = 1e-8; // of its largest coordinate
constexpr double QUADRATIC_SLACK = 1e-5;     // roots off by ~1e-7 of the distance
constexpr double FLAT_SLACK = 1e-10;         // per unit of the shape's condition
constexpr double MAX_FLAT_CONDITION = 1e6;   // boxes, octahedra
constexpr double MIN_SINE_SQUARED = 1e-6;    // of a fan triangle's angle at vertex 0
constexpr double MAX_ELLIPSOID_CONDITION = 1e3;
constexpr double MAX_INVERSE_RESIDUAL = 1e-9;

bool withinLimits(std::initializer_list<Vector3> points) {
    for (const Vector3& p : points) {
        if (!isFinite(p) || maxAbs(p) > MAX_BOUNDED_COORDINATE) {
            return false;
        }
    }
    return true;
}

ObjectBounds unbounded() {
    return {Reach::Unbounded, {}, 0.0};
}

// The box widened by a share of its size and of its coordinates, then rounded outward.
ObjectBounds bounded(BoundingBox box, double slack) {
    const Vector3 size = box.upper - box.lower;
    const double largest = std::max(maxAbs(box.lower), maxAbs(box.upper));
    const double margin = RELATIVE_WIDENING * maxAbs(size) + COORDINATE_WIDENING * largest;
    const Vector3 m{margin, margin, margin};
    box.lower = box.lower - m;
    box.upper = box.upper + m;
    constexpr double inf = std::numeric_limits<double>::infinity();
    box.lower = {std::nextafter(box.lower.x, -inf), std::nextafter(box.lower.y, -inf),
                 std::nextafter(box.lower.z, -inf)};
    box.upper = {std::nextafter(box.upper.x, inf), std::nextafter(box.upper.y, inf),
                 std::nextafter(box.upper.z, inf)};
    return {Reach::Bounded, box, slack};
}

// |M|_F |M^-1|_F for the matrix with columns a1, a2, a3, from the adjugate; infinite
// when the columns are (numerically) dependent.
double conditionNumber(Vector3 a1, Vector3 a2, Vector3 a3) {
    const Vector3 c23 = cross(a2, a3);
    const Vector3 c31 = cross(a3, a1);
    const Vector3 c12 = cross(a1, a2);
    const double determinant = dot(a1, c23);
    const double norm = std::sqrt(dot(a1, a1) + dot(a2, a2) + dot(a3, a3));
    const double adjugateNorm = std::sqrt(dot(c23, c23) + dot(c31, c31) + dot(c12, c12));
    const double condition = norm * adjugateNorm / std::fabs(determinant);
    return std::isfinite(condition) ? condition : std::numeric_limits<double>::infinity();
}

ObjectBounds sphereBounds(const SphereGeometry& sphere) {
    const double r = std::fabs(sphere.radius);
    const Vector3 extent{r, r, r};
    if (!std::isfinite(r) ||
        !withinLimits({sphere.centre, sphere.centre + extent, sphere.centre - extent})) {
        return unbounded();
    }
    return bounded({sphere.centre - extent, sphere.centre + extent}, QUADRATIC_SLACK);
}

// A fan triangle either cannot be hit at all (zero normal or zero Gram determinant:
// every barycentric coordinate comes out infinite or NaN), is well shaped, or is not.
enum class FanTriangle { NeverHit, WellShaped, IllShaped };

FanTriangle classifyFanTriangle(Vector3 v0, Vector3 previous, Vector3 current) {
    // The same expressions as the intersection test, so the same values.
    const Vector3 e1 = previous - v0;
    const Vector3 e2 = current - v0;
    const Vector3 n = cross(e1, e2);
    if (n.x == 0.0 && n.y == 0.0 && n.z == 0.0) {
        return FanTriangle::NeverHit;
    }
    const double d11 = dot(e1, e1);
    const double d22 = dot(e2, e2);
    const double d12 = dot(e1, e2);
    const double den = d11 * d22 - d12 * d12;
    if (den == 0.0) {
        return FanTriangle::NeverHit;
    }
    const bool wellShaped = std::isfinite(den) && den >= MIN_SINE_SQUARED * (d11 * d22);
    return wellShaped ? FanTriangle::WellShaped : FanTriangle::IllShaped;
}

ObjectBounds polygonBounds(std::span<const Vector3> v) {
    if (v.size() < 3) {
        return {Reach::Never, {}, 0.0};
    }
    BoundingBox box;
    for (const Vector3& p : v) {
        if (!withinLimits({p})) {
            return unbounded();
        }
        include(box, p);
    }
    bool anyHittable = false;
    for (std::size_t i = 2; i < v.size(); ++i) {
        switch (classifyFanTriangle(v[0], v[i - 1], v[i])) {
        case FanTriangle::NeverHit:
            break;
        case FanTriangle::WellShaped:
            anyHittable = true;
            break;
        case FanTriangle::IllShaped:
            return unbounded();
        }
    }
    if (!anyHittable) {
        return {Reach::Never, {}, 0.0};
    }
    return bounded(box, FLAT_SLACK);
}

ObjectBounds boxBounds(const BoxGeometry& b) {
    const Vector3 c = b.corner, a1 = b.axis1, a2 = b.axis2, a3 = b.axis3;
    // A zero axis makes an infinite plane; nearly dependent axes, an unstable slab.
    const double condition = conditionNumber(a1, a2, a3);
    if (!withinLimits({c, a1, a2, a3}) || !(condition <= MAX_FLAT_CONDITION)) {
        return unbounded();
    }
    for (const FacePlane& plane : b.planes) {
        if (!withinLimits({plane.point, plane.normal})) {
            return unbounded();
        }
    }
    BoundingBox box;
    for (const Vector3 corner :
         {c, c + a1, c + a2, c + a3, c + a1 + a2, c + a1 + a3, c + a2 + a3, c + a1 + a2 + a3}) {
        include(box, corner);
    }
    if (!withinLimits({box.lower, box.upper})) {
        return unbounded();
    }
    return bounded(box, FLAT_SLACK * condition);
}

ObjectBounds octahedronBounds(const OctahedronGeometry& o) {
    const Vector3 c = o.centre, a1 = o.axis1, a2 = o.axis2, a3 = o.axis3;
    const double condition = conditionNumber(a1, a2, a3);
    if (!withinLimits({c, a1, a2, a3}) || !(condition <= MAX_FLAT_CONDITION)) {
        return unbounded();
    }
    // Every face must have the centre clearly on its inner side, as its builder meant.
    for (int k = 0; k < 8; ++k) {
        const Vector3 p = o.facePoints[k];
        const Vector3 n = o.faceNormals[k];
        if (!withinLimits({p, n}) || !(dot(n, c - p) < -1e-8 * length(p - c))) {
            return unbounded();
        }
    }
    BoundingBox box;
    for (const Vector3 corner :
         {c + a1, c - a1, c + a2 + a3, c + a2 - a3, c - a2 + a3, c - a2 - a3}) {
        include(box, corner);
    }
    if (!withinLimits({box.lower, box.upper})) {
        return unbounded();
    }
    return bounded(box, FLAT_SLACK * condition);
}

// The largest entry of A M - I: how far the cached inverse A is from inverting M.
double inverseResidual(const Matrix3& a, const Matrix3& m) {
    double largest = 0.0;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) {
                sum += a.m[3 * row + k] * m.m[3 * k + column];
            }
            largest = std::max(largest, std::fabs(sum - (row == column ? 1.0 : 0.0)));
        }
    }
    return std::isfinite(largest) ? largest : std::numeric_limits<double>::infinity();
}

ObjectBounds ellipsoidBounds(const EllipsoidGeometry& e) {
    if (!e.invertible) {
        return {Reach::Never, {}, 0.0};
    }
    const Matrix3 m = matrixFromColumns(e.axis1, e.axis2, e.axis3);
    const Matrix3& a = e.inverse;
    if (!withinLimits({e.centre, e.axis1, e.axis2, e.axis3})) {
        return unbounded();
    }
    double normM = 0.0;
    double normA = 0.0;
    for (int i = 0; i < 9; ++i) {
        normM += m.m[i] * m.m[i];
        normA += a.m[i] * a.m[i];
    }
    const double condition = std::sqrt(normM) * std::sqrt(normA);
    if (!(condition <= MAX_ELLIPSOID_CONDITION) ||
        !(inverseResidual(a, m) <= MAX_INVERSE_RESIDUAL)) {
        return unbounded();
    }
    // The ellipsoid reaches along each coordinate as far as the length of that row of M.
    const auto reach = [&m](int row) {
        const double* r = &m.m[3 * row];
        return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    };
    const Vector3 extent{reach(0), reach(1), reach(2)};
    const BoundingBox box{e.centre - extent, e.centre + extent};
    if (!withinLimits({box.lower, box.upper})) {
        return unbounded();
    }
    return bounded(box, QUADRATIC_SLACK * condition);
}

} // namespace

ObjectBounds objectBounds(const Shape& shape) {
    switch (kindOf(shape)) {
    case ObjectKind::Sphere:
        return sphereBounds(*std::get_if<SphereGeometry>(&shape));
    case ObjectKind::Box:
        return boxBounds(*std::get_if<BoxGeometry>(&shape));
    case ObjectKind::Polygon:
        return polygonBounds(std::get_if<PolygonGeometry>(&shape)->vertices);
    case ObjectKind::Ellipsoid:
        return ellipsoidBounds(*std::get_if<EllipsoidGeometry>(&shape));
    case ObjectKind::Octahedron:
        return octahedronBounds(*std::get_if<OctahedronGeometry>(&shape));
    }
    return {Reach::Never, {}, 0.0}; // an unknown kind has no test
}

ObjectBounds objectBounds(const ShapeStore& shapes, std::uint32_t i) {
    const ShapeRef r = shapes.ref(i);
    switch (r.kind) {
    case ObjectKind::Sphere:
        return sphereBounds(shapes.sphere(r.index));
    case ObjectKind::Box:
        return boxBounds(shapes.box(r.index));
    case ObjectKind::Polygon:
        return polygonBounds(shapes.polygonVertices(r.index));
    case ObjectKind::Ellipsoid:
        return ellipsoidBounds(shapes.ellipsoid(r.index));
    case ObjectKind::Octahedron:
        return octahedronBounds(shapes.octahedron(r.index));
    }
    return {Reach::Never, {}, 0.0};
}

} // namespace rt
