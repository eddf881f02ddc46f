// Matrix3: a 3x3 matrix of doubles held row by row, its product with a vector,
// and invert3x3, the Gauss-Jordan inverse used by the ellipsoid.
#pragma once

#include <array>

#include "geometry/vector3.h"

namespace rt {

struct Matrix3 {
    std::array<double, 9> m{}; // row-major: m[3 * row + column]
};

// The matrix whose columns are a, b and c.
constexpr Matrix3 matrixFromColumns(Vector3 a, Vector3 b, Vector3 c) {
    return {{a.x, b.x, c.x, a.y, b.y, c.y, a.z, b.z, c.z}};
}

constexpr Vector3 operator*(const Matrix3& a, Vector3 v) {
    const auto& m = a.m;
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
            m[6] * v.x + m[7] * v.y + m[8] * v.z};
}

// The transpose of `a` times v.
constexpr Vector3 multiplyTransposed(const Matrix3& a, Vector3 v) {
    const auto& m = a.m;
    return {m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
            m[2] * v.x + m[5] * v.y + m[8] * v.z};
}

// Gauss-Jordan with partial pivoting (rows exchanged only for a strictly larger
// entry). Returns false on a zero pivot and then leaves `inverse` untouched.
bool invert3x3(Matrix3 matrix, Matrix3& inverse);

} // namespace rt
