// What the headless renderers render: a scene file, or a model (by its extension
// .obj or .ply) imported in memory as raytracer-import imports it by default.
#pragma once

#include <optional>

#include "cli/command_line.h"
#include "models/model_import.h"
#include "scene/scene.h"

namespace rt {

// The model named by the command line; its warnings and any error reported on
// stderr (each message starts with the file's name), nothing after an error.
std::optional<ImportedModel> importModelToRender(const CommandLine& line);

// Loads line.scene, a scene file or a model, into `scene`; false (reported) when
// there is nothing to render.
bool loadRenderInput(const CommandLine& line, Scene& scene);

} // namespace rt
