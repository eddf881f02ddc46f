// A small lit scene for the frame drivers' tests, and a fixture that loads it with
// the default options and a lowered stop flag.
#pragma once

#include <atomic>
#include <sstream>

#include <gtest/gtest.h>

#include "scene/scene_loader.h"

namespace rt::test {

// A sphere on a box floor, lit by a light with a disc, in a 2:1 picture.
constexpr const char* SPHERE_ON_FLOOR = R"(
Camera(0,1,0) (1,0,0) (0,0.5,0) (0,0,3)
AMbient(0.1,0.1,0.1)
Light(-2,4,3) (1,1,1) 0.8
Sphere(0,1,-3) 1 (0.9,0.3,0.2) 0.3 40 (1,1,1) 1 1
Box(-5,-0.5,-9) (10,0,0) (0,0.5,0) (0,0,10) (0.5,0.6,0.5) 0 1 (1,1,1) 1 1
)";

template <typename Base = ::testing::Test> class SphereOnFloorTest : public Base {
protected:
    void SetUp() override {
        std::istringstream text(SPHERE_ON_FLOOR);
        ASSERT_TRUE(readScene(text, scene).clean());
    }

    Scene scene;
    RenderOptions options;
    std::atomic<bool> stop{false};
};

} // namespace rt::test
