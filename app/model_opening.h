// A model opened in the window: imported in memory as raytracer-import imports it
// by default, and what the status bar says about it.
#pragma once

#include <QString>

#include "scene/scene.h"

namespace rt {

inline constexpr const char* MODEL_FILE_FILTER = "Models (*.obj *.ply)";

// By the extension, .obj or .ply in any letter case.
bool isModelPath(const QString& path);

struct ModelOpening {
    QString summary; // "spider.obj: 1312 polygons, 4 materials"; empty after an error
    QString problem; // the error, which names the file and the place; empty on success
};

// Replaces `scene` with the imported model, its hierarchy built; after an error
// the scene is empty, as after a scene file that cannot be read.
ModelOpening openModel(const QString& path, Scene& scene);

} // namespace rt
