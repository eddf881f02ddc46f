// raytracer-import run as users run it: the scene it writes, its one summary
// line, its exit statuses (2 for the command line, 1 for the model), no output
// file touched by a failure; and raytracer-render rendering a model directly.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "program_run.h"
#include "scratch_folder.h"

namespace rt::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Runs raytracer-import through runImport in a scratch folder and checks its exit status, its
// stderr and the files it leaves. SQUARE_OBJ is a four-vertex, two-face model that the success
// cases import, reshape with options, and then render. The failure table runs each bad command in
// a fresh folder seeded with good and broken models and a PRECIOUS out.txt, and no failure may
// change that file or add or remove any name. A named pipe holds the importer inside a read while
// a signal arrives. The last test requires a model rendered directly to match its imported scene
// byte for byte.
constexpr const char* SQUARE_OBJ = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0.25\nf 1 2 3\nf 1 3 4\n";
// Written into out.txt before each failing run, so any change to it shows that a failure wrote
// output.
constexpr const char* PRECIOUS = "an earlier scene that must survive\n";

// Puts the importer's path before the arguments and waits up to ten minutes for it, like
// runRenderer does.
ProgramResult runImport(const std::vector<std::string>& arguments, const ScratchFolder& folder) {
    std::vector<std::string> command{RAYTRACER_IMPORT};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runCommand(command, folder.path());
}

// Splits on '\n' and drops the separators. A trailing newline adds no empty last line, and empty
// text gives no lines. For example, "a\nb\n" gives "a" (start moves to 2), then "b" (start moves
// to 4, the size), then stops. With no further '\n', find gives npos, substr takes the rest, and
// start jumps to the end.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

TEST(Import, WritesAWholeSceneAndOneSummaryLine) {
    ScratchFolder folder;
    folder.write("square.obj", SQUARE_OBJ);
    const ProgramResult result = runImport({"square.obj", "-o", "square.txt"}, folder);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "square.obj: 2 faces read, 2 polygons written, 0 faces "
                                    "triangulated, 0 dropped, 1 material\n");
    const std::vector<std::string> lines = linesOf(folder.read("square.txt"));
    // One header comment line plus the eight records checked by their prefixes below.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "# Imported from square.obj: 4 vertices, 2 faces read, 2 polygons "
                        "written, 0 faces triangulated, 0 dropped, 1 material.");
    const char* const records[] = {"Camera(", "AMbient(", "AIr ",      "Light(",
                                   "Light(",  "Box(",     "Polygon 3", "Polygon 3"};
    // records[i] is matched against lines[i + 1] because lines[0] is the header.
    for (std::size_t i = 0; i < std::size(records); ++i) {
        EXPECT_THAT(lines[i + 1], StartsWith(records[i]));
    }
    // The second face, f 1 3 4, written with SQUARE_OBJ's vertices 1, 3 and 4 in that order.
    EXPECT_EQ(lines[8], "Polygon 3 (0,0,0) (1,1,0) (0,1,0.25) (0.8,0.8,0.8) 0 1 (1,1,1) 1 1");

    // The written scene must also render. Afterwards the folder holds exactly the model, the scene
    // and the picture, so neither program leaves a temporary file behind.
    EXPECT_EQ(runRenderer({"square.txt", "-o", "s.ppm", "--quiet"}, folder.path()).exitStatus, 0);
    EXPECT_EQ(folder.names(), (std::set<std::string>{"square.obj", "square.txt", "s.ppm"}));
}

