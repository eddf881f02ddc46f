// Tests of invert3x3: exact inverses, the row exchanges that a zero leading
// entry needs, and singular matrices that leave the output as it was.
#include <array>

#include <gtest/gtest.h>

#include "geometry/matrix3.h"
#include "test_support.h"

using namespace rt;

namespace {

Matrix3 product(const Matrix3& a, const Matrix3& b) {
    Matrix3 c;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) {
                sum += a.m[3 * row + k] * b.m[3 * k + column];
            }
            c.m[3 * row + column] = sum;
        }
    }
    return c;
}

constexpr Matrix3 IDENTITY{{1, 0, 0, 0, 1, 0, 0, 0, 1}};

} // namespace

struct InverseCase {
    const char* name;
    Matrix3 matrix;
    Matrix3 inverse;
};

class ExactInverse : public testing::TestWithParam<InverseCase> {};

TEST_P(ExactInverse, IsFoundAndExact) {
    Matrix3 out;
    ASSERT_TRUE(invert3x3(GetParam().matrix, out));
    EXPECT_EQ(out.m, GetParam().inverse.m);
}

INSTANTIATE_TEST_SUITE_P(
    Invert3x3, ExactInverse,
    testing::Values(
        InverseCase{"Identity", IDENTITY, IDENTITY},
        InverseCase{
            "Diagonal", {{2, 0, 0, 0, 4, 0, 0, 0, 8}}, {{0.5, 0, 0, 0, 0.25, 0, 0, 0, 0.125}}},
        // The first column is (0, 0, 5): only a pivot on the third row gets past column 0.
        InverseCase{
            "PivotOnThirdRow", {{0, 1, 0, 0, 0, 1, 5, 0, 0}}, {{0, 0, 0.2, 1, 0, 0, 0, 1, 0}}},
        // Column 1 of the remaining rows starts with a zero above a non-zero entry.
        InverseCase{"PivotInSecondColumn",
                    {{1, 0, 0, 0, 0, 2, 0, 4, 0}},
                    {{1, 0, 0, 0, 0, 0.25, 0, 0.5, 0}}},
        InverseCase{"NegativeEntries",
                    {{-2, 0, 0, 0, 0, -4, 0, 0.5, 0}},
                    {{-0.5, 0, 0, 0, 0, 2, 0, -0.25, 0}}}),
    [](const testing::TestParamInfo<InverseCase>& info) { return info.param.name; });

TEST(Invert3x3, GeneralMatrixTimesInverseIsIdentity) {
    const Matrix3 m{{3, 1, -2, 0.5, 4, 1, -1, 2, 5}};
    Matrix3 inverse;
    ASSERT_TRUE(invert3x3(m, inverse));
    const Matrix3 p = product(m, inverse);
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(p.m[i], IDENTITY.m[i], 1e-15) << "entry " << i;
    }
}

struct SingularCase {
    const char* name;
    Matrix3 matrix;
};

class SingularMatrix : public testing::TestWithParam<SingularCase> {};

TEST_P(SingularMatrix, FailsAndLeavesOutputUntouched) {
    const Matrix3 sentinel{{9, 8, 7, 6, 5, 4, 3, 2, 1}};
    Matrix3 out = sentinel;
    EXPECT_FALSE(invert3x3(GetParam().matrix, out));
    EXPECT_EQ(out.m, sentinel.m);
}

INSTANTIATE_TEST_SUITE_P(
    Invert3x3, SingularMatrix,
    testing::Values(SingularCase{"Zero", {}},
                    SingularCase{"ZeroFirstColumn", {{0, 1, 2, 0, 3, 4, 0, 5, 7}}},
                    // Two equal columns: the zero pivot shows up in column 1.
                    SingularCase{"EqualColumns", {{1, 1, 0, 2, 2, 0, 3, 3, 1}}},
                    // The third column vanishes only at the last pivot.
                    SingularCase{"ZeroThirdColumn", {{1, 0, 0, 0, 1, 0, 0, 0, 0}}}),
    [](const testing::TestParamInfo<SingularCase>& info) { return info.param.name; });

TEST(Matrix3, ColumnsAndProducts) {
    const Matrix3 m = matrixFromColumns({1, 2, 3}, {4, 5, 6}, {7, 8, 9});
    const std::array<double, 9> rowByRow{1, 4, 7, 2, 5, 8, 3, 6, 9};
    EXPECT_EQ(m.m, rowByRow);
    EXPECT_EQ((m * Vector3{1, 0, 0}), (Vector3{1, 2, 3}));
    EXPECT_EQ((multiplyTransposed(m, Vector3{1, 0, 0})), (Vector3{1, 4, 7}));
}
