// intersectTriangleLanes: the polygon test of one triangle, for the four triangles of
// a packet at once; each lane does intersectPolygonVertices' operations in its order.
#pragma once

#include <array>
#include <cstdint>

#include "geometry/bvh.h"
#include "geometry/lanes.h"

namespace rt::RAYTRACER_VECTOR_TARGET {

// A ray's origin and direction in every lane.
struct LaneRay {
    lanes::Doubles ox, oy, oz;
    lanes::Doubles dx, dy, dz;
};

inline LaneRay laneRay(const Ray& ray) {
    using lanes::broadcast;
    return {broadcast(ray.origin.x),    broadcast(ray.origin.y),    broadcast(ray.origin.z),
            broadcast(ray.direction.x), broadcast(ray.direction.y), broadcast(ray.direction.z)};
}

struct TriangleLaneHits {
    lanes::Doubles t;
    lanes::Doubles hitX, hitY, hitZ;
    lanes::Doubles distance;
    lanes::Doubles normalX, normalY, normalZ; // n = e1 x e2, which the test stores
    unsigned hits; // bit i set: lane i reports a hit (unused lanes never do)
};

// The triangles whose vertices start at firstVertex[i] in `pool`, the shape store's
// vertex pool, where each lies as nine doubles in a row; lanes from `count` on are unused.
inline TriangleLaneHits intersectTriangleLanes(const LaneRay& ray, const std::uint32_t* firstVertex,
                                               std::uint32_t count, const Vector3* pool) {
    using lanes::Doubles;
    static_assert(sizeof(Vector3) == 3 * sizeof(double));
    const std::array<const double*, lanes::WIDTH> rows = {
        &pool[firstVertex[0]].x, &pool[firstVertex[1]].x, &pool[firstVertex[2]].x,
        &pool[firstVertex[3]].x};
    const std::array<Doubles, 9> v = lanes::columns<9>(rows);
    // e1 = v1 - v0, e2 = v2 - v0
    const Doubles v0x = v[0], v0y = v[1], v0z = v[2];
    const Doubles e1x = v[3] - v0x, e1y = v[4] - v0y, e1z = v[5] - v0z;
    const Doubles e2x = v[6] - v0x, e2y = v[7] - v0y, e2z = v[8] - v0z;
    // n = cross(e1, e2)
    const Doubles nx = e1y * e2z - e1z * e2y;
    const Doubles ny = e1z * e2x - e1x * e2z;
    const Doubles nz = e1x * e2y - e1y * e2x;
    // t = -dot(n, o - v0) / dot(n, d)
    const Doubles px = ray.ox - v0x, py = ray.oy - v0y, pz = ray.oz - v0z;
    const Doubles t = -(nx * px + ny * py + nz * pz) / (nx * ray.dx + ny * ray.dy + nz * ray.dz);
    // hit = o + d t, w = hit - v0
    TriangleLaneHits h;
    h.normalX = nx;
    h.normalY = ny;
    h.normalZ = nz;
    h.t = t;
    h.hitX = ray.ox + ray.dx * t;
    h.hitY = ray.oy + ray.dy * t;
    h.hitZ = ray.oz + ray.dz * t;
    const Doubles wx = h.hitX - v0x, wy = h.hitY - v0y, wz = h.hitZ - v0z;
    const Doubles d11 = e1x * e1x + e1y * e1y + e1z * e1z;
    const Doubles d22 = e2x * e2x + e2y * e2y + e2z * e2z;
    const Doubles d12 = e1x * e2x + e1y * e2y + e1z * e2z;
    const Doubles w1 = wx * e1x + wy * e1y + wz * e1z;
    const Doubles w2 = wx * e2x + wy * e2y + wz * e2z;
    const Doubles den = d11 * d22 - d12 * d12;
    const Doubles s = (d22 * w1 - d12 * w2) / den;
    const Doubles r = (d11 * w2 - d12 * w1) / den;
    const Doubles zero = lanes::broadcast(0.0);
    const lanes::Mask inside = (s > zero) & (r > zero) & (s + r <= lanes::broadcast(1.0));
    const lanes::Mask ahead = ~(t < zero);
    const lanes::Mask used = lanes::indices() < lanes::broadcast(static_cast<double>(count));
    h.hits = lanes::bitsOf(inside & ahead & used);
    // The distance from the origin, as recordHit measures it.
    const Doubles fx = h.hitX - ray.ox, fy = h.hitY - ray.oy, fz = h.hitZ - ray.oz;
    h.distance = lanes::squareRoot(fx * fx + fy * fy + fz * fz);
    return h;
}

} // namespace rt::RAYTRACER_VECTOR_TARGET
