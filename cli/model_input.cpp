// Models for the headless renderers. Their messages already name the file and
// the place, so they are printed as they are.
#include "cli/model_input.h"

#include <iostream>
#include <new>

#include "cli/job_steps.h"
#include "cli/messages.h"
#include "scene/scene_loader.h"

namespace rt {

// The accelerator is built inside the try, so running out of memory there is reported like running
// out while importing; the model's own warnings are printed only once both have succeeded, and
// never after an error.
std::optional<ImportedModel> importModelToRender(const CommandLine& line) {
    try {
        ImportedModel model = importModelFile(line.scene, {});
        buildAccelerator(model.scene);
        for (const std::string& warning : model.warnings) {
            if (messagesShown()) {
                std::cerr << warning << '\n';
            }
        }
        return model;
    } catch (const ModelError& error) {
        if (messagesShown()) {
            std::cerr << error.what() << '\n';
        }
    } catch (const std::bad_alloc&) {
        reportError(line.scene.string() + ": not enough memory for the model");
    }
    return std::nullopt;
}

bool loadRenderInput(const CommandLine& line, Scene& scene) {
    // Anything not recognised as a model goes to the scene loader, and acceptLoadedScene's verdict
    // on the load's report is the result.
    if (!isModelFile(line.scene)) {
        return acceptLoadedScene(line, loadSceneFile(line.scene, scene));
    }
    std::optional<ImportedModel> model = importModelToRender(line);
    if (!model) {
        return false;
    }
    // The imported scene replaces whatever `scene` held before.
    scene = std::move(model->scene);
    return true;
}

} // namespace rt
