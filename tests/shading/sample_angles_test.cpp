// The soft shadow samples' angle table against the library's own cosine and sine,
// for every value the random source can give.
#include "shading/sample_angles.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

namespace rt {
namespace {

std::uint64_t bitsOf(double x) {
    return std::bit_cast<std::uint64_t>(x);
}

TEST(SampleAngleTable, HoldsTheLibrarysBitsForEveryRandomValue) {
    const SampleAngleTable& table = sampleAngleTable();
    for (int r = 0; r <= Random::MAX; ++r) {
        // The angle as the sampling loop formed it before the table: r / 32767 of 2 pi.
        const double theta = (r / 32767.0) * 6.2831853;
        ASSERT_EQ(bitsOf(table[r].cosine), bitsOf(std::cos(theta))) << "random value " << r;
        ASSERT_EQ(bitsOf(table[r].sine), bitsOf(std::sin(theta))) << "random value " << r;
    }
}

} // namespace
} // namespace rt
