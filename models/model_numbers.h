// Numbers of model texts: a decimal as the text denotes it, rounded once to the
// nearest double (never through float), and whole numbers, each fully checked.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rt {

// The nearest double to the decimal `text` (an optional sign, digits with an
// optional point, an optional exponent). Nothing for anything else, including
// "inf" and "nan"; numbers beyond the largest double also give nothing.
std::optional<double> parseDecimal(std::string_view text);

// Whether `text` has the form parseDecimal reads, whatever its magnitude.
bool isDecimalText(std::string_view text);

// A whole number with an optional sign that fits in 64 bits.
std::optional<std::int64_t> parseInteger(std::string_view text);

} // namespace rt
