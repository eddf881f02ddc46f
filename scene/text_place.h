// A place in a text as editors count it: the line and the column (in
// characters) from 1, with 0 for a place that the input cannot tell.
#pragma once

#include <cstdint>

namespace rt {

struct TextPlace {
    std::uint64_t line = 0;
    std::uint64_t column = 0;
};

} // namespace rt
