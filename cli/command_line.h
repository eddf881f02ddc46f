// The headless renderer's command line: what to render, how, and where to, read
// from argv with every value checked before anything is loaded or rendered.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "render/image_writer.h"
#include "render/picture_limits.h"
#include "render/render_mode.h"
#include "scene/camera.h"
#include "shading/render_options.h"

namespace rt {

struct CommandLine {
    std::filesystem::path scene;
    std::filesystem::path output;
    ImageFormat format = ImageFormat::Png;
    RenderMode mode = RenderMode::Render;
    int clientWidth = 400; // the area the picture is fitted into
    int clientHeight = 400;
    ShadowMode shadows = ShadowMode::Hard;
    AntiAliasMode antiAlias = AntiAliasMode::Off;
    bool specular = true;
    bool ambient = true;
    bool reflection = true;
    bool transmission = true;
    bool attenuation = true;
    int threads = 1;
    std::optional<std::uint32_t> seed; // absent: the clock seeds the random source
    bool statistics = false;
    bool strict = false;
    bool quiet = false;
    bool check = false;           // only load the scene and tell what it holds and its messages
    std::optional<Camera> camera; // replaces the scene file's camera
};

// The most worker threads --threads takes.
inline constexpr int MAX_THREADS = 1024;

// Either the command line to run, or the exit status to end with at once: 0
// after --help or --version, 2 after a usage error (reported on stderr in one line).
struct ParsedCommandLine {
    std::optional<CommandLine> commandLine;
    int exitStatus = 0;
};

ParsedCommandLine parseCommandLine(int argc, const char* const* argv);

} // namespace rt
