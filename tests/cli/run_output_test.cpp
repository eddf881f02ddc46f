// What a successful run writes: the fitted picture, as PNG or PPM by the name's
// extension in any letter case, and the statistics asked for with --stats.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <sstream>

#include "ppm_picture.h"
#include "program_run.h"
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

TEST_F(RunOutput, StatisticsCountCameraRaysAndEverySearch) {
    // Depth makes one search per pixel and nothing else: 30 x 15 pixels.
    const ProgramResult depth =
        render({"-o", "d.ppm", "--size", "30x30", "--mode", "depth", "--stats"});
    EXPECT_EQ(statistic(depth.standardOutput, "primary rays"), 450);
    EXPECT_EQ(statistic(depth.standardOutput, "rays traced"), 450);
    EXPECT_GE(statistic(depth.standardOutput, "rays per second"), 0);
    EXPECT_GE(statistic(depth.standardOutput, "render time"), 0);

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

} // namespace
} // namespace rt::test
