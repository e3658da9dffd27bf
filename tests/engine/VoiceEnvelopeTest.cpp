/*
 * Tests the ADSR envelope by stepping it one sample at a time with nextLevel and watching getState
 * and getLevel. The tests cover segment timings at several rates, the exponential attack towards
 * an overshoot target, and the handling of bad times, sustains and sample rates. They also cover
 * the sustain glide, retriggering from release, fast release, and that setParameters recomputes
 * every segment after prepare or after any single change. Each envelope is prepared with a rate,
 * given its parameters, then driven with noteOn and noteOff.
 */
#include "engine/VoiceEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
// Default rate for the helpers and for the tests that do not set one.
constexpr double rate = 48000.0;

// prepare comes before setParameters so the coefficients are computed for this rate; fast release
// is off.
VoiceEnvelope preparedEnvelope (float attack, float decay, float sustain, float release, double sampleRate = rate)
{
    VoiceEnvelope env;
    env.prepare (sampleRate);
    env.setParameters (attack, decay, sustain, release, false);
    return env;
}

// Number of nextLevel calls until the envelope leaves `state`, capped.
int samplesInState (VoiceEnvelope& env, VoiceEnvelope::State state, int cap = 10'000'000)
{
    // The state is checked before each step, so the count includes the step on which the state
    // changes. The cap stops an envelope stuck in one state from hanging the test.
    int n = 0;
    while (env.getState() == state && n < cap)
    {
        env.nextLevel();
        ++n;
    }
    return n;
}
} // namespace

TEST (VoiceEnvelopeTest, StartsIdleAtZeroAndStaysThereWithoutANote)
{
    VoiceEnvelope env;
    EXPECT_EQ (env.getState(), VoiceEnvelope::Idle);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (env.nextLevel(), 0.0f);
    EXPECT_EQ (env.getState(), VoiceEnvelope::Idle);
}

struct SegmentCase
{
    float seconds;
    double sampleRate;
};

// Single-precision coefficients hold a segment to its sample for a few
// thousand samples; over hundreds of thousands the rounding of a coefficient
// this close to 1 adds up to below one percent.
double timingTolerance (const SegmentCase& c)
{
    // For example, 0.25 s at 48 kHz is 12000 samples and may be off by one sample, while 8 s at 48
    // kHz is 384000 samples and may be off by 3840.
    const double n = static_cast<double> (c.seconds) * c.sampleRate;
    return n <= 12000.0 ? 1.0 : 0.01 * n;
}

class SegmentTimeTest : public ::testing::TestWithParam<SegmentCase>
{
};

TEST_P (SegmentTimeTest, FullAttackReachesOneAtTheSetTime)
{
    const auto c = GetParam();
    // Only the attack is measured here; the other settings just need to be valid.
    auto env = preparedEnvelope (c.seconds, 1.0f, 0.5f, 1.0f, c.sampleRate);
    env.noteOn();
    const double expected = static_cast<double> (c.seconds) * c.sampleRate;
    const int n = samplesInState (env, VoiceEnvelope::Attack);
    EXPECT_NEAR (n, expected, timingTolerance (c));
    // The attack ends exactly on 1 and hands over to decay.
    EXPECT_EQ (env.getLevel(), 1.0f);
    EXPECT_EQ (env.getState(), VoiceEnvelope::Decay);
}

TEST_P (SegmentTimeTest, FullDecayToZeroSustainTakesTheSetTime)
{
    const auto c = GetParam();
    // With zero attack and zero sustain, the decay runs the whole way from 1 down to 0.
    auto env = preparedEnvelope (0.0f, c.seconds, 0.0f, 1.0f, c.sampleRate);
    env.noteOn();
    env.nextLevel(); // attack 0 lands on 1 at once
    ASSERT_EQ (env.getState(), VoiceEnvelope::Decay);
    const int n = samplesInState (env, VoiceEnvelope::Decay);
    EXPECT_NEAR (n, static_cast<double> (c.seconds) * c.sampleRate, timingTolerance (c));
    EXPECT_EQ (env.getState(), VoiceEnvelope::Sustain);
    EXPECT_EQ (env.getLevel(), 0.0f);
}

TEST_P (SegmentTimeTest, FullReleaseFromOneTakesTheSetTime)
{
    const auto c = GetParam();
    // A sustain of 1 makes the release start from full level.
    auto env = preparedEnvelope (0.0f, 1.0f, 1.0f, c.seconds, c.sampleRate);
    env.noteOn();
    env.nextLevel();
    env.nextLevel(); // sustain 1: decay snaps back to 1
    ASSERT_EQ (env.getState(), VoiceEnvelope::Sustain);
    ASSERT_EQ (env.getLevel(), 1.0f);
    env.noteOff();
    const int n = samplesInState (env, VoiceEnvelope::Release);
    EXPECT_NEAR (n, static_cast<double> (c.seconds) * c.sampleRate, timingTolerance (c));
    EXPECT_EQ (env.getState(), VoiceEnvelope::Idle);
    EXPECT_EQ (env.getLevel(), 0.0f);
}

