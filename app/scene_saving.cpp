// Writing the open scene through the scene writer and a temporary output file,
// the same two pieces raytracer-import writes its scenes with.
#include "app/scene_saving.h"

#include <cstdio>
#include <memory>

#include "render/output_file.h"
#include "scene/scene_writer.h"

namespace rt {

bool writeSceneFile(const Scene& scene, const std::filesystem::path& path, std::string& error) {
    const std::unique_ptr<OutputFile> output = OutputFile::create(path, error);
    if (!output) {
        return false;
    }
    SceneWriter writer([&output](std::string_view text) {
        return std::fwrite(text.data(), 1, text.size(), output->stream()) == text.size();
    });
    writer.scene(scene);
    if (!writer.finish()) {
        error = writer.error();
        return false;
    }
    return output->commit(error);
}

bool writeSceneText(std::string_view text, const std::filesystem::path& path, std::string& error) {
    const std::unique_ptr<OutputFile> output = OutputFile::create(path, error);
    if (!output) {
        return false;
    }
    if (std::fwrite(text.data(), 1, text.size(), output->stream()) != text.size()) {
        error = "cannot write the scene text";
        return false;
    }
    return output->commit(error);
}

} // namespace rt
