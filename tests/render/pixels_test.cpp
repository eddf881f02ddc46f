// Tests of the pixel routines: preview, normals and depth colours, and the full
// render's single ray, uniform grid and jittered grid, with the stop request.
#include <chrono>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "render/pack_pixel.h"
#include "render/pixels.h"
#include "test_support.h"

using namespace rt;
using rt::test::Facing;
using rt::test::makeObject;
using rt::test::Surface;
using rt::test::triangleAcrossZ;

namespace {

const Vector3 BLACK{0, 0, 0};
const Vector3 WHITE{1, 1, 1};

class DiagnosticPixels : public testing::Test, protected rt::test::RenderFixture {
protected:
    // A ray from the origin along -z, as the frame loop would hand it over.
    Ray lookDown() { return makeRay({0, 0, 0}, {0, 0, -1}); }
};

} // namespace

TEST_F(DiagnosticPixels, EmptySceneIsBlackInPreviewAndNormalsAndWhiteInDepth) {
    EXPECT_EQ(previewPixel(context(), lookDown()), BLACK);
    EXPECT_EQ(normalsPixel(context(), lookDown()), BLACK);
    EXPECT_EQ(depthPixel(context(), lookDown()), WHITE);
}

TEST_F(DiagnosticPixels, PreviewHeadOnIsTheColourWhateverTheLights) {
    addObject(scene,
              makeObject(triangleAcrossZ(-3, 1, Facing::PlusZ), Surface{.colour = {0.5, 0.25, 1}}));
    addLight(scene, {{0, 0, -1}, {0, 0, 0}, 0});
    setAmbient(scene, {1, 1, 1});
    EXPECT_EQ(previewPixel(context(), lookDown()), (Vector3{0.5, 0.25, 1}));
}

TEST_F(DiagnosticPixels, PreviewScalesByCosineOfTheView) {
    addObject(scene,
              makeObject(triangleAcrossZ(-3, 10, Facing::PlusZ), Surface{.colour = {1, 1, 1}}));
    const Ray ray = makeRay({0, 0, 0}, {0, 0.6, -0.8});
    EXPECT_THAT(previewPixel(context(), ray), rt::test::IsNear(Vector3{0.8, 0.8, 0.8}, 1e-15));
}

struct NormalsCase {
    const char* name;
    PolygonGeometry polygon;
    Vector3 direction; // of the ray from the origin
    Vector3 colour;
    std::uint32_t packed;
};

class NormalsPixel : public DiagnosticPixels, public testing::WithParamInterface<NormalsCase> {};

TEST_P(NormalsPixel, MapsUnitNormalToColour) {
    const NormalsCase& c = GetParam();
    addObject(scene, makeObject(c.polygon));
    const Vector3 colour = normalsPixel(context(), makeRay({0, 0, 0}, c.direction));
    EXPECT_EQ(colour, c.colour);
    EXPECT_EQ(packPixel(colour), c.packed);
}

INSTANTIATE_TEST_SUITE_P(
    Pixels, NormalsPixel,
    testing::Values(NormalsCase{"FacingPlusZ",
                                triangleAcrossZ(-3, 1, Facing::PlusZ),
                                {0, 0, -1},
                                {0.5, 0.5, 1},
                                127 + 256 * 127 + 65536 * 255},
                    // Never turned towards the viewer: the back of a polygon shows its own normal.
                    NormalsCase{"FacingMinusZ",
                                triangleAcrossZ(-3, 1, Facing::MinusZ),
                                {0, 0, -1},
                                {0.5, 0.5, 0},
                                127 + 256 * 127},
                    // A wall in the plane x = 3 whose stored normal is (-16, 0, 0).
                    NormalsCase{"FacingMinusX",
                                makePolygon({{3, -1, -1}, {3, -1, 3}, {3, 3, -1}}),
                                {1, 0, 0},
                                {0, 0.5, 0.5},
                                0 + 256 * 127 + 65536 * 127}),
    [](const testing::TestParamInfo<NormalsCase>& info) { return info.param.name; });

struct DepthCase {
    const char* name;
    double distance;
    std::uint32_t grey;
};

