// Random: the render's pseudo-random source, integers uniform over 0..32767,
// the linear congruential generator of the classic C runtime.
#pragma once

#include <cstdint>

namespace rt {

class Random {
public:
    static constexpr int MAX = 32767;

    explicit Random(std::uint32_t seed = 1) : state_(seed) {}

    void seed(std::uint32_t seed) { state_ = seed; }

    int next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7fffu);
    }

private:
    std::uint32_t state_;
};

} // namespace rt
