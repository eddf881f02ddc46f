// buildBvh: the bounding volume hierarchy over a sequence of shapes, which the
// nearest-hit search uses while the sequence stays as it was built for.
#pragma once

#include <span>

#include "geometry/bvh.h"
#include "geometry/shapes.h"

namespace rt {

// A hierarchy over `shapes`, split by a binned surface-area heuristic.
Bvh buildBvh(std::span<const Shape> shapes);

} // namespace rt
