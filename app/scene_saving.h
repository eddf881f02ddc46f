// The open scene written as a scene file: numbers that read back as the same
// doubles, written beside the target and renamed into place only when complete.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "scene/scene.h"

namespace rt {

// False, with the reason in `error`, when the file could not be written; an
// existing file is then left as it was.
bool writeSceneFile(const Scene& scene, const std::filesystem::path& path, std::string& error);

// The scene text exactly as given, byte for byte, through the same write-then-rename.
bool writeSceneText(std::string_view text, const std::filesystem::path& path, std::string& error);

} // namespace rt
