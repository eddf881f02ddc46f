// Lanes: four doubles side by side for the search's kernels, written once and compiled
// once per instruction set (two SSE2 halves or one AVX register), each lane exact.
#pragma once

// Each kernel object defines RAYTRACER_VECTOR_TARGET and compiles these functions into a
// namespace of that name: copies built for different instruction sets never merge.
#if !defined(RAYTRACER_VECTOR_TARGET)
#error "lanes.h is for the search kernels, compiled once per instruction set"
#endif

#include <array>
#include <cstddef>

#include <immintrin.h>

namespace rt::RAYTRACER_VECTOR_TARGET::lanes {

inline constexpr int WIDTH = 4;

// Plain IEEE arithmetic per lane: + - * / and the square root give each lane the
// bits the scalar operation gives. A comparison gives a Mask: all bits set where it holds.
// Chosen by the kernel object's own macro: the target pragma that builds it for AVX2
// does not reach the preprocessor of a C++ file.
#if defined(RAYTRACER_VECTOR_TARGET_AVX2)

struct Doubles {
    __m256d v;
    double operator[](int lane) const {
        alignas(32) double out[WIDTH];
        _mm256_store_pd(out, v);
        return out[lane];
    }
};
struct Mask {
    __m256d v;
};

inline Doubles broadcast(double x) {
    return {_mm256_set1_pd(x)};
}
inline Doubles load(const double* p) {
    return {_mm256_loadu_pd(p)};
}
// Lane i holds the i-th argument.
inline Doubles fromLanes(double a, double b, double c, double d) {
    return {_mm256_set_pd(d, c, b, a)};
}
// Four floats, each widened to double exactly.
inline Doubles loadWidened(const float* p) {
    return {_mm256_cvtps_pd(_mm_loadu_ps(p))};
}
inline void store(double* p, Doubles a) {
    _mm256_storeu_pd(p, a.v);
}
// Column k of four rows of N consecutive doubles: lane i of result k is rows[i][k].
// Two columns per step, lanes 0 and 2 in one register and 1 and 3 in another, then
// interleaved; an odd last column is gathered one double at a time.
template <std::size_t N>
inline std::array<Doubles, N> columns(const std::array<const double*, WIDTH>& rows) {
    std::array<Doubles, N> out;
    for (std::size_t k = 0; k + 1 < N; k += 2) {
        const __m256d ac = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(rows[0] + k)),
                                                _mm_loadu_pd(rows[2] + k), 1);
        const __m256d bd = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(rows[1] + k)),
                                                _mm_loadu_pd(rows[3] + k), 1);
        out[k] = {_mm256_unpacklo_pd(ac, bd)};
        out[k + 1] = {_mm256_unpackhi_pd(ac, bd)};
    }
    if constexpr (N % 2 == 1) {
        out[N - 1] = fromLanes(rows[0][N - 1], rows[1][N - 1], rows[2][N - 1], rows[3][N - 1]);
    }
    return out;
}
inline Doubles operator+(Doubles a, Doubles b) {
    return {_mm256_add_pd(a.v, b.v)};
}
inline Doubles operator-(Doubles a, Doubles b) {
    return {_mm256_sub_pd(a.v, b.v)};
}
inline Doubles operator*(Doubles a, Doubles b) {
    return {_mm256_mul_pd(a.v, b.v)};
}
inline Doubles operator/(Doubles a, Doubles b) {
    return {_mm256_div_pd(a.v, b.v)};
}
inline Doubles operator-(Doubles a) {
    return {_mm256_xor_pd(a.v, _mm256_set1_pd(-0.0))};
}
inline Doubles squareRoot(Doubles a) {
    return {_mm256_sqrt_pd(a.v)};
}
// |a|, by clearing the sign bit as std::fabs does.
inline Doubles absolute(Doubles a) {
    return {_mm256_andnot_pd(_mm256_set1_pd(-0.0), a.v)};
}
// The same choices as std::min(a, b) and std::max(a, b), NaNs and zeros included:
// the instructions return their second operand unless the first is strictly beyond.
inline Doubles minimum(Doubles a, Doubles b) {
    return {_mm256_min_pd(b.v, a.v)};
}
inline Doubles maximum(Doubles a, Doubles b) {
    return {_mm256_max_pd(b.v, a.v)};
}
inline Mask operator<(Doubles a, Doubles b) {
    return {_mm256_cmp_pd(a.v, b.v, _CMP_LT_OQ)};
}
inline Mask operator<=(Doubles a, Doubles b) {
    return {_mm256_cmp_pd(a.v, b.v, _CMP_LE_OQ)};
}
inline Mask operator>(Doubles a, Doubles b) {
    return {_mm256_cmp_pd(a.v, b.v, _CMP_GT_OQ)};
}
inline Mask operator>=(Doubles a, Doubles b) {
    return {_mm256_cmp_pd(a.v, b.v, _CMP_GE_OQ)};
}
inline Mask operator&(Mask a, Mask b) {
    return {_mm256_and_pd(a.v, b.v)};
}
inline Mask operator|(Mask a, Mask b) {
    return {_mm256_or_pd(a.v, b.v)};
}
// Not: where the comparison fails, NaNs included.
inline Mask operator~(Mask a) {
    return {_mm256_xor_pd(a.v, _mm256_castsi256_pd(_mm256_set1_epi64x(-1)))};
}
inline Doubles select(Mask m, Doubles whereTrue, Doubles elsewhere) {
    return {_mm256_blendv_pd(elsewhere.v, whereTrue.v, m.v)};
}
// Bit i set where lane i of the mask holds.
inline unsigned bitsOf(Mask m) {
    return static_cast<unsigned>(_mm256_movemask_pd(m.v));
}
inline Doubles indices() {
    return {_mm256_set_pd(3.0, 2.0, 1.0, 0.0)};
}

