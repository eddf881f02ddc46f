// The table of the soft shadow samples' angles, built once per process.
#include "shading/sample_angles.h"

#include <cmath>
#include <type_traits>

namespace rt {

namespace {

// Filled in place, and trivially destroyed: a thread still rendering while the
// process exits never reads a table that has gone.
struct FilledTable {
    SampleAngleTable entries;

    FilledTable() {
        for (int r = 0; r <= Random::MAX; ++r) {
            const double theta = sampleAngle(r);
            entries[r] = {std::cos(theta), std::sin(theta)};
        }
    }
};
static_assert(std::is_trivially_destructible_v<FilledTable>);

} // namespace

const SampleAngleTable& sampleAngleTable() {
    static const FilledTable table;
    return table.entries;
}

} // namespace rt
