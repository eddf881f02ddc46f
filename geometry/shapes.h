// The geometry records of the five kinds of object, with the data derived from
// them once when they are made (face planes, the ellipsoid's inverse), and Shape.
#pragma once

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "geometry/matrix3.h"
#include "geometry/vector3.h"

namespace rt {

struct SphereGeometry {
    Vector3 centre;
    double radius = 0.0;
};

// A face plane of a convex solid: the solid lies where normal . (x - point) <= 0.
struct FacePlane {
    Vector3 point;
    Vector3 normal;
};

// The parallelepiped corner + s*axis1 + u*axis2 + w*axis3, s, u, w in [0, 1].
struct BoxGeometry {
    Vector3 corner;
    Vector3 axis1;
    Vector3 axis2;
    Vector3 axis3;
    std::array<FacePlane, 6> planes; // derived by makeBox, in test order
};

struct PolygonGeometry {
    std::uint32_t vertexCount = 0; // always equals vertices.size()
    std::vector<Vector3> vertices;
};

// The unit sphere mapped by the matrix whose columns are the axes, moved to centre.
struct EllipsoidGeometry {
    Vector3 centre;
    Vector3 axis1;
    Vector3 axis2;
    Vector3 axis3;
    Matrix3 inverse;         // derived by makeEllipsoid
    bool invertible = false; // a singular axis matrix is never hit
};

// The double pyramid with apexes centre +- axis1 and middle corners centre +- axis2 +- axis3.
struct OctahedronGeometry {
    Vector3 centre;
    Vector3 axis1;
    Vector3 axis2;
    Vector3 axis3;
    std::array<Vector3, 8> facePoints;
    std::array<Vector3, 8> faceNormals; // unit and outward
};

// Any one of the five records. The alternatives are in ObjectKind order, so the
// variant alone says which kind a shape is.
using Shape = std::variant<SphereGeometry, BoxGeometry, PolygonGeometry, EllipsoidGeometry,
                           OctahedronGeometry>;

enum class ObjectKind : std::int32_t {
    Sphere = 0,
    Box = 1,
    Polygon = 2,
    Ellipsoid = 3,
    Octahedron = 4,
};

inline ObjectKind kindOf(const Shape& shape) {
    return static_cast<ObjectKind>(shape.index());
}

SphereGeometry makeSphere(Vector3 centre, double radius);
BoxGeometry makeBox(Vector3 corner, Vector3 axis1, Vector3 axis2, Vector3 axis3);
PolygonGeometry makePolygon(std::vector<Vector3> vertices);
EllipsoidGeometry makeEllipsoid(Vector3 centre, Vector3 axis1, Vector3 axis2, Vector3 axis3);
OctahedronGeometry makeOctahedron(Vector3 centre, Vector3 axis1, Vector3 axis2, Vector3 axis3);

// The plane of face k of a box or octahedron, as the clipping test uses it.
inline FacePlane facePlane(const BoxGeometry& box, int k) {
    return box.planes[k];
}
inline FacePlane facePlane(const OctahedronGeometry& octahedron, int k) {
    return {octahedron.facePoints[k], octahedron.faceNormals[k]};
}

} // namespace rt
