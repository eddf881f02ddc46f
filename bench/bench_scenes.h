// The generated benchmark scenes: a small classic scene of every kind of object,
// a cloud of N spheres, a terrain and a torus of N triangles, all built deterministically.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "scene/scene.h"

namespace rt::bench {

// About ten objects of all five kinds, a glass and a mirror sphere, two lights.
Scene classicScene();

// A dozen objects of all five kinds standing on one large floor polygon: a mirror,
// a glass sphere, a table with things on it, a back wall; two lights.
Scene roomScene();

// `count` spheres on a jittered grid filling a cube, seen from the front.
Scene spheresScene(std::uint32_t count);

// A wavy terrain of `count` three-vertex polygons, seen from above at an angle.
Scene trianglesScene(std::uint32_t count);

// A closed torus of `count` three-vertex polygons, a connected mesh, seen from above
// at an angle.
Scene torusScene(std::uint32_t count);

// "classic", "room", "spheres-N", "triangles-N" or "torus-N"; nothing for any other name.
std::optional<Scene> sceneByName(const std::string& name);

} // namespace rt::bench
