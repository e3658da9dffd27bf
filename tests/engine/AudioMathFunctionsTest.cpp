#include "engine/AudioMathFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

// The sound's own maths against the C runtime's long double functions, over the ranges the voices and effects
// use. A float result must lie within one unit of the true value and be the correctly rounded one nearly
// everywhere (a kernel short of a term still lands within one unit, but rounds the wrong way far more often);
// a double one within the bound its header gives.
namespace
{
constexpr int pointsPerRange = 100000;

using FloatFunction = std::function<float (float)>;
using DoubleFunction = std::function<double (double)>;
using Reference = std::function<long double (long double)>;

struct FloatRange
{
    const char* name;
    FloatFunction ours;
    Reference truth;
    float low, high;
};

struct DoubleRange
{
    const char* name;
    DoubleFunction ours;
    Reference truth;
    double low, high;
    double ulpBound;
};

template <class T> long double ulpAt (long double truth)
{
    const T rounded = std::abs (static_cast<T> (truth));
    return static_cast<long double> (std::nextafter (rounded, std::numeric_limits<T>::infinity()))
        - static_cast<long double> (rounded);
}

// The C library's long double functions are the truth only where they are finer than double and reduce their
// arguments exactly: MinGW's reduce through the x87's own pi, and its sine one step below the double nearest
// pi is wrong from the fifth digit on.
bool referenceIsFiner()
{
    // volatile: the compiler would otherwise work the sine out itself, exactly
    volatile long double belowPi = 3.1415926535897927;
    const long double nearPi = std::sin (belowPi);
    return std::numeric_limits<long double>::digits > std::numeric_limits<double>::digits
           && std::abs (nearPi - 5.6655388976479793389e-16L) < 1.0e-30L;
}
} // namespace

TEST (AudioMathFunctions, FloatFunctionsAreWithinOneUnitAndNearlyAlwaysCorrectlyRounded)
{
    const float pi = 3.14159265f;
    const FloatRange ranges[] = {
        // the filter's prewarped gain, from 10 Hz at 192 kHz to 0.45 of the rate
        { "tan", [] (float x) { return AudioMath::tan (x); }, [] (long double x) { return std::tan (x); }, 1.0e-4f,
            0.45f * pi },
        { "tan, negative", [] (float x) { return AudioMath::tan (x); }, [] (long double x) { return std::tan (x); },
            -1.55f, -1.0e-4f },
        // the chorus's taps and the reverb's gains
        { "sin", [] (float x) { return AudioMath::sin (x); }, [] (long double x) { return std::sin (x); }, -2.0f * pi,
            2.0f * pi },
        { "cos", [] (float x) { return AudioMath::cos (x); }, [] (long double x) { return std::cos (x); }, -2.0f * pi,
            2.0f * pi },
        // one-pole coefficients: 1 - exp (-1 / (seconds x rate)), arguments just below 0
        { "exp, near 0", [] (float x) { return AudioMath::exp (x); }, [] (long double x) { return std::exp (x); },
            -0.01f, 0.0f },
        { "exp", [] (float x) { return AudioMath::exp (x); }, [] (long double x) { return std::exp (x); }, -87.0f,
            88.0f },
        // pitch and cutoff ratios
        { "exp2", [] (float x) { return AudioMath::exp2 (x); }, [] (long double x) { return std::exp2 (x); }, -12.0f,
            12.0f },
        { "exp2, near 0", [] (float x) { return AudioMath::exp2 (x); }, [] (long double x) { return std::exp2 (x); },
            -0.02f, 0.02f },
        // the saw layouts' curves, the reverb's feedback gains, the tight control's high-pass ratios, key tracking
        { "pow (x, 1.5)", [] (float x) { return AudioMath::pow (x, 1.5f); },
            [] (long double x) { return std::pow (x, 1.5L); }, 0.0f, 1.0f },
        { "pow (x, 1.2)", [] (float x) { return AudioMath::pow (x, 1.2f); },
            [] (long double x) { return std::pow (x, static_cast<long double> (1.2f)); }, 0.0f, 1.0f },
        { "pow (10, y)", [] (float y) { return AudioMath::pow (10.0f, y); },
            [] (long double y) { return std::pow (10.0L, y); }, -30.0f, 0.0f },
        { "pow (5, y)", [] (float y) { return AudioMath::pow (5.0f, y); },
            [] (long double y) { return std::pow (5.0L, y); }, 0.0f, 1.0f },
        { "pow (x, 0.73)", [] (float x) { return AudioMath::pow (x, 0.73f); },
            [] (long double x) { return std::pow (x, static_cast<long double> (0.73f)); }, 0.03f, 60.0f },
    };

    for (const auto& range : ranges)
    {
        double worst = 0.0;
        int notCorrectlyRounded = 0;
        for (int i = 0; i <= pointsPerRange; ++i)
        {
            const float x = range.low + (range.high - range.low) * (static_cast<float> (i) / pointsPerRange);
            const float ours = range.ours (x);
            const long double truth = range.truth (x);
            const long double error = std::abs ((static_cast<long double> (ours) - truth) / ulpAt<float> (truth));
            worst = std::max (worst, static_cast<double> (error));
            if (ours != static_cast<float> (truth))
                ++notCorrectlyRounded;
        }
        EXPECT_LT (worst, 1.0) << range.name;
        // The float exp2 keeps the cubic the saws' pitch has always followed, which rounds the wrong way at
        // about 6 arguments in 10,000 (pinned below).
        const bool pitchCubic = range.name == std::string ("exp2") || range.name == std::string ("exp2, near 0");
        EXPECT_LE (notCorrectlyRounded, pointsPerRange / (pitchCubic ? 1000 : 10000)) << range.name;
    }
}

