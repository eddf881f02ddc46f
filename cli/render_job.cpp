// The steps of a run: load, check, create the output, render, write, rename;
// each step that fails ends the run with one message and the matching status.
#include "cli/render_job.h"

#include <chrono>
#include <new>

#include "cli/interrupt.h"
#include "cli/job_steps.h"
#include "cli/messages.h"
#include "cli/model_input.h"
#include "cli/progress_bar.h"

namespace rt {

namespace {

// The frame's statistics with the time it took, measured on the steady clock so that a change of
// the system clock during a long render cannot skew it.
struct RenderResult {
    FrameStatistics statistics;
    double seconds = 0.0;
};

RenderResult render(const CommandLine& line, const Scene& scene, const RenderOptions& options,
                    PictureBuffer& picture) {
    const ParallelFrameSettings settings = frameSettingsFor(line);
    // The bar exists only for this render; finish clears its line before any later message, and if
    // renderFrameParallel throws, the destructor clears it instead.
    ProgressBar progressBar(!line.quiet);
    const auto start = std::chrono::steady_clock::now();
    RenderResult result;
    // The interrupt flag is passed in, so a signal can stop the frame early; the caller then finds
    // the statistics incomplete.
    result.statistics = renderFrameParallel(
        scene, options, interruptRequested(), settings, line.clientWidth, line.clientHeight,
        picture, [&progressBar](int done, int rows) { progressBar.update(done, rows); });
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    progressBar.finish();
    return result;
}

} // namespace

int runRenderJob(const CommandLine& line) {
    Scene scene;
    if (!loadRenderInput(line, scene)) {
        return EXIT_FAILED;
    }
    // The camera option is applied before fittedPicture, which therefore sees the camera that will
    // be rendered.
    useCameraOption(line, scene);
    if (!fittedPicture(line, scene)) {
        return EXIT_FAILED;
    }
    // From here on a signal must let the temporary file be removed.
    deferInterrupts();
    const std::unique_ptr<OutputFile> output = createOutput(line);
    if (!output) {
        return EXIT_FAILED;
    }
    RenderOptions options;
    applyRenderOptions(line, options);
    PictureBuffer picture;
    // Set before rendering, so that formats holding linear colours get them recorded alongside the
    // bytes.
    picture.keepLinearColours(holdsLinearColours(line.format));
    RenderResult result;
    try {
        result = render(line, scene, options, picture);
    } catch (const std::bad_alloc&) {
        reportError(line.output.string() + ": not enough memory for the picture");
        return EXIT_FAILED;
    }
    // A signal or a frame stopped short ends the run here, before savePicture, so a partial
    // picture never takes the output's place.
    if (interruptRequested() || !result.statistics.complete()) {
        return reportInterrupted();
    }
    if (const int status = savePicture(line, *output, picture); status != EXIT_RENDERED) {
        return status;
    }
    // Statistics are printed only after the picture was saved.
    if (line.statistics) {
        printStatistics(result.statistics, result.seconds);
    }
    return EXIT_RENDERED;
}

} // namespace rt
