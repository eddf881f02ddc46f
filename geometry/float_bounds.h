// Float bounds for the wide nodes: each child's exact double bounds rounded outward,
// so that the node test reads half the bytes and still never misses a hit.
#pragma once

#include <array>
#include <cmath>
#include <limits>

#include "geometry/bvh.h"

namespace rt {

// The exact bounds and slacks of up to four children, before they are stored.
struct ExactWideBounds {
    using Lanes = std::array<double, WIDE_NODE_WIDTH>;
    Lanes lowerX{}, lowerY{}, lowerZ{};
    Lanes upperX{}, upperY{}, upperZ{};
    Lanes slack{};
};

// The largest float not above d (-infinity below the float range). The conversion
// rounds to nearest; where that went up, one step down gives the float just below.
inline float roundedDown(double d) {
    constexpr float largest = std::numeric_limits<float>::max();
    if (d < -static_cast<double>(largest)) {
        return -std::numeric_limits<float>::infinity();
    }
    if (d > static_cast<double>(largest)) {
        return largest;
    }
    const float f = static_cast<float>(d);
    return static_cast<double>(f) > d ? std::nextafter(f, -largest) : f;
}

// The smallest float not below d (+infinity above the float range).
inline float roundedUp(double d) {
    return -roundedDown(-d);
}

// Stores the children's bounds in the node rounded outward: lower bounds toward
// -infinity, upper bounds and slacks toward +infinity. Why no hit is lost: widening a
// float to double is exact, and the node test then runs the same double arithmetic as
// on the exact bounds. Each of its steps (subtraction, product with the inverse
// direction, minimum, maximum, the margins) is monotone in its operands, and rounding
// is monotone, so a box that encloses the exact one gives an entry no later and an
// exit no earlier: the bound is never larger, and never infinite where the exact one
// is finite. The search thus enters every child it would enter on exact bounds, and
// since each hit found goes through the same nearest rule whatever the order, the
// answer is the same exact nearest hit. Infinite bounds (beyond the float range, which
// bounded objects never reach) only widen the box further.
inline void storeRoundedOutward(const ExactWideBounds& exact, WideNode& node) {
    for (std::uint32_t i = 0; i < WIDE_NODE_WIDTH; ++i) {
        node.lowerX[i] = roundedDown(exact.lowerX[i]);
        node.lowerY[i] = roundedDown(exact.lowerY[i]);
        node.lowerZ[i] = roundedDown(exact.lowerZ[i]);
        node.upperX[i] = roundedUp(exact.upperX[i]);
        node.upperY[i] = roundedUp(exact.upperY[i]);
        node.upperZ[i] = roundedUp(exact.upperZ[i]);
        node.slack[i] = roundedUp(exact.slack[i]);
    }
}

} // namespace rt
