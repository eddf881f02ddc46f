// raytracer-render-mpi when things go wrong: bad input reported once by rank 0
// as raytracer-render reports it; a rank killed or the job interrupted in the
// middle of the render ends the job with a failure and writes nothing.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "mpi_run.h"
#include "scratch_folder.h"

namespace rt::test {
namespace {

constexpr const char* PRECIOUS = "an earlier picture that must survive\n";

// How often `text` holds `part`.
int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

struct BadRun {
    const char* name;
    std::vector<std::string> arguments;
};

void PrintTo(const BadRun& run, std::ostream* out) {
    *out << run.name;
}

class BadInput : public ::testing::TestWithParam<BadRun> {};

TEST_P(BadInput, IsReportedOnceWithRaytracerRendersMessageAndStatus) {
    ScratchFolder folder;
    folder.write("malformed.txt", "Camera(0,0,0) (1,0,0) (0,1,0) (0,0,2)\nSphere(0,0,-4) (1\n");
    folder.write("out.ppm", PRECIOUS);
    const ProgramResult single = runRenderer(GetParam().arguments, folder.path());
    ASSERT_TRUE(single.exited);
    ASSERT_NE(single.exitStatus, 0);
    ASSERT_FALSE(single.standardError.empty());

    const ProgramResult cluster = runCommand(mpiCommand(3, GetParam().arguments), folder.path());
    ASSERT_TRUE(cluster.exited);
    EXPECT_EQ(cluster.exitStatus, single.exitStatus);
    // mpirun adds its own notice about the failed job around rank 0's line.
    EXPECT_EQ(occurrences(cluster.standardError, single.standardError), 1) << cluster.standardError;
    EXPECT_EQ(folder.names(), (std::set<std::string>{"malformed.txt", "out.ppm"}));
    EXPECT_EQ(folder.read("out.ppm"), PRECIOUS);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, BadInput,
    ::testing::Values(BadRun{"MissingScene", {"no-such-scene.txt", "-o", "out.ppm"}},
                      BadRun{"SceneIsAFolder", {".", "-o", "out.ppm"}},
                      BadRun{"StrictMalformedScene",
                             {"malformed.txt", "-o", "out.ppm", "--strict"}},
                      BadRun{"UnknownPictureFormat", {"malformed.txt", "-o", "out.gif"}},
                      BadRun{"UnknownOption", {"malformed.txt", "-o", "out.ppm", "--fast"}}),
    [](const ::testing::TestParamInfo<BadRun>& info) { return std::string(info.param.name); });

// Waits up to a minute for `ready`, checking every few milliseconds.
template <typename Condition> bool waitUntil(Condition ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool hasTemporaryFile(const ScratchFolder& folder) {
    for (const std::string& name : folder.names()) {
        if (name.starts_with(".out.ppm.")) {
            return true;
        }
    }
    return false;
}

// A render of minutes on three ranks: soft shadows under a 5 x 5 grid on a large picture.
std::vector<std::string> longRender() {
    return mpiCommand(3, {std::string(GOLDEN_DIR) + "/shapes.txt", "-o", "out.ppm", "--size",
                          "3000x3000", "--aa", "uniform", "--shadows", "soft", "--threads", "1",
                          "--quiet"});
}

// Starts the long render and returns once rank `rank` is busy rendering: rank 0
// has made its temporary file (just before it sends the scene) and the rank has
// since spent CPU time of its own.
std::optional<pid_t> startRenderingOn(RunningProgram& job, const ScratchFolder& folder, int rank) {
    std::optional<pid_t> process;
    if (!waitUntil([&] { return (process = findRank(job.pid(), rank)).has_value(); }) ||
        !waitUntil([&] { return hasTemporaryFile(folder); })) {
        return std::nullopt;
    }
    const std::optional<long long> before = cpuTicks(*process);
    if (!before || !waitUntil([&] { return cpuTicks(*process).value_or(0) > *before + 20; })) {
        return std::nullopt;
    }
    return process;
}

class MidRender : public ::testing::Test {
protected:
    void SetUp() override { folder.write("out.ppm", PRECIOUS); }

    void expectNothingWritten(const ProgramResult& result) {
        EXPECT_TRUE(!result.exited || result.exitStatus != 0) << result.standardError;
        EXPECT_EQ(folder.names(), std::set<std::string>{"out.ppm"});
        EXPECT_EQ(folder.read("out.ppm"), PRECIOUS);
    }

    ScratchFolder folder;
};

TEST_F(MidRender, AKilledRankEndsTheJobWithoutAPicture) {
    const std::vector<std::string> command = longRender();
    RunningProgram job(command.at(0), {command.begin() + 1, command.end()}, folder.path());
    const std::optional<pid_t> rank = startRenderingOn(job, folder, 2);
    ASSERT_TRUE(rank) << "rank 2 never started rendering";
    ASSERT_EQ(kill(*rank, SIGKILL), 0);
    ProgramResult result;
    ASSERT_TRUE(job.waitFor(120.0, result)) << "the job went on without rank 2";
    expectNothingWritten(result);
    EXPECT_NE(result.standardError.find("rank 2"), std::string::npos) << result.standardError;
}

TEST_F(MidRender, AnInterruptEndsEveryRankAndRemovesTheTemporaryFile) {
    for (const int signal : {SIGINT, SIGTERM}) {
        const std::vector<std::string> command = longRender();
        RunningProgram job(command.at(0), {command.begin() + 1, command.end()}, folder.path());
        ASSERT_TRUE(startRenderingOn(job, folder, 1)) << "rank 1 never started rendering";
        job.sendSignal(signal);
        ProgramResult result;
        ASSERT_TRUE(job.waitFor(120.0, result)) << "the job did not stop on signal " << signal;
        expectNothingWritten(result);
        EXPECT_EQ(occurrences(result.standardError,
                              "raytracer-render: interrupted; no picture written\n"),
                  1)
            << result.standardError;
    }
}

// A signal to one rank alone (as a scheduler may send) ends the whole job too.
TEST_F(MidRender, AnInterruptToOneRankEndsTheJob) {
    const std::vector<std::string> command = longRender();
    RunningProgram job(command.at(0), {command.begin() + 1, command.end()}, folder.path());
    const std::optional<pid_t> rank = startRenderingOn(job, folder, 1);
    ASSERT_TRUE(rank) << "rank 1 never started rendering";
    ASSERT_EQ(kill(*rank, SIGTERM), 0);
    ProgramResult result;
    ASSERT_TRUE(job.waitFor(120.0, result)) << "the job went on without rank 1";
    expectNothingWritten(result);
    EXPECT_EQ(
        occurrences(result.standardError, "raytracer-render: interrupted; no picture written\n"), 1)
        << result.standardError;
}

// A hang-up or Ctrl-\ ends a run as cleanly as Ctrl-C: shown on a job of one
// process, which receives the signal itself rather than through mpirun.
class OtherSignals : public MidRender, public ::testing::WithParamInterface<int> {};

TEST_P(OtherSignals, EndTheRunWithoutAPictureOrAStrayFile) {
    RunningProgram job(RAYTRACER_RENDER_MPI,
                       {std::string(GOLDEN_DIR) + "/shapes.txt", "-o", "out.ppm", "--size",
                        "3000x3000", "--aa", "uniform", "--threads", "1", "--quiet"},
                       folder.path());
    ProgramResult result;
    if (!waitUntil([&] { return hasTemporaryFile(folder); }) && job.waitFor(0, result)) {
        GTEST_SKIP() << "a job of one process could not start here: " << result.standardError;
    }
    ASSERT_TRUE(hasTemporaryFile(folder)) << "the render never started";
    job.sendSignal(GetParam());
    ASSERT_TRUE(job.waitFor(60.0, result)) << "the render did not stop";
    ASSERT_TRUE(result.exited) << "ended by the signal instead of handling it";
    EXPECT_EQ(result.exitStatus, 128 + GetParam());
    expectNothingWritten(result);
}

INSTANTIATE_TEST_SUITE_P(Signals, OtherSignals, ::testing::Values(SIGHUP, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string("SIG") + sigabbrev_np(info.param);
                         });

// On a terminal the progress bar's line is cleared before the interruption is
// reported, by both renderers alike. Run without mpirun (a job of one process), so
// that stderr is the terminal itself.
class OnATerminal : public ::testing::TestWithParam<const char*> {};

TEST_P(OnATerminal, AnInterruptClearsTheProgressBarFirst) {
    ScratchFolder folder;
    ChildSetup setup;
    setup.terminal = true;
    RunningProgram program(GetParam(),
                           {std::string(GOLDEN_DIR) + "/shapes.txt", "-o", "out.ppm", "--size",
                            "3000x3000", "--aa", "uniform", "--threads", "1"},
                           folder.path(), setup);
    const bool barShown =
        waitUntil([&] { return program.errorSoFar().find("rendering [") != std::string::npos; });
    ProgramResult result;
    if (!barShown && program.waitFor(0, result)) {
        GTEST_SKIP() << "a job of one process could not start here: " << result.standardError;
    }
    ASSERT_TRUE(barShown) << "no progress bar on the terminal";
    program.sendSignal(SIGINT);
    ASSERT_TRUE(program.waitFor(60.0, result)) << "the render did not stop";
    const std::string message = "raytracer-render: interrupted; no picture written";
    const std::size_t at = result.standardError.find(message);
    ASSERT_NE(at, std::string::npos) << result.standardError;
    EXPECT_TRUE(result.standardError.substr(0, at).ends_with("\r\033[K"))
        << "the message is glued to the bar: " << result.standardError.substr(0, at + 20);
}

INSTANTIATE_TEST_SUITE_P(Renderers, OnATerminal,
                         ::testing::Values(RAYTRACER_RENDER, RAYTRACER_RENDER_MPI),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "OneProcess" : "Cluster");
                         });

} // namespace
} // namespace rt::test