TEST(Import, OptionsShapeWhatIsWritten) {
    ScratchFolder folder;
    folder.write("square.obj", SQUARE_OBJ);
    // With --up z, each vertex (x, y, z) is written as (x, z, -y), so (0,1,0.25) becomes
    // (0,0.25,-1) and a zero y gives -0. The material text, stray spaces and all, comes out as
    // "(0.5,0.25,1) 0.5 20 (1,1,1) 2.25 1". --objects-only leaves only the header and the
    // polygons, and --quiet empties stderr.
    const ProgramResult result =
        runImport({"square.obj", "-o", "pieces.txt", "--objects-only", "--quiet", "--up", "z",
                   "--material", " ( 0.5, 0.25,1)  0.5 20 (1,1,1) 2.25 1 "},
                  folder);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    EXPECT_THAT(linesOf(folder.read("pieces.txt")),
                ::testing::ElementsAre(
                    StartsWith("# Imported from square.obj"),
                    "Polygon 3 (0,0,-0) (1,0,-0) (1,0,-1) (0.5,0.25,1) 0.5 20 (1,1,1) 2.25 1",
                    "Polygon 3 (0,0,-0) (1,0,-1) (0,0.25,-1) (0.5,0.25,1) 0.5 20 (1,1,1) 2.25 1"));

    // --no-floor removes the Box record that the default import writes.
    EXPECT_EQ(runImport({"square.obj", "-o", "bare.txt", "--no-floor"}, folder).exitStatus, 0);
    EXPECT_EQ(folder.read("bare.txt").find("Box("), std::string::npos);
}

TEST(Import, FailuresSayWhyAndTouchNothing) {
    // Each case gives the command, the exit status it must end with, and text that its single
    // stderr line must contain.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int exitStatus;
        const char* message;
    } cases[] = {
        {"no arguments", {}, 2, "raytracer-import: MODEL is required"},
        {"no output", {"square.obj"}, 2, "raytracer-import: --output is required"},
        {"not a model", {"square.stl", "-o", "out.txt"}, 2, "must end in .obj or .ply"},
        {"bad axis", {"square.obj", "-o", "out.txt", "--up", "x"}, 2, "--up"},
        {"short material",
         {"square.obj", "-o", "out.txt", "--material", "(1,1) 0 1 (1,1,1) 1 1"},
         2,
         "expected \"(r,g,b) reflectivity shininess (r,g,b) permittivity permeability\""},
        {"infinite material",
         {"square.obj", "-o", "out.txt", "--material", "(1,1,1) 0 1 (1,1,1) 1 inf"},
         2,
         "with finite numbers"},
        {"bad index",
         {"bad.obj", "-o", "out.txt"},
         1,
         "bad.obj:3: error: face index 9 out of range (the file has 2 vertices)\n"},
        {"missing model",
         {"gone.ply", "-o", "out.txt"},
         1,
         "gone.ply: error: cannot read: No such file or directory\n"},
        {"read fails midway",
         {"unreadable.obj", "-o", "out.txt"},
         1,
         "unreadable.obj: error: cannot read: Input/output error\n"},
        {"no faces", {"points.obj", "-o", "out.txt"}, 1, "points.obj: error: no faces to render\n"},
        {"output in no folder",
         {"square.obj", "-o", "nowhere/out.txt"},
         1,
         "raytracer-import: nowhere/out.txt: "},
    };
    // A fresh folder per case, so one case's leftovers cannot change the next one's result.
    for (const auto& c : cases) {
        ScratchFolder folder;
        folder.write("square.obj", SQUARE_OBJ);
        folder.write("bad.obj", "v 0 0 0\nv 1 0 0\nf 1 2 9\n");
        folder.write("points.obj", "v 0 0 0\nv 1 0 0\n");
        // Opens, then fails on the first read: the start of the importer's address space.
        std::filesystem::create_symlink("/proc/self/mem", folder / "unreadable.obj");
        folder.write("out.txt", PRECIOUS);
        // The names before the run, compared afterwards so that no file may be added or removed.
        const auto before = folder.names();
        const ProgramResult result = runImport(c.arguments, folder);
        ASSERT_TRUE(result.exited) << c.name;
        EXPECT_EQ(result.exitStatus, c.exitStatus) << c.name << ": " << result.standardError;
        EXPECT_THAT(result.standardError, HasSubstr(c.message)) << c.name;
        // Exactly one line: the message must be the whole diagnostic.
        EXPECT_EQ(linesOf(result.standardError).size(), 1u) << c.name << result.standardError;
        EXPECT_EQ(folder.read("out.txt"), PRECIOUS) << c.name;
        EXPECT_EQ(folder.names(), before) << c.name;
    }
}

