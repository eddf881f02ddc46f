// raytracer-import's command line: the model, the scene to write, and how the
// model is set into the scene, every value checked before anything is read.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "models/model_import.h"

namespace rt {

struct ImportCommandLine {
    std::filesystem::path model;
    std::filesystem::path output;
    ImportOptions options;
    bool quiet = false;
};

// Either the command line to run, or the exit status to end with at once (0
// after --help or --version, 2 after a usage error, reported on stderr).
struct ParsedImportCommandLine {
    std::optional<ImportCommandLine> commandLine;
    int exitStatus = 0;
};

ParsedImportCommandLine parseImportCommandLine(int argc, const char* const* argv);

// "(r,g,b) reflectivity shininess (r,g,b) permittivity permeability", the
// material fields of a scene record; blanks are allowed between the parts.
std::optional<Material> materialFromText(const std::string& text);

} // namespace rt
