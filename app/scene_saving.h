// The open scene written as a scene file: numbers that read back as the same
// doubles, written beside the target and renamed into place only when complete.
#pragma once

#include <filesystem>
#include <string>

#include "scene/scene.h"

namespace rt {

// False, with the reason in `error`, when the file could not be written; an
// existing file is then left as it was.
bool writeSceneFile(const Scene& scene, const std::filesystem::path& path, std::string& error);

} // namespace rt
