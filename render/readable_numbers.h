// Counts, rates and times as people read them: "8.6 M", "3.4 s", "2 min 5 s",
// the same in the window and on the command line, in any locale.
#pragma once

#include <string>

namespace rt {

// Two figures or three with a metric prefix: "950", "1.0 k", "8.6 M", "86 M", "860 M",
// "1.2 G". Negative and undefined counts read "0".
std::string readableCount(double count);

// "0.35 s", "3.4 s", "42 s", "2 min 5 s", "1 h 2 min".
std::string readableDuration(double seconds);

// A count of `unit` per second: "8.6 M rays/s".
std::string readableRate(double perSecond, const std::string& unit);

} // namespace rt