class DepthPixel : public DiagnosticPixels, public testing::WithParamInterface<DepthCase> {};

TEST_P(DepthPixel, GreyIsDistanceOverTen) {
    const DepthCase& c = GetParam();
    addObject(scene, makeObject(triangleAcrossZ(-c.distance, 1, Facing::PlusZ)));
    const Vector3 colour = depthPixel(context(), lookDown());
    const double d = c.distance / 10;
    EXPECT_EQ(colour, (Vector3{d, d, d}));
    EXPECT_EQ(packPixel(colour), c.grey * 0x010101u);
}

INSTANTIATE_TEST_SUITE_P(Pixels, DepthPixel,
                         testing::Values(DepthCase{"Five", 5, 127},
                                         DepthCase{"TwoPointFiveFive", 2.55, 65},
                                         DepthCase{"Ten", 10, 255}, DepthCase{"Beyond", 40, 255}),
                         [](const testing::TestParamInfo<DepthCase>& info) {
                             return info.param.name;
                         });

TEST_F(DiagnosticPixels, DepthOfRayDirectionWithinTheDistance) {
    addObject(scene, makeObject(makeSphere({0, 0, -10}, 2)));
    EXPECT_EQ(depthPixel(context(), lookDown()), (Vector3{0.8, 0.8, 0.8}));
}

TEST_F(DiagnosticPixels, StopRequestMakesEveryRoutineSeeAMiss) {
    addObject(scene, makeObject(triangleAcrossZ(-3, 1, Facing::PlusZ)));
    stop = true;
    EXPECT_EQ(previewPixel(context(), lookDown()), BLACK);
    EXPECT_EQ(normalsPixel(context(), lookDown()), BLACK);
    EXPECT_EQ(depthPixel(context(), lookDown()), WHITE);
}

// The full render. The camera looks at the plane z = 0 from z = 100 through a
// window of 100 by 100 units centred on the origin, so in a 100 x 100 picture the
// ray through position (x, y) meets the plane at (x - 50, 50 - y, 0). Objects in
// that plane are white with reflectivity 0 under a white ambient light: each ray
// that meets one brings back exactly (1, 1, 1), and every other ray black.
class RenderPixel : public testing::Test, protected rt::test::RenderFixture {
protected:
    static constexpr int SIZE = 100;

    void SetUp() override {
        setCamera(scene, {0, 0, 0}, {50, 0, 0}, {0, 50, 0}, {0, 0, 100});
        setAmbient(scene, {1, 1, 1});
    }

    static Vector3 onPlane(double x, double y) { return {x - 50, 50 - y, 0}; }

    // The picture area x < a, as one large triangle whose edge x = a is a fan edge.
    void addLeftOf(double a) {
        addObject(scene, makeObject(makePolygon(
                             {onPlane(a, -1000), onPlane(a, 1000), onPlane(a - 2000, 0)})));
    }

    // The picture area y < b.
    void addAbove(double b) {
        addObject(scene, makeObject(makePolygon(
                             {onPlane(-1000, b), onPlane(1000, b), onPlane(0, b - 2000)})));
    }

    // A tiny triangle covering the picture position (x, y) and no other position on
    // the jitter lattice of steps of 0.002.
    void addSpeck(double x, double y) {
        const double h = 0.0005;
        addObject(scene, makeObject(makePolygon({onPlane(x - h, y - h), onPlane(x + 3 * h, y - h),
                                                 onPlane(x - h, y + 3 * h)})));
    }

    Vector3 render(int x, int y) { return renderPixel(context(), x, y, SIZE, SIZE); }

    Vector3 renderJittered(int x, int y, std::uint32_t clock) {
        const RenderContext jittered{scene, options, stop, random, clock};
        return renderPixel(jittered, x, y, SIZE, SIZE);
    }

    static Vector3 grey(double v) { return {v, v, v}; }
};

TEST_F(RenderPixel, EveryRayWhiteGivesWhiteInAllSettings) {
    addObject(scene, makeObject(makeSphere({0, 0, 0}, 1000)));
    for (AntiAliasMode mode :
         {AntiAliasMode::Off, AntiAliasMode::Uniform, AntiAliasMode::Jittered}) {
        selectAntiAliasMode(options, mode);
        EXPECT_EQ(render(10, 20), WHITE) << static_cast<int>(mode);
        EXPECT_EQ(renderJittered(10, 20, 5), WHITE) << static_cast<int>(mode);
    }
}

