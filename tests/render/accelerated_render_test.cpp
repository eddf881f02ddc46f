// Pictures of random scenes, degenerate objects included, rendered in every mode
// and setting once through the plain scan and once through the hierarchy: they
// must agree in every pixel.
#include <atomic>
#include <cstdint>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/accelerator.h"
#include "random_scenes.h"
#include "recorded_picture.h"
#include "render/frame_loop.h"

using namespace rt;
using rt::testing::SceneDice;

namespace {

using Picture = rt::test::RecordedPicture;

// Objects, two or three lights, ambient light and sometimes a denser air, seen from
// a camera on the +z side.
Scene randomLitScene(SceneDice& dice, int objectCount) {
    // Objects lie within plus or minus 6; the camera sits at z = 12 and lights are placed within
    // plus or minus 12.
    const double range = 6.0;
    Scene scene = rt::testing::randomScene(dice, objectCount, range);
    setCamera(scene, {0, 0, 2 * range}, {range / 2, 0, 0}, {0, range / 2, 0}, {0, 0, range});
    setAmbient(scene, {0.1, 0.1, 0.1});
    if (dice.chance(0.3)) {
        setAir(scene, 1.2, 1.0, {0.97, 0.98, 0.99});
    }
    // Two or three lights, each with its own random colour and a random value between 0 and 1.
    for (int i = dice.integer(2, 3); i > 0; --i) {
        addLight(scene,
                 {dice.point(2 * range), {dice.uniform(0.3, 1), 0.8, 0.7}, dice.uniform(0, 1)});
    }
    return scene;
}

// The name becomes the test's name. Size is used for both width and height, and it is kept small
// for the costly settings: 10 for soft shadows and 5 for jittered anti-aliasing with soft shadows.
struct Setting {
    const char* name;
    RenderMode mode;
    ShadowMode shadows;
    AntiAliasMode antiAlias;
    int size;
};

// The seed and the last context value are the same constants on every call. Both renders therefore
// draw the same random numbers, and any difference in a pixel can only come from the search.
Picture render(const Scene& scene, const Setting& setting) {
    RenderOptions options;
    selectShadowMode(options, setting.shadows);
    selectAntiAliasMode(options, setting.antiAlias);
    const std::atomic<bool> stop{false};
    Random random(12345);
    const RenderContext context{scene, options, stop, random, 1700000000u};
    Picture picture;
    renderFrame(context, setting.mode, setting.size, setting.size, picture);
    return picture;
}

class AcceleratedPictures : public ::testing::TestWithParam<Setting> {};

TEST_P(AcceleratedPictures, MatchThePlainScan) {
    const Setting& setting = GetParam();
    std::set<std::uint32_t> colours; // the pictures must show something to compare
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        SceneDice dice(seed * 6151);
        const Scene linear = randomLitScene(dice, 30);
        // Only the copy gets the hierarchy; the original keeps an unbuilt accelerator, so its
        // render goes through the plain scan.
        Scene accelerated = linear;
        buildAccelerator(accelerated);
        ASSERT_TRUE(accelerated.accelerator.built);
        const Picture expected = render(linear, setting);
        const Picture actual = render(accelerated, setting);
        ASSERT_EQ(expected.pixels.size(), actual.pixels.size());
        for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
            // The failing pixel is reported as x = i % width and y = i / width. For example, at
            // width 32, index 70 is pixel 6, 2.
            ASSERT_EQ(expected.pixels[i], actual.pixels[i])
                << "seed " << seed << ", pixel " << i % expected.width << ", "
                << i / expected.width;
        }
        colours.insert(expected.pixels.begin(), expected.pixels.end());
    }
    // Counted over all six seeds: more than 10 distinct colours, so two blank or uniform pictures
    // cannot pass by agreeing.
    EXPECT_GT(colours.size(), 10u);
}

INSTANTIATE_TEST_SUITE_P(
    EveryMode, AcceleratedPictures,
    ::testing::Values(
        Setting{"Preview", RenderMode::Preview, ShadowMode::Hard, AntiAliasMode::Off, 40},
        Setting{"Normals", RenderMode::Normals, ShadowMode::Hard, AntiAliasMode::Off, 40},
        Setting{"Depth", RenderMode::Depth, ShadowMode::Hard, AntiAliasMode::Off, 40},
        Setting{"RenderNoShadows", RenderMode::Render, ShadowMode::Off, AntiAliasMode::Off, 32},
        Setting{"RenderHardShadows", RenderMode::Render, ShadowMode::Hard, AntiAliasMode::Off, 32},
        Setting{"RenderSoftShadows", RenderMode::Render, ShadowMode::Soft, AntiAliasMode::Off, 10},
        Setting{"RenderUniformGrid", RenderMode::Render, ShadowMode::Hard, AntiAliasMode::Uniform,
                12},
        Setting{"RenderJitteredSoft", RenderMode::Render, ShadowMode::Soft, AntiAliasMode::Jittered,
                5}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