// The cases range from 48 samples (0.001 s at 48 kHz) to 384000 samples (8 s at 48 kHz), over
// three rates.
INSTANTIATE_TEST_SUITE_P (Times, SegmentTimeTest,
    ::testing::Values (SegmentCase { 0.001f, 48000.0 }, SegmentCase { 0.005f, 44100.0 }, SegmentCase { 0.1f, 96000.0 },
        SegmentCase { 0.25f, 48000.0 }, SegmentCase { 1.0f, 96000.0 }, SegmentCase { 5.0f, 44100.0 },
        SegmentCase { 8.0f, 48000.0 }));

TEST (VoiceEnvelopeTest, AttackCurveIsExponentialTowardsTheOvershootTarget)
{
    // Half of the attack time: 1.3 * (1 - (0.3/1.3)^0.5), well above the linear 0.5.
    auto env = preparedEnvelope (0.1f, 1.0f, 0.5f, 1.0f);
    env.noteOn();
    // 2400 samples is half of the 0.1 s attack at 48 kHz.
    for (int i = 0; i < 2400; ++i)
        env.nextLevel();
    // The attack heads for 1.3 and stops at 1, so at its end the remaining distance is 0.3/1.3 of
    // the start; with exponential decay of that distance, the halfway point leaves its square
    // root.
    const double expected = 1.3 * (1.0 - std::sqrt (0.3 / 1.3));
    EXPECT_NEAR (env.getLevel(), expected, 1.0e-3);
}

