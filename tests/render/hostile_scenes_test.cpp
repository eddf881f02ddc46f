// Scenes built to break the arithmetic (NaN, infinities, 1e308, zero lengths,
// degenerate cameras and lights) rendered in every mode: each frame must end.
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/accelerator.h"
#include "render/frame_loop.h"
#include "scene/scene_loader.h"
#include "test_support.h"

using namespace rt;
using rt::test::makeObject;
using rt::test::Surface;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr std::uint32_t MISS_IN_DEPTH = 0xffffff; // a ray that hits nothing shows white
constexpr std::uint32_t MISS_ELSEWHERE = 0;       // and black in the other modes
constexpr std::uint32_t JITTER_CLOCK = 12345;

// One render mode with its shadow and anti-aliasing choices.
struct Setting {
    const char* name;
    RenderMode mode;
    ShadowMode shadows = ShadowMode::Hard;
    AntiAliasMode antiAlias = AntiAliasMode::Off;
};

const std::vector<Setting> EVERY_SETTING{
    {"Preview", RenderMode::Preview},
    {"Normals", RenderMode::Normals},
    {"Depth", RenderMode::Depth},
    {"RenderShadowsOff", RenderMode::Render, ShadowMode::Off},
    {"RenderHard", RenderMode::Render, ShadowMode::Hard},
    {"RenderHardUniform", RenderMode::Render, ShadowMode::Hard, AntiAliasMode::Uniform},
    {"RenderHardJittered", RenderMode::Render, ShadowMode::Hard, AntiAliasMode::Jittered},
    {"RenderSoft", RenderMode::Render, ShadowMode::Soft},
    {"RenderSoftUniform", RenderMode::Render, ShadowMode::Soft, AntiAliasMode::Uniform},
    {"RenderSoftJittered", RenderMode::Render, ShadowMode::Soft, AntiAliasMode::Jittered},
};

void PrintTo(const Setting& setting, std::ostream* out) {
    *out << setting.name;
}

// Keeps every pixel and counts the writes, so that a frame cut short or a pixel
// drawn twice shows.
struct RecordingTarget {
    int width = 0;
    int height = 0;
    int writes = 0;
    bool finished = false;
    std::vector<std::uint32_t> pixels;

    void startFrame(int clientWidth, int clientHeight) {
        pixels.assign(static_cast<std::size_t>(clientWidth) * clientHeight, 0);
        width = clientWidth;
        height = clientHeight;
    }
    void setPixel(int x, int y, std::uint32_t pixel) {
        pixels[static_cast<std::size_t>(y) * width + x] = pixel;
        ++writes;
    }
    void finishFrame(int fittedWidth, int fittedHeight) {
        finished = true;
        width = fittedWidth;
        height = fittedHeight;
    }
};

RecordingTarget render(const Scene& scene, const Setting& setting, int side) {
    RenderOptions options;
    selectShadowMode(options, setting.shadows);
    selectAntiAliasMode(options, setting.antiAlias);
    std::atomic<bool> stop{false};
    Random random{1};
    const RenderContext context{scene, options, stop, random, JITTER_CLOCK};
    RecordingTarget target;
    renderFrame(context, setting.mode, side, side, target);
    return target;
}

// What the hostile scene leaves to see, where that can be told beforehand.
enum class Sight {
    Nothing,   // every ray misses: the picture is the background colour of its mode
    Something, // at least one ray meets an object (the Depth picture is not all white)
    NoPicture, // the camera leaves no pixel
    AnyPicture // only that the frame ends with every pixel drawn once
};

struct HostileScene {
    const char* name;
    Scene (*build)();
    Sight sight;
};

void PrintTo(const HostileScene& scene, std::ostream* out) {
    *out << scene.name;
}

// A camera at the origin looking down -z through a unit window 2 in front of
// the eye, a light above and behind it, and a little ambient light.
Scene stage() {
    Scene scene;
    setCamera(scene, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2});
    setAmbient(scene, {0.1, 0.1, 0.1});
    addLight(scene, {{2, 2, 2}, {1, 1, 1}, 0.5});
    return scene;
}

