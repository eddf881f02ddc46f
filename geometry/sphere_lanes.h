// intersectSphereLanes: the sphere test along the unit direction, for the four spheres
// of a packet at once; each lane does intersectSphereAlong's operations in its order.
#pragma once

#include "geometry/bvh.h"
#include "geometry/lanes.h"

namespace rt::RAYTRACER_VECTOR_TARGET {

// The ray's origin and unit direction in every lane.
struct LaneUnitRay {
    lanes::Doubles ox, oy, oz;
    lanes::Doubles ux, uy, uz;
};

struct SphereLaneHits {
    lanes::Doubles t;
    lanes::Doubles hitX, hitY, hitZ;
    lanes::Doubles distance;
    unsigned hits; // bit i set: lane i reports a hit (unused lanes never do)
};

inline SphereLaneHits intersectSphereLanes(const LaneUnitRay& ray, const SpherePacket& p) {
    using lanes::broadcast;
    using lanes::Doubles;
    using lanes::load;
    const Doubles radius = load(p.radius.data());
    // p = o - centre; a = u.u, b = 2 u.p, c = p.p - r r
    const Doubles px = ray.ox - load(p.cx.data());
    const Doubles py = ray.oy - load(p.cy.data());
    const Doubles pz = ray.oz - load(p.cz.data());
    const Doubles a = ray.ux * ray.ux + ray.uy * ray.uy + ray.uz * ray.uz;
    const Doubles b = broadcast(2.0) * (ray.ux * px + ray.uy * py + ray.uz * pz);
    const Doubles c = (px * px + py * py + pz * pz) - radius * radius;
    // The nearer root ahead, as nearestRootAhead chooses it.
    const Doubles disc = b * b - broadcast(4.0) * a * c;
    const Doubles m = -b / (broadcast(2.0) * a);
    const Doubles h = lanes::squareRoot(disc) / (broadcast(2.0) * a);
    const Doubles zero = broadcast(0.0);
    const lanes::Mask real = ~(disc < zero);
    const lanes::Mask ahead = ~(m + h < zero);
    SphereLaneHits hits;
    hits.t = lanes::select(m - h >= zero, m - h, m + h);
    const lanes::Mask used = lanes::indices() < broadcast(p.count);
    hits.hits = lanes::bitsOf(real & ahead & used);
    hits.hitX = ray.ox + ray.ux * hits.t;
    hits.hitY = ray.oy + ray.uy * hits.t;
    hits.hitZ = ray.oz + ray.uz * hits.t;
    // The distance from the origin, as recordHit measures it.
    const Doubles fx = hits.hitX - ray.ox, fy = hits.hitY - ray.oy, fz = hits.hitZ - ray.oz;
    hits.distance = lanes::squareRoot(fx * fx + fy * fy + fz * fz);
    return hits;
}

} // namespace rt::RAYTRACER_VECTOR_TARGET