TEST (VoiceEnvelopeTest, ZeroOrNegativeTimesFinishInOneSample)
{
    // NaN is treated like a zero time, the same as 0 and -1.
    for (float t : { 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        SCOPED_TRACE (t);
        auto env = preparedEnvelope (t, t, 0.5f, t);
        env.noteOn();
        EXPECT_EQ (env.nextLevel(), 1.0f);
        EXPECT_EQ (env.getState(), VoiceEnvelope::Decay);
        EXPECT_EQ (env.nextLevel(), 0.5f); // lands below sustain and snaps to it
        EXPECT_EQ (env.getState(), VoiceEnvelope::Sustain);
        // The release starts from 0.5 and ends in a single sample.
        env.noteOff();
        EXPECT_EQ (env.nextLevel(), 0.0f);
        EXPECT_EQ (env.getState(), VoiceEnvelope::Idle);
    }
}

TEST (VoiceEnvelopeTest, SustainIsClampedToTheUnitRange)
{
    struct Case
    {
        float given, used;
    };
    for (auto c : { Case { -0.5f, 0.0f }, Case { 1.5f, 1.0f }, Case { 0.25f, 0.25f },
             Case { std::numeric_limits<float>::quiet_NaN(), 0.0f } })
    {
        SCOPED_TRACE (c.given);
        auto env = preparedEnvelope (0.0f, 0.0f, c.given, 0.1f);
        env.noteOn();
        env.nextLevel();
        env.nextLevel();
        EXPECT_EQ (env.getState(), VoiceEnvelope::Sustain);
        EXPECT_EQ (env.getLevel(), c.used);
        // A thousand more samples check that the sustain level holds without drifting.
        for (int i = 0; i < 1000; ++i)
            env.nextLevel();
        EXPECT_EQ (env.getState(), VoiceEnvelope::Sustain);
        EXPECT_FLOAT_EQ (env.getLevel(), c.used);
    }
}

TEST (VoiceEnvelopeTest, SustainZeroHoldsZeroUntilNoteOffThenReleasesAtOnce)
{
    auto env = preparedEnvelope (0.0f, 0.01f, 0.0f, 2.0f);
    env.noteOn();
    // The return values are ignored; these calls only run the attack and decay to their end.
    samplesInState (env, VoiceEnvelope::Attack);
    samplesInState (env, VoiceEnvelope::Decay);
    ASSERT_EQ (env.getState(), VoiceEnvelope::Sustain);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ (env.nextLevel(), 0.0f);
    EXPECT_EQ (env.getState(), VoiceEnvelope::Sustain);
    env.noteOff();
    // The level is already 0, so the release ends on its first sample.
    env.nextLevel();
    EXPECT_EQ (env.getState(), VoiceEnvelope::Idle);
}

TEST (VoiceEnvelopeTest, ChangingSustainWhileSustainingGlidesInAboutFiveMilliseconds)
{
    auto env = preparedEnvelope (0.0f, 0.0f, 0.8f, 1.0f);
    env.noteOn();
    env.nextLevel();
    env.nextLevel();
    ASSERT_EQ (env.getState(), VoiceEnvelope::Sustain);
    env.setParameters (0.0f, 0.0f, 0.2f, 1.0f, false);
    EXPECT_FLOAT_EQ (env.getLevel(), 0.8f); // a new setting never jumps the level
    // 5 ms at 48 kHz is 240 samples, which is the time constant of the glide.
    const int timeConstant = static_cast<int> (0.005 * rate);
    for (int i = 0; i < timeConstant; ++i)
        env.nextLevel();
    // one time constant covers 1 - 1/e of the way
    EXPECT_NEAR (env.getLevel(), 0.2 + 0.6 / std::exp (1.0), 0.01);
    for (int i = 0; i < 10 * timeConstant; ++i)
        env.nextLevel();
    // After eleven time constants, about 0.6·e⁻¹¹ ≈ 1e-5 of the gap remains.
    EXPECT_NEAR (env.getLevel(), 0.2f, 1.0e-4);
    EXPECT_EQ (env.getState(), VoiceEnvelope::Sustain);
}

TEST (VoiceEnvelopeTest, NoteOnWhileReleasingAttacksFromTheCurrentLevel)
{
    auto env = preparedEnvelope (0.1f, 0.1f, 1.0f, 1.0f);
    env.noteOn();
    samplesInState (env, VoiceEnvelope::Attack);
    env.noteOff();
    // A sustain of 1 keeps the level at 1 after the attack; the release then runs until the level
    // is just under 0.4.
    while (env.getLevel() > 0.4f)
        env.nextLevel();
    const float from = env.getLevel();
    ASSERT_EQ (env.getState(), VoiceEnvelope::Release);

    env.noteOn();
    EXPECT_EQ (env.getState(), VoiceEnvelope::Attack);
    const float first = env.nextLevel();
    EXPECT_GT (first, from);
    EXPECT_LT (first - from, 0.01f); // continues, no jump to 0
    // The +1 counts the sample already taken for first. Starting from about 0.4, the attack must
    // finish sooner than a full 0.1 s attack of 4800 samples.
    const int n = samplesInState (env, VoiceEnvelope::Attack) + 1;
    EXPECT_LT (n, static_cast<int> (0.1 * rate));
    EXPECT_GT (n, 0);
}

TEST (VoiceEnvelopeTest, FastReleaseOverridesTheReleaseTime)
{
    auto env = preparedEnvelope (0.0f, 0.0f, 1.0f, 8.0f);
    env.noteOn();
    env.nextLevel();
    env.nextLevel();
    // Fast release is switched on while sustaining and before noteOff.
    env.setParameters (0.0f, 0.0f, 1.0f, 8.0f, true);
    env.noteOff();
    const int n = samplesInState (env, VoiceEnvelope::Release);
    // 5 ms at 48 kHz is 240 samples, whatever the 8 s release setting.
    EXPECT_NEAR (n, 0.005 * rate, 1.0);
    EXPECT_EQ (env.getState(), VoiceEnvelope::Idle);
}

TEST (VoiceEnvelopeTest, FastReleaseNearZeroEndsWithinAFewSamples)
{
    // A very small sustain makes the fast release start almost at zero.
    auto env = preparedEnvelope (0.0f, 0.0f, 0.00001f, 8.0f);
    env.noteOn();
    env.nextLevel();
    env.nextLevel();
    env.setParameters (0.0f, 0.0f, 0.00001f, 8.0f, true);
    env.noteOff();
    EXPECT_LE (samplesInState (env, VoiceEnvelope::Release), 5);
}

TEST (VoiceEnvelopeTest, NoteOffWhenIdleStaysIdle)
{
    auto env = preparedEnvelope (0.01f, 0.01f, 0.5f, 0.01f);
    env.noteOff();
    EXPECT_EQ (env.getState(), VoiceEnvelope::Idle);
    EXPECT_EQ (env.nextLevel(), 0.0f);
}

TEST (VoiceEnvelopeTest, PrepareInvalidatesTheCoefficientsEvenWithUnchangedSettings)
{
    // Same settings after a new rate must give the new rate's timing.
    VoiceEnvelope env;
    env.prepare (48000.0);
    env.setParameters (0.01f, 0.1f, 0.5f, 0.1f, false);
    env.prepare (96000.0);
    env.setParameters (0.01f, 0.1f, 0.5f, 0.1f, false);
    env.noteOn();
    // 0.01 s at 96 kHz is 960 samples; at the old rate it would be 480.
    EXPECT_NEAR (samplesInState (env, VoiceEnvelope::Attack), 960.0, 1.0);
}

TEST (VoiceEnvelopeTest, ChangingOneSettingRecomputesEverySegment)
{
    // attack and release were computed at 48 kHz; a new sustain alone must
    // bring all three segments to the 96 kHz rate prepared in between.
    VoiceEnvelope env;
    env.prepare (48000.0);
    env.setParameters (0.01f, 0.01f, 0.5f, 0.01f, false);
    env.prepare (96000.0);
    // Only sustain differs from the earlier call, yet attack and release must also move to the new
    // rate.
    env.setParameters (0.01f, 0.01f, 1.0f, 0.01f, false);
    env.noteOn();
    EXPECT_NEAR (samplesInState (env, VoiceEnvelope::Attack), 960.0, 1.0);
    samplesInState (env, VoiceEnvelope::Decay);
    env.noteOff();
    // The release starts from sustain 1 and lasts 0.01 s at 96 kHz, which is 960 samples.
    EXPECT_NEAR (samplesInState (env, VoiceEnvelope::Release), 960.0, 1.0);
}

TEST (VoiceEnvelopeTest, SetParametersNeverChangesStateOrLevel)
{
    auto env = preparedEnvelope (0.1f, 0.1f, 0.5f, 0.1f);
    env.noteOn();
    for (int i = 0; i < 100; ++i)
        env.nextLevel();
    const float level = env.getLevel();
    // Every setting changes at once in the middle of the attack, fast release included.
    env.setParameters (0.0f, 0.0f, 0.0f, 0.0f, true);
    EXPECT_EQ (env.getState(), VoiceEnvelope::Attack);
    EXPECT_EQ (env.getLevel(), level);
}

TEST (VoiceEnvelopeTest, BadSampleRatesFallBackToOne)
{
    // A zero, negative or NaN rate all fall back to 1 sample per second.
    for (double sr : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN() })
    {
        SCOPED_TRACE (sr);
        VoiceEnvelope env;
        env.prepare (sr);
        EXPECT_EQ (env.getSampleRate(), 1.0);
        env.setParameters (2.0f, 1.0f, 0.5f, 1.0f, false);
        env.noteOn();
        // At 1 sample per second, a 2 s attack takes about two samples.
        EXPECT_NEAR (samplesInState (env, VoiceEnvelope::Attack), 2.0, 1.0);
        for (int i = 0; i < 100; ++i)
            EXPECT_TRUE (std::isfinite (env.nextLevel()));
    }
}

