// Reading a scene file whole into memory, so that one process can send its bytes
// to the others of a cluster run, and loading a Scene from such bytes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "scene/scene_loader.h"

namespace rt {

// Beyond this a scene is refused: no real scene comes near it, and a device that
// never ends (/dev/zero) must not fill the memory.
inline constexpr std::size_t MAX_SCENE_BYTES = std::size_t{1} << 30;

// The file's bytes, with the same report for a file that cannot be opened as
// loadSceneFile gives; an oversized file is one that cannot be opened, and a read
// that fails part way is the report's problem.
LoadReport readSceneBytes(const std::filesystem::path& path, std::string& bytes);

// readScene over the bytes.
LoadReport loadSceneBytes(const std::string& bytes, Scene& scene);

} // namespace rt
