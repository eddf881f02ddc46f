// raytracer-render-mpi makes, for any number of ranks and threads, the very bytes
// raytracer-render makes with the same options, random features included.
#include <gtest/gtest.h>

#include <sstream>

#include "mpi_run.h"
#include "ppm_picture.h"
#include "scratch_folder.h"

namespace rt::test {
namespace {

// One parameter set: name labels the test instance and its printout, scene goes through scenePath,
// and options are appended to every run of the case.
struct Case {
    const char* name;
    const char* scene; // in the golden folder
    std::vector<std::string> options;
};

// Lets GoogleTest print a failing parameter as its name rather than as raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// An absolute path, so that the renderers find the scene while they run in the scratch folder.
std::string scenePath(const char* scene) {
    return std::string(GOLDEN_DIR) + "/" + scene;
}

// words is taken by value and extended: {"-o", "one.ppm"} with {"--mode", "depth"} gives -o
// one.ppm --mode depth.
std::vector<std::string> withOptions(std::vector<std::string> words,
                                     const std::vector<std::string>& options) {
    words.insert(words.end(), options.begin(), options.end());
    return words;
}

// EXPECT rather than ASSERT, so the byte comparisons after a failed run still report; standard
// error shows why it failed.
void expectSuccess(const ProgramResult& result, const std::string& what) {
    EXPECT_TRUE(result.exited && result.exitStatus == 0)
        << what << " failed: " << result.standardError;
}

class SamePicture : public ::testing::TestWithParam<Case> {};

TEST_P(SamePicture, ForOneAndThreeRanksAsOnOneMachine) {
    // Both programs run with this folder as their working directory, so the relative output names
    // land in it.
    ScratchFolder folder;
    const Case& c = GetParam();
    // Everything but the output name, thread count and rank count is shared, so any byte
    // difference comes from how the work was split.
    const std::vector<std::string> common =
        withOptions({scenePath(c.scene), "--size", "36x27", "--quiet"}, c.options);
    expectSuccess(
        runRenderer(withOptions({"-o", "one.ppm", "--threads", "2"}, common), folder.path()),
        "raytracer-render");
    // readPpm must accept the reference, so the comparisons below are made against a real picture
    // rather than two equally broken files.
    const std::vector<std::uint8_t> expected = fileBytes(folder / "one.ppm");
    ASSERT_TRUE(readPpm(folder / "one.ppm"));

    struct Layout {
        int ranks;
        const char* threads;
    };
    // One rank alone, three single-threaded ranks, and three ranks of two threads each; threads is
    // kept as text so it goes straight into the arguments.
    for (const Layout layout : {Layout{1, "1"}, Layout{3, "1"}, Layout{3, "2"}}) {
        // For 3 ranks and threads "2" this is ranks-3-threads-2.ppm, so each layout keeps its own
        // file.
        const std::string output =
            "ranks-" + std::to_string(layout.ranks) + "-threads-" + layout.threads + ".ppm";
        expectSuccess(
            runCommand(mpiCommand(layout.ranks,
                                  withOptions({"-o", output, "--threads", layout.threads}, common)),
                       folder.path()),
            output);
        // Exact byte equality with the single-process picture, header included.
        EXPECT_EQ(fileBytes(folder / output), expected) << output;
    }
}

// The lambda names each instance by Case::name; the last two cases fix the seed so that random
// features can match across runs.
INSTANTIATE_TEST_SUITE_P(
    Modes, SamePicture,
    ::testing::Values(Case{"Preview", "shapes.txt", {"--mode", "preview"}},
                      Case{"Normals", "shapes.txt", {"--mode", "normals"}},
                      Case{"Depth", "shapes.txt", {"--mode", "depth"}},
                      Case{"HardShadows", "shadow.txt", {}},
                      Case{"GlassUniformGrid", "glass.txt", {"--aa", "uniform"}},
                      Case{
                          "SeededSoftShadows", "shadow.txt", {"--shadows", "soft", "--seed", "99"}},
                      Case{"SeededJitterWithSoftShadows",
                           "shapes.txt",
                           {"--shadows", "soft", "--aa", "jittered", "--seed", "4000000000"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The floating-point pictures travel as floats beside the bytes: the same colours
// as one machine's, however the rows were dealt.
TEST(LinearColours, AreGatheredFromEveryRank) {
    ScratchFolder folder;
    const std::vector<std::string> common{scenePath("glass.txt"), "--size", "36x27", "--quiet"};
    // Each float format in turn: the single run uses its default thread count, and the cluster
    // uses three ranks of one thread.
    for (const std::string name : {"picture.pfm", "picture.exr"}) {
        expectSuccess(runRenderer(withOptions({"-o", "one-" + name}, common), folder.path()),
                      "raytracer-render");
        expectSuccess(
            runCommand(
                mpiCommand(3, withOptions({"-o", "three-" + name, "--threads", "1"}, common)),
                folder.path()),
            "raytracer-render-mpi");
        const std::vector<std::uint8_t> expected = fileBytes(folder / ("one-" + name));
        // A non-empty reference keeps two missing or empty outputs from comparing equal.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(fileBytes(folder / ("three-" + name)), expected) << name;
    }
}

// Without --seed, rank 0 picks one for every rank and --stats names it: the same
// picture then comes from raytracer-render with that seed.
TEST(Seed, ChosenByRankZeroIsSharedByEveryRankAndReproducible) {
    ScratchFolder folder;
    const std::vector<std::string> options{scenePath("shapes.txt"),
                                           "--size",
                                           "30x20",
                                           "--shadows",
                                           "soft",
                                           "--aa",
                                           "jittered",
                                           "--quiet"};
    // No --seed is given, so the seed comes from rank 0; --stats makes it appear in standard
    // output.
    const ProgramResult cluster = runCommand(
        mpiCommand(3, withOptions({"-o", "cluster.png", "--threads", "1", "--stats"}, options)),
        folder.path());
    expectSuccess(cluster, "raytracer-render-mpi");
    const double seed = statistic(cluster.standardOutput, "seed");
    // Only a non-negative value goes on to be reused; otherwise the output is shown.
    ASSERT_GE(seed, 0) << cluster.standardOutput;
    // The seed, read as a double, is turned back into integer text (99.0 gives "99") for the
    // single-process run.
    expectSuccess(runRenderer(withOptions({"-o", "one.png", "--seed",
                                           std::to_string(static_cast<std::uint64_t>(seed))},
                                          options),
                              folder.path()),
                  "raytracer-render");
    EXPECT_EQ(fileBytes(folder / "cluster.png"), fileBytes(folder / "one.png"));
}

// A scene that stops making sense part way is rendered as far as it was read, and
// one with warnings as read, with the same messages from rank 0 alone.
TEST(ReadProblem, GivesTheSameWarningOnceAndTheSamePicture) {
    ScratchFolder folder;
    // The third line's lowercase 'sphere' is not a record, which gives the warning checked below;
    // malformed.txt adds a Sphere line with no radius after its centre.
    const std::string mistyped = "Camera(0,0,0) (1,0,0) (0,1,0) (0,0,2)\n"
                                 "Light(2,2,2) (1,1,1) 0.5\n"
                                 "sphere(2,0,-6) 1 (0,1,0) 0 1 (1,1,1) 1 1\n"
                                 "Sphere(0,0,-4) 1 (1,0.5,0.25) 0 1 (1,1,1) 1 1\n";
    folder.write("mistyped.txt", mistyped);
    folder.write("malformed.txt", mistyped + "Sphere(2,0,-6) (0,1,0) 0 1 (1,1,1) 1 1\n");
    for (const char* scene : {"malformed.txt", "mistyped.txt"}) {
        SCOPED_TRACE(scene);
        const std::vector<std::string> options{scene, "--size", "20x20", "--quiet"};
        const ProgramResult one =
            runRenderer(withOptions({"-o", "one.ppm"}, options), folder.path());
        const ProgramResult cluster =
            runCommand(mpiCommand(3, withOptions({"-o", "cluster.ppm"}, options)), folder.path());
        expectSuccess(one, "raytracer-render");
        expectSuccess(cluster, "raytracer-render-mpi");
        ASSERT_NE(one.standardError.find(":3:1: warning: 'sphere' is not a record"),
                  std::string::npos)
            << one.standardError;
        // A rank other than 0 printing would add copies of the messages and break this equality.
        EXPECT_EQ(cluster.standardError, one.standardError);
        EXPECT_EQ(fileBytes(folder / "cluster.ppm"), fileBytes(folder / "one.ppm"));
    }
}

TEST(ReadProblem, CheckTellsOnceWhatRaytracerRenderTells) {
    ScratchFolder folder;
    folder.write("mistyped.txt", "Light(2,2,2) (1,1,1) 0.5\nsphere(0,0,-4) 1\n");
    const ProgramResult one = runRenderer({"--check", "mistyped.txt"}, folder.path());
    const ProgramResult cluster =
        runCommand(mpiCommand(3, {"--check", "mistyped.txt"}), folder.path());
    expectSuccess(one, "raytracer-render");
    expectSuccess(cluster, "raytracer-render-mpi");
    // The summary must count the one light, so that the equality below cannot pass on empty
    // output.
    EXPECT_NE(one.standardOutput.find("lights   1\n"), std::string::npos) << one.standardOutput;
    EXPECT_EQ(cluster.standardOutput, one.standardOutput);
    EXPECT_EQ(cluster.standardError, one.standardError);
}

TEST(Statistics, SumEveryRanksRaysAndNameTheRanks) {
    ScratchFolder folder;
    const std::vector<std::string> options{
        scenePath("shadow.txt"), "--size", "30x30", "--aa", "uniform", "--stats", "--quiet"};
    const ProgramResult one = runRenderer(withOptions({"-o", "one.ppm"}, options), folder.path());
    const ProgramResult cluster =
        runCommand(mpiCommand(3, withOptions({"-o", "cluster.ppm", "--threads", "1"}, options)),
                   folder.path());
    expectSuccess(one, "raytracer-render");
    expectSuccess(cluster, "raytracer-render-mpi");
    // The cluster's --stats output names three ranks.
    EXPECT_EQ(statistic(cluster.standardOutput, "ranks"), 3);
    for (const char* label : {"primary rays", "rays traced"}) {
        // Counts above zero keep the equality from passing on two absent statistics.
        EXPECT_GT(statistic(one.standardOutput, label), 0) << label;
        EXPECT_EQ(statistic(cluster.standardOutput, label), statistic(one.standardOutput, label))
            << label;
    }
}

} // namespace
} // namespace rt::test
