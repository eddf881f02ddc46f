// Real files that nobody here wrote: the OBJ and PLY files of Debian's
// assimp-testmodels, broken ones included. Each imports and renders, or fails
// with a message that starts with its name; none crashes or hangs.
#include <atomic>
#include <filesystem>
#include <map>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "models/model_import.h"
#include "render/frame_loop.h"

namespace rt {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The folder the Debian assimp-testmodels package installs into; when it is missing the test is
// skipped rather than failed.
const fs::path MODELS = "/usr/share/assimp/models";

// When imported is true, message holds describe(summary); when false, it holds the ModelError's
// what() text.
struct Outcome {
    bool imported = false;
    std::string message; // the summary, or the error
};

// Counts the pixels that are not black: the framed model and its floor are lit.
struct LitPixels {
    int count = 0;
    void startFrame(int, int) {}
    // The mask keeps the three low colour bytes, so a pixel counts as lit whatever its top byte
    // holds.
    void setPixel(int, int, std::uint32_t pixel) { count += (pixel & 0xFFFFFF) != 0 ? 1 : 0; }
    void finishFrame(int, int) {}
};

// Imports with default options, builds the accelerator, then renders one 16 x 12 frame in Render
// mode with a fixed seed and a stop flag that never rises. Only ModelError is caught; any other
// exception escapes and fails the test.
Outcome importAndRender(const fs::path& file) {
    try {
        ImportedModel model = importModelFile(file, {});
        buildAccelerator(model.scene);
        RenderOptions options;
        const std::atomic<bool> stop{false};
        Random random(1);
        const RenderContext context{model.scene, options, stop, random, 0u};
        LitPixels lit;
        renderFrame(context, RenderMode::Render, 16, 12, lit);
        // More than a quarter of the frame must be lit: 16 * 12 / 4 = 48 pixels.
        EXPECT_GT(lit.count, 16 * 12 / 4) << file;
        return {true, describe(model.summary)};
    } catch (const ModelError& error) {
        return {false, error.what()};
    }
}

// Collects outcomes keyed by bare file name, across the OBJ, PLY and invalid folders, for the
// files isModelFile accepts.
std::map<std::string, Outcome> importEveryModel() {
    std::map<std::string, Outcome> outcomes;
    for (const char* folder : {"OBJ", "PLY", "invalid"}) {
        for (const auto& entry : fs::directory_iterator(MODELS / folder)) {
            if (isModelFile(entry.path())) {
                outcomes[entry.path().filename().string()] = importAndRender(entry.path());
            }
        }
    }
    return outcomes;
}

TEST(RealModels, EachImportsAndRendersOrFailsNamingItself) {
    if (!fs::is_directory(MODELS)) {
        GTEST_SKIP() << "assimp-testmodels is not installed";
    }
    const std::map<std::string, Outcome> outcomes = importEveryModel();
    for (const auto& [name, outcome] : outcomes) {
        if (!outcome.imported) {
            // Every failure must begin with the file's own name and a colon and must contain
            // "error", whatever went wrong in it.
            EXPECT_THAT(outcome.message, StartsWith(name + ":")) << name;
            EXPECT_THAT(outcome.message, HasSubstr("error")) << name;
        }
    }
    // Known files, known outcomes.
    const std::map<std::string, std::pair<bool, std::string>> known = {
        {"spider.obj", {true, "1368 faces read, 1312 polygons written"}},
        {"WusonOBJ.obj", {true, "3732 faces read, 3732 polygons written"}},
        {"Wuson.ply", {true, "3732 faces read, 3732 polygons written"}},
        {"cube_binary.ply", {true, "12 faces read, 12 polygons written"}},
        {"concave_polygon.obj", {true, "1 faces triangulated"}},
        {"float-color.ply", {true, "(coloured per vertex)"}},
        {"box_UTF16BE.obj", {false, "box_UTF16BE.obj: error: the file is UTF-16"}},
        {"point_cloud.obj", {false, "point_cloud.obj: error: no faces to render"}},
        {"points.ply", {false, "points.ply: error: no faces to render"}},
        {"malformed.obj", {false, "malformed.obj:28: error: face index 0"}},
        {"pond.0.ply", {false, "pond.0.ply: error at byte 22410: vertex 714 has a coordinate"}},
    };
    // Expected texts are matched with HasSubstr, so each one is only a part of the message.
    // ASSERT_TRUE ends the test if a known file produced no outcome.
    for (const auto& [name, expected] : known) {
        ASSERT_TRUE(outcomes.count(name)) << name;
        EXPECT_EQ(outcomes.at(name).imported, expected.first) << name;
        EXPECT_THAT(outcomes.at(name).message, HasSubstr(expected.second)) << name;
    }
}

} // namespace
} // namespace rt
