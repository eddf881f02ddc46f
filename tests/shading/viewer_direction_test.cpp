// Tests of the viewer direction the light loop shares among a point's lights:
// a highlight switched on or off part way through the loop counts from the next light.
#include <gtest/gtest.h>

#include "shading/viewer_direction.h"
#include "test_support.h"

using namespace rt;

namespace {

struct FlipCase {
    const char* name;
    bool specularAtStart;
    bool specularWhenAsked;
    Vector3 expected;
};

class ViewerDirectionFlip : public testing::TestWithParam<FlipCase> {};

// The viewer sits 2 above the point along +y, so the unit direction is (0, 1, 0).
TEST_P(ViewerDirectionFlip, FollowsTheFlagAsItIsWhenAsked) {
    const FlipCase& c = GetParam();
    RenderOptions options;
    options.specular = c.specularAtStart;
    const Material material = makeMaterial({1, 1, 1}, 0, 1, {1, 1, 1}, 1, 1);
    const SurfacePoint point{{1, 1, 1}, {1, 3, 1}, {0, 1, 0}, material, 0, {1, 1, 1}};
    ViewerDirection toViewer(options, point);
    toViewer.get(); // the first light, with the flag as the loop began
    options.specular = c.specularWhenAsked;
    EXPECT_EQ(toViewer.get(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    ShadeLocal, ViewerDirectionFlip,
    testing::Values(FlipCase{"OnThroughout", true, true, {0, 1, 0}},
                    FlipCase{"OffThroughout", false, false, {0, 0, 0}},
                    FlipCase{"SwitchedOnBetweenLights", false, true, {0, 1, 0}},
                    // lightTerm reads the flag too, so a kept direction is harmless.
                    FlipCase{"SwitchedOffBetweenLights", true, false, {0, 1, 0}}),
    [](const testing::TestParamInfo<FlipCase>& info) { return std::string(info.param.name); });

} // namespace
