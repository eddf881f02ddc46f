// The wide nodes' float bounds: rounded outward to the nearest float, and a node test on
// them that never bounds a child's hits later than the same test on the exact bounds,
// nor later than a hit point on the box itself.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "geometry/bvh.h"
#include "geometry/float_bounds.h"
#include "geometry/search_kernels.h"

using namespace rt;

namespace {

constexpr double INFINITE = std::numeric_limits<double>::infinity();
constexpr float FLOAT_MAX = std::numeric_limits<float>::max();
constexpr float FLOAT_INFINITE = std::numeric_limits<float>::infinity();

double& coordinate(Vector3& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

TEST(FloatBounds, RoundsToTheNearestFloatOutward) {
    const double smallestSubnormalFloat = std::numeric_limits<float>::denorm_min();
    const double cases[] = {0.0,
                            -0.0,
                            1.0,
                            0.1,
                            -0.1,
                            1.0 / 3.0,
                            -2.0 / 3.0,
                            16777217.0, // between two floats
                            1e-310,     // subnormal double, below every float but zero
                            -1e-310,
                            smallestSubnormalFloat,
                            smallestSubnormalFloat * 1.5,
                            1e-40, // a subnormal float
                            -1e-40,
                            1e30,
                            -1e30,
                            static_cast<double>(FLOAT_MAX),
                            std::nextafter(static_cast<double>(FLOAT_MAX), INFINITE),
                            -std::nextafter(static_cast<double>(FLOAT_MAX), INFINITE),
                            1e300,
                            -1e300};
    for (const double d : cases) {
        const float down = roundedDown(d);
        const float up = roundedUp(d);
        EXPECT_LE(static_cast<double>(down), d) << d;
        EXPECT_GE(static_cast<double>(up), d) << d;
        // Nearest: the next float outward is already beyond d, and exact values stay.
        EXPECT_GT(static_cast<double>(std::nextafter(down, FLOAT_INFINITE)), d) << d;
        EXPECT_LT(static_cast<double>(std::nextafter(up, -FLOAT_INFINITE)), d) << d;
        if (static_cast<double>(static_cast<float>(d)) == d) {
            EXPECT_EQ(down, up) << d;
        }
    }
}

// Random children's bounds of every size the tree can hold, and rays through, along
// and past them: tiny, huge, negative, flat and subnormal-sized boxes, rays in a face.
class NodeDice {
public:
    explicit NodeDice(std::uint64_t seed) : engine_(seed) {}

    double uniform(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(engine_);
    }
    int integer(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(engine_);
    }
    bool chance(double p) { return uniform(0.0, 1.0) < p; }

    BoundingBox box() {
        const double scales[] = {1e-310, 1e-20, 1e-3, 1.0, 1e6, 1e29};
        const double size = scales[integer(0, 5)];
        // Sometimes near the origin, so that subnormal-sized boxes hold subnormal bounds.
        const double place = chance(0.3) ? size : scales[integer(1, 5)];
        BoundingBox b;
        for (int axis = 0; axis < 3; ++axis) {
            double low = uniform(-place, place);
            if (chance(0.2)) {
                low = std::round(low); // a float exactly, often
            }
            const double width = chance(0.2) ? 0.0 : uniform(0.0, size);
            coordinate(b.lower, axis) = low;
            coordinate(b.upper, axis) = std::min(low + width, 1e30);
        }
        return b;
    }

    double slack() {
        const double choices[] = {0.0, 1e-310, 1e-12, uniform(0.0, 1e-2)};
        return choices[integer(0, 3)];
    }

    // Inside, on a face of or away from one of the boxes; now and then in a face plane
    // and along it, or along an axis.
    Ray ray(const std::array<BoundingBox, WIDE_NODE_WIDTH>& boxes) {
        const BoundingBox& target = boxes[static_cast<std::size_t>(integer(0, 3))];
        const Vector3 extent = target.upper - target.lower;
        const double spread = std::max(maxAbs(extent), 1e-300) * (chance(0.5) ? 1.0 : 100.0);
        Vector3 origin;
        Vector3 direction{uniform(-1.0, 1.0), uniform(-1.0, 1.0), uniform(-1.0, 1.0)};
        for (int axis = 0; axis < 3; ++axis) {
            const double centre =
                0.5 * component(target.lower, axis) + 0.5 * component(target.upper, axis);
            coordinate(origin, axis) = std::clamp(centre + uniform(-spread, spread), -1e30, 1e30);
        }
        if (chance(0.3)) { // in the plane of a face, moving along it
            const int axis = integer(0, 2);
            coordinate(origin, axis) =
                chance(0.5) ? component(target.lower, axis) : component(target.upper, axis);
            coordinate(direction, axis) = 0.0;
        }
        if (chance(0.2)) { // along an axis
            const int axis = integer(0, 2);
            direction = {};
            coordinate(direction, axis) = chance(0.5) ? 1.0 : -1.0;
        }
        if (chance(0.1)) { // a component far below the others
            coordinate(direction, integer(0, 2)) = 1e-200;
        }
        if (maxAbs(direction) < 1e-3) {
            direction.x = 1.0;
        }
        return makeRay(origin, direction);
    }

private:
    std::mt19937_64 engine_;
};

std::string describe(const SearchKernels& kernels, const BoundingBox& box, double slack,
                     const Ray& ray, double rounded, double exact) {
    std::ostringstream text;
    text.precision(17);
    text << kernels.name << ": box (" << box.lower.x << ", " << box.lower.y << ", " << box.lower.z
         << ") to (" << box.upper.x << ", " << box.upper.y << ", " << box.upper.z << ") slack "
         << slack << ", ray from (" << ray.origin.x << ", " << ray.origin.y << ", " << ray.origin.z
         << ") along (" << ray.direction.x << ", " << ray.direction.y << ", " << ray.direction.z
         << "): bound " << rounded << " on floats, " << exact << " on doubles";
    return text.str();
}

TEST(FloatBounds, NodeTestNeverBoundsLaterThanOnExactBounds) {
    for (const SearchKernels* kernels : runnableSearchKernels()) {
        NodeDice dice(2024);
        bool sawFinite = false;
        bool sawInfinite = false;
        bool sawWider = false; // a box whose rounded bound came out lower
        for (int node = 0; node < 20000; ++node) {
            std::array<BoundingBox, WIDE_NODE_WIDTH> boxes;
            ExactWideBounds exact;
            BoundingBox root;
            for (std::uint32_t i = 0; i < WIDE_NODE_WIDTH; ++i) {
                boxes[i] = dice.box();
                include(root, boxes[i]);
                storeBoxLane(exact, i, boxes[i]);
                exact.slack[i] = dice.slack();
            }
            WideNode stored;
            storeRoundedOutward(exact, stored);
            for (int r = 0; r < 8; ++r) {
                const Ray ray = dice.ray(boxes);
                std::array<double, WIDE_NODE_WIDTH> onFloats{};
                std::array<double, WIDE_NODE_WIDTH> onDoubles{};
                kernels->childDistanceBounds(ray, root, stored, onFloats);
                kernels->exactChildDistanceBounds(ray, root, exact, onDoubles);
                for (std::uint32_t i = 0; i < WIDE_NODE_WIDTH; ++i) {
                    // Also false for a NaN on either side.
                    ASSERT_TRUE(onFloats[i] <= onDoubles[i]) << describe(
                        *kernels, boxes[i], exact.slack[i], ray, onFloats[i], onDoubles[i]);
                    sawFinite = sawFinite || onDoubles[i] < INFINITE;
                    sawInfinite = sawInfinite || onDoubles[i] == INFINITE;
                    sawWider = sawWider || onFloats[i] < onDoubles[i];
                }
            }
        }
        // The cases reach both outcomes of the test, and rounding that matters.
        EXPECT_TRUE(sawFinite && sawInfinite && sawWider) << kernels->name;
    }
}

// A hit point as the tests form it, o + d t, on a face, an edge or a corner of each
// child's box: the node test must reach every child with a bound no later than the
// point's distance, from near and from far. From far, o + d t rounds by far more than
// the slab parameters' own share, and only the position margin keeps such a child.
TEST(FloatBounds, NodeTestReachesAPointOnTheBoxNoLaterThanItsDistance) {
    const double originScales[] = {1.0, 1e3, 1e6, 1e9};
    const double boxScales[] = {1e-9, 1e-3, 1.0, 1e3};
    for (const SearchKernels* kernels : runnableSearchKernels()) {
        NodeDice dice(77);
        for (int trial = 0; trial < 20000; ++trial) {
            const double far = originScales[trial % 4];
            const Vector3 origin{dice.uniform(-far, far), dice.uniform(-far, far),
                                 dice.uniform(-far, far)};
            const Vector3 direction{dice.uniform(-1.0, 1.0), dice.uniform(-1.0, 1.0),
                                    dice.uniform(-1.0, 1.0)};
            const Ray ray = makeRay(origin, direction);
            const double t = dice.uniform(0.1, 10.0);
            const Vector3 point{origin.x + direction.x * t, origin.y + direction.y * t,
                                origin.z + direction.z * t};
            const double pointDistance = distance(point, origin);
            std::array<BoundingBox, WIDE_NODE_WIDTH> boxes;
            ExactWideBounds exact;
            BoundingBox root;
            for (std::uint32_t i = 0; i < WIDE_NODE_WIDTH; ++i) {
                const double size = boxScales[dice.integer(0, 3)];
                const int face =
                    dice.integer(0, 2); // the point lies in this axis's lower or upper face
                for (int axis = 0; axis < 3; ++axis) {
                    const int side = axis == face ? dice.integer(0, 1) : dice.integer(0, 2);
                    coordinate(boxes[i].lower, axis) =
                        component(point, axis) - (side == 0 ? 0.0 : dice.uniform(0.0, size));
                    coordinate(boxes[i].upper, axis) =
                        component(point, axis) + (side == 1 ? 0.0 : dice.uniform(0.0, size));
                }
                include(root, boxes[i]);
                storeBoxLane(exact, i, boxes[i]);
                exact.slack[i] = 0.0;
            }
            WideNode stored;
            storeRoundedOutward(exact, stored);
            std::array<double, WIDE_NODE_WIDTH> onDoubles{};
            std::array<double, WIDE_NODE_WIDTH> onFloats{};
            kernels->exactChildDistanceBounds(ray, root, exact, onDoubles);
            kernels->childDistanceBounds(ray, root, stored, onFloats);
            for (std::uint32_t i = 0; i < WIDE_NODE_WIDTH; ++i) {
                ASSERT_LE(onDoubles[i], pointDistance)
                    << describe(*kernels, boxes[i], 0.0, ray, onFloats[i], onDoubles[i]);
                ASSERT_LE(onFloats[i], pointDistance)
                    << describe(*kernels, boxes[i], 0.0, ray, onFloats[i], onDoubles[i]);
            }
        }
    }
}

} // namespace