// A model read from a pipe that falls silent: a signal ends the run at once, in the
// importer's own words, and touches no file.
TEST(Import, ASignalWhileReadingEndsTheRunInItsOwnWords) {
    ScratchFolder folder;
    // A FIFO holds the importer in its read: it gets only the bytes the test writes and then waits
    // for more.
    ASSERT_EQ(mkfifo((folder / "pipe.obj").c_str(), 0600), 0);
    folder.write("out.txt", PRECIOUS);
    const auto before = folder.names();
    RunningProgram program(RAYTRACER_IMPORT, {"pipe.obj", "-o", "out.txt"}, folder.path());
    // The writing end opens without blocking only once the importer has the pipe open
    // for reading, which it does after its signal handlers are in place.
    int writer = -1;
    // At least about 20 seconds of 1 ms pauses before the test gives up on the importer opening
    // the pipe.
    for (int tries = 0; writer < 0 && tries < 20000; ++tries) {
        writer = open((folder / "pipe.obj").c_str(), O_WRONLY | O_NONBLOCK);
        if (writer < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ASSERT_GE(writer, 0) << "the importer never opened the pipe";
    // Stops in the middle of a vertex line, so the importer is mid-read, with no complete model,
    // when the signal arrives.
    const std::string partial = "v 0 0 0\nv 1 0";
    ASSERT_EQ(write(writer, partial.data(), partial.size()), static_cast<ssize_t>(partial.size()));
    // The importer's own handling must turn this into exit status 130, which is 128 plus the
    // SIGINT number.
    program.sendSignal(SIGINT);
    ProgramResult result;
    ASSERT_TRUE(program.waitFor(60.0, result)) << "the importer did not stop";
    // The writer is closed only after the wait, so the importer never sees end of file and can
    // stop only because of the signal.
    close(writer);
    ASSERT_TRUE(result.exited) << "ended by the signal instead of handling it";
    EXPECT_EQ(result.exitStatus, 130);
    EXPECT_EQ(result.standardError, "raytracer-import: interrupted; no scene written\n");
    EXPECT_EQ(folder.read("out.txt"), PRECIOUS);
    EXPECT_EQ(folder.names(), before);
}

// Rendering a .obj directly must give exactly the picture of the scene that the importer writes,
// and --check must report the imported objects.
TEST(Import, TheRendererRendersAModelAsItsImportedScene) {
    ScratchFolder folder;
    folder.write("square.obj", SQUARE_OBJ);
    ASSERT_EQ(runImport({"square.obj", "-o", "square.txt", "--quiet"}, folder).exitStatus, 0);
    const std::vector<std::string> size{"--size", "40x30", "--quiet", "--threads", "1"};
    // Builds a renderer command for the given input and output, with the shared size, quiet and
    // thread options.
    auto args = [&](const char* input, const char* output) {
        std::vector<std::string> a{input, "-o", output};
        a.insert(a.end(), size.begin(), size.end());
        return a;
    };
    ASSERT_EQ(runRenderer(args("square.obj", "direct.ppm"), folder.path()).exitStatus, 0);
    ASSERT_EQ(runRenderer(args("square.txt", "text.ppm"), folder.path()).exitStatus, 0);
    EXPECT_EQ(folder.read("direct.ppm"), folder.read("text.ppm"));

    const ProgramResult check = runRenderer({"--check", "square.obj"}, folder.path());
    EXPECT_EQ(check.exitStatus, 0) << check.standardError;
    // The box is the floor record that the default import adds next to the two polygons.
    EXPECT_THAT(check.standardOutput, HasSubstr("objects  3: 1 box, 2 polygons\nlights   2\n"));

    folder.write("bad.ply", "ply\nformat ascii 1.0\nelement vertex 1\nend_header\n");
    const ProgramResult bad = runRenderer(args("bad.ply", "bad.ppm"), folder.path());
    EXPECT_EQ(bad.exitStatus, 1);
    EXPECT_EQ(bad.standardError, "bad.ply:3: error: the vertex element has no x, y and z\n");
}

} // namespace
} // namespace rt::test
