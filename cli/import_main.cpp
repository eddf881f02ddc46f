// raytracer-import: turns an OBJ or PLY model into a scene file, written beside
// its target and renamed into place, so that no run leaves half a scene.
#include <cstdio>
#include <iostream>
#include <new>

#include "cli/import_command_line.h"
#include "cli/interrupt.h"
#include "cli/progress_bar.h"
#include "render/output_file.h"

namespace {

// Every failure, whether it is in the model or in writing the scene, ends with status 1.
constexpr int EXIT_IMPORTED = 0;
constexpr int EXIT_BAD_MODEL = 1;
// Printed when a signal ends the run while the model is still being read, before interrupts are
// deferred.
constexpr char STOPPED_WHILE_READING[] = "raytracer-import: interrupted; no scene written\n";

void error(const std::string& message) {
    std::cerr << "raytracer-import: " << message << '\n';
}

// The progress counts are shifted right by 10 bits, so a count of 3 GiB becomes 3,145,728 and fits
// in an int; every path finishes the bar before it prints or returns.
std::optional<rt::PreparedModel> importModel(const rt::ImportCommandLine& line) {
    rt::ProgressBar bar(!line.quiet, "importing");
    try {
        rt::PreparedModel model = rt::prepareModelFile(
            line.model, line.options, [&bar](std::size_t done, std::size_t total) {
                bar.update(static_cast<int>(done >> 10), static_cast<int>(total >> 10));
            });
        bar.finish();
        return model;
    } catch (const rt::ModelError& problem) {
        bar.finish();
        std::cerr << problem.what() << '\n';
    } catch (const std::bad_alloc&) {
        bar.finish();
        error(line.model.string() + ": not enough memory for the model");
    }
    return std::nullopt;
}

int writeScene(const rt::ImportCommandLine& line, const rt::PreparedModel& model) {
    // Deferring before the file is created means a signal only raises the flag from now on, so the
    // temporary file can still be removed.
    rt::deferInterrupts();
    std::string why;
    const std::unique_ptr<rt::OutputFile> output = rt::OutputFile::create(line.output, why);
    if (!output) {
        error(line.output.string() + ": " + why);
        return EXIT_BAD_MODEL;
    }
    // The sink refuses text once an interrupt is requested or a write comes up short, which stops
    // the writer.
    rt::SceneWriter writer([&output](std::string_view text) {
        return !rt::interruptRequested() &&
               std::fwrite(text.data(), 1, text.size(), output->stream()) == text.size();
    });
    try {
        rt::writePreparedModel(model, line.options, line.model.filename().string(), writer);
    } catch (const std::bad_alloc&) {
        error(line.model.string() + ": not enough memory to write the scene");
        return EXIT_BAD_MODEL; // the temporary file is removed with `output`
    }
    const bool written = writer.finish();
    // Checked before `written`, so an interrupt that made the sink refuse text is reported as an
    // interruption and not as a write error.
    if (rt::interruptRequested()) {
        error("interrupted; no scene written");
        return rt::interruptExitStatus();
    }
    if (!written) {
        error(line.output.string() + ": " + writer.error());
        return EXIT_BAD_MODEL;
    }
    // Only a complete scene is renamed into place; every earlier return leaves the target
    // untouched.
    if (!output->commit(why)) {
        error(line.output.string() + ": " + why);
        return EXIT_BAD_MODEL;
    }
    return EXIT_IMPORTED;
}

} // namespace

int main(int argc, char** argv) {
    // Installed first, so that reading a model that never ends can still be stopped at once.
    rt::installInterruptHandlers(STOPPED_WHILE_READING);
    const rt::ParsedImportCommandLine parsed = rt::parseImportCommandLine(argc, argv);
    if (!parsed.commandLine) {
        return parsed.exitStatus;
    }
    const rt::ImportCommandLine& line = *parsed.commandLine;
    const std::optional<rt::PreparedModel> model = importModel(line);
    if (!model) {
        return EXIT_BAD_MODEL;
    }
    for (const std::string& warning : model->warnings) {
        std::cerr << warning << '\n';
    }
    const int status = writeScene(line, *model);
    // The summary appears only after a successful write, and --quiet suppresses it; warnings were
    // printed before writing, whatever --quiet says.
    if (status == EXIT_IMPORTED && !line.quiet) {
        std::cerr << line.model.filename().string() << ": " << rt::describe(model->summary) << '\n';
    }
    return status;
}
