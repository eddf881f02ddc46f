// raytracer-render --check: loads a scene and tells what it holds and every
// message of the load, without rendering anything.
#pragma once

#include <string>

#include "cli/command_line.h"
#include "scene/scene.h"

namespace rt {

// What `scene` holds, a few lines for a person: objects by kind, lights, the
// camera and the box around the objects.
std::string sceneSummary(const Scene& scene);

// Prints the summary on stdout and the load's messages on stderr; the exit
// status is 1 when loading stopped short (or, with --strict, warned), else 0.
int checkScene(const CommandLine& line);

} // namespace rt
