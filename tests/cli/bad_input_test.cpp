// raytracer-render given bad command lines, bad files and interruptions: one
// clear line on stderr, the documented exit status, and no picture lost or half-written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "ppm_picture.h"
#include "program_run.h"
#include "scratch_folder.h"

namespace rt::test {
namespace {

// The one scene that renders; "scene.txt" and "unreadable.txt" both hold it, so any failure blamed
// on those files comes from the command line, the permissions or the output, never from what the
// scene says.
constexpr const char* GOOD_SCENE = "Camera(0,0,0) (1,0,0) (0,1,0) (0,0,2)\n"
                                   "Light(2,2,2) (1,1,1) 0.5\n"
                                   "Sphere(0,0,-4) 1 (1,0.5,0.25) 0 1 (1,1,1) 1 1\n";
// The fourth line's radius is missing: "(" stands where a number belongs, at column 16.
constexpr const char* MALFORMED_SCENE = "Camera(0,0,0) (1,0,0) (0,1,0) (0,0,2)\n"
                                        "Light(2,2,2) (1,1,1) 0.5\n"
                                        "Sphere(0,0,-4) 1 (1,0.5,0.25) 0 1 (1,1,1) 1 1\n"
                                        "Sphere(2,0,-6) (0,1,0) 0 1 (1,1,1) 1 1\n";
// An up vector of length zero: an infinite aspect ratio leaves no row.
constexpr const char* FLAT_CAMERA_SCENE = "Camera(0,0,0) (1,0,0) (0,0,0) (0,0,2)\n";
// Written to "out.ppm" and "keep.ppm" before each case; reading the file back as this exact text
// afterwards shows it was neither replaced nor cut short.
constexpr const char* PRECIOUS = "an earlier picture that must survive\n";

// An effective user id of 0 is root, whom file modes do not stop, so cases that rely on them need
// another user.
bool runningAsRoot() {
    return geteuid() == 0;
}

// The conventional id of the unprivileged user "nobody".
constexpr uid_t UNPRIVILEGED_USER = 65534;

// Files every case may use; "out.ppm" is an earlier picture that no failure may touch.
class BadInput : public ::testing::Test {
protected:
    // Runs before each test on a fresh fixture, so every case starts from these same files
    // whatever an earlier case did.
    void SetUp() override {
        folder.write("scene.txt", GOOD_SCENE);
        folder.write("malformed.txt", MALFORMED_SCENE);
        folder.write("flat.txt", FLAT_CAMERA_SCENE);
        folder.write("unreadable.txt", GOOD_SCENE);
        // Mode 0 clears every permission bit: only root can still open the file, which is why that
        // case is marked deniedByPermissions.
        chmod((folder / "unreadable.txt").c_str(), 0);
        std::filesystem::create_directory(folder / "adir");
        // A folder bearing a picture's name, for the case where the output names a directory.
        std::filesystem::create_directory(folder / "picture.ppm");
        std::filesystem::create_directory(folder / "readonly");
        // 0555 lets the folder be listed and entered but not written, so an ordinary user cannot
        // create the temporary file or the picture in it.
        chmod((folder / "readonly").c_str(), 0555);
        folder.write("out.ppm", PRECIOUS);
        folder.write("keep.ppm", PRECIOUS);
        // A read-only file in a writable folder: a rename over it would still succeed, so only the
        // program's own check can refuse it.
        chmod((folder / "keep.ppm").c_str(), 0444);
    }

