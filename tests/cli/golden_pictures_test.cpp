// Golden pictures: tiny scenes rendered by raytracer-render in every mode and
// compared byte for byte with checked-in pictures, plus pixels worked out by hand.
//
// The checked-in pictures were made by this program. Set RAYTRACER_UPDATE_GOLDEN=1
// to write new ones after a deliberate change; the hand-worked pixels are checked
// either way, and are what keeps the pictures honest.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ppm_picture.h"
#include "program_run.h"
#include "scratch_folder.h"

namespace rt::test {
namespace {

struct KnownPixel {
    int x;
    int y;
    Rgb colour;
};

struct GoldenCase {
    const char* name; // also the golden picture's file name, without ".ppm"
    const char* scene;
    std::vector<std::string> options;
    std::vector<KnownPixel> knownPixels;
};

void PrintTo(const GoldenCase& golden, std::ostream* out) {
    *out << golden.name;
}

bool updatingGoldenPictures() {
    return std::getenv("RAYTRACER_UPDATE_GOLDEN") != nullptr;
}

std::string describeDifference(const PpmPicture& actual, const PpmPicture& expected) {
    if (actual.width != expected.width || actual.height != expected.height) {
        return "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) +
               " instead of " + std::to_string(expected.width) + "x" +
               std::to_string(expected.height);
    }
    int differing = 0;
    std::string first;
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            if (actual.at(x, y) != expected.at(x, y)) {
                if (differing++ == 0) {
                    first = testing::PrintToString(actual.at(x, y)) + " at (" + std::to_string(x) +
                            ", " + std::to_string(y) + ") instead of " +
                            testing::PrintToString(expected.at(x, y));
                }
            }
        }
    }
    return std::to_string(differing) + " pixels differ, the first " + first;
}

class GoldenPicture : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenPicture, MatchesTheCheckedInPictureAndTheHandWorkedPixels) {
    const GoldenCase& golden = GetParam();
    ScratchFolder folder;
    std::vector<std::string> arguments{std::string(GOLDEN_DIR) + "/" + golden.scene,
                                       "-o",
                                       "picture.ppm",
                                       "--size",
                                       "24x24",
                                       "--quiet"};
    arguments.insert(arguments.end(), golden.options.begin(), golden.options.end());

    const ProgramResult result = runRenderer(arguments, folder.path());
    ASSERT_TRUE(result.exited);
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    const auto picture = readPpm(folder / "picture.ppm");
    ASSERT_TRUE(picture) << "not a binary PPM";

