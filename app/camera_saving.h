// Save Camera to Scene: the scene file's Camera record rewritten in place, every
// other byte kept, written beside the file and renamed over it.
#pragma once

#include <filesystem>
#include <string>

#include "scene/camera.h"

namespace rt {

// False, with the reason in `error`, when the file is gone, cannot be read, is
// write-protected or its camera record cannot be rewritten; the file is then
// untouched.
bool saveCameraToSceneFile(const std::filesystem::path& path, const Camera& camera,
                           std::string& error);

} // namespace rt
