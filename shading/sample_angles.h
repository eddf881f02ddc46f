// The cosine and sine of every angle a soft shadow sample can take: one angle per value
// of the random source, worked out once so that no sample calls the library for them.
#pragma once

#include <array>

#include "shading/random.h"

namespace rt {

inline constexpr double SOFT_SHADOW_ANGLE_SCALE = 6.2831853;

// The angle of a sample whose random value is r: r / Random::MAX of the scale.
inline double sampleAngle(int r) {
    return (r / static_cast<double>(Random::MAX)) * SOFT_SHADOW_ANGLE_SCALE;
}

struct CosineSine {
    double cosine;
    double sine;
};

using SampleAngleTable = std::array<CosineSine, Random::MAX + 1>;

// Entry r holds std::cos and std::sin of sampleAngle(r), the very bits the calls give.
// Built on the first call (half a megabyte), then shared by every thread.
const SampleAngleTable& sampleAngleTable();

} // namespace rt
