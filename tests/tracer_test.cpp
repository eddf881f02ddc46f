// Tests of traceRay: the Fresnel split at glass, total internal reflection, the
// depth budget, which side of a surface a ray is on, and attenuation.
#include <cmath>

#include <gtest/gtest.h>

#include "shading/tracer.h"
#include "test_support.h"

using namespace rt;
using rt::test::Facing;
using rt::test::makeObject;
using rt::test::Surface;
using rt::test::triangleAcrossZ;

namespace {

// No lights and a white ambient light: an object of reflectivity 0 then returns
// its own colour, which makes it a marker for the rays that reach it.
class Tracer : public testing::Test, protected rt::test::RenderFixture {
protected:
    void SetUp() override { setAmbient(scene, {1, 1, 1}); }

    Vector3 trace(Vector3 origin, Vector3 direction, double mediumIndex = 1.0,
                  int depth = MAX_TRACE_DEPTH) {
        return traceRay(context(), depth, makeRay(origin, direction), mediumIndex);
    }
};

const Surface GLASS{.colour = {0, 0, 0}, .reflectivity = 1, .permittivity = 2.25};

} // namespace

TEST_F(Tracer, MissIsBlack) {
    addObject(scene, makeObject(makeSphere({0, 0, -10}, 1)));
    EXPECT_EQ(trace({0, 0, 0}, {0, 0, 1}), (Vector3{0, 0, 0}));
}

TEST_F(Tracer, NegativeDepthIsBlackWithoutSearch) {
    addObject(scene, makeObject(makeSphere({0, 0, 10}, 1)));
    EXPECT_EQ(trace({0, 0, 0}, {0, 0, 1}, 1.0, -1), (Vector3{0, 0, 0}));
}

TEST_F(Tracer, StopRequestGivesBlack) {
    addObject(scene, makeObject(makeSphere({0, 0, 10}, 1)));
    stop = true;
    EXPECT_EQ(trace({0, 0, 0}, {0, 0, 1}), (Vector3{0, 0, 0}));
}

// Glass (index 1.5) between two markers: seen head-on from the air it reflects
// F = 0.04 towards the red marker behind the eye and lets 0.96 through to the
// green marker beyond it.
struct FresnelCase {
    const char* name;
    double reflectivity;
    bool reflection;
    bool transmission;
    Vector3 expected;
};

class HeadOnGlass : public Tracer, public testing::WithParamInterface<FresnelCase> {};

TEST_P(HeadOnGlass, SplitsReflectivityByFresnel) {
    const FresnelCase& c = GetParam();
    Surface glass = GLASS;
    glass.reflectivity = c.reflectivity;
    addObject(scene, makeObject(triangleAcrossZ(5, 1, Facing::MinusZ), glass));
    addObject(scene,
              makeObject(triangleAcrossZ(10, 1, Facing::MinusZ), Surface{.colour = {0, 1, 0}}));
    addObject(scene,
              makeObject(triangleAcrossZ(-5, 1, Facing::PlusZ), Surface{.colour = {1, 0, 0}}));
    options.reflection = c.reflection;
    options.transmission = c.transmission;
    EXPECT_THAT(trace({0, 0, 0}, {0, 0, 1}), rt::test::IsNear(c.expected, 1e-15));
}

INSTANTIATE_TEST_SUITE_P(
    TraceRay, HeadOnGlass,
    testing::Values(FresnelCase{"Both", 1, true, true, {0.04, 0.96, 0}},
                    FresnelCase{"HalfReflectivity", 0.5, true, true, {0.02, 0.48, 0}},
                    // Without transmission glass is a mirror of its full reflectivity.
                    FresnelCase{"TransmissionOff", 1, true, false, {1, 0, 0}},
                    FresnelCase{"TransmissionOffHalf", 0.5, true, false, {0.5, 0, 0}},
                    // The split does not depend on the reflection option.
                    FresnelCase{"ReflectionOff", 1, false, true, {0, 0.96, 0}},
                    FresnelCase{"Neither", 1, false, false, {0, 0, 0}}),
    [](const testing::TestParamInfo<FresnelCase>& info) { return info.param.name; });

TEST_F(Tracer, ReflectivityZeroGivesLocalColourOnly) {
    setAmbient(scene, {0, 0, 0});
    addObject(scene, makeObject(triangleAcrossZ(0, 50, Facing::PlusZ),
                                Surface{.colour = {0.5, 0.5, 0.5}, .shininess = 0}));
    // A lit marker where the mirror ray would go.
    addObject(scene, makeObject(triangleAcrossZ(20, 50, Facing::MinusZ)));
    addLight(scene, {{0, 0, 10}, {1, 1, 1}, 0});
    // Diffuse 0.5 and neither highlight nor reflection.
    EXPECT_EQ(trace({0, 0, 5}, {0, 0, -1}), (Vector3{0.5, 0.5, 0.5}));
}

TEST_F(Tracer, RaysLeavingTheSceneAddNothing) {
    Surface glass = GLASS;
    glass.colour = {0.5, 0.25, 0.125};
    addObject(scene, makeObject(triangleAcrossZ(5, 1, Facing::MinusZ), glass));
    EXPECT_EQ(trace({0, 0, 0}, {0, 0, 1}), (Vector3{0.5, 0.25, 0.125}));
}

