// The shared steps of a run; every message names the scene or picture file it is about.
#include "cli/job_steps.h"

#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>

#include "cli/interrupt.h"
#include "cli/messages.h"
#include "geometry/search_kernels.h"
#include "render/readable_numbers.h"

namespace rt {

// A message with a place in the file is told as FILE:LINE:COLUMN, as compilers
// do, so that editors can jump to it.
void reportLoadMessages(const std::string& file, const LoadReport& report, LoadMessageStyle style) {
    for (const LoadMessage& message : loadMessages(report)) {
        const bool isError =
            message.stoppedLoading ? style.problemIsError : style.warningsAreErrors;
        const std::string text =
            message.text +
            (message.stoppedLoading && !isError ? "; rendering what was read before it" : "");
        if (message.line > 0) {
            reportSceneProblem(file, message.line, message.column, isError, text);
        } else if (isError) {
            reportError(file + ": " + text);
        } else {
            reportWarning(file + ": " + text);
        }
    }
}

bool acceptLoadedScene(const CommandLine& line, const LoadReport& report) {
    const bool fatal = !report.opened || line.strict;
    reportLoadMessages(line.scene.string(), report, {fatal, fatal});
    return report.clean() || !fatal;
}

void useCameraOption(const CommandLine& line, Scene& scene) {
    if (line.camera) {
        scene.camera = *line.camera;
    }
}

std::optional<PictureSize> fittedPicture(const CommandLine& line, const Scene& scene) {
    const PictureSize size =
        fitPicture(line.clientWidth, line.clientHeight, scene.camera.aspectRatio);
    if (size.width == 0 || size.height == 0) {
        reportError(line.scene.string() + ": the camera's aspect ratio " +
                    std::to_string(scene.camera.aspectRatio) + " leaves no pixel in " +
                    std::to_string(line.clientWidth) + "x" + std::to_string(line.clientHeight));
        return std::nullopt;
    }
    return size;
}

void applyRenderOptions(const CommandLine& line, RenderOptions& options) {
    options.specular = line.specular;
    options.ambient = line.ambient;
    options.reflection = line.reflection;
    options.transmission = line.transmission;
    options.attenuation = line.attenuation;
    selectShadowMode(options, line.shadows);
    selectAntiAliasMode(options, line.antiAlias);
}

ParallelFrameSettings frameSettingsFor(const CommandLine& line) {
    ParallelFrameSettings settings;
    settings.mode = line.mode;
    settings.threads = line.threads;
    settings.seed = line.seed.value_or(static_cast<std::uint32_t>(std::time(nullptr)));
    settings.fixedJitterClock = line.seed;
    return settings;
}

// Rounded for people ("2 min 5 s", "8.6 M rays/s"), exact for scripts: the counts
// stay whole (the same scene and options trace the same rays, which scripts compare
// between runs) and the time is repeated in seconds in brackets, so that any rate
// can be worked out to full precision.
void printStatistics(const FrameStatistics& statistics, double seconds,
                     std::optional<ClusterFacts> cluster) {
    const double raysPerSecond =
        seconds > 0.0 ? static_cast<double>(statistics.raysTraced) / seconds : 0.0;
    std::cout << "picture          " << statistics.size.width << "x" << statistics.size.height
              << "\n";
    if (cluster) {
        std::cout << "ranks            " << cluster->ranks << "\n"
                  << "seed             " << cluster->seed << "\n";
    }
    char exactSeconds[32];
    std::snprintf(exactSeconds, sizeof exactSeconds, "%.3f", seconds);
    std::cout << "render time      " << readableDuration(seconds) << " (" << exactSeconds << " s)\n"
              << "primary rays     " << statistics.primaryRays << "\n"
              << "rays traced      " << statistics.raysTraced << "\n"
              << "speed            " << readableRate(raysPerSecond, "rays") << "\n"
              << "vector unit      " << activeSearchKernels().name << "\n"
              << std::flush;
}

std::unique_ptr<OutputFile> createOutput(const CommandLine& line) {
    std::string error;
    std::unique_ptr<OutputFile> output = OutputFile::create(line.output, error);
    if (!output) {
        reportError(line.output.string() + ": " + error);
    }
    return output;
}

int savePicture(const CommandLine& line, OutputFile& output, const PictureBuffer& picture) {
    std::string error;
    if (!writePicture(output.stream(), line.format, picture, error) || interruptRequested() ||
        !output.commit(error)) {
        if (interruptRequested()) {
            return reportInterrupted();
        }
        reportError(line.output.string() + ": cannot write the picture: " + error);
        return EXIT_FAILED;
    }
    return EXIT_RENDERED;
}

int reportInterrupted() {
    if (messagesShown()) {
        std::cerr << INTERRUPTED_MESSAGE << std::flush;
    }
    return interruptExitStatus();
}

} // namespace rt
