// raytracer-render --check, and the scene file's warnings in a render: what is
// told on stdout and stderr, with the place of each message, and the exit status.
#include <gtest/gtest.h>

#include "program_run.h"
#include "scratch_folder.h"

namespace rt::test {
namespace {

// The expected --check summary is derived from this scene. It holds two spheres, one box and one
// polygon, which makes four objects, along with one light. The camera's up vector (0,0.5,0) is
// echoed back exactly as written.
constexpr const char* GOOD_SCENE =
    "Camera(0,0,0) (1,0,0) (0,0.5,0) (0,0,2)\n"
    "Light(2,2,2) (1,1,1) 0.5\n"
    "Sphere(0,0,-4) 1 (1,0.5,0.25) 0 1 (1,1,1) 1 1\n"
    "Box(-1,-2,-6) (2,0,0) (0,0.5,0) (0,0,1) (1,1,1) 0 1 (1,1,1) 1 1\n"
    "Polygon 3 (0,0,-5) (1,0,-5) (0,3,-5) (1,1,1) 0 1 (1,1,1) 1 1\n"
    "Sphere(0,0,-8) 0.5 (1,1,1) 0 1 (1,1,1) 1 1\n";
// The third record's letter is in lower case: the sphere is missing.
constexpr const char* MISTYPED_SCENE = "Camera(0,0,0) (1,0,0) (0,1,0) (0,0,2)\n"
                                       "Light(2,2,2) (1,1,1) 0.5\n"
                                       "sphere(0,0,-4) 1 (1,0.5,0.25) 0 1 (1,1,1) 1 1\n"
                                       "Sphere(2,0,-6) 1 (0,1,0) 0 1 (1,1,1) 1 1\n";
// The mistyped record, and a radius missing on the fourth line at column 16.
constexpr const char* MALFORMED_SCENE = "Camera(0,0,0) (1,0,0) (0,1,0) (0,0,2)\n"
                                        "Light(2,2,2) (1,1,1) 0.5\n"
                                        "sphere(0,0,-4) 1 (1,0.5,0.25) 0 1 (1,1,1) 1 1\n"
                                        "Sphere(2,0,-6) (0,1,0) 0 1 (1,1,1) 1 1\n";
constexpr const char* MISTYPED_WARNING =
    "3:1: warning: 'sphere' is not a record; skipped to the next record letter\n";

class SceneMessages : public ::testing::Test {
protected:
    // A fresh folder is made for each test and receives all four scenes, so no test sees another
    // test's output.
    void SetUp() override {
        folder.write("good.txt", GOOD_SCENE);
        folder.write("mistyped.txt", MISTYPED_SCENE);
        folder.write("malformed.txt", MALFORMED_SCENE);
        // The "#" and 1000 dashes fill columns 1 to 1001. The extra dash sits at column 1002,
        // where the long-comment warning points, and "end" starts at column 1004.
        folder.write("longcomment.txt", "#" + std::string(1000, '-') + "- end\n" + GOOD_SCENE);
    }

    // runRenderer runs in folder.path(), so bare names like "good.txt" and "out.ppm" resolve
    // inside this folder.
    ScratchFolder folder;
};

TEST_F(SceneMessages, CheckTellsWhatACleanSceneHolds) {
    const ProgramResult result = runRenderer({"--check", "good.txt"}, folder.path());
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 0);
    // The bounds are the union of every object's extent. The sphere at z -4 with radius 1 gives x
    // and y from -1 to 1 and z from -5 to -3. The box gives y -2 at its lowest and z -6. The
    // polygon reaches y 3. The small sphere reaches z -8.5. Together that is (-1,-2,-8.5) to
    // (1,3,-3).
    EXPECT_EQ(result.standardOutput,
              "scene    good.txt\n"
              "objects  4: 2 spheres, 1 box, 1 polygon\n"
              "lights   1\n"
              "camera   centre (0, 0, 0), right (1, 0, 0), up (0, 0.5, 0), eye (0, 0, 2)\n"
              "bounds   (-1, -2, -8.5) to (1, 3, -3)\n");
    EXPECT_EQ(result.standardError, "");
    // --check only reads the scene, so no picture file appears.
    EXPECT_FALSE(std::filesystem::exists(folder / "out.ppm"));
}

// What --check tells on stderr and how it ends, for scenes with warnings and problems.
struct CheckCase {
    // The row's name feeds both PrintTo and the test-name lambda, so it must be a valid gtest
    // name.
    const char* name;
    std::vector<std::string> arguments;
    int exitStatus;
    std::string standardError;
};

// With this, gtest prints a failing row by its name rather than as raw bytes.
void PrintTo(const CheckCase& row, std::ostream* out) {
    *out << row.name;
}

// Inheriting SceneMessages gives every row the same scene files written by SetUp.
class CheckMessages : public SceneMessages, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckMessages, EveryMessageAtItsPlace) {
    const CheckCase& row = GetParam();
    const ProgramResult result = runRenderer(row.arguments, folder.path());
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, row.exitStatus);
    EXPECT_EQ(result.standardError, row.standardError);
    // No out.ppm may exist, not even in the row that passes -o out.ppm and is refused with status
    // 2.
    EXPECT_TRUE(folder.names().count("out.ppm") == 0);
}

