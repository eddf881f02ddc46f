// What both model fuzzers check once a reader has made a Mesh: the import ends
// in its defined way, its scene text reads back to the very same scene, and
// raytracer-import's writing straight from the mesh gives that very text.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "models/model_import.h"
#include "scene/scene_loader.h"
#include "scene/scene_writer.h"
#include "scene_bits.h"

namespace rt::test {

inline void importAndReadBack(const Mesh& mesh, const char* name) {
    ImportedModel model;
    try {
        model = importMesh(mesh, {}, name);
    } catch (const ModelError&) {
        return;
    }
    const std::optional<std::string> text = sceneText(model.scene);
    if (!text) {
        return; // a model too large to frame is refused before this; nothing else is
    }
    std::istringstream input(*text);
    Scene reread;
    const LoadReport report = readScene(input, reread);
    const std::string difference = firstDifference(sceneBits(reread), sceneBits(model.scene));
    if (!report.clean() || !difference.empty()) {
        std::fprintf(stderr, "the written scene reads back differently: %s; %s\n",
                     describe(report).c_str(), difference.c_str());
        std::abort();
    }
    std::string streamed;
    SceneWriter writer([&streamed](std::string_view piece) {
        streamed += piece;
        return true;
    });
    writePreparedModel(prepareMesh(mesh, {}, name), {}, name, writer, 2);
    std::string expected;
    SceneWriter expectedWriter([&expected](std::string_view piece) {
        expected += piece;
        return true;
    });
    writeImportedScene(model, {}, name, expectedWriter);
    if (!writer.finish() || !expectedWriter.finish() || streamed != expected) {
        std::fprintf(stderr, "the text written from the mesh differs from the scene's\n");
        std::abort();
    }
}

} // namespace rt::test