Scene finished(Scene scene) {
    buildAccelerator(scene);
    return scene;
}

// A scene of one object in front of the camera.
Scene stageWith(Shape geometry, const Surface& material = {}) {
    Scene scene = stage();
    addObject(scene, makeObject(std::move(geometry), material));
    return finished(std::move(scene));
}

// Mirror-like glass: every hit spawns a reflected and a transmitted ray.
const Surface GLASS{{0.9, 0.9, 1}, 0.9, 80, {1, 1, 1}, 2.25, 1};

// One of each kind of object, all well inside the view, each made of `material`.
Scene everyKindWith(const Surface& material) {
    Scene scene = stage();
    addObject(scene, makeObject(makeSphere({0, 0, -5}, 1), material));
    addObject(scene,
              makeObject(makeBox({-3, -3, -6}, {1.5, 0, 0}, {0, 1, 0}, {0, 0, 1}), material));
    addObject(scene, makeObject(makePolygon({{1, -3, -5}, {3, -3, -5}, {2, -1, -5}}), material));
    addObject(scene, makeObject(makeEllipsoid({-2, 2, -6}, {1, 0, 0}, {0, 0.5, 0}, {0, 0, 0.5}),
                                material));
    addObject(scene, makeObject(makeOctahedron({2, 2, -6}, {0, 0.8, 0}, {0.8, 0, 0}, {0, 0, 0.8}),
                                material));
    return finished(std::move(scene));
}