// Arguments at which the pitch cubic lands one step from the correctly rounded 2^x: a float exp2 that
// rounded better would shift every held saw's phase, and the sound with it.
TEST (AudioMathFunctions, FloatExp2KeepsThePitchCubicsRounding)
{
    const struct { float x, expected; } cases[] = {
        { -0x1.ffd1d4p-1f, 0x1.001002p-1f },
        { -0x1.662c1ep-1f, 0x1.3b4528p-1f },
        { -0x1.991df6p-2f, 0x1.84267cp-1f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (AudioMath::exp2 (c.x), c.expected) << c.x;
}

TEST (AudioMathFunctions, DoubleFunctionsAreWithinTheirBounds)
{
    if (!referenceIsFiner())
        GTEST_SKIP() << "the C library's long double functions are no finer than double here";

    const double twoPi = 6.283185307179586;
    const DoubleRange ranges[] = {
        // the LFO's sine and the reverb's phasors, over a turn and a little past it
        { "sin", [] (double x) { return AudioMath::sin (x); }, [] (long double x) { return std::sin (x); }, -0.1,
            twoPi + 0.1, 1.0 },
        { "cos", [] (double x) { return AudioMath::cos (x); }, [] (long double x) { return std::cos (x); }, -0.1,
            twoPi + 0.1, 1.0 },
        { "sin, small", [] (double x) { return AudioMath::sin (x); }, [] (long double x) { return std::sin (x); },
            -1.0e-3, 1.0e-3, 1.0 },
        // the envelope's segment coefficients
        { "exp", [] (double x) { return AudioMath::exp (x); }, [] (long double x) { return std::exp (x); }, -40.0, 1.0,
            1.1 },
        { "log", [] (double x) { return AudioMath::log (x); }, [] (long double x) { return std::log (x); }, 1.0e-4,
            1.0e4, 1.0 },
        { "log, near 1", [] (double x) { return AudioMath::log (x); }, [] (long double x) { return std::log (x); },
            0.99, 1.01, 1.0 },
        // note and bend frequencies
        { "exp2", [] (double x) { return AudioMath::exp2 (x); }, [] (long double x) { return std::exp2 (x); }, -12.0,
            12.0, 1.0 },
        // the reverb's line lengths
        { "pow (22 / 7, y)", [] (double y) { return AudioMath::pow (3.142857142857143, y); },
            [] (long double y) { return std::pow (3.142857142857143L, y); }, 0.0, 1.0, 2.0 },
    };

    for (const auto& range : ranges)
    {
        double worst = 0.0;
        for (int i = 0; i <= pointsPerRange; ++i)
        {
            const double x = range.low + (range.high - range.low) * (static_cast<double> (i) / pointsPerRange);
            const long double truth = range.truth (x);
            const long double error
                = std::abs ((static_cast<long double> (range.ours (x)) - truth) / ulpAt<double> (truth));
            worst = std::max (worst, static_cast<double> (error));
        }
        EXPECT_LE (worst, range.ulpBound) << range.name;
    }
}

TEST (AudioMathFunctions, SpecialValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double infD = std::numeric_limits<double>::infinity();

    // zeros keep their sign where the function is odd
    EXPECT_TRUE (std::signbit (AudioMath::sin (-0.0f)));
    EXPECT_TRUE (std::signbit (AudioMath::tan (-0.0f)));
    EXPECT_TRUE (std::signbit (AudioMath::sin (-0.0)));
    EXPECT_EQ (AudioMath::sin (0.0f), 0.0f);
    EXPECT_EQ (AudioMath::cos (0.0f), 1.0f);
    EXPECT_EQ (AudioMath::cos (0.0), 1.0);

    // exact points
    EXPECT_EQ (AudioMath::exp (0.0f), 1.0f);
    EXPECT_EQ (AudioMath::exp (0.0), 1.0);
    EXPECT_EQ (AudioMath::exp2 (0.0f), 1.0f);
    EXPECT_EQ (AudioMath::exp2 (3.0f), 8.0f);
    EXPECT_EQ (AudioMath::exp2 (-1.0f), 0.5f);
    EXPECT_EQ (AudioMath::exp2 (-149.0f), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ (AudioMath::exp2 (1.0), 2.0);
    EXPECT_EQ (AudioMath::exp2 (-3.0), 0.125);
    EXPECT_EQ (AudioMath::log (1.0), 0.0);
    EXPECT_EQ (AudioMath::pow (4.0f, 0.5f), 2.0f);
    EXPECT_EQ (AudioMath::pow (10.0f, 2.0f), 100.0f);
    EXPECT_EQ (AudioMath::pow (0.0f, 1.5f), 0.0f); // the centre saw of a layout
    EXPECT_EQ (AudioMath::pow (0.0f, 0.0f), 1.0f);
    EXPECT_EQ (AudioMath::pow (3.0f, 0.0f), 1.0f); // no key tracking
    EXPECT_EQ (AudioMath::pow (1.0f, inf), 1.0f);
    EXPECT_EQ (AudioMath::pow (2.0, 10.0), 1024.0);

    // beyond the ends
    EXPECT_EQ (AudioMath::exp (-200.0f), 0.0f);
    EXPECT_EQ (AudioMath::exp (100.0f), inf);
    EXPECT_EQ (AudioMath::exp (-inf), 0.0f);
    EXPECT_EQ (AudioMath::exp (inf), inf);
    EXPECT_EQ (AudioMath::exp2 (200.0f), inf);
    EXPECT_EQ (AudioMath::exp2 (-200.0f), 0.0f);
    EXPECT_EQ (AudioMath::exp (-1000.0), 0.0);
    EXPECT_EQ (AudioMath::exp (1000.0), infD);
    EXPECT_EQ (AudioMath::exp2 (2000.0), infD);
    EXPECT_EQ (AudioMath::pow (0.5f, 1000.0f), 0.0f);
    EXPECT_EQ (AudioMath::pow (10.0f, 50.0f), inf);
    EXPECT_EQ (AudioMath::pow (0.0f, -1.0f), inf);
    EXPECT_EQ (AudioMath::pow (inf, 2.0f), inf);
    EXPECT_EQ (AudioMath::log (0.0), -infD);
    EXPECT_EQ (AudioMath::log (infD), infD);
    EXPECT_NEAR (AudioMath::log (std::numeric_limits<double>::denorm_min()), -744.44007192138126, 1.0e-12);

    // not a number in, or out for what has no answer
    EXPECT_TRUE (std::isnan (AudioMath::exp (nan)));
    EXPECT_TRUE (std::isnan (AudioMath::exp2 (nan)));
    EXPECT_TRUE (std::isnan (AudioMath::pow (nan, 2.0f)));
    EXPECT_TRUE (std::isnan (AudioMath::pow (2.0f, nan)));
    EXPECT_TRUE (std::isnan (AudioMath::pow (-2.0f, 2.0f)));
    EXPECT_TRUE (std::isnan (AudioMath::sin (nan)));
    EXPECT_TRUE (std::isnan (AudioMath::cos (inf)));
    EXPECT_TRUE (std::isnan (AudioMath::tan (-inf)));
    EXPECT_TRUE (std::isnan (AudioMath::sin (2.0e6f)));
    EXPECT_TRUE (std::isnan (AudioMath::sin (std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE (std::isnan (AudioMath::log (-1.0)));
    EXPECT_TRUE (std::isnan (AudioMath::exp (std::numeric_limits<double>::quiet_NaN())));
}

TEST (AudioMathFunctions, LargeArgumentsOfTheCircularFunctionsStayAccurate)
{
    for (const float x : { 100.0f, 1000.5f, 12345.678f, 1.0e5f, 1.5e6f, -777777.0f })
    {
        const long double lx = x;
        EXPECT_LT (std::abs (AudioMath::sin (x) - std::sin (lx)) / ulpAt<float> (std::sin (lx)), 1.0L) << x;
        EXPECT_LT (std::abs (AudioMath::cos (x) - std::cos (lx)) / ulpAt<float> (std::cos (lx)), 1.0L) << x;
        EXPECT_LT (std::abs (AudioMath::tan (x) - std::tan (lx)) / ulpAt<float> (std::tan (lx)), 1.0L) << x;
    }
}
