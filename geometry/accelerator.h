// buildAccelerator: builds the scene's bounding volume hierarchy once its
// objects are loaded; the nearest-hit search uses it from then on.
#pragma once

#include <vector>

#include "geometry/bvh.h"
#include "scene/scene.h"

namespace rt {

// A hierarchy over `objects`, split by a binned surface-area heuristic.
Bvh buildBvh(const std::vector<SceneObject>& objects);

// Builds scene.accelerator for the scene's current object list. Call it after the
// last object has been added; adding an object or resetting the scene drops it,
// and the search then scans the list instead.
void buildAccelerator(Scene& scene);

} // namespace rt