#else // two SSE2 halves, which every x86-64 processor has

struct Doubles {
    __m128d low, high;
    double operator[](int lane) const {
        alignas(16) double out[WIDTH];
        _mm_store_pd(out, low);
        _mm_store_pd(out + 2, high);
        return out[lane];
    }
};
struct Mask {
    __m128d low, high;
};

inline Doubles broadcast(double x) {
    return {_mm_set1_pd(x), _mm_set1_pd(x)};
}
inline Doubles load(const double* p) {
    return {_mm_loadu_pd(p), _mm_loadu_pd(p + 2)};
}
// Lane i holds the i-th argument.
inline Doubles fromLanes(double a, double b, double c, double d) {
    return {_mm_set_pd(b, a), _mm_set_pd(d, c)};
}
// Four floats, each widened to double exactly.
inline Doubles loadWidened(const float* p) {
    const __m128 f = _mm_loadu_ps(p);
    return {_mm_cvtps_pd(f), _mm_cvtps_pd(_mm_movehl_ps(f, f))};
}
inline void store(double* p, Doubles a) {
    _mm_storeu_pd(p, a.low);
    _mm_storeu_pd(p + 2, a.high);
}
// Column k of four rows of N consecutive doubles: lane i of result k is rows[i][k].
// Two columns per step from each pair of rows, interleaved; an odd last column is
// gathered one double at a time.
template <std::size_t N>
inline std::array<Doubles, N> columns(const std::array<const double*, WIDTH>& rows) {
    std::array<Doubles, N> out;
    for (std::size_t k = 0; k + 1 < N; k += 2) {
        const __m128d a = _mm_loadu_pd(rows[0] + k), b = _mm_loadu_pd(rows[1] + k);
        const __m128d c = _mm_loadu_pd(rows[2] + k), d = _mm_loadu_pd(rows[3] + k);
        out[k] = {_mm_unpacklo_pd(a, b), _mm_unpacklo_pd(c, d)};
        out[k + 1] = {_mm_unpackhi_pd(a, b), _mm_unpackhi_pd(c, d)};
    }
    if constexpr (N % 2 == 1) {
        out[N - 1] = fromLanes(rows[0][N - 1], rows[1][N - 1], rows[2][N - 1], rows[3][N - 1]);
    }
    return out;
}
inline Doubles operator+(Doubles a, Doubles b) {
    return {_mm_add_pd(a.low, b.low), _mm_add_pd(a.high, b.high)};
}
inline Doubles operator-(Doubles a, Doubles b) {
    return {_mm_sub_pd(a.low, b.low), _mm_sub_pd(a.high, b.high)};
}
inline Doubles operator*(Doubles a, Doubles b) {
    return {_mm_mul_pd(a.low, b.low), _mm_mul_pd(a.high, b.high)};
}
inline Doubles operator/(Doubles a, Doubles b) {
    return {_mm_div_pd(a.low, b.low), _mm_div_pd(a.high, b.high)};
}
inline Doubles operator-(Doubles a) {
    const __m128d sign = _mm_set1_pd(-0.0);
    return {_mm_xor_pd(a.low, sign), _mm_xor_pd(a.high, sign)};
}
inline Doubles squareRoot(Doubles a) {
    return {_mm_sqrt_pd(a.low), _mm_sqrt_pd(a.high)};
}
// |a|, by clearing the sign bit as std::fabs does.
inline Doubles absolute(Doubles a) {
    const __m128d sign = _mm_set1_pd(-0.0);
    return {_mm_andnot_pd(sign, a.low), _mm_andnot_pd(sign, a.high)};
}
// The same choices as std::min(a, b) and std::max(a, b), NaNs and zeros included:
// the instructions return their second operand unless the first is strictly beyond.
inline Doubles minimum(Doubles a, Doubles b) {
    return {_mm_min_pd(b.low, a.low), _mm_min_pd(b.high, a.high)};
}
inline Doubles maximum(Doubles a, Doubles b) {
    return {_mm_max_pd(b.low, a.low), _mm_max_pd(b.high, a.high)};
}
inline Mask operator<(Doubles a, Doubles b) {
    return {_mm_cmplt_pd(a.low, b.low), _mm_cmplt_pd(a.high, b.high)};
}
inline Mask operator<=(Doubles a, Doubles b) {
    return {_mm_cmple_pd(a.low, b.low), _mm_cmple_pd(a.high, b.high)};
}
inline Mask operator>(Doubles a, Doubles b) {
    return {_mm_cmpgt_pd(a.low, b.low), _mm_cmpgt_pd(a.high, b.high)};
}
inline Mask operator>=(Doubles a, Doubles b) {
    return {_mm_cmpge_pd(a.low, b.low), _mm_cmpge_pd(a.high, b.high)};
}
inline Mask operator&(Mask a, Mask b) {
    return {_mm_and_pd(a.low, b.low), _mm_and_pd(a.high, b.high)};
}
inline Mask operator|(Mask a, Mask b) {
    return {_mm_or_pd(a.low, b.low), _mm_or_pd(a.high, b.high)};
}
// Not: where the comparison fails, NaNs included.
inline Mask operator~(Mask a) {
    const __m128d all = _mm_castsi128_pd(_mm_set1_epi64x(-1));
    return {_mm_xor_pd(a.low, all), _mm_xor_pd(a.high, all)};
}
inline Doubles select(Mask m, Doubles whereTrue, Doubles elsewhere) {
    return {_mm_or_pd(_mm_and_pd(m.low, whereTrue.low), _mm_andnot_pd(m.low, elsewhere.low)),
            _mm_or_pd(_mm_and_pd(m.high, whereTrue.high), _mm_andnot_pd(m.high, elsewhere.high))};
}
// Bit i set where lane i of the mask holds.
inline unsigned bitsOf(Mask m) {
    return static_cast<unsigned>(_mm_movemask_pd(m.low) | (_mm_movemask_pd(m.high) << 2));
}
inline Doubles indices() {
    return {_mm_set_pd(1.0, 0.0), _mm_set_pd(3.0, 2.0)};
}

#endif

} // namespace rt::RAYTRACER_VECTOR_TARGET::lanes
