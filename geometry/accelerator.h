// buildBvh: the bounding volume hierarchy over a sequence of shapes, which the
// nearest-hit search uses while the sequence stays as it was built for.
#pragma once

#include "geometry/bvh.h"
#include "geometry/shape_store.h"

namespace rt {

// A hierarchy over `shapes`, split by a binned surface-area heuristic.
Bvh buildBvh(const ShapeStore& shapes);

} // namespace rt
