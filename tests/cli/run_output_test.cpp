// What a successful run writes: the fitted picture, as PNG or PPM, or its linear
// colours as PFM or OpenEXR, by the name's extension in any letter case, and the
// statistics asked for with --stats.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <sstream>

#include "float_picture.h"
#include "ppm_picture.h"
#include "program_run.h"
#include "render/pack_pixel.h"
#include "scratch_folder.h"

namespace rt::test {
namespace {

// The decoded pixels of a PNG file as a PpmPicture, through libpng.
std::optional<PpmPicture> readPng(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGB;
    PpmPicture picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return picture;
}

// A camera twice as wide as high, so the picture fills only part of the client
// area, and the shapes scene's objects in view.
constexpr const char* WIDE_SCENE = "Camera(0,0,0) (2,0,0) (0,1,0) (0,0,2)\n"
                                   "Light(-4,5,3) (1,1,1) 1\n"
                                   "Sphere(0,0,-4.5) 1.5 (0.5,0.25,1) 0.3 40 (1,1,1) 1 1\n"
                                   "Sphere(-5,1,-8) 1.5 (0.9,0.6,0.1) 0 1 (1,1,1) 1 1\n";

class RunOutput : public ::testing::Test {
protected:
    void SetUp() override { folder.write("wide.txt", WIDE_SCENE); }

    ProgramResult render(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "wide.txt");
        ProgramResult result = runRenderer(arguments, folder.path());
        EXPECT_TRUE(result.exited && result.exitStatus == 0) << result.standardError;
        return result;
    }

