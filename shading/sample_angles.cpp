// The table of the soft shadow samples' angles, built once per process.
#include "shading/sample_angles.h"

#include <cmath>
#include <memory>

namespace rt {

const SampleAngleTable& sampleAngleTable() {
    static const std::unique_ptr<const SampleAngleTable> table = [] {
        auto built = std::make_unique<SampleAngleTable>();
        for (int r = 0; r <= Random::MAX; ++r) {
            const double theta = sampleAngle(r);
            (*built)[r] = {std::cos(theta), std::sin(theta)};
        }
        return std::unique_ptr<const SampleAngleTable>(std::move(built));
    }();
    return *table;
}

} // namespace rt
