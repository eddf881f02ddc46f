// invert3x3: Gauss-Jordan elimination of [M | I] with partial pivoting,
// column by column, in a fixed order so that the result is reproducible.
#include "geometry/matrix3.h"

#include <cmath>
#include <utility>

namespace rt {

namespace {

using Augmented = std::array<std::array<double, 6>, 3>;

// Moves the row at or below `column` with the strictly largest entry in `column`
// to row `column`; among equal entries the upper row stays.
void choosePivot(Augmented& a, int column) {
    int best = column;
    for (int row = column + 1; row < 3; ++row) {
        if (std::fabs(a[row][column]) > std::fabs(a[best][column])) {
            best = row;
        }
    }
    if (best != column) {
        std::swap(a[best], a[column]);
    }
}

// Scales the pivot row to a leading 1 and clears `column` from the other rows.
void eliminate(Augmented& a, int column) {
    const double pivot = a[column][column];
    for (double& entry : a[column]) {
        entry /= pivot;
    }
    for (int row = 0; row < 3; ++row) {
        if (row == column) {
            continue;
        }
        const double factor = a[row][column];
        for (int j = 0; j < 6; ++j) {
            a[row][j] -= factor * a[column][j];
        }
    }
}

} // namespace

bool invert3x3(Matrix3 matrix, Matrix3& inverse) {
    Augmented a{};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            a[row][column] = matrix.m[3 * row + column];
        }
        a[row][3 + row] = 1.0;
    }
    for (int column = 0; column < 3; ++column) {
        choosePivot(a, column);
        if (a[column][column] == 0.0) {
            return false;
        }
        eliminate(a, column);
    }
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            inverse.m[3 * row + column] = a[row][3 + column];
        }
    }
    return true;
}

} // namespace rt