TEST_F(RenderPixel, NoAntiAliasFlagSetGivesRed) {
    addObject(scene, makeObject(makeSphere({0, 0, 0}, 1000)));
    options.antiAliasOff = false;
    options.antiAliasUniform = false;
    options.antiAliasJittered = false;
    EXPECT_EQ(render(10, 20), (Vector3{1, 0, 0}));
}

// Off traces the one ray through the pixel's corner (10, 20) itself.
TEST_F(RenderPixel, OffTracesThroughTheCorner) {
    addSpeck(10, 20);
    EXPECT_EQ(render(10, 20), WHITE);
    EXPECT_EQ(render(11, 20), BLACK);
}

// The uniform grid's columns are at x + 0.1, 0.3, ..., 0.9 and its rows likewise,
// so an edge just before or after a column or row moves the count by five.
struct GridEdgeCase {
    double edge;
    int samples;
};

void PrintTo(const GridEdgeCase& c, std::ostream* os) {
    *os << "edge at +" << c.edge << ", " << c.samples << " samples";
}

class UniformGrid : public RenderPixel, public testing::WithParamInterface<GridEdgeCase> {
protected:
    void SetUp() override {
        RenderPixel::SetUp();
        selectAntiAliasMode(options, AntiAliasMode::Uniform);
    }
};

TEST_P(UniformGrid, ColumnsSitAtCellCentres) {
    addLeftOf(10 + GetParam().edge);
    EXPECT_EQ(render(10, 20), grey(GetParam().samples / 25.0));
}

TEST_P(UniformGrid, RowsSitAtCellCentres) {
    addAbove(20 + GetParam().edge);
    EXPECT_EQ(render(10, 20), grey(GetParam().samples / 25.0));
}

INSTANTIATE_TEST_SUITE_P(Pixels, UniformGrid,
                         testing::Values(GridEdgeCase{0.0, 0}, GridEdgeCase{0.09, 0},
                                         GridEdgeCase{0.11, 5}, GridEdgeCase{0.29, 5},
                                         GridEdgeCase{0.31, 10}, GridEdgeCase{0.49, 10},
                                         GridEdgeCase{0.51, 15}, GridEdgeCase{0.69, 15},
                                         GridEdgeCase{0.71, 20}, GridEdgeCase{0.89, 20},
                                         GridEdgeCase{0.91, 25}, GridEdgeCase{1.5, 25}));

TEST_F(RenderPixel, UniformGridSamplesEachCellOnce) {
    selectAntiAliasMode(options, AntiAliasMode::Uniform);
    addSpeck(10.3, 20.7);
    EXPECT_EQ(render(10, 20), grey(1 / 25.0));
    addSpeck(10.9, 20.1);
    EXPECT_EQ(render(10, 20), grey(2 / 25.0));
}

// The uniform grid of any pixel in a picture of any shape: samples at (x + 0.1 +
// 0.2 i, y + 0.1 + 0.2 j) for i, j from 0 to 4, none at the cells' corners. The
// camera maps picture position (x, y) of a W x H picture to (x - W/2, H/2 - y, 0).
struct GridPixelCase {
    const char* name;
    int width, height;
    int x, y;
};

class UniformGridPositions : public testing::Test,
                             protected rt::test::RenderFixture,
                             public testing::WithParamInterface<GridPixelCase> {
protected:
    void SetUp() override {
        const GridPixelCase& c = GetParam();
        setCamera(scene, {0, 0, 0}, {c.width / 2.0, 0, 0}, {0, c.height / 2.0, 0}, {0, 0, 100});
        setAmbient(scene, {1, 1, 1});
        selectAntiAliasMode(options, AntiAliasMode::Uniform);
    }

    // A white speck around picture position (px, py), far smaller than a cell.
    void addSpeck(double px, double py) {
        const GridPixelCase& c = GetParam();
        const auto onPlane = [&c](double u, double v) {
            return Vector3{u - c.width / 2.0, c.height / 2.0 - v, 0};
        };
        const double h = 0.0005;
        addObject(scene,
                  makeObject(makePolygon({onPlane(px - h, py - h), onPlane(px + 3 * h, py - h),
                                          onPlane(px - h, py + 3 * h)})));
    }

    Vector3 render() {
        const GridPixelCase& c = GetParam();
        return renderPixel(context(), c.x, c.y, c.width, c.height);
    }
};

