// The scene file reader: one-letter records of numbers at fixed separator
// positions, read into a Scene, with a report of what could not be read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>

#include "scene/scene.h"

namespace rt {

// The first place where the file stopped making sense. Loading ends after the
// record in which it happened; everything before it stays in the scene.
struct LoadProblem {
    std::uint64_t line = 0;   // counted from 1; 0 when the stream cannot tell
    std::uint64_t column = 0; // counted from 1
    std::string expected;     // for example "a number"
};

struct LoadReport {
    bool opened = true;    // false: the file could not be opened or is not a file
    std::string openError; // why, when it could not be opened
    std::optional<LoadProblem> problem;

    bool clean() const { return opened && !problem; }
};

// Resets the scene, then appends the records of `input` in order.
LoadReport readScene(std::istream& input, Scene& scene);

// Resets the scene (even when the file cannot be opened) and reads the file.
LoadReport loadSceneFile(const std::filesystem::path& path, Scene& scene);

// "line 3, column 14: expected a number", or the reason the file could not be opened.
std::string describe(const LoadReport& report);

} // namespace rt
