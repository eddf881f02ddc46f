// Vector3: three doubles serving as point, direction, normal or RGB colour,
// with the free arithmetic that the geometry and shading code spell out.
#pragma once

#include <algorithm>
#include <cmath>

namespace rt {

struct Vector3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

constexpr Vector3 operator+(Vector3 a, Vector3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vector3 operator-(Vector3 a, Vector3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Vector3 operator-(Vector3 a) {
    return {-a.x, -a.y, -a.z};
}
constexpr Vector3 operator*(Vector3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
constexpr Vector3 operator*(double s, Vector3 a) {
    return {s * a.x, s * a.y, s * a.z};
}
constexpr Vector3 operator/(Vector3 a, double s) {
    return {a.x / s, a.y / s, a.z / s};
}

constexpr Vector3& operator+=(Vector3& a, Vector3 b) {
    return a = a + b;
}

constexpr bool operator==(Vector3 a, Vector3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Channel-by-channel product, for colours.
constexpr Vector3 multiply(Vector3 a, Vector3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

// Sums are always formed x, then y, then z: pictures must match bit for bit.
constexpr double dot(Vector3 a, Vector3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

constexpr Vector3 cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline bool isFinite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The largest magnitude among the three components.
inline double maxAbs(Vector3 v) {
    return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
}

inline double length(Vector3 a) {
    return std::sqrt(dot(a, a));
}

inline double distance(Vector3 a, Vector3 b) {
    return length(a - b);
}

// No guard for the zero vector: it becomes NaN, which the callers let flow on.
inline Vector3 normalize(Vector3 v) {
    const double l = length(v);
    return {v.x / l, v.y / l, v.z / l};
}

// c times f raised to the power `exponent`. pow(1, y) is exactly 1 for every y,
// even NaN, so the common lossless medium skips the call without changing a bit.
inline double attenuateChannel(double c, double f, double exponent) {
    return f == 1.0 ? c : c * std::pow(f, exponent);
}

// Each channel scaled by its factor per unit raised to the power `exponent`: the
// attenuation of a medium over a distance.
inline Vector3 attenuate(Vector3 colour, Vector3 factorPerUnit, double exponent) {
    return {attenuateChannel(colour.x, factorPerUnit.x, exponent),
            attenuateChannel(colour.y, factorPerUnit.y, exponent),
            attenuateChannel(colour.z, factorPerUnit.z, exponent)};
}

} // namespace rt