const std::vector<HostileScene> HOSTILE_SCENES{
    // Not a number anywhere in an object: no test can report a hit.
    {"NanSphereCentre",
     [] {
         return stageWith(makeSphere({NaN, 0, -5}, 1));
     },
     Sight::Nothing},
    {"NanSphereRadius",
     [] {
         return stageWith(makeSphere({0, 0, -5}, NaN));
     },
     Sight::Nothing},
    {"NanPolygonVertex",
     [] {
         return stageWith(makePolygon({{-3, -3, -5}, {3, -3, -5}, {0, NaN, -5}}));
     },
     Sight::Nothing},
    {"NanEllipsoidAxis",
     [] {
         return stageWith(makeEllipsoid({0, 0, -5}, {1, 0, 0}, {0, NaN, 0}, {0, 0, 1}));
     },
     Sight::Nothing},
    {"NanBoxCorner",
     [] {
         return stageWith(makeBox({NaN, -1, -6}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}));
     },
     Sight::AnyPicture},
    {"NanOctahedronAxis",
     [] {
         return stageWith(makeOctahedron({0, 0, -5}, {0, 1, 0}, {NaN, 0, 0}, {0, 0, 1}));
     },
     Sight::AnyPicture},
    {"NanEverywhereInTheMaterial",
     [] {
         return everyKindWith({{NaN, NaN, NaN}, NaN, NaN, {NaN, NaN, NaN}, NaN, NaN});
     },
     Sight::Something},
    // Infinities and the largest doubles.
    {"InfiniteSphereRadius",
     [] {
         return stageWith(makeSphere({0, 0, -5}, INF));
     },
     Sight::AnyPicture},
    {"InfiniteSphereCentre",
     [] {
         return stageWith(makeSphere({0, 0, -INF}, 1));
     },
     Sight::AnyPicture},
    {"HugeObjects",
     [] {
         Scene scene = stage();
         const double h = 1e308;
         addObject(scene, makeObject(makeSphere({0, 0, -h}, h), GLASS));
         addObject(scene, makeObject(makeBox({-h, -h, -h}, {h, 0, 0}, {0, h, 0}, {0, 0, h})));
         addObject(scene, makeObject(makePolygon({{-h, -h, -h}, {h, -h, -h}, {0, h, -h}})));
         addObject(scene, makeObject(makeEllipsoid({0, h, -h}, {h, 0, 0}, {0, h, 0}, {0, 0, h})));
         addObject(scene, makeObject(makeOctahedron({h, 0, -h}, {0, h, 0}, {h, 0, 0}, {0, 0, h})));
         return finished(std::move(scene));
     },
     Sight::AnyPicture},
    {"HugeAndTinyMaterial",
     [] {
         return everyKindWith({{1e308, 1e-308, 1}, 1e308, 1e308, {1e308, 0, INF}, 1e308, 1e-308});
     },
     Sight::Something},
    {"InfiniteMaterial",
     [] {
         return everyKindWith({{INF, -INF, 1}, INF, INF, {INF, -INF, 0}, INF, INF});
     },
     Sight::Something},
    {"NegativePermittivity",
     [] {
         return everyKindWith({{1, 1, 1}, 0.9, 80, {1, 1, 1}, -2.25, 1});
     },
     Sight::Something},
    {"ZeroPermeability",
     [] {
         return everyKindWith({{1, 1, 1}, 0.9, 80, {1, 1, 1}, 2.25, 0});
     },
     Sight::Something},
    {"AirOfIndexZero",
     [] {
         Scene scene = everyKindWith(GLASS);
         setAir(scene, 0, 0, {0, 0, 0});
         return scene;
     },
     Sight::Something},
    {"InfiniteLights",
     [] {
         Scene scene = everyKindWith(GLASS);
         addLight(scene, {{INF, 0, 0}, {1, 1, 1}, 1});
         addLight(scene, {{0, 0, 3}, {INF, -INF, NaN}, INF});
         addLight(scene, {{1e308, 1e308, 1e308}, {1e308, 1e308, 1e308}, 1e308});
         setAmbient(scene, {NaN, INF, -INF});
         return scene;
     },
     Sight::Something},
    {"NanLight",
     [] {
         Scene scene = everyKindWith(GLASS);
         addLight(scene, {{NaN, 0, 0}, {1, 1, 1}, NaN});
         return scene;
     },
     Sight::Something},
    // Zero sizes.
    {"ZeroRadiusSphere",
     [] {
         return stageWith(makeSphere({0, 0, -5}, 0));
     },
     Sight::AnyPicture},
    {"ZeroAxesBox",
     [] {
         return stageWith(makeBox({0, 0, -5}, {}, {}, {}));
     },
     Sight::AnyPicture},
    {"OneZeroAxisBox",
     [] {
         return stageWith(makeBox({-1, -1, -5}, {2, 0, 0}, {0, 0, 0}, {0, 0, 2}));
     },
     Sight::AnyPicture},
    {"ZeroAxesEllipsoid",
     [] {
         return stageWith(makeEllipsoid({0, 0, -5}, {}, {}, {}));
     },
     Sight::Nothing},
    {"ZeroAxesOctahedron",
     [] {
         return stageWith(makeOctahedron({0, 0, -5}, {}, {}, {}));
     },
     Sight::AnyPicture},
    {"CoincidentPolygonVertices",
     [] {
         return stageWith(makePolygon({{1, 1, -5}, {1, 1, -5}, {1, 1, -5}, {1, 1, -5}}));
     },
     Sight::Nothing},
    {"PolygonWithRepeatedVertex",
     [] {
         return stageWith(makePolygon({{-2, -2, -5}, {-2, -2, -5}, {2, -2, -5}, {0, 2, -5}}));
     },
     Sight::Something},
    {"ZeroRadiusLightWithSoftShadows",
     [] {
         Scene scene = everyKindWith(GLASS);
         scene.lights[0].radius = 0;
         return scene;
     },
     Sight::Something},
    // Degenerate cameras.
    {"EyeOnTheViewWindow",
     [] {
         Scene scene = stageWith(makeSphere({0, 0, 0}, 0.5));
         scene.camera = makeCamera({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0});
         return scene;
     },
     Sight::Something},
    {"EyeAtInfinity",
     [] {
         Scene scene = everyKindWith(GLASS);
         scene.camera = makeCamera({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, INF});
         return scene;
     },
     Sight::Nothing},
    {"NanCameraCentre",
     [] {
         Scene scene = everyKindWith(GLASS);
         scene.camera = makeCamera({NaN, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2});
         return scene;
     },
     Sight::Nothing},
    {"HugeCamera",
     [] {
         Scene scene = everyKindWith(GLASS);
         scene.camera = makeCamera({0, 0, 1e308}, {1e150, 0, 0}, {0, 1e150, 0}, {0, 0, 1e308});
         return scene;
     },
     Sight::AnyPicture},
    // The lengths of the right and up vectors overflow: their ratio is NaN.
    {"CameraVectorsOfInfiniteLength",
     [] {
         Scene scene = everyKindWith(GLASS);
         scene.camera = makeCamera({0, 0, 0}, {1e308, 0, 0}, {0, 1e308, 0}, {0, 0, 2});
         return scene;
     },
     Sight::NoPicture},
    {"RightVectorOfLengthZero",
     [] {
         Scene scene = everyKindWith(GLASS);
         scene.camera = makeCamera({0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 2});
         return scene;
     },
     Sight::NoPicture},
    {"UpVectorOfLengthZero",
     [] {
         Scene scene = everyKindWith(GLASS);
         scene.camera = makeCamera({0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 2});
         return scene;
     },
     Sight::NoPicture},
    {"NanRightVector",
     [] {
         Scene scene = everyKindWith(GLASS);
         scene.camera = makeCamera({0, 0, 0}, {NaN, 0, 0}, {0, 1, 0}, {0, 0, 2});
         return scene;
     },
     Sight::NoPicture},
};

