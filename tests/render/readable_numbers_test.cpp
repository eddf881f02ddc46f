// Tests of the numbers people read after a render: counts with metric prefixes
// and times in seconds, minutes and hours, rounded before they are split.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "render/readable_numbers.h"
#include "test_support.h"

using namespace rt;

namespace {

// Each case's name becomes the gtest name of its instance, so it must be a distinct identifier of
// letters and digits only.
struct Reading {
    const char* name;
    double value;
    std::string text;
};

class ReadableCount : public testing::TestWithParam<Reading> {};

// The comparison is on the exact string, so spacing and the space before the prefix count as much
// as the digits.
TEST_P(ReadableCount, ShowsTwoOrThreeFiguresAndAPrefix) {
    EXPECT_EQ(readableCount(GetParam().value), GetParam().text);
}

// Rounding comes before the prefix is chosen: 999.6 becomes 1000 and is shown as "1.0 k", not
// "1000". Likewise 9.96e6 becomes "10 M" with two figures, not "10.0 M". Negative and NaN inputs
// both come out as "0".
INSTANTIATE_TEST_SUITE_P(
    ReadableNumbers, ReadableCount,
    testing::Values(
        Reading{"Zero", 0, "0"}, Reading{"Small", 7, "7"}, Reading{"BelowAThousand", 999.4, "999"},
        // Rounds to 1000, so it takes the next prefix.
        Reading{"RoundsUpToAThousand", 999.6, "1.0 k"}, Reading{"Thousands", 1234, "1.2 k"},
        Reading{"Millions", 8596060, "8.6 M"}, Reading{"TensOfMillions", 85960600, "86 M"},
        Reading{"NineAndAHalfRoundsToTen", 9.96e6, "10 M"},
        Reading{"HundredsOfMillions", 859606000, "860 M"},
        Reading{"RoundsUpToTheNextPrefix", 999.7e6, "1.0 G"}, Reading{"Billions", 1.25e9, "1.2 G"},
        Reading{"Negative", -5, "0"}, Reading{"NotANumber", NAN, "0"}),
    [](const testing::TestParamInfo<Reading>& info) { return std::string(info.param.name); });

class ReadableDuration : public testing::TestWithParam<Reading> {};

TEST_P(ReadableDuration, ShowsSecondsMinutesOrHours) {
    EXPECT_EQ(readableDuration(GetParam().value), GetParam().text);
}

// Rounding comes before the split: 59.7 s rounds to 60 s and shows as "1 min 0 s", never "60 s".
// From an hour up only hours and minutes are shown, so 3725 s (1 h 2 min 5 s) drops its 5 s.
INSTANTIATE_TEST_SUITE_P(
    ReadableNumbers, ReadableDuration,
    testing::Values(Reading{"Nothing", 0, "0 s"}, Reading{"Hundredths", 0.354, "0.35 s"},
                    Reading{"AlmostASecond", 0.996, "1.0 s"}, Reading{"Seconds", 3.42, "3.4 s"},
                    Reading{"TensOfSeconds", 42.4, "42 s"},
                    Reading{"RoundsUpToAMinute", 59.7, "1 min 0 s"},
                    Reading{"Minutes", 125.3, "2 min 5 s"},
                    Reading{"RoundsUpToAnHour", 3599.6, "1 h 0 min"},
                    Reading{"Hours", 3725, "1 h 2 min"}, Reading{"Negative", -1, "0 s"},
                    Reading{"NotANumber", NAN, "0 s"}),
    [](const testing::TestParamInfo<Reading>& info) { return std::string(info.param.name); });

// The rate reuses the count's text and appends the unit with "/s".
TEST(ReadableNumbers, ARateNamesItsUnitPerSecond) {
    EXPECT_EQ(readableRate(8596060, "rays"), "8.6 M rays/s");
}

} // namespace
