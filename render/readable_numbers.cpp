// Rounded first and then split, so that 59.7 s reads "1 min 0 s" and 999.7 k
// reads "1.0 M", never "60 s" or "1000 k". std::to_chars ignores the locale.
#include "render/readable_numbers.h"

#include <charconv>
#include <cmath>
#include <iterator>

namespace rt {

namespace {

// `value` with `decimals` digits after the point.
std::string fixed(double value, int decimals) {
    char text[64];
    const auto result =
        std::to_chars(std::begin(text), std::end(text), value, std::chars_format::fixed, decimals);
    // The digits end at result.ptr; to_chars writes no terminating zero.
    return std::string(text, result.ptr);
}

} // namespace

std::string readableCount(double count) {
    if (!(count > 0.0) || !std::isfinite(count)) {
        return "0";
    }
    static constexpr const char* PREFIXES[] = {"", " k", " M", " G", " T", " P", " E"};
    constexpr std::size_t LAST = std::size(PREFIXES) - 1;
    std::size_t prefix = 0;
    // Rounding before the test sends 999.6 to the next prefix, where 0.9996 prints as "1.0 k".
    // Past E the count stays in E however large.
    while (prefix < LAST && std::round(count) >= 1000.0) {
        count /= 1000.0;
        ++prefix;
    }
    if (prefix == 0) {
        return fixed(count, 0);
    }
    // Below 9.95 one decimal is shown; 9.96 would print "10.0", so it takes none and reads "10".
    return fixed(count, count < 9.95 ? 1 : 0) + PREFIXES[prefix];
}

std::string readableDuration(double seconds) {
    if (!(seconds > 0.0) || !std::isfinite(seconds)) {
        return "0 s";
    }
    // The thresholds sit where rounding would add a digit: 0.996 s would print "1.00 s", so it
    // reads "1.0 s" instead.
    if (seconds < 0.995) {
        return fixed(seconds, 2) + " s";
    }
    if (seconds < 9.95) {
        return fixed(seconds, 1) + " s";
    }
    const long long whole = std::llround(seconds);
    if (whole < 60) {
        return std::to_string(whole) + " s";
    }
    if (whole < 3600) {
        return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
    }
    // Hours round the minutes afresh: 7199.9 s is 120 minutes and reads "2 h 0 min".
    const long long minutes = std::llround(seconds / 60.0);
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

std::string readableRate(double perSecond, const std::string& unit) {
    return readableCount(perSecond) + " " + unit + "/s";
}

} // namespace rt