// Inside a white sphere of index 1.5 and reflectivity r, a ray meeting the
// surface with sine 0.8 (above 1/1.5) is totally reflected, and every reflection
// meets the surface at the same angle: each level adds the local colour 1 with
// weight r^level, down to depth 0.
struct TotalReflectionCase {
    const char* name;
    double reflectivity;
    int depth;
    double expected;
};

class TotalInternalReflection : public Tracer,
                                public testing::WithParamInterface<TotalReflectionCase> {};

TEST_P(TotalInternalReflection, ReflectsWholeReflectivityAtEveryLevel) {
    const TotalReflectionCase& c = GetParam();
    addObject(scene, makeObject(makeSphere({0, 0, 0}, 1),
                                Surface{.reflectivity = c.reflectivity, .permittivity = 2.25}));
    const double expected = c.expected;
    EXPECT_EQ(trace({0, 0.8, 0}, {1, 0, 0}, 1.5, c.depth), (Vector3{expected, expected, expected}));
}

INSTANTIATE_TEST_SUITE_P(
    TraceRay, TotalInternalReflection,
    testing::Values(TotalReflectionCase{"DepthMinusOne", 1, -1, 0},
                    TotalReflectionCase{"DepthZeroIsStillShaded", 1, 0, 1},
                    TotalReflectionCase{"DepthOne", 1, 1, 2},
                    TotalReflectionCase{"FullBudgetElevenLevels", 1, MAX_TRACE_DEPTH, 11},
                    TotalReflectionCase{"HalfReflectivity", 0.5, MAX_TRACE_DEPTH, 2 - 1.0 / 1024}),
    [](const testing::TestParamInfo<TotalReflectionCase>& info) { return info.param.name; });

// Head-on from inside there is no total reflection: each bounce keeps only F of
// the light and the rest leaves the sphere into the black background.
TEST_F(Tracer, HeadOnFromInsideIsPartlyTransmitted) {
    addObject(scene, makeObject(makeSphere({0, 0, 0}, 1),
                                Surface{.reflectivity = 1, .permittivity = 2.25}));
    const Vector3 colour = trace({0, 0, 0}, {1, 0, 0}, 1.5);
    const double f = 0.04;
    const double expected = (1 - std::pow(f, 11)) / (1 - f);
    EXPECT_THAT(colour, rt::test::IsNear(Vector3{expected, expected, expected}, 1e-14));
}

// A white sphere of radius 2 traced from its centre: the ray crosses 2 units of
// whatever medium it is taken to travel in.
struct MediumCase {
    const char* name;
    double permittivity;
    double mediumIndex;
    bool attenuationOption;
    Vector3 expected;
};

class MediumCrossed : public Tracer, public testing::WithParamInterface<MediumCase> {};

TEST_P(MediumCrossed, AttenuatesBySideOfSurface) {
    const MediumCase& c = GetParam();
    setAir(scene, 1, 1, {1, 0.5, 1});
    addObject(scene, makeObject(makeSphere({0, 0, 0}, 2), Surface{.attenuation = {0.5, 1, 1},
                                                                  .permittivity = c.permittivity}));
    options.attenuation = c.attenuationOption;
    EXPECT_EQ(trace({0, 0, 0}, {0, 0, 1}, c.mediumIndex), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    TraceRay, MediumCrossed,
    testing::Values(
        // Inside an object of attenuation (0.5, 1, 1), 2 units quarter the red.
        MediumCase{"InsideObject", 2.25, 1.5, true, {0.25, 1, 1}},
        // Taken to be in the air: the air's attenuation (1, 0.5, 1) applies.
        MediumCase{"InAir", 2.25, 1.0, true, {1, 0.25, 1}},
        // An object with the air's index is never entered: its attenuation never applies.
        MediumCase{"SameIndexAsAir", 1, 1.0, true, {1, 0.25, 1}},
        MediumCase{"OptionOff", 2.25, 1.5, false, {1, 1, 1}}),
    [](const testing::TestParamInfo<MediumCase>& info) { return info.param.name; });

// A glass sphere between the eye and a green marker: the refracted ray carries
// index 1.5 inside and the air's index again after leaving, reaching the marker.
TEST_F(Tracer, RefractedRayCrossesGlassSphereHeadOn) {
    Surface glass = GLASS;
    glass.reflectivity = 1;
    addObject(scene, makeObject(makeSphere({0, 0, 5}, 1), glass));
    addObject(scene,
              makeObject(triangleAcrossZ(10, 1, Facing::MinusZ), Surface{.colour = {0, 1, 0}}));
    const Vector3 colour = trace({0, 0, 0}, {0, 0, 1});
    // Through two surfaces: 0.96 squared, plus the light bouncing inside the sphere.
    EXPECT_GT(colour.y, 0.96 * 0.96);
    EXPECT_LT(colour.y, 0.96 * 0.96 + 0.002);
    EXPECT_EQ(colour.x, 0.0);
}
