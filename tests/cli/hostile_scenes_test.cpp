// raytracer-render on scene files full of hostile numbers (1e308, subnormals,
// zero sizes, degenerate cameras), in every mode: each run ends with a picture,
// or, where the camera leaves no pixel, with the one line that says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ppm_picture.h"
#include "program_run.h"
#include "scratch_folder.h"

namespace rt::test {
namespace {

// Runs the renderer once for each pair of a scene file from HOSTILE_SCENES_DIR and an entry of
// EVERY_SETTING. Each run gets its own scratch folder, a 64 x 64 size, seed 7 and two threads. A
// no-pixel-* scene must exit with status 1, name the size on stderr and leave the folder empty.
// Any other scene must exit 0 with nothing on stderr and leave a 64 x 64 PPM.
constexpr int SIDE = 64;

// The name becomes part of the test name, and the options are appended after the fixed arguments.
struct Setting {
    const char* name;
    std::vector<std::string> options;
};

const std::vector<Setting> EVERY_SETTING{
    {"Preview", {"--mode", "preview"}},
    {"Normals", {"--mode", "normals"}},
    {"Depth", {"--mode", "depth"}},
    {"RenderShadowsOff", {"--shadows", "off"}},
    {"RenderHard", {"--shadows", "hard"}},
    {"RenderHardUniform", {"--shadows", "hard", "--aa", "uniform"}},
    {"RenderHardJittered", {"--shadows", "hard", "--aa", "jittered"}},
    {"RenderSoft", {"--shadows", "soft"}},
    {"RenderSoftUniform", {"--shadows", "soft", "--aa", "uniform"}},
    {"RenderSoftJittered", {"--shadows", "soft", "--aa", "jittered"}},
};

// Sorted because directory_iterator promises no order, and sorting keeps the list of generated
// tests the same from run to run.
std::vector<std::filesystem::path> hostileScenes() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(HOSTILE_SCENES_DIR)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Files named no-pixel-* hold cameras whose aspect ratio leaves no pixel to draw.
bool leavesNoPixel(const std::filesystem::path& scene) {
    return scene.filename().string().starts_with("no-pixel-");
}

// For a scene a-b.txt and the setting RenderHard the name is a_b_RenderHard: the stem keeps no
// extension, and each hyphen becomes an underscore because test names may hold only letters,
// digits and underscores.
std::string testName(const std::filesystem::path& scene, const Setting& setting) {
    std::string name = scene.stem().string() + "_" + setting.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

class HostileSceneRun : public testing::TestWithParam<std::tuple<std::filesystem::path, Setting>> {
};

TEST_P(HostileSceneRun, EndsWithAPictureOrOneClearLine) {
    const auto& [scene, setting] = GetParam();
    ScratchFolder folder;
    std::vector<std::string> arguments{scene.string(),
                                       "-o",
                                       "out.ppm",
                                       "--size",
                                       std::to_string(SIDE) + "x" + std::to_string(SIDE),
                                       "--seed",
                                       "7",
                                       "--threads",
                                       "2"};
    // Setting options come last, after the size, seed and thread count.
    arguments.insert(arguments.end(), setting.options.begin(), setting.options.end());

    const ProgramResult result = runRenderer(arguments, folder.path());

    // A run ended by a signal has no meaningful exit status, so it stops the test here.
    ASSERT_TRUE(result.exited) << "ended by a signal; stderr: " << result.standardError;
    if (leavesNoPixel(scene)) {
        EXPECT_EQ(result.exitStatus, 1);
        // The 64x64 in this text is SIDE written out, so changing SIDE means changing this string
        // as well.
        EXPECT_NE(result.standardError.find("leaves no pixel in 64x64"), std::string::npos)
            << result.standardError;
        // Not even a partial out.ppm may be left behind.
        EXPECT_TRUE(folder.names().empty());
        return;
    }
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "");
    // readPpm rejects any header or byte count other than the renderer's own, so a truncated
    // picture fails here.
    const auto picture = readPpm(folder / "out.ppm");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, SIDE);
    EXPECT_EQ(picture->height, SIDE);
}

INSTANTIATE_TEST_SUITE_P(EveryMode, HostileSceneRun,
                         testing::Combine(testing::ValuesIn(hostileScenes()),
                                          testing::ValuesIn(EVERY_SETTING)),
                         [](const testing::TestParamInfo<HostileSceneRun::ParamType>& info) {
                             // Gives each combination the readable name built by testName instead
                             // of a number.
                             return testName(std::get<0>(info.param), std::get<1>(info.param));
                         });

} // namespace
} // namespace rt::test
