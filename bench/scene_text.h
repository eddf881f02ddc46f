// Writers of a Scene: the ray tracer's own scene file format, and a POV-Ray
// scene with the same geometry, camera, lights and comparable materials.
#pragma once

#include <ostream>
#include <string>

#include "scene/scene.h"

namespace rt::bench {

// One record per line, with every number written so that reading it back gives
// the same double. `title` becomes a comment at the top.
void writeSceneText(std::ostream& out, const Scene& scene, const std::string& title);

// The same scene for POV-Ray 3.7: three-vertex polygons sharing a material become
// one mesh; octahedra become intersections of their face planes.
void writePovray(std::ostream& out, const Scene& scene, const std::string& title);

} // namespace rt::bench