    const std::filesystem::path goldenPath =
        std::filesystem::path(GOLDEN_DIR) / (std::string(golden.name) + ".ppm");
    if (updatingGoldenPictures()) {
        std::filesystem::copy_file(folder / "picture.ppm", goldenPath,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    const auto expected = readPpm(goldenPath);
    ASSERT_TRUE(expected) << "no golden picture " << goldenPath;
    EXPECT_TRUE(*picture == *expected) << describeDifference(*picture, *expected);
    EXPECT_EQ(fileBytes(folder / "picture.ppm"), fileBytes(goldenPath));

    for (const KnownPixel& known : golden.knownPixels) {
        EXPECT_EQ(picture->at(known.x, known.y), known.colour)
            << "pixel (" << known.x << ", " << known.y << ")";
    }
}

// Every scene has its window centre at the origin and the eye 2 in front of it,
// so pixel (12, 12) of the 24 x 24 picture looks exactly along -z from (0, 0, 2).
//
// shapes.txt: the ray of pixel (12, 12) meets the sphere (centre (0, 0, -4.5),
// radius 1.5) head-on at (0, 0, -3), 5 from the eye, where the normal is (0, 0, 1).
// Pixel (0, 0) looks past everything. Pixel (4, 19) has direction (-2/3, -7/12, -2)
// (the window is 2 wide): it crosses the box's top face y = -2 at z = -4.857, inside
// the face, having passed over its front face, so its normal is (0, 1, 0) and its
// distance is (24/7) * sqrt(4/9 + 49/144 + 4) = 7.4997.
const Rgb BLACK{0, 0, 0};
const Rgb WHITE{255, 255, 255};
const std::vector<KnownPixel> SHAPES_NORMALS{
    {12, 12, {127, 127, 255}}, // (0.5, 0.5, 1)
    {0, 0, BLACK},
    {4, 19, {127, 255, 127}}, // (0.5, 1, 0.5)
};
const std::vector<KnownPixel> SHAPES_DEPTH{
    {12, 12, {127, 127, 127}}, // 5 / 10 = 0.5
    {0, 0, WHITE},             // a miss
    {4, 19, {191, 191, 191}},  // 0.74997 * 255 = 191.2
};
const std::vector<KnownPixel> SHAPES_PREVIEW{
    {12, 12, {127, 63, 255}}, // the colour (0.5, 0.25, 1) seen head-on, truncated
    {0, 0, BLACK},
};

// shadow.txt, a grey (0.5) wall facing the eye at z = -8, ambient light 0.25 and
// one white light at (5, 0, -4). Pixel (18, 12) meets the wall at (5, 0, -8), right
// under the light: diffuse 0.5 * 1 plus ambient 0.25 * 0.5 = 0.625, and 0.625 * 255
// = 159.4. Pixel (6, 12) meets it at (-5, 0, -8), whose way to the light runs through
// the small ball's centre: ambient only, 0.125 * 255 = 31.9. The light's disc (radius
// 0.5) is hidden whole from there, and so are all 25 grid samples of that pixel.
const Rgb LIT_WALL{159, 159, 159};
const Rgb SHADOWED_WALL{31, 31, 31};
const std::vector<KnownPixel> SHADOW_SHARP{{18, 12, LIT_WALL}, {6, 12, SHADOWED_WALL}};
const std::vector<KnownPixel> SHADOW_GRID{{6, 12, SHADOWED_WALL}};

// glass.txt: a black glass triangle (reflectivity 1, index 1.5) head-on at z = -5,
// nothing behind it, a white wall behind the eye and ambient light 1, no lights.
// Head-on the Fresnel reflectance is ((1 - 1.5) / (1 + 1.5))^2 = 0.04: the pixel
// shows 0.04 of the white wall, 10.2, and the transmitted 0.96 finds only darkness.
// Grid samples lean at most 0.11 rad off the normal, where the reflectance is still
// 0.040, so the anti-aliased pixel is the same. Without transmission the triangle is
// a plain mirror (255); without reflection nothing comes back (0). The orange ball's
// pixel (18, 16) shows its colour (1, 0.5, 0) times the ambient light.
const Rgb ORANGE{255, 127, 0};
const std::vector<KnownPixel> GLASS{{12, 12, {10, 10, 10}}, {18, 16, ORANGE}};

INSTANTIATE_TEST_SUITE_P(
    Scenes, GoldenPicture,
    ::testing::Values(
        GoldenCase{"shapes-preview", "shapes.txt", {"--mode", "preview"}, SHAPES_PREVIEW},
        GoldenCase{"shapes-normals", "shapes.txt", {"--mode", "normals"}, SHAPES_NORMALS},
        GoldenCase{"shapes-depth", "shapes.txt", {"--mode", "depth"}, SHAPES_DEPTH},
        GoldenCase{"shapes-render", "shapes.txt", {"--mode", "render"}, {{0, 0, BLACK}}},
        GoldenCase{"shapes-uniform", "shapes.txt", {"--aa", "uniform"}, {{0, 0, BLACK}}},
        GoldenCase{"shapes-jittered", "shapes.txt", {"--aa", "jittered", "--seed", "3"}, {}},
        GoldenCase{"shapes-soft", "shapes.txt", {"--shadows", "soft", "--seed", "7"}, {}},
        GoldenCase{"shapes-unlit",
                   "shapes.txt",
                   {"--shadows", "off", "--no-specular", "--no-ambient", "--no-reflection",
                    "--no-transmission", "--no-attenuation"},
                   {{0, 0, BLACK}}},
        GoldenCase{"shadow-render", "shadow.txt", {}, SHADOW_SHARP},
        GoldenCase{"shadow-uniform", "shadow.txt", {"--aa", "uniform"}, SHADOW_GRID},
        GoldenCase{"shadow-soft", "shadow.txt", {"--shadows", "soft", "--seed", "7"}, SHADOW_SHARP},
        GoldenCase{"glass-render", "glass.txt", {}, GLASS},
        GoldenCase{"glass-uniform", "glass.txt", {"--aa", "uniform"}, GLASS},
        GoldenCase{"glass-mirror", "glass.txt", {"--no-transmission"}, {{12, 12, WHITE}}},
        GoldenCase{"glass-no-reflection", "glass.txt", {"--no-reflection"}, {{12, 12, BLACK}}},
        GoldenCase{
            "glass-no-ambient", "glass.txt", {"--no-ambient"}, {{12, 12, BLACK}, {18, 16, BLACK}}}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
} // namespace rt::test
