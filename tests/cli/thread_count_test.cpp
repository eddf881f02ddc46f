// Pictures do not depend on the number of worker threads: rows may be drawn by
// any thread in any order, and random numbers come from a source per row.
#include <gtest/gtest.h>

#include "ppm_picture.h"
#include "program_run.h"
#include "scratch_folder.h"

namespace rt::test {
namespace {

// The options are appended after the fixed render arguments.
struct Settings {
    const char* name;
    std::vector<std::string> options;
};

void PrintTo(const Settings& settings, std::ostream* out) {
    *out << settings.name;
}

// The picture for `threads` worker threads, as the bytes of a binary PPM.
std::vector<std::uint8_t> render(const ScratchFolder& folder, std::vector<std::string> options,
                                 int threads) {
    // Each thread count writes its own file, so the renders in one folder do not overwrite each
    // other.
    const std::string output = "threads-" + std::to_string(threads) + ".ppm";
    std::vector<std::string> arguments{std::string(GOLDEN_DIR) + "/shadow.txt",
                                       "-o",
                                       output,
                                       "--size",
                                       "40x30",
                                       "--threads",
                                       std::to_string(threads)};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const ProgramResult result = runRenderer(arguments, folder.path());
    // EXPECT rather than ASSERT is used because the function returns a value, so a failed run
    // still falls through to fileBytes.
    EXPECT_TRUE(result.exited && result.exitStatus == 0) << result.standardError;
    EXPECT_TRUE(readPpm(folder / output)) << "no picture from " << threads << " threads";
    return fileBytes(folder / output);
}

class ThreadCount : public ::testing::TestWithParam<Settings> {};

// The one-thread picture is the reference. The 2- and 3-thread pictures must match it byte for
// byte, header included.
TEST_P(ThreadCount, GivesTheSamePictureForOneTwoAndThreeThreads) {
    ScratchFolder folder;
    const std::vector<std::uint8_t> one = render(folder, GetParam().options, 1);
    EXPECT_EQ(render(folder, GetParam().options, 2), one);
    EXPECT_EQ(render(folder, GetParam().options, 3), one);
}

// Each row is its own test, named by Settings::name. The seed 4000000000 is above 2147483647, the
// largest signed 32-bit value.
INSTANTIATE_TEST_SUITE_P(
    Settings, ThreadCount,
    ::testing::Values(Settings{"Preview", {"--mode", "preview"}},
                      Settings{"Normals", {"--mode", "normals"}},
                      Settings{"Depth", {"--mode", "depth"}},
                      Settings{"HardShadows", {"--shadows", "hard"}},
                      Settings{"UniformGrid", {"--aa", "uniform"}},
                      Settings{"SeededSoftShadows", {"--shadows", "soft", "--seed", "99"}},
                      Settings{"SeededJitterWithSoftShadows",
                               {"--shadows", "soft", "--aa", "jittered", "--seed", "4000000000"}}),
    [](const ::testing::TestParamInfo<Settings>& info) { return std::string(info.param.name); });

// With the thread count fixed at 2, changing only the seed must change the soft-shadow picture's
// bytes.
TEST(Seed, ChoosesTheSoftShadowsNoise) {
    ScratchFolder folder;
    const std::vector<std::uint8_t> first = render(folder, {"--shadows", "soft", "--seed", "1"}, 2);
    EXPECT_NE(render(folder, {"--shadows", "soft", "--seed", "2"}, 2), first);
}

} // namespace
} // namespace rt::test