TEST_P(UniformGridPositions, EveryCellCentreIsSampled) {
    const GridPixelCase& c = GetParam();
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            addSpeck(c.x + 0.1 + 0.2 * i, c.y + 0.1 + 0.2 * j);
        }
    }
    EXPECT_EQ(render(), WHITE) << "every one of the 25 samples meets a speck";
}

TEST_P(UniformGridPositions, NoCellCornerIsSampled) {
    const GridPixelCase& c = GetParam();
    for (int i = 0; i <= 5; ++i) {
        for (int j = 0; j <= 5; ++j) {
            addSpeck(c.x + 0.2 * i, c.y + 0.2 * j);
        }
    }
    EXPECT_EQ(render(), BLACK);
}

INSTANTIATE_TEST_SUITE_P(Pixels, UniformGridPositions,
                         testing::Values(GridPixelCase{"Square", 100, 100, 37, 62},
                                         GridPixelCase{"FirstPixel", 100, 100, 0, 0},
                                         GridPixelCase{"LastPixel", 100, 100, 99, 99},
                                         GridPixelCase{"Wide", 200, 100, 150, 30},
                                         GridPixelCase{"Tall", 60, 120, 7, 101}),
                         [](const testing::TestParamInfo<GridPixelCase>& info) {
                             return info.param.name;
                         });

// The k-th jittered sample (i = k / 5 across, j = k % 5 down) takes the random
// pair number k of the generator seeded with the clock: x first, then y.
class JitteredGrid : public RenderPixel, public testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        RenderPixel::SetUp();
        selectAntiAliasMode(options, AntiAliasMode::Jittered);
    }

    // Where sample k of pixel (x, y) lies for the generator seeded with `clock`.
    static Vector3 samplePosition(int k, int x, int y, std::uint32_t clock) {
        Random r(clock);
        int rx = 0, ry = 0;
        for (int n = 0; n <= k; ++n) {
            rx = r.next() % 100;
            ry = r.next() % 100;
        }
        return {x + (k / 5) * 0.2 + rx / 500.0, y + (k % 5) * 0.2 + ry / 500.0, 0};
    }
};

TEST_P(JitteredGrid, SampleKTakesRandomPairK) {
    const std::uint32_t clock = 1718000000;
    const Vector3 p = samplePosition(GetParam(), 10, 20, clock);
    addSpeck(p.x, p.y);
    EXPECT_EQ(renderJittered(10, 20, clock), grey(1 / 25.0));
}

INSTANTIATE_TEST_SUITE_P(Pixels, JitteredGrid, testing::Values(0, 1, 4, 5, 12, 24));

// With the random values 0 and 99 the first sample of pixel (10, 20) lies at
// (10, 20.198), the farthest a sample gets from its cell's corner downwards.
TEST_F(JitteredGrid, FirstSampleWithZeroAndNinetyNine) {
    std::uint32_t clock = 0;
    for (;; ++clock) {
        Random r(clock);
        const int rx = r.next() % 100;
        const int ry = r.next() % 100;
        if (rx == 0 && ry == 99) {
            break;
        }
    }
    addSpeck(10, 20.196);
    EXPECT_EQ(renderJittered(10, 20, clock), BLACK);
    addSpeck(10, 20.198);
    EXPECT_EQ(renderJittered(10, 20, clock), grey(1 / 25.0));
}

