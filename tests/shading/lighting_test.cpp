// Tests of lightTerm and shadePreview: the diffuse term from either side, the
// highlight scaled by the reflection weight, distance attenuation, and preview.
#include <cmath>

#include <gtest/gtest.h>

#include "shading/lighting.h"
#include "test_support.h"

using namespace rt;
using rt::test::makeObject;
using rt::test::Surface;

namespace {

// A ray from `origin` that hit object 0 at `hitPoint`.
Ray hitAt(Vector3 origin, Vector3 hitPoint) {
    Ray ray = makeRay(origin, normalize(hitPoint - origin));
    ray.hitPoint = hitPoint;
    ray.objectIndex = 0;
    return ray;
}

} // namespace

// Fixture whose lowercase setUp is not gtest's SetUp and never runs by itself: each test calls it
// once before term, adding the only object and the only light, which term reads as light 0.
class LightTerm : public testing::Test {
protected:
    Scene scene;
    RenderOptions options;

    void setUp(Vector3 surfaceColour, double shininess, Vector3 lightPosition,
               Vector3 lightColour = {1, 1, 1}) {
        // The unit sphere centred at (0, 0, -1) touches the origin, where every hitAt below lands,
        // with outward normal (0, 0, 1) there.
        addObject(scene, makeObject(makeSphere({0, 0, -1}, 1),
                                    Surface{.colour = surfaceColour, .shininess = shininess}));
        addLight(scene, {lightPosition, lightColour, 0});
    }

    // The normal, attenuation and reflection weight go to surfacePointOf rather than coming from
    // the sphere, and toLight is given apart from the light's position, so each test picks the
    // geometry it checks.
    Vector3 term(const Ray& ray, double reflectionWeight, Vector3 normal, Vector3 attenuation,
                 Vector3 toLight) {
        return lightTerm(options, lightAt(scene, 0),
                         test::surfacePointOf(scene, ray, reflectionWeight, normal, attenuation),
                         toLight);
    }
};

// White light straight above, seen from where it shines: the diffuse (1, 0, 0) and
// a highlight of h = 1 scaled by the reflection weight 0.5.
TEST_F(LightTerm, DiffusePlusHighlight) {
    setUp({1, 0, 0}, 7, {0, 0, 10});
    const Ray ray = hitAt({0, 0, 10}, {0, 0, 0});
    EXPECT_EQ(term(ray, 0.5, {0, 0, 1}, {1, 1, 1}, {0, 0, 1}), (Vector3{1.5, 0.5, 0.5}));
}

TEST_F(LightTerm, SpecularOffLeavesDiffuseOnly) {
    setUp({1, 0, 0}, 7, {0, 0, 10});
    // Turning specular off drops the 0.5 highlight of the test above, leaving only the red
    // diffuse.
    options.specular = false;
    const Ray ray = hitAt({0, 0, 10}, {0, 0, 0});
    EXPECT_EQ(term(ray, 0.5, {0, 0, 1}, {1, 1, 1}, {0, 0, 1}), (Vector3{1, 0, 0}));
}

TEST_F(LightTerm, NoHighlightWithoutReflectionWeight) {
    setUp({1, 0, 0}, 7, {0, 0, 10});
    const Ray ray = hitAt({0, 0, 10}, {0, 0, 0});
    // With the specular option still on, a reflection weight of 0 alone removes the highlight.
    EXPECT_EQ(term(ray, 0, {0, 0, 1}, {1, 1, 1}, {0, 0, 1}), (Vector3{1, 0, 0}));
}

TEST_F(LightTerm, LightBehindLightsLikeLightInFront) {
    // The light sits below the surface and toLight is (0, 0, -1), yet |L . N| is still 1, so the
    // diffuse matches the front-lit case; the highlight is turned off so only the diffuse is
    // compared.
    setUp({0.5, 0.25, 1}, 7, {0, 0, -10});
    options.specular = false;
    const Ray ray = hitAt({0, 0, 10}, {0, 0, 0});
    const Vector3 behind = term(ray, 0, {0, 0, 1}, {1, 1, 1}, {0, 0, -1});
    const Vector3 inFront = term(ray, 0, {0, 0, 1}, {1, 1, 1}, {0, 0, 1});
    EXPECT_EQ(behind, (Vector3{0.5, 0.25, 1}));
    EXPECT_EQ(behind, inFront);
}