    // Each run is given its path, and the relative names in the arguments refer to files in it.
    ScratchFolder folder;
};

// One row of the table: the arguments after the program's name, the exit status expected and a
// piece of the error line.
struct BadRun {
    const char* name;
    std::vector<std::string> arguments;
    int exitStatus;
    std::string message;              // a fragment of the one line on stderr
    bool deniedByPermissions = false; // run by an ordinary user, since they do not stop root
};

// Google Test prints a parameter through this, so a failing row is shown by its name instead of as
// raw bytes.
void PrintTo(const BadRun& run, std::ostream* out) {
    *out << run.name;
}

// Joins the fixture's files with a BadRun parameter, so each row gets a fresh folder.
class BadRunTable : public BadInput, public ::testing::WithParamInterface<BadRun> {};

TEST_P(BadRunTable, FailsWithOneClearLineAndLeavesEveryFileAsItWas) {
    const BadRun& run = GetParam();
    // Left as it is, the program runs as the test's own user.
    ChildSetup setup;
    if (run.deniedByPermissions && runningAsRoot()) {
        // Permissions do not stop root: the program runs as an ordinary user instead.
        setup.user = UNPRIVILEGED_USER;
        // Lets the unprivileged user enter the scratch folder, so that only the modes set in SetUp
        // decide the outcome.
        chmod(folder.path().c_str(), 0777);
    }
    // Taken before the run so that any file created, or any temporary left behind, shows as a
    // difference afterwards.
    const std::set<std::string> before = folder.names();

    const ProgramResult result = runRenderer(run.arguments, folder.path(), setup);

    ASSERT_TRUE(result.exited);
    // Status 127 with a user set is read as the child never starting as that user, not as the
    // program's answer.
    if (setup.user && result.exitStatus == 127) {
        GTEST_SKIP() << "running as root, and an ordinary user's process cannot be started";
    }
    EXPECT_EQ(result.exitStatus, run.exitStatus);
    // The fragment may stand anywhere in the line, so rows can leave out the operating system's
    // wording around it.
    EXPECT_NE(result.standardError.find(run.message), std::string::npos)
        << "stderr: " << result.standardError;
    // Named by the program, or by the place in the scene file as compilers do.
    EXPECT_TRUE(result.standardError.starts_with("raytracer-render: ") ||
                result.standardError.starts_with(run.message));
    // Exactly one newline: one line, and no second message or trace after it.
    EXPECT_EQ(std::count(result.standardError.begin(), result.standardError.end(), '\n'), 1)
        << "stderr: " << result.standardError;
    EXPECT_EQ(folder.names(), before) << "a file was left behind or removed";
    EXPECT_EQ(folder.read("out.ppm"), PRECIOUS);
}

// Only the output, so the scene is the one thing missing.
const std::vector<std::string> TO_OUT{"-o", "out.ppm"};

// For example {"--size", "0x0"} gives {"scene.txt", "-o", "out.ppm", "--size", "0x0"}: the scene
// and the output are valid, so only the added option can fail.
std::vector<std::string> sceneToOutWith(std::vector<std::string> extra) {
    std::vector<std::string> arguments{"scene.txt", "-o", "out.ppm"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

// Messages shared by several rows; a row adds ", got '...'" where the echoed value is checked too.
// Sizes need each side at most 32768 and at most 2^28 pixels, so 20000x20000 = 400000000 fails on
// the product though each side fits, and 32768x8193 = 268468224 is 32768 over.
const std::string BAD_SIZE = "--size: expected WxH with each side from 1 to 32768";
const std::string BAD_THREADS = "--threads: expected a whole number from 1 to 1024";
const std::string BAD_SEED = "--seed: expected a whole number from 0 to 4294967295";
const std::string BAD_NAME = "--output: the picture's name must end in .png, .ppm, .pfm or .exr";

// The last argument names each instance after its row's name field, so a failure reads as, say,
// BadRunTable.FailsWith.../MissingScene.
INSTANTIATE_TEST_SUITE_P(
    CommandLinesAndFiles, BadRunTable,
    ::testing::Values(
        // Files that cannot be read or written: status 1.
        BadRun{"MissingScene",
               {"missing.txt", "-o", "out.ppm"},
               1,
               "missing.txt: cannot open: No such file or directory"},
        BadRun{"SceneIsAFolder", {"adir", "-o", "out.ppm"}, 1, "adir: cannot open: is a directory"},
        BadRun{"UnreadableScene",
               {"unreadable.txt", "-o", "out.ppm"},
               1,
               "unreadable.txt: cannot open: Permission denied",
               true},
        BadRun{"OutputFolderMissing",
               {"scene.txt", "-o", "nowhere/out.ppm"},
               1,
               "nowhere/out.ppm: cannot create a file in the folder nowhere: No such file"},
        BadRun{"OutputFolderNotWritable",
               {"scene.txt", "-o", "readonly/out.ppm"},
               1,
               "readonly/out.ppm: cannot create a file in the folder readonly: Permission denied",
               true},
        BadRun{"OutputFolderIsAFile",
               {"scene.txt", "-o", "scene.txt/out.ppm"},
               1,
               "scene.txt/out.ppm: cannot create a file in the folder scene.txt: Not a directory"},
        BadRun{"OutputIsAFolder",
               {"scene.txt", "-o", "picture.ppm"},
               1,
               "picture.ppm: is a directory"},
        // The folder would let the rename replace it, but the user protected it.
        BadRun{"OutputWriteProtected",
               {"scene.txt", "-o", "keep.ppm"},
               1,
               "raytracer-render: keep.ppm: is write-protected"},
        BadRun{"OutputWriteProtectedForAnOrdinaryUser",
               {"scene.txt", "-o", "keep.ppm"},
               1,
               "raytracer-render: keep.ppm: is write-protected",
               true},
        BadRun{"OutputNameTooLong",
               {"scene.txt", "-o", std::string(252, 'n') + ".ppm"},
               1,
               ": the name of 256 bytes is too long; the folder . takes at most 255"},
        BadRun{"SceneReadFailsWithStrict",
               {"/proc/self/mem", "-o", "out.ppm", "--strict"},
               1,
               "/proc/self/mem: expected readable input (the read failed)"},
        BadRun{"StrictWithAMalformedScene",
               {"malformed.txt", "-o", "out.ppm", "--strict"},
               1,
               "malformed.txt:4:16: error: expected a number"},
        BadRun{"CameraLeavingNoPicture",
               {"flat.txt", "-o", "out.ppm"},
               1,
               "flat.txt: the camera's aspect ratio inf leaves no pixel in 400x400"},
        // Usage errors: status 2.
        BadRun{"UnknownExtension", {"scene.txt", "-o", "out.jpg"}, 2, BAD_NAME + ", got 'out.jpg'"},
        BadRun{"NoExtension", {"scene.txt", "-o", "out"}, 2, BAD_NAME + ", got 'out'"},
        BadRun{"SizeZero", sceneToOutWith({"--size", "0x0"}), 2, BAD_SIZE},
        BadRun{"SizeNegative", sceneToOutWith({"--size", "-3x5"}), 2, BAD_SIZE},
        BadRun{"SizeAbsurd", sceneToOutWith({"--size", "100000x100000"}), 2, BAD_SIZE},
        BadRun{"SizeTooManyPixels", sceneToOutWith({"--size", "20000x20000"}), 2, BAD_SIZE},
        // At most 2^28 = 268435456 pixels. The scene's camera leaves no pixel, so that a
        // size wrongly taken ends the run at once (status 1) instead of rendering it.
        BadRun{"SizeOneRowOverTheMostPixels",
               {"flat.txt", "-o", "out.ppm", "--size", "16384x16385"},
               2,
               BAD_SIZE},
        BadRun{"SizeOneColumnOverTheMostPixels",
               {"flat.txt", "-o", "out.ppm", "--size", "32768x8193"},
               2,
               BAD_SIZE},
        BadRun{"SizeSideOverTheLongest",
               {"flat.txt", "-o", "out.ppm", "--size", "32769x1"},
               2,
               BAD_SIZE},
        // Exactly 2^28 passes the command line, and the camera check names the size.
        BadRun{"SizeOfTheMostPixelsIsAccepted",
               {"flat.txt", "-o", "out.ppm", "--size", "16384x16384"},
               1,
               "flat.txt: the camera's aspect ratio inf leaves no pixel in 16384x16384"},
        BadRun{"SizeOfTheLongestSideIsAccepted",
               {"flat.txt", "-o", "out.ppm", "--size", "32768x8192"},
               1,
               "leaves no pixel in 32768x8192"},
        BadRun{"SizeNotASize", sceneToOutWith({"--size", "large"}), 2, BAD_SIZE},
        BadRun{"SizeMissing", sceneToOutWith({"--size"}), 2, "--size"},
        BadRun{"ThreadsZero", sceneToOutWith({"--threads", "0"}), 2, BAD_THREADS + ", got '0'"},
        BadRun{"ThreadsNotANumber", sceneToOutWith({"--threads", "abc"}), 2,
               BAD_THREADS + ", got 'abc'"},
        BadRun{"ThreadsTooMany", sceneToOutWith({"--threads", "5000"}), 2, BAD_THREADS},
        BadRun{"UnknownOption", sceneToOutWith({"--frobnicate"}), 2, "not expected: --frobnicate"},
        BadRun{"CameraRecordCutShort", sceneToOutWith({"--camera", "Camera(0,1,4) (1,0,0)"}), 2,
               "--camera: not a camera record (line 1, column 22: expected a separator before the "
               "end of the file)"},
        BadRun{"CameraOptionHoldsAnotherRecord",
               sceneToOutWith({"--camera", "Light(1,2,3) (1,1,1) 0.5"}), 2,
               "--camera: not a camera record (expected one Camera record and nothing else"},
        BadRun{"CameraOptionHoldsTwoCameras",
               sceneToOutWith({"--camera", "Camera(0,0,0) (1,0,0) (0,1,0) (0,0,2) "
                                           "Camera(0,0,0) (1,0,0) (0,1,0) (0,0,2)"}),
               2, "--camera: not a camera record"},
        BadRun{"SeedTooLarge", sceneToOutWith({"--seed", "4294967296"}), 2, BAD_SEED},
        BadRun{"SeedNegative", sceneToOutWith({"--seed", "-1"}), 2, BAD_SEED + ", got '-1'"},
        BadRun{"SeedNotANumber", sceneToOutWith({"--seed", "0x10"}), 2, BAD_SEED},
        BadRun{"UnknownMode", sceneToOutWith({"--mode", "fancy"}), 2,
               "--mode: expected one of depth, normals, preview, render, got 'fancy'"},
        BadRun{"UnknownShadowMode", sceneToOutWith({"--shadows", "dark"}), 2,
               "--shadows: expected one of hard, off, soft, got 'dark'"},
        BadRun{"UnknownAntiAliasing", sceneToOutWith({"--aa", "max"}), 2,
               "--aa: expected one of jittered, off, uniform, got 'max'"},
        BadRun{"NoScene", TO_OUT, 2, "SCENE is required"},
        BadRun{"NoOutput", {"scene.txt"}, 2, "--output is required"},
        BadRun{"TwoScenes",
               {"scene.txt", "malformed.txt", "-o", "out.ppm"},
               2,
               "not expected: malformed.txt"}),
    [](const ::testing::TestParamInfo<BadRun>& info) { return std::string(info.param.name); });

// Without --strict the same parse error that fails StrictWithAMalformedScene becomes a warning,
// status 0 and a picture of the first three records; 8x8 keeps the render short.
TEST_F(BadInput, AMalformedSceneIsOnlyAWarningWithoutStrict) {
    const ProgramResult result =
        runRenderer({"malformed.txt", "-o", "out.ppm", "--size", "8x8"}, folder.path());
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 0);
    // Compared whole, so the warning must be the only output on stderr.
    EXPECT_EQ(result.standardError, "malformed.txt:4:16: warning: expected a number; "
                                    "rendering what was read before it\n");
    // An empty result means the file is missing or not a binary PPM.
    const auto picture = readPpm(folder / "out.ppm");
    ASSERT_TRUE(picture);
    // The first sphere, read before the problem, fills the middle of the picture.
    EXPECT_NE(picture->at(4, 4), (Rgb{0, 0, 0}));
}

// A successful run must leave the new picture with the mode any fresh file of this user gets, and
// no temporary file beside it.
TEST_F(BadInput, ASuccessfulRunReplacesThePictureWithOrdinaryPermissions) {
    const ProgramResult result =
        runRenderer({"scene.txt", "-o", "out.ppm", "--size", "8x8"}, folder.path());
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "");
    ASSERT_TRUE(readPpm(folder / "out.ppm"));
    // Made by the test process, so its mode shows what the current umask gives an ordinary new
    // file.
    folder.write("reference", "made by this process, under the same umask");
    EXPECT_EQ(std::filesystem::status(folder / "out.ppm").permissions(),
              std::filesystem::status(folder / "reference").permissions());
    // ".out.ppm" must not remain after a successful run.
    EXPECT_EQ(folder.names().count(".out.ppm"), 0u);
}

// A disk that fills up while the picture is written: files may not grow past 300
// bytes, less than either picture of 64 x 64 pixels needs (the PNG about 800).
class FullDisk : public BadInput, public ::testing::WithParamInterface<const char*> {};

// The earlier picture must stay whole in both formats when the disk fills up during the write.
TEST_P(FullDisk, LeavesNoPartialPictureAndKeepsTheOldOne) {
    const std::string output = GetParam();
    // "out.png" is not made by SetUp, so the earlier picture is written here; for "out.ppm" this
    // repeats the same text.
    folder.write(output, PRECIOUS);
    const std::set<std::string> before = folder.names();
    ChildSetup setup;
    setup.fileSizeLimit = 300;

    // A 64 x 64 PPM holds 64 * 64 * 3 = 12288 bytes of pixels, far over the 300-byte limit, so the
    // write must fail part way.
    const ProgramResult result = runRenderer(
        {"scene.txt", "-o", output, "--size", "64x64", "--mode", "normals"}, folder.path(), setup);

    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 1);
    // Only the start is fixed, because the operating system's reason after it may vary.
    EXPECT_TRUE(result.standardError.starts_with("raytracer-render: " + output +
                                                 ": cannot write the picture: "))
        << result.standardError;
    EXPECT_EQ(std::count(result.standardError.begin(), result.standardError.end(), '\n'), 1);
    EXPECT_EQ(folder.names(), before);
    EXPECT_EQ(folder.read(output), PRECIOUS);
}

// substr(4) drops "out.", naming the instances "ppm" and "png".
INSTANTIATE_TEST_SUITE_P(Formats, FullDisk, ::testing::Values("out.ppm", "out.png"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(4);
                         });

// The picture goes to the file that a symbolic link names; the link stays a link.
TEST_F(BadInput, ALinkedPictureIsWrittenThroughItsLink) {
    std::filesystem::create_directory(folder / "store");
    folder.write("store/real.ppm", PRECIOUS);
    // The relative target is resolved from the link's own folder, giving "store/real.ppm" inside
    // the scratch folder.
    std::filesystem::create_symlink("store/real.ppm", folder / "link.ppm");

    const ProgramResult result =
        runRenderer({"scene.txt", "-o", "link.ppm", "--size", "8x8"}, folder.path());

    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.ppm"));
    // The link still points where it did, so the picture was not written over the link itself.
    EXPECT_EQ(std::filesystem::read_symlink(folder / "link.ppm"), "store/real.ppm");
    const auto picture = readPpm(folder / "store/real.ppm");
    ASSERT_TRUE(picture);
    // A width of 8 shows the new picture arrived at the target, not the earlier text.
    EXPECT_EQ(picture->width, 8);
}

// With the write failing through a link, the target must keep its earlier contents and the link
// must stay a link.
TEST_F(BadInput, ALinkedPictureSurvivesAFailedWrite) {
    std::filesystem::create_directory(folder / "store");
    folder.write("store/real.ppm", PRECIOUS);
    std::filesystem::create_symlink("store/real.ppm", folder / "link.ppm");
    const std::set<std::string> before = folder.names();
    ChildSetup setup;
    setup.fileSizeLimit = 300;

    const ProgramResult result =
        runRenderer({"scene.txt", "-o", "link.ppm", "--size", "64x64", "--mode", "normals"},
                    folder.path(), setup);

    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(folder.names(), before);
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.ppm"));
    EXPECT_EQ(folder.read("store/real.ppm"), PRECIOUS);
}

// The longest name the folder takes, which the temporary file's name must not exceed.
TEST_F(BadInput, TheLongestNameIsWritten) {
    // 251 + 4 = 255 bytes, one fewer than the 256 that OutputNameTooLong rejects.
    const std::string name = std::string(251, 'n') + ".ppm";
    const ProgramResult result =
        runRenderer({"scene.txt", "-o", name, "--size", "8x8"}, folder.path());
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_TRUE(readPpm(folder / name));
}

// A render long enough to be interrupted: soft shadows under a 5 x 5 grid on a large picture.
const std::vector<std::string> LONG_RENDER = {"scene.txt", "-o",        "out.ppm", "--size",
                                              "4000x4000", "--aa",      "uniform", "--shadows",
                                              "soft",      "--threads", "1"};

// A name starting with ".out.ppm." is the temporary file beside "out.ppm"; its presence marks that
// the render has begun.
bool hasTemporaryFile(const ScratchFolder& folder) {
    for (const std::string& name : folder.names()) {
        if (name.starts_with(".out.ppm.")) {
            return true;
        }
    }
    return false;
}

// The status expected is 128 plus the signal's number.
struct Interruption {
    int signal;
    int exitStatus;
};

class Interrupted : public BadInput, public ::testing::WithParamInterface<Interruption> {};

TEST_P(Interrupted, StopsTheRenderRemovesItsFileAndKeepsTheOldPicture) {
    const std::set<std::string> before = folder.names();
    // Starts the program and returns at once, so the test can watch and signal it while it runs.
    RunningProgram program(LONG_RENDER, folder.path());
    // The temporary file appears once the scene is loaded, just before the render starts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls every 5 ms for at most 20 seconds.
    while (!hasTemporaryFile(folder) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(hasTemporaryFile(folder)) << "the render never started";
    // Gives the render time to get going, so the signal arrives in the middle of it and not just
    // as it starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    program.sendSignal(GetParam().signal);
    ProgramResult result;
    // False if the program is still running after 60 seconds.
    ASSERT_TRUE(program.waitFor(60.0, result)) << "the render did not stop";

    // A handled signal ends in a normal exit; a death by the signal would leave the temporary file
    // behind.
    ASSERT_TRUE(result.exited) << "ended by the signal instead of handling it";
    EXPECT_EQ(result.exitStatus, GetParam().exitStatus);
    EXPECT_EQ(result.standardError, "raytracer-render: interrupted; no picture written\n");
    // The same names as before: the temporary file was removed and nothing was added.
    EXPECT_EQ(folder.names(), before);
    EXPECT_EQ(folder.read("out.ppm"), PRECIOUS);
}

// Waits up to 20 seconds for `ready`, checking every few milliseconds.
template <typename Condition> bool waitUntil(Condition ready) {
    // The condition is tested before the deadline, so one that already holds returns true at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Shared by the two tests interrupted while reading; a failed ASSERT here returns only from this
// function, and the caller's remaining steps still run.
void expectInterruptedCleanly(RunningProgram& program, const Interruption& interruption,
                              const ScratchFolder& folder, const std::set<std::string>& before) {
    program.sendSignal(interruption.signal);
    ProgramResult result;
    ASSERT_TRUE(program.waitFor(20.0, result)) << "the program did not stop";
    ASSERT_TRUE(result.exited) << "ended by the signal instead of handling it";
    EXPECT_EQ(result.exitStatus, interruption.exitStatus);
    EXPECT_EQ(result.standardError, "raytracer-render: interrupted; no picture written\n");
    EXPECT_EQ(folder.names(), before);
    EXPECT_EQ(folder.read("out.ppm"), PRECIOUS);
}

// A scene that never ends, read from a device that yields bytes for ever.
TEST_P(Interrupted, StopsReadingASceneThatNeverEnds) {
    const std::set<std::string> before = folder.names();
    // Reading /dev/zero never reaches the end, so the scene never finishes loading and no
    // temporary file is made.
    RunningProgram program({"/dev/zero", "-o", "out.ppm"}, folder.path());
    // Waits until the program is seen holding /dev/zero open, so the signal comes during the read.
    ASSERT_TRUE(waitUntil([&program] { return program.hasOpen("/dev/zero"); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    expectInterruptedCleanly(program, GetParam(), folder, before);
}

// A scene read from a pipe whose writer stops in the middle of a record.
TEST_P(Interrupted, StopsWaitingForAPipeThatFallsSilent) {
    // Made before the snapshot, so the pipe counts among the names that must remain.
    ASSERT_EQ(mkfifo((folder / "pipe.txt").c_str(), 0600), 0);
    const std::set<std::string> before = folder.names();
    RunningProgram program({"pipe.txt", "-o", "out.ppm"}, folder.path());
    int writer = -1;
    // Opening the writing end without blocking succeeds once the program reads.
    ASSERT_TRUE(waitUntil([&] {
        // A nonblocking open of a FIFO for writing fails while no reader has it open, so the loop
        // retries until the program opens it to read.
        writer = open((folder / "pipe.txt").c_str(), O_WRONLY | O_NONBLOCK);
        return writer >= 0;
    }));
    // Cut inside a colour, so the parser must wait for more bytes.
    const std::string partial = "Sphere(0,0,-5) 1 (1,";
    ASSERT_EQ(write(writer, partial.data(), partial.size()), static_cast<ssize_t>(partial.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    expectInterruptedCleanly(program, GetParam(), folder, before);
    // Closed only after the check: while the writing end stays open the reader sees no end of file
    // and keeps waiting.
    close(writer);
}

// 128 plus the signal's number: SIGINT 2 gives 130, SIGTERM 15 gives 143, SIGHUP 1 gives 129,
// SIGQUIT 3 gives 131.
INSTANTIATE_TEST_SUITE_P(Signals, Interrupted,
                         ::testing::Values(Interruption{SIGINT, 130}, Interruption{SIGTERM, 143},
                                           Interruption{SIGHUP, 129}, Interruption{SIGQUIT, 131}),
                         [](const ::testing::TestParamInfo<Interruption>& info) {
                             // sigabbrev_np gives the name without its prefix, "INT" for SIGINT,
                             // so "SIG" is added back.
                             return std::string("SIG") + sigabbrev_np(info.param.signal);
                         });

// Help goes to standard output with status 0, and every option listed must be named somewhere in
// it.
TEST(Help, DescribesEveryOptionOnStandardOutput) {
    ScratchFolder folder;
    const ProgramResult result = runRenderer({"--help"}, folder.path());
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 0);
    for (const char* option :
         {"--output", "--mode", "--size", "--shadows", "--aa", "--no-specular", "--no-ambient",
          "--no-reflection", "--no-transmission", "--no-attenuation", "--threads", "--seed",
          "--stats", "--strict", "--quiet", "--camera"}) {
        EXPECT_NE(result.standardOutput.find(option), std::string::npos) << option;
    }
}

} // namespace
} // namespace rt::test