// Exit 0 means only warnings were found. Status 1 means an error: either --strict turning a
// warning into one (the same text with "error"), or a real problem reported after the warnings
// before it. A missing file is told with the program's name and the system's reason, not with a
// line and column. The 4:16 follows from "Sphere(2,0,-6) " taking 15 columns, so the "(" where the
// radius should be is at column 16.
INSTANTIATE_TEST_SUITE_P(
    Check, CheckMessages,
    ::testing::Values(
        CheckCase{"WarningAloneEndsWell",
                  {"--check", "mistyped.txt"},
                  0,
                  std::string("mistyped.txt:") + MISTYPED_WARNING},
        CheckCase{"WarningWithStrictIsAnError",
                  {"--check", "mistyped.txt", "--strict"},
                  1,
                  "mistyped.txt:3:1: error: 'sphere' is not a record; skipped to the next "
                  "record letter\n"},
        CheckCase{"ProblemIsAnErrorAfterTheWarnings",
                  {"--check", "malformed.txt"},
                  1,
                  std::string("malformed.txt:") + MISTYPED_WARNING +
                      "malformed.txt:4:16: error: expected a number\n"},
        CheckCase{"LongComment",
                  {"longcomment.txt", "--check"},
                  0,
                  "longcomment.txt:1:1002: warning: comment longer than 1000 characters; the "
                  "rest of the line is read as records\n"
                  "longcomment.txt:1:1004: warning: 'end' is not a record; skipped to the next "
                  "record letter\n"},
        CheckCase{"MissingFile",
                  {"--check", "none.txt"},
                  1,
                  "raytracer-render: none.txt: cannot open: No such file or directory\n"},
        CheckCase{"NotWithAPicture",
                  {"--check", "good.txt", "-o", "out.ppm"},
                  2,
                  "raytracer-render: --output excludes --check (see --help)\n"}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST_F(SceneMessages, RenderTellsTheWarningAndDrawsWhatWasRead) {
    const ProgramResult result =
        runRenderer({"mistyped.txt", "-o", "out.ppm", "--size", "8x8"}, folder.path());
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, std::string("mistyped.txt:") + MISTYPED_WARNING);
    EXPECT_TRUE(std::filesystem::exists(folder / "out.ppm"));
}

TEST_F(SceneMessages, StrictRenderStopsAtAWarning) {
    const ProgramResult result =
        runRenderer({"mistyped.txt", "-o", "out.ppm", "--size", "8x8", "--strict"}, folder.path());
    ASSERT_TRUE(result.exited);
    // --strict fails on the warning before any picture is made.
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError, "mistyped.txt:3:1: error: 'sphere' is not a record; skipped "
                                    "to the next record letter\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "out.ppm"));
}

// A pipe cannot be read twice, and the places must still be there.
TEST_F(SceneMessages, SceneThroughAPipeTellsPlaces) {
    // Unlike --check, a render downgrades the missing radius to a warning and still exits 0 with
    // what came before it. --quiet does not silence scene warnings. The program path is
    // single-quoted for the shell.
    const ProgramResult result =
        runCommand({"/bin/sh", "-c",
                    std::string("cat malformed.txt | '") + RAYTRACER_RENDER +
                        "' /dev/stdin -o out.ppm --size 8x8 --quiet"},
                   folder.path());
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError,
              std::string("/dev/stdin:") + MISTYPED_WARNING +
                  "/dev/stdin:4:16: warning: expected a number; rendering what was read before "
                  "it\n");
}

} // namespace
} // namespace rt::test