TEST_F(LightTerm, DiffuseIsCosineTimesLightTimesSurface) {
    // Light colour times surface colour is (0.5, 0.5, 0.5), and the cosine 0.8 makes each channel
    // 0.4; attenuation (1, 1, 1) keeps the distance of 10 from mattering.
    setUp({0.5, 1, 0.25}, 7, {0, 6, 8}, {1, 0.5, 2});
    options.specular = false;
    const Ray ray = hitAt({0, 0, 10}, {0, 0, 0});
    // |L . N| = 0.8 for L = (0, 0.6, 0.8).
    EXPECT_THAT(term(ray, 0, {0, 0, 1}, {1, 1, 1}, {0, 0.6, 0.8}),
                rt::test::IsNear(Vector3{0.4, 0.4, 0.4}, 1e-16));
}

// The highlight takes the light's colour only and falls off as h^shininess.
struct HighlightCase {
    const char* name;
    double shininess;
    Vector3 viewer;
    Vector3 expected;
};

class Highlight : public testing::TestWithParam<HighlightCase> {};

TEST_P(Highlight, DependsOnAngleToMirroredLight) {
    const HighlightCase& c = GetParam();
    Scene scene;
    RenderOptions options;
    // A black surface colour removes the diffuse, so the result is the highlight alone.
    addObject(scene, makeObject(makeSphere({0, 0, -1}, 1),
                                Surface{.colour = {0, 0, 0}, .shininess = c.shininess}));
    // The highlight is the light colour (1, 0.5, 0.25) times h^shininess: 0.6^2 = 0.36 gives the
    // SquaredCosine values.
    addLight(scene, {{0, 0, 10}, {1, 0.5, 0.25}, 0});
    const Ray ray = hitAt(c.viewer, {0, 0, 0});
    EXPECT_THAT(lightTerm(options, lightAt(scene, 0),
                          test::surfacePointOf(scene, ray, 1, {0, 0, 1}, {1, 1, 1}), {0, 0, 1}),
                rt::test::IsNear(c.expected, 1e-15));
}

// The lambda turns each case's name into the test name suffix, so names must be unique
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    LightTerm, Highlight,
    testing::Values(HighlightCase{"HeadOn", 50, {0, 0, 3}, {1, 0.5, 0.25}},
                    // h = 0.6 from a viewer at (0, 4, 3).
                    HighlightCase{"SquaredCosine", 2, {0, 4, 3}, {0.36, 0.18, 0.09}},
                    // Shininess 0: the full light colour wherever h > 0.
                    HighlightCase{"ShininessZero", 0, {0, 4, 3}, {1, 0.5, 0.25}},
                    // A viewer below the surface sees h < 0: nothing, whatever the exponent.
                    HighlightCase{"ViewerBelow", 0, {0, 0, -3}, {0, 0, 0}},
                    // Grazing view: h = 0 exactly adds nothing either.
                    HighlightCase{"ViewerInPlane", 0, {3, 0, 0}, {0, 0, 0}}),
    [](const testing::TestParamInfo<HighlightCase>& info) { return info.param.name; });

struct AttenuationCase {
    const char* name;
    Vector3 lightPosition;
    // Per-channel factor applied once per unit of distance from the hit point to the light.
    Vector3 attenuation;
    bool option;
    Vector3 expected;
};

class DistanceAttenuation : public testing::TestWithParam<AttenuationCase> {};

TEST_P(DistanceAttenuation, ScalesEachChannelByFactorToTheDistance) {
    const AttenuationCase& c = GetParam();
    Scene scene;
    RenderOptions options;
    options.specular = false;
    options.attenuation = c.option;
    addObject(scene, makeObject(makeSphere({0, 0, -1}, 1)));
    addLight(scene, {c.lightPosition, {1, 1, 1}, 0});
    const Ray ray = hitAt({0, 0, 10}, {0, 0, 0});
    // Passing toLight as the normal too makes the cosine 1, so the expected values show the
    // distance factor alone.
    const Vector3 toLight = normalize(c.lightPosition);
    EXPECT_EQ(lightTerm(options, lightAt(scene, 0),
                        test::surfacePointOf(scene, ray, 0, toLight, c.attenuation), toLight),
              c.expected);
}

