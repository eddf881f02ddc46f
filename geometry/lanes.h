// Lanes: four doubles side by side for the search's kernels, written once and compiled
// once per instruction set (two SSE2 halves or one AVX register), each lane exact.
#pragma once

// Each kernel object defines RAYTRACER_VECTOR_TARGET and compiles these functions into a
// namespace of that name: copies built for different instruction sets never merge.
#if !defined(RAYTRACER_VECTOR_TARGET)
#error "lanes.h is for the search kernels, compiled once per instruction set"
#endif

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace rt::RAYTRACER_VECTOR_TARGET::lanes {

inline constexpr int WIDTH = 4;

// Plain IEEE arithmetic per lane: + - * / give each lane the bits the scalar
// operation gives, whatever instruction set the compiler lowers them to.
using Doubles = double __attribute__((vector_size(WIDTH * sizeof(double))));
// A comparison's answer: all bits set in a lane where it holds.
using Mask = decltype(Doubles{} < Doubles{});

inline Doubles broadcast(double v) {
    return Doubles{v, v, v, v};
}

inline Doubles load(const double* p) {
    Doubles v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The same choices as std::min and std::max, NaNs included: b only when strictly beyond a.
inline Doubles minimum(Doubles a, Doubles b) {
    return b < a ? b : a;
}
inline Doubles maximum(Doubles a, Doubles b) {
    return a < b ? b : a;
}

// |v|, by clearing the sign bit as std::fabs does.
inline Doubles absolute(Doubles v) {
    Mask bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits &= ~(Mask{} + std::numeric_limits<std::int64_t>::min());
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

inline Doubles select(Mask m, Doubles whereTrue, Doubles elsewhere) {
    return m ? whereTrue : elsewhere;
}

inline Doubles squareRoot(Doubles v) {
#if defined(__AVX__)
    __m256d in;
    std::memcpy(&in, &v, sizeof in);
    const __m256d out = _mm256_sqrt_pd(in);
    Doubles r;
    std::memcpy(&r, &out, sizeof r);
    return r;
#elif defined(__SSE2__)
    alignas(32) double in[WIDTH];
    alignas(32) double out[WIDTH];
    std::memcpy(in, &v, sizeof in);
    _mm_store_pd(out, _mm_sqrt_pd(_mm_load_pd(in)));
    _mm_store_pd(out + 2, _mm_sqrt_pd(_mm_load_pd(in + 2)));
    return load(out);
#else
    Doubles r;
    for (int i = 0; i < WIDTH; ++i) {
        r[i] = std::sqrt(v[i]);
    }
    return r;
#endif
}

// Bit i set where lane i of the mask holds.
inline unsigned bitsOf(Mask m) {
#if defined(__AVX__)
    __m256d d;
    std::memcpy(&d, &m, sizeof d);
    return static_cast<unsigned>(_mm256_movemask_pd(d));
#else
    unsigned bits = 0;
    for (int i = 0; i < WIDTH; ++i) {
        bits |= m[i] != 0 ? 1u << i : 0u;
    }
    return bits;
#endif
}

} // namespace rt::RAYTRACER_VECTOR_TARGET::lanes