// Mirrors the five arguments of setParameters, in the same order.
struct Settings
{
    float attack, decay, sustain, release;
    bool fastRelease;
};

struct OneChangeCase
{
    // The name of the setting that changes; it also becomes the suffix of the test name.
    const char* changed;
    Settings after;
};

class OneSettingChangeTest : public ::testing::TestWithParam<OneChangeCase>
{
};

TEST_P (OneSettingChangeTest, EnvelopeThenRunsLikeOneSetUpWithTheNewSettings)
{
    // each setting alone must be seen as a change, and the curve that follows
    // is the one of an envelope given the new settings from the start
    const Settings before { 0.01f, 0.02f, 0.5f, 0.03f, false };
    const auto& after = GetParam().after;

    VoiceEnvelope changed;
    changed.prepare (rate);
    changed.setParameters (before.attack, before.decay, before.sustain, before.release, before.fastRelease);
    changed.setParameters (after.attack, after.decay, after.sustain, after.release, after.fastRelease);

    VoiceEnvelope fresh;
    fresh.prepare (rate);
    fresh.setParameters (after.attack, after.decay, after.sustain, after.release, after.fastRelease);

    changed.noteOn();
    fresh.noteOn();
    // The note is held for 3000 samples (62.5 ms at 48 kHz), longer than the slowest attack plus
    // decay of 2400 samples. The longest release, 1440 samples, ends well before the 6000th
    // sample.
    for (int i = 0; i < 6000; ++i)
    {
        if (i == 3000)
        {
            changed.noteOff();
            fresh.noteOff();
        }
        // The comparison is exact, so the changed envelope must match the fresh one sample for
        // sample.
        ASSERT_EQ (changed.nextLevel(), fresh.nextLevel()) << "sample " << i;
        ASSERT_EQ (changed.getState(), fresh.getState()) << "sample " << i;
    }
    EXPECT_EQ (changed.getState(), VoiceEnvelope::Idle);
}

// The lambda names each instance after the setting it changes.
INSTANTIATE_TEST_SUITE_P (Settings, OneSettingChangeTest,
    ::testing::Values (OneChangeCase { "attack", { 0.005f, 0.02f, 0.5f, 0.03f, false } },
        OneChangeCase { "decay", { 0.01f, 0.04f, 0.5f, 0.03f, false } },
        OneChangeCase { "sustain", { 0.01f, 0.02f, 0.3f, 0.03f, false } },
        OneChangeCase { "release", { 0.01f, 0.02f, 0.5f, 0.01f, false } },
        OneChangeCase { "fastRelease", { 0.01f, 0.02f, 0.5f, 0.03f, true } }),
    [] (const auto& info) { return std::string (info.param.changed); });
