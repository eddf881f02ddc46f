// The steps of a run: load, check, create the output, render, write, rename;
// each step that fails ends the run with one message and the matching status.
#include "cli/render_job.h"

#include <chrono>
#include <ctime>
#include <iostream>
#include <new>

#include "cli/interrupt.h"
#include "cli/messages.h"
#include "cli/progress_bar.h"
#include "render/output_file.h"
#include "render/parallel_frame.h"
#include "render/picture_buffer.h"
#include "scene/scene_loader.h"

namespace rt {

namespace {

// A scene that cannot be opened is an error; one that stops making sense part
// way is rendered as far as it was read, unless --strict.
bool loadScene(const CommandLine& line, Scene& scene) {
    const LoadReport report = loadSceneFile(line.scene, scene);
    if (report.clean()) {
        return true;
    }
    const bool fatal = !report.opened || line.strict;
    if (report.opened && report.problem && report.problem->line > 0) {
        const LoadProblem& problem = *report.problem;
        reportSceneProblem(line.scene.string(), problem.line, problem.column, fatal,
                           "expected " + problem.expected +
                               (fatal ? "" : "; rendering what was read before it"));
        return !fatal;
    }
    const std::string message = line.scene.string() + ": " + describe(report);
    if (fatal) {
        reportError(message);
        return false;
    }
    reportWarning(message + "; rendering what was read before it");
    return true;
}

void applyOptions(const CommandLine& line, RenderOptions& options) {
    options.specular = line.specular;
    options.ambient = line.ambient;
    options.reflection = line.reflection;
    options.transmission = line.transmission;
    options.attenuation = line.attenuation;
    selectShadowMode(options, line.shadows);
    selectAntiAliasMode(options, line.antiAlias);
}

void printStatistics(const FrameStatistics& statistics, double seconds) {
    const double raysPerSecond =
        seconds > 0.0 ? static_cast<double>(statistics.raysTraced) / seconds : 0.0;
    std::cout << "picture          " << statistics.size.width << "x" << statistics.size.height
              << "\n"
              << "render time      " << seconds << " s\n"
              << "primary rays     " << statistics.primaryRays << "\n"
              << "rays traced      " << statistics.raysTraced << "\n"
              << "rays per second  " << static_cast<std::uint64_t>(raysPerSecond) << "\n"
              << std::flush;
}

struct RenderResult {
    FrameStatistics statistics;
    double seconds = 0.0;
};

RenderResult render(const CommandLine& line, const Scene& scene, const RenderOptions& options,
                    PictureBuffer& picture) {
    ParallelFrameSettings settings;
    settings.mode = line.mode;
    settings.threads = line.threads;
    settings.seed = line.seed.value_or(static_cast<std::uint32_t>(std::time(nullptr)));
    settings.fixedJitterClock = line.seed;
    ProgressBar progressBar(!line.quiet);
    const auto start = std::chrono::steady_clock::now();
    RenderResult result;
    result.statistics = renderFrameParallel(
        scene, options, interruptRequested(), settings, line.clientWidth, line.clientHeight,
        picture, [&progressBar](int done, int rows) { progressBar.update(done, rows); });
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    progressBar.finish();
    return result;
}

int interrupted() {
    std::cerr << INTERRUPTED_MESSAGE << std::flush;
    return interruptExitStatus();
}

} // namespace

int runRenderJob(const CommandLine& line) {
    Scene scene;
    if (!loadScene(line, scene)) {
        return EXIT_FAILED;
    }
    const PictureSize size =
        fitPicture(line.clientWidth, line.clientHeight, scene.camera.aspectRatio);
    if (size.width == 0 || size.height == 0) {
        reportError(line.scene.string() + ": the camera's aspect ratio " +
                    std::to_string(scene.camera.aspectRatio) + " leaves no pixel in " +
                    std::to_string(line.clientWidth) + "x" + std::to_string(line.clientHeight));
        return EXIT_FAILED;
    }
    // From here on a signal must let the temporary file be removed.
    deferInterrupts();
    std::string error;
    const std::unique_ptr<OutputFile> output = OutputFile::create(line.output, error);
    if (!output) {
        reportError(line.output.string() + ": " + error);
        return EXIT_FAILED;
    }
    RenderOptions options;
    applyOptions(line, options);
    PictureBuffer picture;
    RenderResult result;
    try {
        result = render(line, scene, options, picture);
    } catch (const std::bad_alloc&) {
        reportError(line.output.string() + ": not enough memory for the picture");
        return EXIT_FAILED;
    }
    if (interruptRequested() || !result.statistics.complete()) {
        return interrupted();
    }
    if (!writePicture(output->stream(), line.format, picture, error) || interruptRequested() ||
        !output->commit(error)) {
        if (interruptRequested()) {
            return interrupted();
        }
        reportError(line.output.string() + ": cannot write the picture: " + error);
        return EXIT_FAILED;
    }
    if (line.statistics) {
        printStatistics(result.statistics, result.seconds);
    }
    return EXIT_RENDERED;
}

} // namespace rt
