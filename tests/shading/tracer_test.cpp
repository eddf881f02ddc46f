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

    // `glass` at z = 5, facing the eye at the origin, a green marker beyond it and
    // a red one behind the eye.
    void addGlassBetweenMarkers(const Surface& glass) {
        addObject(scene, makeObject(triangleAcrossZ(5, 1, Facing::MinusZ), glass));
        addObject(scene,
                  makeObject(triangleAcrossZ(10, 1, Facing::MinusZ), Surface{.colour = {0, 1, 0}}));
        addObject(scene,
                  makeObject(triangleAcrossZ(-5, 1, Facing::PlusZ), Surface{.colour = {1, 0, 0}}));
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
    addGlassBetweenMarkers(glass);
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

// Head-on (cos i = cos t = 1) the two amplitude ratios are a = (mu - eta)/(mu + eta)
// and b = -a, so F = a^2 with mu = mu1/mu2 and eta = n1/n2: the permeabilities
// count as much as the indices.
struct MagneticCase {
    const char* name;
    double airPermittivity, airPermeability;
    double permittivity, permeability;
    double reflectance;
};

class HeadOnMagneticGlass : public Tracer, public testing::WithParamInterface<MagneticCase> {};

TEST_P(HeadOnMagneticGlass, PermeabilityRatioEntersTheSplit) {
    const MagneticCase& c = GetParam();
    setAir(scene, c.airPermittivity, c.airPermeability, {1, 1, 1});
    Surface glass = GLASS;
    glass.permittivity = c.permittivity;
    glass.permeability = c.permeability;
    addGlassBetweenMarkers(glass);
    const double f = c.reflectance;
    EXPECT_THAT(trace({0, 0, 0}, {0, 0, 1}), rt::test::IsNear(Vector3{f, 1 - f, 0}, 1e-15));
}

INSTANTIATE_TEST_SUITE_P(
    TraceRay, HeadOnMagneticGlass,
    testing::Values(
        // n2 = 1.5, eta = 2/3, mu = 1/2.25 = 4/9: a = (4/9 - 6/9)/(10/9) = -0.2, F = 0.04.
        // The ratio turned over (2.25) would give a = 0.543, F = 0.295.
        MagneticCase{"MagneticOnly", 1, 1, 1, 2.25, 0.04},
        // n2 = 2, eta = 1/2, mu = 1/2: a = 0, nothing is reflected (matched
        // impedances). Turned over, mu = 2 gives a = 0.6, F = 0.36.
        MagneticCase{"MatchedImpedance", 1, 1, 2, 2, 0},
        // Air of index 1 with permeability 2, glass of index 1.5 and permeability 1:
        // eta = 2/3, mu = 2: a = (2 - 2/3)/(8/3) = 0.5, F = 0.25 (turned over: 0.020).
        MagneticCase{"MagneticAir", 0.5, 2, 2.25, 1, 0.25}),
    [](const testing::TestParamInfo<MagneticCase>& info) { return info.param.name; });

// Leaving a sphere head-on from its centre: mu = mu_object / mu_air and eta = n/1.
// Each bounce inside keeps F of the light, so the colour is (1 - F^11)/(1 - F).
struct MagneticInsideCase {
    const char* name;
    double permittivity, permeability;
    double reflectance;
};

class HeadOnFromInsideMagnetic : public Tracer,
                                 public testing::WithParamInterface<MagneticInsideCase> {};

TEST_P(HeadOnFromInsideMagnetic, PermeabilityRatioEntersTheSplit) {
    const MagneticInsideCase& c = GetParam();
    addObject(scene, makeObject(makeSphere({0, 0, 0}, 1), Surface{.reflectivity = 1,
                                                                  .permittivity = c.permittivity,
                                                                  .permeability = c.permeability}));
    const double n = std::sqrt(c.permittivity * c.permeability);
    const double f = c.reflectance;
    const double expected = f == 0 ? 1 : (1 - std::pow(f, 11)) / (1 - f);
    EXPECT_THAT(trace({0, 0, 0}, {1, 0, 0}, n),
                rt::test::IsNear(Vector3{1, 1, 1} * expected, 1e-14));
}

INSTANTIATE_TEST_SUITE_P(
    TraceRay, HeadOnFromInsideMagnetic,
    testing::Values(
        // eta = 1.5, mu = 2.25: a = (2.25 - 1.5)/3.75 = 0.2, F = 0.04 (turned over: 0.295).
        MagneticInsideCase{"MagneticOnly", 1, 2.25, 0.04},
        // eta = 2, mu = 2: a = 0, the ray leaves whole after the local colour 1.
        MagneticInsideCase{"MatchedImpedance", 2, 2, 0}),
    [](const testing::TestParamInfo<MagneticInsideCase>& info) { return info.param.name; });

// Oblique incidence on glass of index 4/3 at z = 5 from the origin along (0.8, 0, 0.6):
// c = cos i = 0.6, eta = 3/4, k = 1 - (9/16)(1 - 0.36) = 0.64, cos t = 0.8. The
// reflected ray goes to a blue marker behind the eye, the refracted one, along
// T = (0.35 N + 0.75 (0.8, 0, 0.6)) = (0.6, 0, 0.8), to a green marker at z = 6 that
// dims green by 0.5 per unit crossed: from the start 0.0001 past the glass that is
// 0.9999/0.8 units. So blue = F and green = (1 - F) 0.5^(0.9999/0.8).
struct ObliqueCase {
    const char* name;
    double permittivity, permeability; // both of index 4/3
    double reflectance;
};

class ObliqueGlass : public Tracer, public testing::WithParamInterface<ObliqueCase> {};

TEST_P(ObliqueGlass, SplitsByBothCosinesAndBendsTowardTheNormal) {
    const ObliqueCase& c = GetParam();
    addObject(scene, makeObject(triangleAcrossZ(5, 50, Facing::MinusZ),
                                Surface{.colour = {0, 0, 0},
                                        .reflectivity = 1,
                                        .permittivity = c.permittivity,
                                        .permeability = c.permeability}));
    addObject(scene, makeObject(triangleAcrossZ(6, 50, Facing::MinusZ),
                                Surface{.colour = {0, 1, 0}, .attenuation = {1, 0.5, 1}}));
    addObject(scene,
              makeObject(triangleAcrossZ(-5, 50, Facing::PlusZ), Surface{.colour = {0, 0, 1}}));
    options.attenuation = true;
    const double f = c.reflectance;
    const Vector3 expected{0, (1 - f) * std::pow(0.5, 0.9999 / 0.8), f};
    EXPECT_THAT(trace({0, 0, 0}, {0.8, 0, 0.6}), rt::test::IsNear(expected, 1e-12));
}

INSTANTIATE_TEST_SUITE_P(
    TraceRay, ObliqueGlass,
    testing::Values(
        // Brewster's angle (tan i = 4/3): a = (0.6 - 0.75 * 0.8)/(...) = 0,
        // b = (0.75 * 0.6 - 0.8)/(0.45 + 0.8) = -0.28, F = 0.28^2 / 2 = 0.0392.
        ObliqueCase{"BrewsterAngle", 16.0 / 9.0, 1, 0.0392},
        // mu = 1/2: a = (0.3 - 0.6)/(0.3 + 0.6) = -1/3, b = (0.45 - 0.4)/(0.45 + 0.4) =
        // 1/17, F = (1/9 + 1/289)/2 = 149/2601 (turned over, mu = 2: F = 0.213).
        ObliqueCase{"Magnetic", 8.0 / 9.0, 2, 149.0 / 2601.0}),
    [](const testing::TestParamInfo<ObliqueCase>& info) { return info.param.name; });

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