    ScratchFolder folder;
};

TEST_F(RunOutput, WritesOnlyTheFittedPartOfTheClientArea) {
    render({"-o", "a.ppm", "--size", "30x30"});
    render({"-o", "b.ppm", "--size", "50x15"});
    const auto narrow = readPpm(folder / "a.ppm");
    const auto flat = readPpm(folder / "b.ppm");
    ASSERT_TRUE(narrow && flat);
    EXPECT_EQ(narrow->width, 30); // aspect 2 > 30 / 30: the height shrinks
    EXPECT_EQ(narrow->height, 15);
    EXPECT_EQ(flat->width, 30); // aspect 2 is not above 50 / 15: the width shrinks
    EXPECT_EQ(flat->height, 15);
    EXPECT_TRUE(*narrow == *flat);
}

// 50 x 15 is wider than the 30 x 15 picture, so the rows lie apart in memory.
TEST_F(RunOutput, WritesThePngFormatForAnyLetterCaseOfItsName) {
    render({"-o", "picture.ppm", "--size", "50x15"});
    for (const char* name : {"picture.png", "PICTURE.PNG", "picture.Png"}) {
        render({"-o", name, "--size", "50x15"});
        const std::vector<std::uint8_t> bytes = fileBytes(folder / name);
        ASSERT_GE(bytes.size(), 8u);
        EXPECT_EQ(png_sig_cmp(bytes.data(), 0, 8), 0) << name << " is not a PNG file";
        const auto decoded = readPng(folder / name);
        ASSERT_TRUE(decoded) << name;
        EXPECT_TRUE(*decoded == *readPpm(folder / "picture.ppm")) << name;
    }
    render({"-o", "PICTURE.PPM", "--size", "50x15"});
    EXPECT_EQ(fileBytes(folder / "PICTURE.PPM"), fileBytes(folder / "picture.ppm"));
}

// The floating-point pictures hold the colours before packing: packed with the
// same packPixel they give the PNG's pixels, except where rounding the colour to a
// float crosses a step of the 8-bit scale (one level, rarely).
TEST_F(RunOutput, LinearPicturesPackToThePngsPixels) {
    // A light bright enough to pass white, which the 8-bit pictures cut off.
    folder.write("bright.txt", std::string(WIDE_SCENE) + "Light(0,0,2) (2,2,2) 1\n");
    const std::vector<std::string> options{"--size", "80x30", "--seed", "3", "--shadows", "soft"};
    for (const char* name : {"b.png", "b.pfm", "B.EXR"}) {
        std::vector<std::string> arguments{"bright.txt", "-o", name};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const ProgramResult result = runRenderer(arguments, folder.path());
        ASSERT_TRUE(result.exited && result.exitStatus == 0) << name << result.standardError;
    }
    const auto png = readPng(folder / "b.png");
    const auto pfm = readPfm(folder / "b.pfm");
    const auto exr = readExr(folder / "B.EXR");
    ASSERT_TRUE(png && pfm && exr);
    EXPECT_TRUE(*pfm == *exr) << "the two float formats hold different colours";
    ASSERT_EQ(pfm->width, png->width);
    ASSERT_EQ(pfm->height, png->height);
    int offByOne = 0;
    bool aboveWhite = false;
    for (int y = 0; y < png->height; ++y) {
        for (int x = 0; x < png->width; ++x) {
            for (int c = 0; c < 3; ++c) {
                const float colour = pfm->at(x, y, c);
                const int packed = static_cast<int>(packChannel(colour));
                const int expected = png->at(x, y)[static_cast<std::size_t>(c)];
                ASSERT_LE(std::abs(packed - expected), 1) << x << "," << y << " channel " << c;
                offByOne += packed != expected;
                aboveWhite = aboveWhite || colour > 1.0F;
            }
        }
    }
    const int channels = png->width * png->height * 3;
    EXPECT_LE(offByOne, channels / 200) << offByOne << " of " << channels << " channels differ";
    EXPECT_TRUE(aboveWhite) << "no colour was kept beyond white";
}

struct NoteCase {
    const char* name;
    std::vector<std::string> options;
    std::string notes; // all of stderr
};

class ModeNotes : public RunOutput, public ::testing::WithParamInterface<NoteCase> {};

// Options that only the full render reads are noted, one line each, when another
// mode is chosen; the picture is drawn all the same.
TEST_P(ModeNotes, NameTheOptionsThatChangeNothing) {
    std::vector<std::string> arguments{"-o", "n.ppm", "--size", "10x10"};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    EXPECT_EQ(render(arguments).standardError, GetParam().notes);
    EXPECT_TRUE(readPpm(folder / "n.ppm"));
}

const std::string AA_NOTE = "raytracer-render: --aa applies to --mode render only\n";

INSTANTIATE_TEST_SUITE_P(
    RunOutput, ModeNotes,
    ::testing::Values(
        NoteCase{"AntiAliasingInPreview", {"--mode", "preview", "--aa", "uniform"}, AA_NOTE},
        // Even the default value, given, is noted: it was asked for.
        NoteCase{"DefaultShadowsInDepth",
                 {"--mode", "depth", "--shadows", "hard"},
                 "raytracer-render: --shadows applies to --mode render only\n"},
        NoteCase{"EverySwitchInNormals",
                 {"--mode", "normals", "--no-attenuation", "--aa", "off", "--no-specular",
                  "--no-ambient", "--no-reflection", "--no-transmission", "--shadows", "soft"},
                 "raytracer-render: --shadows applies to --mode render only\n" + AA_NOTE +
                     "raytracer-render: --no-specular applies to --mode render only\n"
                     "raytracer-render: --no-ambient applies to --mode render only\n"
                     "raytracer-render: --no-reflection applies to --mode render only\n"
                     "raytracer-render: --no-transmission applies to --mode render only\n"
                     "raytracer-render: --no-attenuation applies to --mode render only\n"},
        NoteCase{"QuietSaysNothing", {"--mode", "preview", "--aa", "uniform", "--quiet"}, ""},
        NoteCase{"RenderModeReadsThem", {"--aa", "uniform", "--no-specular"}, ""},
        NoteCase{"OtherModeAlone", {"--mode", "depth", "--threads", "2"}, ""}),
    [](const ::testing::TestParamInfo<NoteCase>& info) { return std::string(info.param.name); });

TEST_F(RunOutput, StatisticsCountCameraRaysAndEverySearch) {
    // Depth makes one search per pixel and nothing else: 30 x 15 pixels.
    const ProgramResult depth =
        render({"-o", "d.ppm", "--size", "30x30", "--mode", "depth", "--stats"});
    EXPECT_EQ(statistic(depth.standardOutput, "primary rays"), 450);
    EXPECT_EQ(statistic(depth.standardOutput, "rays traced"), 450);
    // The time and the speed are rounded for people: "0.04 s", "2 min 5 s", "8.6 M rays/s";
    // the exact seconds follow the time for scripts.
    EXPECT_THAT(depth.standardOutput,
                ::testing::ContainsRegex(
                    "\nrender time      [0-9.]+ (s|min [0-9]+ s) \\([0-9]+\\.[0-9]{3} s\\)\n"));
    EXPECT_THAT(depth.standardOutput,
                ::testing::ContainsRegex("\nspeed            [0-9.]+( [kMG])? rays/s\n"));

    // A 5 x 5 grid per pixel; every hit adds at least a shadow ray.
    const ProgramResult grid =
        render({"-o", "g.ppm", "--size", "30x30", "--aa", "uniform", "--threads", "2", "--stats"});
    EXPECT_EQ(statistic(grid.standardOutput, "primary rays"), 25 * 450);
    EXPECT_GT(statistic(grid.standardOutput, "rays traced"), 25 * 450);

    // The vector unit in use: whichever this processor offers, or the baseline forced.
    EXPECT_NE(depth.standardOutput.find("vector unit      "), std::string::npos);
    setenv("RAYTRACER_VECTOR_UNIT", "baseline", 1);
    const ProgramResult forced =
        render({"-o", "b.ppm", "--size", "30x30", "--mode", "depth", "--stats"});
    unsetenv("RAYTRACER_VECTOR_UNIT");
    EXPECT_NE(forced.standardOutput.find("vector unit      baseline\n"), std::string::npos);

    // Without --stats nothing is printed.
    EXPECT_EQ(render({"-o", "q.ppm", "--size", "30x30"}).standardOutput, "");
}

// --camera renders the picture of the scene whose Camera record it is: replacing
// the file's (with a different aspect ratio, so the fitted size changes too) or
// standing in for a file that has none.
TEST_F(RunOutput, CameraOptionRendersAsTheSceneWithThatRecord) {
    const std::string camera = "Camera(0.5,1,1) (0.8,0,0.6) (0,0.9,0) (-0.6,0.3,2.2)";
    const std::string objects = std::string(WIDE_SCENE).substr(std::string(WIDE_SCENE).find('\n'));
    folder.write("moved.txt", camera + objects);
    folder.write("none.txt", objects);
    render({"-o", "option.ppm", "--size", "40x40", "--camera", camera});
    ASSERT_TRUE(
        runRenderer({"moved.txt", "-o", "file.ppm", "--size", "40x40"}, folder.path()).exitStatus ==
        0);
    ASSERT_TRUE(runRenderer({"none.txt", "-o", "none.ppm", "--size", "40x40", "--camera", camera},
                            folder.path())
                    .exitStatus == 0);
    render({"-o", "plain.ppm", "--size", "40x40"});
    const auto option = readPpm(folder / "option.ppm");
    ASSERT_TRUE(option);
    EXPECT_EQ(option->height, 36); // 40 wide at the aspect ratio 0.8 / 0.9
    EXPECT_TRUE(*option == *readPpm(folder / "file.ppm"));
    EXPECT_TRUE(*option == *readPpm(folder / "none.ppm"));
    EXPECT_FALSE(*option == *readPpm(folder / "plain.ppm"));
}

// scripts/turntable: the first picture is the file's own view, and each later one is
// the picture of the camera record the script prints beside it.
TEST_F(RunOutput, TurntableStartsAtTheFilesViewAndRendersTheRecordsItNames) {
    const std::string script =
        (std::filesystem::path(GOLDEN_DIR) / ".." / ".." / ".." / "scripts" / "turntable").string();
    const ProgramResult turn = runCommand(
        {"/usr/bin/env", std::string("RAYTRACER_RENDER=") + RAYTRACER_RENDER, script, "wide.txt",
         "turn", "--frames", "3", "--", "--size", "40x40", "--mode", "preview", "--threads", "1"},
        folder.path());
    ASSERT_TRUE(turn.exited && turn.exitStatus == 0) << turn.standardError;
    render({"-o", "file.png", "--size", "40x40", "--mode", "preview", "--threads", "1"});
    EXPECT_EQ(fileBytes(folder / "turn" / "frame-0000.png"), fileBytes(folder / "file.png"));
    std::istringstream lines(turn.standardOutput);
    std::string line;
    int frames = 0;
    while (std::getline(lines, line)) {
        const std::size_t record = line.find("Camera(");
        if (record == std::string::npos) {
            continue;
        }
        const std::string picture = line.substr(0, line.find(' '));
        render({"-o", "check.png", "--size", "40x40", "--mode", "preview", "--threads", "1",
                "--camera", line.substr(record)});
        EXPECT_EQ(fileBytes(folder / picture), fileBytes(folder / "check.png")) << line;
        ++frames;
    }
    EXPECT_EQ(frames, 3) << turn.standardOutput;
    EXPECT_NE(fileBytes(folder / "turn" / "frame-0001.png"), fileBytes(folder / "file.png"));
}

} // namespace
} // namespace rt::test