constexpr int SIDE = 64;

std::uint32_t missColour(RenderMode mode) {
    return mode == RenderMode::Depth ? MISS_IN_DEPTH : MISS_ELSEWHERE;
}

class HostileNumbers : public testing::TestWithParam<std::tuple<HostileScene, Setting>> {};

TEST_P(HostileNumbers, EveryPixelIsDrawnOnceAndTheFrameEnds) {
    const auto& [hostile, setting] = GetParam();
    const Scene scene = hostile.build();
    const RecordingTarget picture = render(scene, setting, SIDE);

    ASSERT_TRUE(picture.finished);
    const PictureSize expected = fitPicture(SIDE, SIDE, scene.camera.aspectRatio);
    EXPECT_EQ(picture.width, expected.width);
    EXPECT_EQ(picture.height, expected.height);
    EXPECT_EQ(picture.writes, expected.width * expected.height);
    if (hostile.sight == Sight::NoPicture) {
        EXPECT_EQ(picture.writes, 0);
    } else {
        EXPECT_EQ(picture.writes, SIDE * SIDE);
    }
    if (hostile.sight == Sight::Nothing) {
        for (const std::uint32_t pixel : picture.pixels) {
            ASSERT_EQ(pixel, missColour(setting.mode));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, HostileNumbers,
                         testing::Combine(testing::ValuesIn(HOSTILE_SCENES),
                                          testing::ValuesIn(EVERY_SETTING)),
                         [](const testing::TestParamInfo<HostileNumbers::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// Where the scenes meant to show something do: checked once, in Depth mode.
TEST(HostileNumbers, ScenesThatShowSomethingAreHitByAtLeastOneRay) {
    for (const HostileScene& hostile : HOSTILE_SCENES) {
        if (hostile.sight != Sight::Something) {
            continue;
        }
        SCOPED_TRACE(hostile.name);
        const RecordingTarget picture = render(hostile.build(), {"Depth", RenderMode::Depth}, SIDE);
        EXPECT_NE(std::count(picture.pixels.begin(), picture.pixels.end(), MISS_IN_DEPTH),
                  static_cast<std::ptrdiff_t>(picture.pixels.size()));
    }
}

// A light exactly at a point that a camera ray hits: the direction to it is the
// zero vector normalised, NaN, which turns that pixel's colour to NaN and packs
// as black, while its neighbours are lit as usual.
TEST(HostileNumbers, LightAtAHitPointBlackensOnlyThatPixel) {
    Scene scene = stage();
    scene.lights.clear();
    addLight(scene, {{0, 0, -4}, {1, 1, 1}, 0.5});
    setAmbient(scene, {0.2, 0.2, 0.2});
    addObject(scene, makeObject(makePolygon({{-8, -8, -4}, {8, -8, -4}, {0, 8, -4}})));
    scene = finished(std::move(scene));

    // The ray through the picture's centre runs exactly along -z onto the light.
    Ray centre = makeRay(eyePoint(scene.camera),
                         primaryRayDirection(scene.camera, SIDE, SIDE, SIDE / 2, SIDE / 2));
    std::atomic<bool> stop{false};
    ASSERT_TRUE(findNearestHit(scene, stop, centre));
    ASSERT_EQ(centre.hitPoint, lightAt(scene, 0).position);

    for (const ShadowMode shadows : {ShadowMode::Off, ShadowMode::Hard, ShadowMode::Soft}) {
        const Setting setting{"Render", RenderMode::Render, shadows};
        const RecordingTarget picture = render(scene, setting, SIDE);
        ASSERT_EQ(picture.writes, SIDE * SIDE);
        const auto at = [&picture](int x, int y) { return picture.pixels[y * SIDE + x]; };
        EXPECT_EQ(at(SIDE / 2, SIDE / 2), 0u) << static_cast<int>(shadows);
        EXPECT_NE(at(SIDE / 2 + 1, SIDE / 2), 0u) << static_cast<int>(shadows);
        EXPECT_NE(at(SIDE / 2, SIDE / 2 - 1), 0u) << static_cast<int>(shadows);
    }
}

// Scene files kept in the source tree: hostile numbers written out (1e308, zero
// sizes, degenerate cameras), and every input that once found a fault, whether a
// fuzzer or a reader found it (tests/data/regressions).
struct SceneFile {
    std::string name;
    std::filesystem::path path;
    int side;
};

void PrintTo(const SceneFile& file, std::ostream* out) {
    *out << file.name;
}

std::vector<SceneFile> sceneFilesIn(const char* folder, int side) {
    std::vector<SceneFile> files;
    const std::filesystem::path path = std::filesystem::path(RAYTRACER_SOURCE_DIR) / folder;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        std::string name = entry.path().stem().string();
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        files.push_back({name, entry.path(), side});
    }
    std::sort(files.begin(), files.end(),
              [](const SceneFile& a, const SceneFile& b) { return a.name < b.name; });
    return files;
}

class HostileFile : public testing::TestWithParam<std::tuple<SceneFile, Setting>> {};

TEST_P(HostileFile, LoadsAndRendersToTheLastPixel) {
    const auto& [file, setting] = GetParam();
    Scene scene;
    const LoadReport report = loadSceneFile(file.path, scene);
    ASSERT_TRUE(report.opened) << describe(report);
    const RecordingTarget picture = render(scene, setting, file.side);
    ASSERT_TRUE(picture.finished);
    const PictureSize expected = fitPicture(file.side, file.side, scene.camera.aspectRatio);
    EXPECT_EQ(picture.writes, expected.width * expected.height);
}

const auto fileTestName = [](const testing::TestParamInfo<HostileFile::ParamType>& info) {
    return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
};

INSTANTIATE_TEST_SUITE_P(HostileNumbers, HostileFile,
                         testing::Combine(testing::ValuesIn(sceneFilesIn("tests/data/hostile", 64)),
                                          testing::ValuesIn(EVERY_SETTING)),
                         fileTestName);

INSTANTIATE_TEST_SUITE_P(Regressions, HostileFile,
                         testing::Combine(testing::ValuesIn(sceneFilesIn("tests/data/regressions",
                                                                         8)),
                                          testing::ValuesIn(EVERY_SETTING)),
                         fileTestName);

} // namespace
