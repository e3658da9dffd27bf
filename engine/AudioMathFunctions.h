#pragma once

#include "engine/CompilerHints.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

// The sound's own transcendental functions: a range reduction and a fixed polynomial in double arithmetic,
// so every platform and C runtime gives the same bits and a slow runtime does not slow the voices. Nothing
// here may be fused or reordered: the target builds with -ffp-contract=off and without -ffast-math.
//
// The float functions work in double and round once at the end: nearly always correctly rounded, always
// within one unit in the last place. The double ones are within about one unit (pow about two). The
// constants come from tools/maths/fit_coefficients.py.
//
// sin, cos and tan take |x| below 1.6e6 and give NaN beyond it and for infinities; pow takes x >= 0 and
// gives NaN for a negative x.
namespace AudioMath
{
namespace Detail
{
inline double fromBits (std::uint64_t bits) noexcept
{
    double x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

inline std::uint64_t toBits (double x) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

// c[0] + x (c[1] + x (c[2] + ...)), innermost first. T is double or lanes of doubles (AudioMathLanes.h),
// each lane rounding as the double does; lanes come and go by reference, as the lane vocabulary passes them.
template <class T, std::size_t n> KELVO_ALWAYS_INLINE void polynomial (T& sum, const T& x, const double (&c)[n]) noexcept
{
    static_assert (n >= 2, "a polynomial of at least the first degree");
    sum = c[n - 2] + x * c[n - 1];
    for (std::size_t i = n - 2; i-- > 0;)
        sum = c[i] + x * sum;
}

template <std::size_t n> inline double polynomial (double x, const double (&c)[n]) noexcept
{
    double sum;
    polynomial (sum, x, c);
    return sum;
}

// Added to a double below 2^51 in size, it leaves the nearest whole number (ties to even) in the low
// bits of the sum, where the spacing of doubles is 1.
constexpr double shifter = 0x1.8p52;

inline double nearestWhole (double x) noexcept
{
    return (x + shifter) - shifter;
}

constexpr double twoOverPi = 0x1.45f306dc9c883p-1;
// pi / 2 in three parts; the first two have 33 bits, so their products with any whole number below
// 2^20 are exact.
constexpr double halfPi1 = 0x1.921fb54400000p+0;
constexpr double halfPi2 = 0x1.0b4611a600000p-34;
constexpr double halfPi3 = 0x1.3198a2e037073p-69;
constexpr double quarterTurnReach = 0x1.921fb5p+20;
// ln 2 / 32 in two parts, the first of 32 bits.
constexpr double ln2Over32High = 0x1.62e42ff000000p-6;
constexpr double ln2Over32Low = -0x1.718432a1b0e26p-40;
constexpr double ln2Over32 = 0x1.62e42fefa39efp-6;
constexpr double thirtyTwoOverLn2 = 0x1.71547652b82fep+5;
constexpr double ln2High = 0x1.62e42ff000000p-1;
constexpr double ln2Low = -0x1.718432a1b0e26p-35;
constexpr double oneOverLn2 = 0x1.71547652b82fep+0;

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr float floatInfinity = std::numeric_limits<float>::infinity();
constexpr float floatNotANumber = std::numeric_limits<float>::quiet_NaN();

// 2^(j / 32), each correctly rounded.
constexpr double powersOfTwo[32] = { 0x1.0000000000000p+0, 0x1.059b0d3158574p+0, 0x1.0b5586cf9890fp+0,
    0x1.11301d0125b51p+0, 0x1.172b83c7d517bp+0, 0x1.1d4873168b9aap+0, 0x1.2387a6e756238p+0, 0x1.29e9df51fdee1p+0,
    0x1.306fe0a31b715p+0, 0x1.371a7373aa9cbp+0, 0x1.3dea64c123422p+0, 0x1.44e086061892dp+0, 0x1.4bfdad5362a27p+0,
    0x1.5342b569d4f82p+0, 0x1.5ab07dd485429p+0, 0x1.6247eb03a5585p+0, 0x1.6a09e667f3bcdp+0, 0x1.71f75e8ec5f74p+0,
    0x1.7a11473eb0187p+0, 0x1.82589994cce13p+0, 0x1.8ace5422aa0dbp+0, 0x1.93737b0cdc5e5p+0, 0x1.9c49182a3f090p+0,
    0x1.a5503b23e255dp+0, 0x1.ae89f995ad3adp+0, 0x1.b7f76f2fb5e47p+0, 0x1.c199bdd85529cp+0, 0x1.cb720dcef9069p+0,
    0x1.d5818dcfba487p+0, 0x1.dfc97337b9b5fp+0, 0x1.ea4afa2a490dap+0, 0x1.f50765b6e4540p+0 };

// (2^(u / 32) - 1) / u for |u| <= 1/2, to about 1e-13: the float functions' exponential.
constexpr double powerOfTwoTerms[]
    = { 0x1.62e42fef8dc1fp-6, 0x1.ebfbdff8223e9p-13, 0x1.c6b13c464b20bp-20, 0x1.3b2b07c6389c9p-27 };
// (exp (r) - 1 - r) / r^2 for |r| <= ln 2 / 64, to double precision.
constexpr double expTerms[]
    = { 0x1.0000000000000p-1, 0x1.555555554dd39p-3, 0x1.5555555551947p-5, 0x1.11114f8dac296p-7, 0x1.6c16ffe8b0841p-10 };
// (2 atanh (s) - 2 s) / s^3 in w = s^2 for |s| up to (sqrt 2 - 1) / (sqrt 2 + 1).
constexpr double logTerms[] = { 0x1.5555555555558p-1, 0x1.99999999952ccp-2, 0x1.2492492df3ba9p-2, 0x1.c71c62e26208bp-3,
    0x1.7462b58e46ebep-3, 0x1.39fe42e9740a7p-3, 0x1.2b59b713616c9p-3 };
// (sin r - r) / r^3 and (cos r - 1 + r^2 / 2) / r^4 in w = r^2 for |r| <= pi / 4: to double precision,
// and shorter ones to a few units in 1e-14 for the float functions.
constexpr double sinTerms[] = { -0x1.5555555555555p-3, 0x1.1111111111110p-7, -0x1.a01a01a019938p-13,
    0x1.71de3a546095bp-19, -0x1.ae645412c560cp-26, 0x1.61217f0b800d5p-33, -0x1.ab17d404de5b3p-41 };
constexpr double cosTerms[] = { 0x1.5555555555555p-5, -0x1.6c16c16c16967p-10, 0x1.a01a019f4eb01p-16,
    -0x1.27e4fa17da09ep-22, 0x1.1eeb68e93b64cp-29, -0x1.907da367a37cbp-37 };
constexpr double floatSinTerms[] = { -0x1.555555555516bp-3, 0x1.1111110fd3d43p-7, -0x1.a019fd9b35ee5p-13,
    0x1.71d9a9f41c5a9p-19, -0x1.aa285788aaa42p-26 };
constexpr double floatCosTerms[] = { 0x1.5555555555437p-5, -0x1.6c16c16b614fcp-10, 0x1.a019ff53a6a1cp-16,
    -0x1.27e25f4bb4e6fp-22, 0x1.1c81c3531fff2p-29 };

// 2^(t / 32) for t / 32 within -152 .. 128. The whole part k of t sits in the low bits of the shifted
// sum; k / 32, rounded down, goes straight into the exponent field of 2^(k mod 32 / 32).
inline double powerOfTwoIn32nds (double t) noexcept
{
    const double shifted = t + shifter;
    const double u = t - (shifted - shifter);
    const std::uint64_t k = toBits (shifted);
    const std::uint64_t scale = toBits (powersOfTwo[k & 31]) + ((k >> 5) << 52);
    return fromBits (scale) * (1.0 + u * polynomial (u, powerOfTwoTerms));
}

// 2^x for a float x within -152 .. 128, as a cubic over each 64th of an octave around the nearest 2^(k / 32),
// summed in the order written. This is the rounding the C library of the Linux build has always given the
// saws' per-sample pitch: a pitch ratio one step away shifts a saw's phase for the rest of the note, so the
// held leads keep the phase they had, on every platform.
constexpr double floatExp2Shifter = 0x1.8p47;
constexpr double floatExp2Terms[] = { 0x1.c6af84b912394p-5, 0x1.ebfce50fac4f3p-3, 0x1.62e42ff0c52d6p-1 };

inline double powerOfTwoOfFloat (double x) noexcept
{
    const double shifted = x + floatExp2Shifter;
    const double r = x - (shifted - floatExp2Shifter);
    const std::uint64_t k = toBits (shifted);
    const double scale = fromBits (toBits (powersOfTwo[k & 31]) + ((k >> 5) << 52));
    const double z = floatExp2Terms[0] * r + floatExp2Terms[1];
    const double y = floatExp2Terms[2] * r + 1.0;
    return (z * (r * r) + y) * scale;
}

// 2^e for e within -1022 .. 1023.
inline double powerOfTwo (std::int64_t e) noexcept
{
    return fromBits (static_cast<std::uint64_t> (e + 1023) << 52);
}

// 2^(k / 32) exp (r) for a whole k with k / 32 within -1100 .. 1025 and |r| <= ln 2 / 64, scaled in two
// steps so that neither power leaves the normal range.
inline double scaledExp (double wholeK, double r) noexcept
{
    const auto k = static_cast<std::int64_t> (wholeK);
    const int j = static_cast<int> (k & 31);
    const std::int64_t e = (k - j) / 32;
    const double expMinusOne = r + r * r * polynomial (r, expTerms);
    const double mantissa = powersOfTwo[j] + powersOfTwo[j] * expMinusOne;
    return mantissa * powerOfTwo (e / 2) * powerOfTwo (e - e / 2);
}

// A positive finite x as 2^e (1 + f), 1 + f within sqrt 1/2 .. sqrt 2.
struct LogSplit
{
    double e;
    double f;
};

inline LogSplit splitLog (double x) noexcept
{
    std::int64_t bias = 0;
    if (x < 0x1p-1022)
    {
        x *= 0x1p54;
        bias = -54;
    }
    const std::uint64_t bits = toBits (x);
    std::int64_t e = static_cast<std::int64_t> (bits >> 52) - 1023 + bias;
    std::uint64_t mantissa = (bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL;
    if (mantissa > 0x3ff6a09e667f3bccULL) // past sqrt 2: halve it
    {
        mantissa -= 0x0010000000000000ULL;
        ++e;
    }
    return { static_cast<double> (e), fromBits (mantissa) - 1.0 };
}

// log (1 + f) + plus for 1 + f within sqrt 1/2 .. sqrt 2 and a small plus, as 2 atanh (f / (2 + f)),
// arranged so that f itself carries the leading part exactly.
inline double logOnePlus (double f, double plus = 0.0) noexcept
{
    const double s = f / (2.0 + f);
    const double w = s * s;
    const double halfSquare = 0.5 * f * f;
    return f - (halfSquare - (s * (halfSquare + w * polynomial (w, logTerms)) + plus));
}

inline double log2Positive (double x) noexcept
{
    const auto [e, f] = splitLog (x);
    return e + logOnePlus (f) * oneOverLn2;
}

inline bool withinQuarterTurnReach (double x) noexcept
{
    return x > -quarterTurnReach && x < quarterTurnReach;
}

// x = q pi / 2 + r for a float x, r rounded once, which stays far below a float's unit, and the kernels
// for |r| <= pi / 4.
struct FloatQuarterTurns
{
    double r;
    int q;
};

// x - whole pi / 2 for a float x widened to double, or lanes of them.
template <class T> KELVO_ALWAYS_INLINE void floatQuarterTurnsRemainder (T& r, const T& x, const T& whole) noexcept
{
    r = (x - whole * halfPi1) - whole * halfPi2;
}

inline FloatQuarterTurns reduceFloatQuarterTurns (float x) noexcept
{
    const double whole = nearestWhole (static_cast<double> (x) * twoOverPi);
    double r;
    floatQuarterTurnsRemainder (r, static_cast<double> (x), whole);
    return { r, static_cast<int> (static_cast<std::int64_t> (whole) & 3) };
}

template <class T> KELVO_ALWAYS_INLINE void sinOfFloatNearZero (T& out, const T& r) noexcept
{
    const T w = r * r;
    T p;
    polynomial (p, w, floatSinTerms);
    out = r + r * (w * p);
}

template <class T> KELVO_ALWAYS_INLINE void cosOfFloatNearZero (T& out, const T& r) noexcept
{
    const T w = r * r;
    T p;
    polynomial (p, w, floatCosTerms);
    out = (1.0 - 0.5 * w) + w * w * p;
}

inline double sinOfFloatNearZero (double r) noexcept
{
    double v;
    sinOfFloatNearZero (v, r);
    return v;
}

inline double cosOfFloatNearZero (double r) noexcept
{
    double v;
    cosOfFloatNearZero (v, r);
    return v;
}

// x = q pi / 2 + high + low for a double x, the subtractions' rounding errors kept in low; a rounded r
// alone would add most of another unit to the result.
struct QuarterTurns
{
    double high;
    double low;
    int q;
};

inline QuarterTurns reduceQuarterTurns (double x) noexcept
{
    const double whole = nearestWhole (x * twoOverPi);
    const double a = x - whole * halfPi1;
    const double b = whole * halfPi2;
    const double d = a - b;
    const double bRounded = a - d;
    const double dError = (a - (d + bRounded)) + (bRounded - b);
    const double low = dError - whole * halfPi3;
    const double high = d + low;
    return { high, low - (high - d), static_cast<int> (static_cast<std::int64_t> (whole) & 3) };
}

// sin (h + l) and cos (h + l) for |h| <= pi / 4 and a much smaller l, to first order in l; the cosine's
// 1 - h^2 / 2 keeps its own rounding error.
inline double sinNearZero (double h, double l) noexcept
{
    const double w = h * h;
    return h + (h * (w * polynomial (w, sinTerms)) + l * (1.0 - 0.5 * w));
}

inline double cosNearZero (double h, double l) noexcept
{
    const double w = h * h;
    const double halfW = 0.5 * w;
    const double v = 1.0 - halfW;
    return v + ((((1.0 - v) - halfW) + w * w * polynomial (w, cosTerms)) - h * l);
}
} // namespace Detail

// e^x: 0 below about -104, infinity above about 89.
inline float exp (float x) noexcept
{
    if (x != x)
        return x;
    if (x < -104.0f)
        return 0.0f;
    if (x > 89.0f)
        return Detail::floatInfinity;
    return static_cast<float> (Detail::powerOfTwoIn32nds (static_cast<double> (x) * Detail::thirtyTwoOverLn2));
}

inline float exp2 (float x) noexcept
{
    if (x != x)
        return x;
    if (x < -152.0f)
        return 0.0f;
    if (x >= 128.0f)
        return Detail::floatInfinity;
    return static_cast<float> (Detail::powerOfTwoOfFloat (static_cast<double> (x)));
}

// x^y for x >= 0, as 2^(y log2 x) with the logarithm and the product in double.
inline float pow (float x, float y) noexcept
{
    if (y == 0.0f || x == 1.0f)
        return 1.0f;
    if (x != x || y != y || x < 0.0f)
        return Detail::floatNotANumber;
    if (x == 0.0f)
        return y > 0.0f ? 0.0f : Detail::floatInfinity;
    if (x == Detail::floatInfinity)
        return y > 0.0f ? Detail::floatInfinity : 0.0f;

    const double t = static_cast<double> (y) * Detail::log2Positive (static_cast<double> (x)) * 32.0;
    if (t < -152.0 * 32.0)
        return 0.0f;
    if (t >= 128.0 * 32.0)
        return Detail::floatInfinity;
    return static_cast<float> (Detail::powerOfTwoIn32nds (t));
}

inline float sin (float x) noexcept
{
    if (x == 0.0f)
        return x; // keeps the sign of a zero
    if (!Detail::withinQuarterTurnReach (x))
        return Detail::floatNotANumber;
    const auto [r, q] = Detail::reduceFloatQuarterTurns (x);
    const double v = (q & 1) != 0 ? Detail::cosOfFloatNearZero (r) : Detail::sinOfFloatNearZero (r);
    return static_cast<float> (q >= 2 ? -v : v);
}

inline float cos (float x) noexcept
{
    if (!Detail::withinQuarterTurnReach (x))
        return Detail::floatNotANumber;
    const auto [r, q] = Detail::reduceFloatQuarterTurns (x);
    const double v = (q & 1) != 0 ? Detail::sinOfFloatNearZero (r) : Detail::cosOfFloatNearZero (r);
    return static_cast<float> (q == 1 || q == 2 ? -v : v);
}

inline float tan (float x) noexcept
{
    if (x == 0.0f)
        return x;
    if (!Detail::withinQuarterTurnReach (x))
        return Detail::floatNotANumber;
    const auto [r, q] = Detail::reduceFloatQuarterTurns (x);
    const double s = Detail::sinOfFloatNearZero (r);
    const double c = Detail::cosOfFloatNearZero (r);
    return static_cast<float> ((q & 1) != 0 ? -c / s : s / c);
}

inline double exp (double x) noexcept
{
    if (x != x)
        return x;
    if (x < -746.0)
        return 0.0;
    if (x > 710.0)
        return Detail::infinity;
    const double whole = Detail::nearestWhole (x * Detail::thirtyTwoOverLn2);
    const double r = (x - whole * Detail::ln2Over32High) - whole * Detail::ln2Over32Low;
    return Detail::scaledExp (whole, r);
}

inline double exp2 (double x) noexcept
{
    if (x != x)
        return x;
    if (x < -1076.0)
        return 0.0;
    if (x >= 1024.0)
        return Detail::infinity;
    const double t = x * 32.0;
    const double whole = Detail::nearestWhole (t);
    return Detail::scaledExp (whole, (t - whole) * Detail::ln2Over32);
}

// The natural logarithm: -infinity at 0, NaN below.
inline double log (double x) noexcept
{
    if (x == 0.0)
        return -Detail::infinity;
    if (!(x > 0.0) || x == Detail::infinity)
        return x == Detail::infinity ? x : Detail::notANumber;
    const auto [e, f] = Detail::splitLog (x);
    return e * Detail::ln2High + Detail::logOnePlus (f, e * Detail::ln2Low);
}

// x^y for x >= 0: the rounding of y log x adds about a unit.
inline double pow (double x, double y) noexcept
{
    if (y == 0.0 || x == 1.0)
        return 1.0;
    if (x != x || y != y || x < 0.0)
        return Detail::notANumber;
    if (x == 0.0)
        return y > 0.0 ? 0.0 : Detail::infinity;
    if (x == Detail::infinity)
        return y > 0.0 ? Detail::infinity : 0.0;
    return exp (y * log (x));
}

inline double sin (double x) noexcept
{
    if (x == 0.0)
        return x;
    if (!Detail::withinQuarterTurnReach (x))
        return Detail::notANumber;
    const auto [h, l, q] = Detail::reduceQuarterTurns (x);
    const double v = (q & 1) != 0 ? Detail::cosNearZero (h, l) : Detail::sinNearZero (h, l);
    return q >= 2 ? -v : v;
}

inline double cos (double x) noexcept
{
    if (!Detail::withinQuarterTurnReach (x))
        return Detail::notANumber;
    const auto [h, l, q] = Detail::reduceQuarterTurns (x);
    const double v = (q & 1) != 0 ? Detail::sinNearZero (h, l) : Detail::cosNearZero (h, l);
    return q == 1 || q == 2 ? -v : v;
}
} // namespace AudioMath
