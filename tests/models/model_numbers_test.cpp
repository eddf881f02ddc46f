// The numbers of model texts: which texts are decimals and whole numbers, at the
// edges of their forms and of their ranges.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "models/model_numbers.h"

namespace rt {
namespace {

// A decimal is an optional sign, digits with an optional point on either side and an optional
// exponent; blanks, hexadecimal, words, commas and overflow are refused, while underflow rounds,
// 1e-400 to 0 and 4.9e-324 to the smallest subnormal.
TEST(ModelNumbers, DecimalsHaveOneFormAndAreFinite) {
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"0", 0.0},
        {"-1.5", -1.5},
        {"+2", 2.0},
        {"5.", 5.0},
        {".25", 0.25},
        {"-.5", -0.5},
        {"1e3", 1000.0},
        {"1E+3", 1000.0},
        {"25e-1", 2.5},
        {"1e-400", 0.0},
        {"4.9e-324", 4.9e-324},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"+-1", std::nullopt},
        {"++1", std::nullopt},
        {"-+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"1.2.3", std::nullopt},
        {"0x10", std::nullopt},
        {"0x1p3", std::nullopt},
        {"1e400", std::nullopt},
        {"1e400x", std::nullopt},
        {"1e-400x", std::nullopt},
        {"inf", std::nullopt},
        {"-Infinity", std::nullopt},
        {"+inf", std::nullopt},
        {"nan", std::nullopt},
        {"NAN(1)", std::nullopt},
        {"1,5", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseDecimal(c.text), c.value) << "'" << c.text << "'";
    }
    // A negative zero keeps its sign bit; the comparison with 0.0 above could not see it, since
    // -0.0 == 0.0.
    EXPECT_TRUE(std::signbit(*parseDecimal("-0")));
}

// Leading zeros are allowed and the whole 64-bit range is read, down to the minimum whose
// magnitude is one more than the maximum; one past the maximum is refused.
TEST(ModelNumbers, WholeNumbersHaveAnOptionalSignAndFit) {
    constexpr std::int64_t LARGEST = std::numeric_limits<std::int64_t>::max();
    const struct {
        const char* text;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"0", 0},
        {"7", 7},
        {"007", 7},
        {"-3", -3},
        {"+3", 3},
        {"123456789012345678", 123456789012345678},
        {"1234567890123456789", 1234567890123456789},
        {"9223372036854775807", LARGEST},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-3", std::nullopt},
        {"3x", std::nullopt},
        {"x3", std::nullopt},
        {"1.0", std::nullopt},
        {"1/2", std::nullopt},
        {" 1", std::nullopt},
        {"\xFF"
         "1",
         std::nullopt},
        {"99999999999999999\xFF", std::nullopt},
    };
    // A byte that is not a digit is refused before or after the digits, even after seventeen
    // digits that would fit.
    for (const auto& c : cases) {
        EXPECT_EQ(parseInteger(c.text), c.value) << "'" << c.text << "'";
    }
}

} // namespace
} // namespace rt
