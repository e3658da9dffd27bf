/*
 * Checks the state-variable filter stage: cutoffs outside 10 Hz to 0.45 of the sample rate give
 * the same coefficients as the nearest limit, a1 to a3 follow the trapezoidal formulas built on
 * tan(pi·fc/fs), the measured low and high outputs follow a two-pole Butterworth response, and
 * clear zeroes both integrator states. The helpers build a stage at a given rate and cutoff and
 * measure a steady-state RMS gain.
 */
#include "engine/SvfStage.h"
#include "engine/AudioMathFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The rate is set before the coefficients so that they are computed for it; the default k of about
// the square root of 2 gives Butterworth damping.
SvfStage stageAt (double rate, float cutoff, float k = 1.4142f)
{
    SvfStage s;
    s.sampleRate = rate;
    s.setCoefficients (cutoff, k);
    return s;
}

// Steady-state gain of a sine through one output of the stage.
double gainAt (SvfStage stage, double hz, bool highOutput)
{
    // The stage is passed by value, so each measurement starts from a fresh copy. One second of
    // sine is run, but only the second half is summed, after the start-up transient has died away;
    // at 48 kHz that is samples 24000 to 47999.
    const int total = (int)stage.sampleRate;
    double in = 0, out = 0;
    for (int n = 0; n < total; ++n)
    {
        const auto x = (float)std::sin (2.0 * 3.141592653589793 * hz * n / stage.sampleRate);
        float low, high;
        stage.process (x, low, high);
        if (n >= total / 2)
        {
            in += (double)x * x;
            out += highOutput ? (double)high * high : (double)low * low;
        }
    }
    // This is a ratio of energies under a square root: an energy ratio of 0.5 gives about 0.707,
    // the -3 dB point.
    return std::sqrt (out / in);
}
} // namespace

TEST (SvfStage, CutoffIsKeptBetweenTenHertzAndNearNyquist)
{
    struct Case
    {
        float cutoff, sameAs;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each case pairs a bad cutoff with the in-range cutoff whose coefficients it must equal
    // exactly. A cutoff below 10 Hz, a negative cutoff and NaN all act as 10 Hz; 30000 Hz and
    // infinity act as 0.45 × 48000 = 21600 Hz.
    for (const auto& c : { Case { 1.0f, 10.0f }, Case { -500.0f, 10.0f }, Case { nan, 10.0f },
             Case { 30000.0f, (float)(0.45 * 48000.0) },
             Case { std::numeric_limits<float>::infinity(), (float)(0.45 * 48000.0) } })
    {
        SCOPED_TRACE (c.cutoff);
        const auto a = stageAt (48000.0, c.cutoff);
        const auto b = stageAt (48000.0, c.sameAs);
        EXPECT_EQ (a.a1, b.a1);
        EXPECT_EQ (a.a2, b.a2);
        EXPECT_EQ (a.a3, b.a3);
        // Checks that a NaN or infinite cutoff cannot reach the coefficients.
        EXPECT_TRUE (std::isfinite (a.a1));
    }
}

TEST (SvfStage, CoefficientsFromTheTrapezoidalDesign)
{
    const auto s = stageAt (44100.0, 1000.0f, 0.5f);
    // The expected g comes from the same AudioMath::tan, so this checks the formulas and not the
    // accuracy of the tangent.
    const float g = AudioMath::tan (3.14159265f * 1000.0f / 44100.0f);
    EXPECT_EQ (s.k, 0.5f);
    EXPECT_FLOAT_EQ (s.a1, 1.0f / (1.0f + g * (g + 0.5f)));
    EXPECT_FLOAT_EQ (s.a2, g * s.a1);
    EXPECT_FLOAT_EQ (s.a3, g * s.a2);
}

TEST (SvfStage, ButterworthResponseMeasured)
{
    struct Case
    {
        double hz;
        bool high;
        double gain, tolerance;
    };
    // Two poles: 3 dB down at the cutoff, 12 dB per octave beyond it.
    const Case cases[]
        = { { 1000, false, std::sqrt (0.5), 0.01 }, { 1000, true, std::sqrt (0.5), 0.01 }, { 50, false, 1.0, 0.01 },
              { 50, true, 0.0025, 0.001 }, { 8000, false, 1.0 / 64, 0.004 }, { 8000, true, 1.0, 0.01 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.hz << (c.high ? " high" : " low"));
        // Every case gets a fresh stage at 1000 Hz and 48 kHz. At 50 Hz the high output should be
        // (50/1000)² = 0.0025. At 8000 Hz, three octaves up, the low output should be 36 dB down,
        // about 1/64.
        EXPECT_NEAR (gainAt (stageAt (48000.0, 1000.0f), c.hz, c.high), c.gain, c.tolerance);
    }
}

TEST (SvfStage, ClearSilencesTheStates)
{
    auto s = stageAt (48000.0, 500.0f);
    float low, high;
    for (int n = 0; n < 100; ++n)
        s.process (1.0f, low, high);
    // A hundred samples of constant input charge the integrators, so clear has real state to undo.
    ASSERT_NE (s.ic2eq, 0.0f);
    s.clear();
    EXPECT_EQ (s.ic1eq, 0.0f);
    EXPECT_EQ (s.ic2eq, 0.0f);
    // With both states zeroed and zero input, the low-pass output must be exactly zero.
    EXPECT_EQ (s.processLowPass (0.0f), 0.0f);
}