// Two units at 0.5 give 0.25; three units give 0.5^3 = 0.125 and 0.25^3 = 0.015625; a factor of 1
// stays 1 even 1000 units away, and with the option off the factor is ignored.
INSTANTIATE_TEST_SUITE_P(
    LightTerm, DistanceAttenuation,
    testing::Values(
        AttenuationCase{"RedQuarteredOverTwoUnits", {0, 0, 2}, {0.5, 1, 1}, true, {0.25, 1, 1}},
        AttenuationCase{"NoLossInDefaultAir", {0, 0, 2}, {1, 1, 1}, true, {1, 1, 1}},
        AttenuationCase{"NoInverseSquareFalloff", {0, 0, 1000}, {1, 1, 1}, true, {1, 1, 1}},
        AttenuationCase{"ThreeUnits", {0, 0, 3}, {0.5, 0.25, 1}, true, {0.125, 0.015625, 1}},
        AttenuationCase{"OptionOff", {0, 0, 2}, {0.5, 1, 1}, false, {1, 1, 1}}),
    [](const testing::TestParamInfo<AttenuationCase>& info) { return info.param.name; });

// The surface is black and the viewer sits straight along the normal with the light, so h = 1 and
// only the highlight (1, 1, 1) is left; the light is 2 units away, and 0.5^2 turns its red into
// 0.25.
TEST(LightTermAttenuation, AppliesToHighlightToo) {
    Scene scene;
    RenderOptions options;
    addObject(scene, makeObject(makeSphere({0, 0, -1}, 1), Surface{.colour = {0, 0, 0}}));
    addLight(scene, {{0, 0, 2}, {1, 1, 1}, 0});
    const Ray ray = hitAt({0, 0, 10}, {0, 0, 0});
    EXPECT_EQ(lightTerm(options, lightAt(scene, 0),
                        test::surfacePointOf(scene, ray, 1, {0, 0, 1}, {0.5, 1, 1}), {0, 0, 1}),
              (Vector3{0.25, 1, 1}));
}

class ShadePreview : public testing::Test {
protected:
    Scene scene;
    // Unlike LightTerm's setUp, this override runs before every test, so each starts with the one
    // sphere.
    void SetUp() override {
        addObject(scene, makeObject(makeSphere({0, 0, -1}, 1), Surface{.colour = {0.5, 1, 0.25}}));
    }
};

TEST_F(ShadePreview, HeadOnGivesTheColour) {
    // The preview is the material colour times the cosine between the normal and the direction
    // back to the eye, here 1.
    EXPECT_EQ(shadePreview(materialAt(scene, 0), hitAt({0, 0, 5}, {0, 0, 0}), {0, 0, 1}),
              (Vector3{0.5, 1, 0.25}));
}

TEST_F(ShadePreview, BackFaceShadedLikeFrontFace) {
    // Flipping the normal gives the same colour, so the cosine's sign is discarded.
    EXPECT_EQ(shadePreview(materialAt(scene, 0), hitAt({0, 0, 5}, {0, 0, 0}), {0, 0, -1}),
              (Vector3{0.5, 1, 0.25}));
}

TEST_F(ShadePreview, EdgeOnIsBlack) {
    // From (5, 0, 0) the direction back to the eye is perpendicular to the normal, giving cosine
    // 0.
    EXPECT_EQ(shadePreview(materialAt(scene, 0), hitAt({5, 0, 0}, {0, 0, 0}), {0, 0, 1}),
              (Vector3{0, 0, 0}));
}

TEST_F(ShadePreview, ScalesByCosineToTheViewer) {
    // From (0, 3, 4) the unit vector back is (0, 0.6, 0.8).
    EXPECT_THAT(shadePreview(materialAt(scene, 0), hitAt({0, 3, 4}, {0, 0, 0}), {0, 0, 1}),
                rt::test::IsNear(Vector3{0.4, 0.8, 0.2}, 1e-16));
}

TEST_F(ShadePreview, IgnoresLightsAndOptions) {
    // A black light and a white ambient would change any lit result, so an unchanged colour shows
    // the preview reads neither.
    addLight(scene, {{0, 0, 5}, {0, 0, 0}, 0});
    setAmbient(scene, {1, 1, 1});
    EXPECT_EQ(shadePreview(materialAt(scene, 0), hitAt({0, 0, 5}, {0, 0, 0}), {0, 0, 1}),
              (Vector3{0.5, 1, 0.25}));
}
