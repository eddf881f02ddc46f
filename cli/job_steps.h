// The steps both headless renderers share around the render itself: judging the
// loaded scene, fitting the picture, the render options, statistics and interruption.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/command_line.h"
#include "render/output_file.h"
#include "render/parallel_frame.h"
#include "render/picture_buffer.h"
#include "scene/scene_loader.h"

namespace rt {

// Which messages of a load are errors rather than warnings.
struct LoadMessageStyle {
    bool problemIsError = false; // the problem that stopped loading, or the failure to open
    bool warningsAreErrors = false;
};

// Every warning and the problem of a load on stderr, in file order.
void reportLoadMessages(const std::string& file, const LoadReport& report, LoadMessageStyle style);

// A scene that cannot be opened is an error; one that stops making sense part
// way is rendered as far as it was read, and one with warnings rendered as
// read, unless --strict. Reports each on stderr.
bool acceptLoadedScene(const CommandLine& line, const LoadReport& report);

// The --camera record, when given, in place of the file's camera.
void useCameraOption(const CommandLine& line, Scene& scene);

// The picture fitted to the camera inside --size; nothing (reported) when no pixel is left.
std::optional<PictureSize> fittedPicture(const CommandLine& line, const Scene& scene);

// Sets `options` (which cannot be copied: the application changes it while rendering).
void applyRenderOptions(const CommandLine& line, RenderOptions& options);

// The parallel driver's settings. Without --seed the calendar clock seeds the rows,
// and each jittered pixel reads the clock when it starts.
ParallelFrameSettings frameSettingsFor(const CommandLine& line);

// What --stats adds for a run spread over processes: their number, and the seed
// they agreed on (the one --seed reproduces the picture with).
struct ClusterFacts {
    int ranks = 1;
    std::uint32_t seed = 0;
};

// The --stats lines on stdout: exact counts, a readable time and speed.
void printStatistics(const FrameStatistics& statistics, double seconds,
                     std::optional<ClusterFacts> cluster = std::nullopt);

// The temporary file the picture goes into; nothing (reported) when it cannot be made.
std::unique_ptr<OutputFile> createOutput(const CommandLine& line);

// Writes the finished picture and renames it into place; returns the exit status,
// every failure and an interruption reported.
int savePicture(const CommandLine& line, OutputFile& output, const PictureBuffer& picture);

// Reports the interruption and returns the exit status for it.
int reportInterrupted();

} // namespace rt
