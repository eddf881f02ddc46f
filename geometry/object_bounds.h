// objectBounds: a box around every hit point that an object's intersection test
// can report, rounding included, or the verdict that the object has none.
#pragma once

#include "geometry/bounding_box.h"
#include "geometry/shape_store.h"
#include "geometry/shapes.h"

namespace rt {

enum class Reach {
    Never,     // the test can never report a hit (too few vertices, a flat ellipsoid)
    Bounded,   // every reported hit point lies within `box`, up to `slack`
    Unbounded, // no trustworthy bounds: infinite planes, non-finite or ill-conditioned input
};

struct ObjectBounds {
    Reach reach = Reach::Unbounded;
    BoundingBox box;
    // A reported hit point may lie up to slack * (a bound on its distance from the
    // ray origin) outside `box`: the rounding of the test grows with that distance.
    double slack = 0.0;
};

// Coordinates beyond this are left to the plain scan, so that no bound overflows.
inline constexpr double MAX_BOUNDED_COORDINATE = 1e30;
// The largest slack a bounded object may have; beyond it, bounds would not cull.
inline constexpr double MAX_SLACK = 1e-2;

ObjectBounds objectBounds(const Shape& shape);
// The bounds of object i of the store.
ObjectBounds objectBounds(const ShapeStore& shapes, std::uint32_t i);

} // namespace rt
