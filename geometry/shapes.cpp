// Constructors of the geometry records: values are stored as given and the
// derived data (face planes, inverse matrix) is computed here, once.
#include "geometry/shapes.h"

#include <utility>

namespace rt {

SphereGeometry makeSphere(Vector3 centre, double radius) {
    return {centre, radius};
}

BoxGeometry makeBox(Vector3 corner, Vector3 axis1, Vector3 axis2, Vector3 axis3) {
    const Vector3 n13 = cross(axis1, axis3);
    const Vector3 n32 = cross(axis3, axis2);
    const Vector3 n21 = cross(axis2, axis1);
    BoxGeometry box{corner, axis1, axis2, axis3, {}};
    box.planes = {{{corner, n13},
                   {corner + axis2, -n13},
                   {corner, n32},
                   {corner + axis1, -n32},
                   {corner, n21},
                   {corner + axis3, -n21}}};
    return box;
}

PolygonGeometry makePolygon(std::vector<Vector3> vertices) {
    PolygonGeometry polygon;
    polygon.vertexCount = static_cast<std::uint32_t>(vertices.size());
    polygon.vertices = std::move(vertices);
    return polygon;
}

EllipsoidGeometry makeEllipsoid(Vector3 centre, Vector3 axis1, Vector3 axis2, Vector3 axis3) {
    EllipsoidGeometry ellipsoid{centre, axis1, axis2, axis3, {}, false};
    ellipsoid.invertible = invert3x3(matrixFromColumns(axis1, axis2, axis3), ellipsoid.inverse);
    return ellipsoid;
}

OctahedronGeometry makeOctahedron(Vector3 centre, Vector3 axis1, Vector3 axis2, Vector3 axis3) {
    const Vector3 c = centre, a1 = axis1, a2 = axis2, a3 = axis3;
    OctahedronGeometry octahedron{c, a1, a2, a3, {}, {}};
    const std::array<Vector3, 4> middle = {c + a2, c + a3, c - a2, c - a3};
    for (int k = 0; k < 8; ++k) {
        octahedron.facePoints[k] = middle[k % 4];
    }

    // Each face holds one apex and the edge of the middle parallelogram through its point.
    const std::array<std::pair<Vector3, Vector3>, 8> spans = {{
        {a1 - a2, a3},
        {a1 - a3, -a2},
        {a1 - a2, -a3},
        {a1 - a3, a2},
        {-a1 - a2, a3},
        {-a1 - a3, -a2},
        {-a1 - a2, -a3},
        {-a1 - a3, a2},
    }};
    for (int k = 0; k < 8; ++k) {
        const Vector3 raw = cross(spans[k].first, spans[k].second);
        Vector3 n = raw / length(raw);
        // Turn the normal away from the centre; on a tie it stays as computed.
        const Vector3 p = octahedron.facePoints[k];
        const double dPlus = distance(c, p + n);
        const double dMinus = distance(c, p - n);
        if (dMinus > dPlus) {
            n = -n;
        }
        octahedron.faceNormals[k] = n;
    }
    return octahedron;
}

} // namespace rt
