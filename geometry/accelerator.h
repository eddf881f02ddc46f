// buildBvh: the bounding volume hierarchy over a sequence of shapes, which the
// nearest-hit search uses while the sequence stays as it was built for.
#pragma once

#include "geometry/bvh.h"
#include "geometry/shape_store.h"

namespace rt {

// A hierarchy over `shapes`, split by a binned surface-area heuristic. It also lays the
// polygons' vertices out in the order of the tree's leaves, which changes no object:
// the search then finds a leaf's triangles, and its neighbours', close together in memory.
Bvh buildBvh(ShapeStore& shapes);

} // namespace rt