// Every jittered pixel seeds the generator again from the clock: two pixels begun
// within the same second get the same pattern, soft shadows aside.
TEST_F(JitteredGrid, PixelsInTheSameSecondShareOffsets) {
    const std::uint32_t clock = 1718000000;
    const Vector3 first = samplePosition(0, 10, 20, clock);
    const Vector3 last = samplePosition(24, 10, 20, clock);
    addSpeck(first.x, first.y);
    addSpeck(last.x + 20, last.y + 20);
    EXPECT_EQ(renderJittered(10, 20, clock), grey(1 / 25.0));
    EXPECT_EQ(renderJittered(30, 40, clock), grey(1 / 25.0));
    EXPECT_EQ(renderJittered(30, 40, clock + 1), BLACK) << "another second, other offsets";
}

// A stop seen before the first sample traces nothing (no random pair is drawn after
// seeding) and still divides by 25: black, not NaN.
TEST_F(JitteredGrid, StopBeforeTheFirstSampleDrawsNothing) {
    addObject(scene, makeObject(makeSphere({0, 0, 0}, 1000)));
    stop = true;
    EXPECT_EQ(renderJittered(10, 20, 77), BLACK);
    Random seededOnly(77);
    EXPECT_EQ(random.next(), seededOnly.next());
}

TEST_F(RenderPixel, StopMakesEverySettingBlack) {
    addObject(scene, makeObject(makeSphere({0, 0, 0}, 1000)));
    stop = true;
    for (AntiAliasMode mode : {AntiAliasMode::Off, AntiAliasMode::Uniform}) {
        selectAntiAliasMode(options, mode);
        EXPECT_EQ(render(10, 20), BLACK) << static_cast<int>(mode);
    }
}

// The full render starts its rays in the air, whatever its index.
TEST_F(RenderPixel, PrimaryRaysStartInTheAir) {
    setAir(scene, 2.25, 1, {1, 1, 1});
    // Index 1.5 like the air: a ray from the air is taken as entering it and is
    // not attenuated by the sphere's own attenuation (0, 0, 0).
    addObject(scene, makeObject(makeSphere({0, 0, 0}, 1000),
                                Surface{.attenuation = {0, 0, 0}, .permittivity = 2.25}));
    EXPECT_EQ(render(10, 20), WHITE);
}

// A stop that lands while a grid pixel is being sampled ends the sampling and
// still divides by all 25 samples. Where exactly it lands cannot be arranged from
// outside, so the stop comes from another thread after a growing delay, and the
// samples begun are counted afterwards from the random pairs the grid drew.
TEST_F(JitteredGrid, StopInMidPixelDividesByTheWholeGrid) {
    // Every ray meets only the white sphere around the camera, after testing many
    // small spheres far off to the side, which makes each sample take a while.
    addObject(scene, makeObject(makeSphere({0, 0, 0}, 1000)));
    for (int i = 0; i < 20000; ++i) {
        addObject(scene, makeObject(makeSphere({5000.0 + i, 5000, 5000}, 0.5)));
    }
    constexpr std::uint32_t clock = 4242;
    const auto samplesBegun = [](Random after) {
        Random probe(clock);
        for (int pairs = 0; pairs <= 25; ++pairs) {
            Random a = after, b = probe;
            if (a.next() == b.next() && a.next() == b.next() && a.next() == b.next()) {
                return pairs;
            }
            probe.next();
            probe.next();
        }
        return -1;
    };
    bool stoppedMidPixel = false;
    for (int attempt = 0; attempt < 12 && !stoppedMidPixel; ++attempt) {
        stop = false;
        std::thread stopper([this, attempt] {
            std::this_thread::sleep_for(std::chrono::microseconds(500 << (attempt % 6)));
            stop = true;
        });
        const Vector3 colour = renderJittered(10, 20, clock);
        stopper.join();
        const int begun = samplesBegun(random);
        ASSERT_GE(begun, 0) << "the grid drew numbers other than its pairs";
        // The sample in progress may have seen the stop in its search (black).
        EXPECT_TRUE(colour.x == begun / 25.0 || colour.x == (begun - 1) / 25.0)
            << begun << " samples begun, colour " << colour.x;
        EXPECT_EQ(colour, grey(colour.x));
        stoppedMidPixel = begun > 0 && begun < 25;
    }
    if (!stoppedMidPixel) {
        GTEST_SKIP() << "no stop landed inside the pixel";
    }
}
