// nearestRootAhead: the root choice shared by the sphere and the ellipsoid,
// the nearer root of a t^2 + b t + c = 0 that is not behind the ray's origin.
#pragma once

#include <cmath>

namespace rt {

// False when there is no real root or both lie behind the origin. No tolerance:
// a zero discriminant is a grazing hit and a root of exactly 0 is accepted.
inline bool nearestRootAhead(double a, double b, double c, double& t) {
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0) {
        return false;
    }
    const double m = -b / (2.0 * a);
    const double h = std::sqrt(disc) / (2.0 * a);
    if (m + h < 0.0) {
        return false;
    }
    // The near root if it lies ahead; otherwise the origin is inside and the far one counts.
    t = (m - h >= 0.0) ? m - h : m + h;
    return true;
}

} // namespace rt
