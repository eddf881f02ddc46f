// Tests of shadeLocal: hard shadows, soft shadows sampled on the light's disc,
// shadows off, the ambient term, and the random numbers that sampling consumes.
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "shading/light_loop.h"
#include "test_support.h"

namespace rt {
// Names the shadow mode in the listing of the combined table below.
void PrintTo(ShadowMode mode, std::ostream* os) {
    *os << (mode == ShadowMode::Hard ? "Hard" : mode == ShadowMode::Soft ? "Soft" : "Off");
}
} // namespace rt

using namespace rt;
using rt::test::Facing;
using rt::test::makeObject;
using rt::test::Surface;
using rt::test::triangleAcrossZ;

namespace {

// Specular, ambient and attenuation off: a white light on a white surface facing it
// gives exactly 1 per channel, so results count the light that gets through.
class LightLoop : public testing::Test, protected rt::test::RenderFixture {
protected:
    void SetUp() override {
        options.specular = false;
        options.ambient = false;
        options.attenuation = false;
    }

    // The shaded point: the origin, on a white floor facing +z, seen from above.
    Ray viewFloor() {
        addObject(scene, makeObject(triangleAcrossZ(0, 50, Facing::PlusZ)));
        return searched({0, 0, 5}, {0, 0, -1});
    }

    Vector3 shade(const Ray& ray, Vector3 normal) {
        return shadeLocal(context(), test::surfacePointOf(scene, ray, 0, normal, {1, 1, 1}));
    }

    void useShadows(ShadowMode mode) { selectShadowMode(options, mode); }
};

const Vector3 WHITE{1, 1, 1};
const Vector3 BLACK{0, 0, 0};

} // namespace

struct BlockerCase {
    const char* name;
    Shape blocker;
    Surface material;
    Vector3 expected;
};

class HardAndSoftPointShadows
    : public LightLoop,
      public testing::WithParamInterface<std::tuple<ShadowMode, BlockerCase>> {};

// A soft light of radius 0 puts every sample on its centre: all or nothing, as hard.
TEST_P(HardAndSoftPointShadows, LightIsWhollyThereOrGone) {
    const auto& [mode, c] = GetParam();
    useShadows(mode);
    const Ray ray = viewFloor();
    addObject(scene, makeObject(c.blocker, c.material));
    addLight(scene, {{0, 0, 10}, WHITE, 0});
    EXPECT_EQ(shade(ray, {0, 0, 1}), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    ShadeLocal, HardAndSoftPointShadows,
    testing::Combine(
        testing::Values(ShadowMode::Hard, ShadowMode::Soft),
        testing::Values(
            BlockerCase{"Between", triangleAcrossZ(5, 1, Facing::MinusZ), {}, BLACK},
            BlockerCase{"BeyondTheLight", triangleAcrossZ(15, 1, Facing::MinusZ), {}, WHITE},
            // Its distance equals the light's: that blocks.
            BlockerCase{"ThroughTheLight", triangleAcrossZ(10, 1, Facing::MinusZ), {}, BLACK},
            BlockerCase{"OpaqueSphere", makeSphere({0, 0, 5}, 1), {}, BLACK},
            // Light never passes through a transparent object.
            BlockerCase{"GlassSphere", makeSphere({0, 0, 5}, 1),
                        Surface{.reflectivity = 1, .permittivity = 2.25}, BLACK},
            BlockerCase{"Beside", makeSphere({3, 0, 5}, 1), {}, WHITE})),
    [](const testing::TestParamInfo<std::tuple<ShadowMode, BlockerCase>>& info) {
        return std::string(std::get<0>(info.param) == ShadowMode::Hard ? "Hard" : "Soft") +
               std::get<1>(info.param).name;
    });

TEST_F(LightLoop, ShadowsOffIgnoreBlockers) {
    useShadows(ShadowMode::Off);
    const Ray ray = viewFloor();
    addObject(scene, makeObject(triangleAcrossZ(5, 1, Facing::MinusZ)));
    addLight(scene, {{0, 0, 10}, WHITE, 0});
    EXPECT_EQ(shade(ray, {0, 0, 1}), WHITE);
}

// A light inside a closed sphere lights its outside only when shadows are off.
TEST_F(LightLoop, LightInsideClosedObject) {
    addObject(scene, makeObject(makeSphere({0, 0, 0}, 1)));
    addLight(scene, {{0, 0, 0}, WHITE, 0});
    const Ray ray = searched({0, 0, 5}, {0, 0, -1});
    useShadows(ShadowMode::Off);
    EXPECT_EQ(shade(ray, {0, 0, 1}), WHITE);
    useShadows(ShadowMode::Hard);
    EXPECT_EQ(shade(ray, {0, 0, 1}), BLACK);
}

TEST_F(LightLoop, LightsAddUpInListOrder) {
    const Ray ray = viewFloor();
    addObject(scene, makeObject(makeSphere({-5, 0, 5}, 1))); // shades the second light only
    addLight(scene, {{0, 0, 10}, {0.5, 0, 0}, 0});
    addLight(scene, {{-10, 0, 10}, {0, 0.25, 0}, 0});
    addLight(scene, {{10, 0, 10}, {0, 0, 0.125}, 0});
    const double slant = std::sqrt(0.5); // |L . N| for the two lights at 45 degrees
    EXPECT_THAT(shade(ray, {0, 0, 1}), rt::test::IsNear(Vector3{0.5, 0, 0.125 * slant}, 1e-16));
}

// The ray's origin sits on the far side when the given normal points away from the
// viewer: the surface then blocks lights on the viewer's side and not the others.
TEST_F(LightLoop, NormalAwayFromViewerMovesShadowOriginBehindSurface) {
    addObject(scene, makeObject(triangleAcrossZ(0, 50, Facing::MinusZ)));
    const Ray ray = searched({0, 0, 5}, {0, 0, -1});
    addLight(scene, {{0, 0, 10}, WHITE, 0});
    EXPECT_EQ(shade(ray, {0, 0, -1}), BLACK);
    scene.lights[0].position = {0, 0, -10};
    EXPECT_EQ(shade(ray, {0, 0, -1}), WHITE);
}

TEST_F(LightLoop, StopRequestLetsEveryLightThrough) {
    const Ray ray = viewFloor();
    addObject(scene, makeObject(triangleAcrossZ(5, 1, Facing::MinusZ)));
    addLight(scene, {{0, 0, 10}, WHITE, 0});
    stop = true;
    EXPECT_EQ(shade(ray, {0, 0, 1}), WHITE);
}

struct AmbientCase {
    const char* name;
    bool ambientOption;
    bool lightBlocked;
    Vector3 expected;
};

class Ambient : public LightLoop, public testing::WithParamInterface<AmbientCase> {};

// A surface of colour (1, 0.5, 0) under ambient light (0.2, 0.2, 0.2) receives
// (0.2, 0.1, 0) on top of its lights, whatever the shadows.
TEST_P(Ambient, AddedOnceAfterTheLights) {
    const AmbientCase& c = GetParam();
    options.ambient = c.ambientOption;
    addObject(scene,
              makeObject(triangleAcrossZ(0, 50, Facing::PlusZ), Surface{.colour = {1, 0.5, 0}}));
    const Ray ray = searched({0, 0, 5}, {0, 0, -1});
    setAmbient(scene, {0.2, 0.2, 0.2});
    addLight(scene, {{0, 0, 10}, {0.5, 0.5, 0.5}, 0});
    if (c.lightBlocked) {
        addObject(scene, makeObject(makeSphere({0, 0, 5}, 1)));
    }
    EXPECT_EQ(shade(ray, {0, 0, 1}), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    ShadeLocal, Ambient,
    // The lit case is the light's (0.5, 0.25, 0) plus the ambient (0.2, 0.1, 0).
    testing::Values(AmbientCase{"LitPlusAmbient", true, false, {0.5 + 0.2, 0.25 + 0.1, 0}},
                    AmbientCase{"BlockedStillAmbient", true, true, {0.2, 0.1, 0}},
                    AmbientCase{"OptionOff", false, false, {0.5, 0.25, 0}},
                    AmbientCase{"OptionOffBlocked", false, true, {0, 0, 0}}),
    [](const testing::TestParamInfo<AmbientCase>& info) { return info.param.name; });

TEST_F(LightLoop, AmbientWithoutLights) {
    options.ambient = true;
    addObject(scene, makeObject(makeSphere({0, 0, 0}, 1), Surface{.colour = {1, 0.5, 0}}));
    const Ray ray = searched({0, 0, 5}, {0, 0, -1});
    setAmbient(scene, {0.2, 0.2, 0.2});
    EXPECT_EQ(shade(ray, {0, 0, 1}), (Vector3{0.2, 0.1, 0}));
    setAmbient(scene, {0, 0, 0});
    EXPECT_EQ(shade(ray, {0, 0, 1}), BLACK);
}

// Soft shadows: with the light straight above the floor, L = (0, 0, 1), the disc's
// axes are U = (0, 1, 0) and W = (-1, 0, 0), so the sample at angle theta and
// radius rho lies at (-rho sin theta, rho cos theta) from the light's centre. A
// blocker in the plane z = 9 meets the shadow ray towards the sample at that
// offset times (9 - 0.0001) / 10.
struct SoftBlockerCase {
    const char* name;
    PolygonGeometry blocker;
    std::function<bool(double x, double y)> blocks; // at the sample's offset on the disc
};

class SoftShadowSamples : public LightLoop, public testing::WithParamInterface<SoftBlockerCase> {};

TEST_P(SoftShadowSamples, FractionOfUnblockedSamples) {
    const SoftBlockerCase& c = GetParam();
    useShadows(ShadowMode::Soft);
    random.seed(20240601);
    const Ray ray = viewFloor();
    addObject(scene, makeObject(c.blocker));
    addLight(scene, {{0, 0, 10}, WHITE, 1});

    // The samples that the light loop will draw: angle first, then radius.
    Random probe = random;
    int unblocked = 0;
    for (int i = 0; i < SOFT_SHADOW_SAMPLES; ++i) {
        const double theta = (probe.next() / 32767.0) * 6.2831853;
        const double rho = std::sqrt(probe.next() / 32767.0);
        if (!c.blocks(-rho * std::sin(theta), rho * std::cos(theta))) {
            ++unblocked;
        }
    }
    ASSERT_GT(unblocked, 0);
    ASSERT_LT(unblocked, SOFT_SHADOW_SAMPLES);

    const double expected = unblocked / 64.0;
    EXPECT_EQ(shade(ray, {0, 0, 1}), (Vector3{expected, expected, expected}));
    EXPECT_EQ(random.next(), probe.next()) << "two numbers per sample, no more";
}

namespace {

// Where the shadow ray towards offset v crosses the blocker's plane.
double atBlocker(double v) {
    return v * ((9 - 0.0001) / 10);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    ShadeLocal, SoftShadowSamples,
    testing::Values(
        // The half y > 0 (the fan edge along y = 0 is not part of it).
        SoftBlockerCase{"HalfDisc", makePolygon({{-100, 0, 9}, {100, 0, 9}, {0, 100, 9}}),
                        [](double, double y) { return y > 0; }},
        // The quarter x > 0, y > 0.
        SoftBlockerCase{"QuarterDisc", makePolygon({{0, 0, 9}, {100, 0, 9}, {0, 100, 9}}),
                        [](double x, double y) { return x > 0 && y > 0; }},
        // A square around the centre: tells how the samples spread along the radius.
        SoftBlockerCase{
            "CentralSquare",
            makePolygon({{-0.4, -0.4, 9}, {0.4, -0.4, 9}, {0.4, 0.4, 9}, {-0.4, 0.4, 9}}),
            [](double x, double y) {
                return std::fabs(atBlocker(x)) < 0.4 && std::fabs(atBlocker(y)) < 0.4;
            }}),
    [](const testing::TestParamInfo<SoftBlockerCase>& info) { return info.param.name; });

TEST_F(LightLoop, SoftLightSeenWholeGivesFullTerm) {
    useShadows(ShadowMode::Soft);
    const Ray ray = viewFloor();
    addLight(scene, {{0, 0, 10}, WHITE, 3});
    EXPECT_EQ(shade(ray, {0, 0, 1}), WHITE);
}

// The term is computed towards the light's centre, not towards each sample.
TEST_F(LightLoop, SoftTermUsesDirectionToCentre) {
    useShadows(ShadowMode::Soft);
    const Ray ray = viewFloor();
    addLight(scene, {{0, 6, 8}, WHITE, 5});
    EXPECT_THAT(shade(ray, {0, 0, 1}), rt::test::IsNear(Vector3{0.8, 0.8, 0.8}, 1e-14));
}

struct SampleCountCase {
    const char* name;
    AntiAliasMode antiAlias;
    int samples;
};

class SoftSampleCount : public LightLoop, public testing::WithParamInterface<SampleCountCase> {};

// Each soft-shadowed light draws two numbers per sample, blocked or not.
TEST_P(SoftSampleCount, FollowsAntiAliasing) {
    useShadows(ShadowMode::Soft);
    selectAntiAliasMode(options, GetParam().antiAlias);
    random.seed(7);
    const Ray ray = viewFloor();
    addObject(scene, makeObject(makePolygon({{-100, 0, 9}, {100, 0, 9}, {0, 100, 9}})));
    addLight(scene, {{0, 0, 10}, WHITE, 1});
    addLight(scene, {{0, 0, 20}, WHITE, 1});
    Random probe = random;
    shade(ray, {0, 0, 1});
    for (int i = 0; i < 2 * 2 * GetParam().samples; ++i) {
        probe.next();
    }
    EXPECT_EQ(random.next(), probe.next());
}

INSTANTIATE_TEST_SUITE_P(ShadeLocal, SoftSampleCount,
                         testing::Values(SampleCountCase{"AntiAliasOff", AntiAliasMode::Off, 64},
                                         SampleCountCase{"Uniform", AntiAliasMode::Uniform, 16},
                                         SampleCountCase{"Jittered", AntiAliasMode::Jittered, 16}),
                         [](const testing::TestParamInfo<SampleCountCase>& info) {
                             return info.param.name;
                         });

TEST_F(LightLoop, HardShadowsDrawNoRandomNumbers) {
    useShadows(ShadowMode::Hard);
    random.seed(7);
    const Ray ray = viewFloor();
    addLight(scene, {{0, 0, 10}, WHITE, 1});
    Random probe = random;
    shade(ray, {0, 0, 1});
    EXPECT_EQ(random.next(), probe.next());
}

// Soft shadows towards a light in any direction, including exactly along -x, where
// the usual auxiliary axis is parallel to L: the samples must stay on the disc.
class SoftShadowDirection : public LightLoop, public testing::WithParamInterface<Vector3> {
protected:
    Vector3 dir, e1, e2;

    void SetUp() override {
        LightLoop::SetUp();
        useShadows(ShadowMode::Soft);
        random.seed(99);
        dir = GetParam();
        const Vector3 helper = std::fabs(dir.z) < 0.9 ? Vector3{0, 0, 1} : Vector3{1, 0, 0};
        e1 = normalize(cross(dir, helper));
        e2 = cross(dir, e1);
        // The shaded object is out of the way; only its colour is read.
        addObject(scene, makeObject(makeSphere({100, 100, 100}, 1)));
        addLight(scene, {dir * 10.0, WHITE, 1});
    }

    // A ray from the light's side that hit object 0 at the origin.
    Ray shadedPoint() const {
        Ray ray = makeRay(dir * 5.0, -dir);
        ray.hitPoint = {0, 0, 0};
        ray.objectIndex = 0;
        return ray;
    }

    // The quadrilateral spanned by (a, b) to (c, d) in the plane 9 units along dir.
    PolygonGeometry patch(double a, double b, double c, double d) const {
        const Vector3 centre = dir * 9.0;
        return makePolygon({centre + e1 * a + e2 * b, centre + e1 * c + e2 * b,
                            centre + e1 * c + e2 * d, centre + e1 * a + e2 * d});
    }
};

TEST_P(SoftShadowDirection, UnblockedDiscGivesFullLightWithoutNaN) {
    EXPECT_THAT(shade(shadedPoint(), dir), rt::test::IsNear(WHITE, 1e-15));
}

TEST_P(SoftShadowDirection, BlockerCoveringTheDiscBlocksEverySample) {
    addObject(scene, makeObject(patch(-5, -5, 5, 5)));
    EXPECT_EQ(shade(shadedPoint(), dir), BLACK);
}

// A frame with a hole of half-width 1 just in front of the light lets every sample
// through (their offsets there are at most 0.9), so all samples lie on the disc.
TEST_P(SoftShadowDirection, SamplesStayWithinTheRadius) {
    addObject(scene, makeObject(patch(1, -50, 50, 50)));
    addObject(scene, makeObject(patch(-50, -50, -1, 50)));
    addObject(scene, makeObject(patch(-1, 1, 1, 50)));
    addObject(scene, makeObject(patch(-1, -50, 1, -1)));
    EXPECT_THAT(shade(shadedPoint(), dir), rt::test::IsNear(WHITE, 1e-15));
}

// A blocker over half of the disc stops some samples and not others, so the
// samples are spread across the disc.
TEST_P(SoftShadowDirection, HalfBlockerBlocksSomeSamples) {
    addObject(scene, makeObject(patch(0, -50, 50, 50)));
    const Vector3 result = shade(shadedPoint(), dir);
    EXPECT_GT(result.x, 0.0);
    EXPECT_LT(result.x, 1.0);
}

INSTANTIATE_TEST_SUITE_P(ShadeLocal, SoftShadowDirection,
                         testing::Values(Vector3{-1, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 0, 1},
                                         Vector3{0, -1, 0}, Vector3{1.0 / 3, 2.0 / 3, 2.0 / 3}));
