/*
 * Checks TranceGate, which gives each sample a gain that follows a 16-step open/closed pattern on
 * the beat grid and multiplies one or two channels by it. The helpers run a gate at 64 Hz and 120
 * BPM and feed it a constant 1, so the output is the gain itself and each step's level shows
 * exactly. While the host plays, the gate follows the host's position; when the host is stopped or
 * the position is not finite, it keeps its own sample count. Other checks cover how gate-on,
 * pattern, rate, depth and smooth values are rounded and clamped, bit-identical bypass once the
 * glide has settled, and bad lengths, tempos and sample rates. Settings take the sample rate of
 * the last prepare, so gridGate prepares first.
 */
#include "processor/TranceGate.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
// Non-finite values, passed in as parameters, tempos, positions and sample rates to check how the
// gate sanitises them.
constexpr float nanF = std::numeric_limits<float>::quiet_NaN();
constexpr float infF = std::numeric_limits<float>::infinity();
constexpr double nanD = std::numeric_limits<double>::quiet_NaN();
constexpr double infD = std::numeric_limits<double>::infinity();

// Row indices into patternRows; setParameters takes them as floats.
enum Pattern
{
    offbeat = 0,
    threeThreeTwo = 1,
    rolling = 2,
    stutter = 3,
    staccato = 4,
    halfTime = 5
};

// Rate choices: a step is half, a quarter or an eighth of a beat, which on the grid is 16, 8 or 4
// samples.
enum Rate
{
    eighth = 0,
    sixteenth = 1,
    thirtySecond = 2
};

// Reference copy of the six pattern rows (1 open, 0 closed), checked against the gate's output
// step by step.
const int patternRows[6][16] = {
    { 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0 }, // Offbeat
    { 1, 1, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 0, 1, 1 }, // 3-3-2
    { 1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 0 }, // Rolling
    { 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 0, 0, 1, 0, 1, 0 }, // Stutter
    { 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0 }, // Staccato
    { 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0 }, // Half-time
};

// At a 64 Hz sample rate the shortest glide (0.5 ms) passes its target straight
// through, and 120 BPM is exactly 1/32 beat per sample: every output sample of
// a constant 1 input shows its step's level, and steps are 16, 8 or 4 samples.
constexpr double gridRate = 64.0;
// 120 BPM is 2 beats per second, so at 64 Hz a beat lasts 32 samples.
constexpr double gridBpm = 120.0;
// Multiplying a sample index by this gives the host position in beats, e.g. sample 40 is beat
// 1.25.
constexpr double beatsPerGridSample = 1.0 / 32.0;

// Any value other than eighth or sixteenth counts as thirtySecond here, giving 4 samples.
int samplesPerStep (int rate)
{
    return rate == eighth ? 16 : (rate == sixteenth ? 8 : 4);
}

// Gate on and smooth 0, the shortest glide. prepare comes before setParameters because the glide
// coefficient uses the sample rate of the last prepare.
TranceGate gridGate (int pattern, int rate, float depth = 1.0f)
{
    TranceGate gate;
    gate.prepare (gridRate);
    gate.setParameters (1.0f, static_cast<float> (pattern), static_cast<float> (rate), depth, 0.0f);
    return gate;
}

// Gain per sample: a constant 1 through the gate.
std::vector<float> gains (TranceGate& gate, int n, double bpm, double ppq, bool playing)
{
    // A null right channel makes the run mono, so only this buffer is scaled.
    std::vector<float> buffer (static_cast<size_t> (n), 1.0f);
    gate.process (buffer.data(), nullptr, n, bpm, ppq, playing);
    return buffer;
}

// Level expected on the grid for sample i of a run starting at firstStep.
float gridLevel (int pattern, int rate, long long sampleIndex, long long firstSample = 0)
{
    // The offset lets a run start mid-pattern. Adding 16 before the second modulo keeps a negative
    // step in 0..15, e.g. -1 maps to 15. Example: sixteenth, sample 20 gives step 20 / 8 = 2, and
    // Offbeat row[2] is 1.
    const long long step = (sampleIndex + firstSample) / samplesPerStep (rate);
    return static_cast<float> (patternRows[pattern][((step % 16) + 16) % 16]);
}

// memcmp compares bit patterns, so NaN payloads, signed zeros and denormals must match exactly,
// which == would not check.
void expectBitEqual (const std::vector<float>& a, const std::vector<float>& b)
{
    ASSERT_EQ (a.size(), b.size());
    ASSERT_EQ (std::memcmp (a.data(), b.data(), a.size() * sizeof (float)), 0);
}

// Copies the bits rather than casting pointers, so the float gets exactly the given pattern.
float fromBits (std::uint32_t bits)
{
    float f;
    std::memcpy (&f, &bits, sizeof f);
    return f;
}

// Random samples with the values a plain multiply by 1 would alter: a
// signalling NaN is quieted, and denormals are flushed while the audio
// thread's denormal guard is on.
std::vector<float> awkwardBlock (int n, unsigned seed)
{
    // Fixed seed, so a block can be rebuilt to compare against, and two calls with the same seed
    // give the same data.
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> block (static_cast<size_t> (n));
    for (auto& v : block)
        v = dist (random);
    // The special values only go in when the block has room for all four.
    if (n > 3)
    {
        block[0] = fromBits (0x7F800001u); // signalling NaN
        block[1] = std::numeric_limits<float>::denorm_min();
        block[2] = -1.0e-40f;
        block[3] = fromBits (0xFFC12345u);
    }
    return block;
}
} // namespace

// ---------------------------------------------------------------------------
// Steps on the host's beat grid

TEST (TranceGate, EveryPatternAndRateFollowsTheHostGrid)
{
    // All 18 combinations of the six patterns and three rates.
    for (int pattern = 0; pattern < 6; ++pattern)
    {
        for (int rate : { eighth, sixteenth, thirtySecond })
        {
            auto gate = gridGate (pattern, rate);
            // two passes of the pattern, in blocks whose starts the host gives
            const int total = 2 * 16 * samplesPerStep (rate);
            std::vector<float> out;
            int done = 0;
            while (done < total)
            {
                // 37 divides none of the step lengths, so block edges fall inside steps. Each
                // block reports the exact grid position of its first sample, so block boundaries
                // must not shift the steps.
                const int n = std::min (37, total - done);
                const auto part = gains (gate, n, gridBpm, done * beatsPerGridSample, true);
                out.insert (out.end(), part.begin(), part.end());
                done += n;
            }
            for (int i = 0; i < total; ++i)
                ASSERT_EQ (out[static_cast<size_t> (i)], gridLevel (pattern, rate, i))
                    << "pattern " << pattern << " rate " << rate << " sample " << i;
        }
    }
}

// After 50 samples the gate's own count is in step 6. Each block below lasts exactly one 8-sample
// step.
TEST (TranceGate, HostPositionOverridesTheOwnCountOnEveryBlock)
{
    auto gate = gridGate (halfTime, sixteenth);
    gains (gate, 50, gridBpm, 0.0, true);
    // the host jumps to beat 2 (step 8) and then back to beat 1 (step 4)
    const auto atTwo = gains (gate, 8, gridBpm, 2.0, true);
    const auto atOne = gains (gate, 8, gridBpm, 1.0, true);
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ (atTwo[i], 1.0f) << i;
        EXPECT_EQ (atOne[i], 0.0f) << i;
    }
}

// At 48 kHz, smooth 0.25 is a time constant of about 99 samples, so each 6000-sample step ends
// fully settled.
TEST (TranceGate, OffbeatSixteenthsAtFullDepthFromTheSongStart)
{
    // 48 kHz, 120 BPM: a sixteenth lasts 6000 samples; default glide 2.0625 ms
    TranceGate gate;
    gate.prepare (48000.0);
    gate.setParameters (1.0f, offbeat, sixteenth, 1.0f, 0.25f);
    const auto out = gains (gate, 24000, 120.0, 0.0, true);

    // steps 0 and 1 glide towards silence
    EXPECT_LT (out[0], 1.0f);
    EXPECT_LT (out[1], out[0]);
    EXPECT_LT (out[5999], 1.0e-6f);
    EXPECT_LT (out[11997], 1.0e-6f);
    // step 2, from beat 0.5 to 0.75, towards full level
    EXPECT_GT (out[12002], out[12001]);
    EXPECT_GT (out[17990], 0.9999f);
    // step 3 closes again
    EXPECT_LT (out[18002], out[18001]);
    EXPECT_LT (out[23999], 1.0e-6f);
}

// At sixteenths the pattern spans 4 beats, so a negative position wraps modulo 4: -0.1 becomes
// 3.9, which lies in step 15 (3.75 to 4.0). -1e6 is a multiple of 4, so the last two cases land
// where -0.1 and -0.3 do.
TEST (TranceGate, NegativePositionsWrapIntoTheLastSteps)
{
    struct Case
    {
        double ppq;
        int pattern;
        float expected;
    };
    const Case cases[] = {
        { -0.1, rolling, 0.0f }, // step 15
        { -0.1, threeThreeTwo, 1.0f }, // step 15
        { -0.1, halfTime, 0.0f }, // step 15
        { -0.25, rolling, 0.0f }, // step 15 begins exactly here
        { -0.3, halfTime, 1.0f }, // step 14
        { -3.5, offbeat, 1.0f }, // step 2
        { -3.75, offbeat, 0.0f }, // step 1
        { -4.0, offbeat, 0.0f }, // step 0
        { -4.0, rolling, 1.0f }, // step 0
        { -1.0e6 - 0.1, halfTime, 0.0f }, // step 15
        { -1.0e6 - 0.3, halfTime, 1.0f }, // step 14
    };

    for (const auto& c : cases)
    {
        auto gate = gridGate (c.pattern, sixteenth);
        // One sample is enough: the gate starts at full level, and at 64 Hz the glide reaches a
        // closed target of 0 within that sample.
        EXPECT_EQ (gains (gate, 1, gridBpm, c.ppq, true)[0], c.expected) << "ppq " << c.ppq;
    }
}

TEST (TranceGate, HugePositionsKeepTheirStep)
{
    struct Case
    {
        double ppq;
        int pattern;
        float expected;
    };
    // Each position is exact in a double: 2^50 still holds quarter beats, and 2^62, 1e300 and the
    // largest double are multiples of 4. Each lies at a known step.
    const Case cases[] = {
        { 1.0e9 + 0.5, offbeat, 1.0f }, // step 2
        { 1125899906842624.75, offbeat, 0.0f }, // 2^50 + 0.75: step 3
        { 1125899906842624.75, rolling, 1.0f }, // step 3
        { 4611686018427387904.0, offbeat, 0.0f }, // 2^62 beats: step 0
        { 4611686018427387904.0, rolling, 1.0f }, // step 0
        { 1.0e300, rolling, 1.0f }, // step 0
        { -1.0e300, offbeat, 0.0f }, // step 0
        { std::numeric_limits<double>::max(), rolling, 1.0f },
        { -std::numeric_limits<double>::max(), offbeat, 0.0f },
    };

    for (const auto& c : cases)
    {
        auto gate = gridGate (c.pattern, sixteenth);
        // Four grid samples add only 1/8 beat, which keeps every case inside its step (2^50 + 0.75
        // moves to 0.875), so all four samples must match.
        const auto out = gains (gate, 4, gridBpm, c.ppq, true);
        for (float v : out)
            EXPECT_EQ (v, c.expected) << "ppq " << c.ppq;
    }
}

// The block sizes add up to 256 samples, two full passes of the 16 steps, and include an empty
// block that must not disturb the count.
TEST (TranceGate, StoppedHostCountsOnItsOwn)
{
    auto gate = gridGate (stutter, sixteenth);
    std::vector<float> out;
    // whatever position a stopped host reports is ignored
    for (int n : { 5, 13, 1, 0, 40, 7, 62, 128 })
    {
        // The stopped host's position of 3.3 is ignored; the count starts at 0 and runs on across
        // blocks.
        const auto part = gains (gate, n, gridBpm, 3.3, false);
        out.insert (out.end(), part.begin(), part.end());
    }
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ (out[i], gridLevel (stutter, sixteenth, static_cast<long long> (i))) << "sample " << i;
}

TEST (TranceGate, CountContinuesFromTheLastHostPositionWhenTheHostStops)
{
    auto gate = gridGate (rolling, thirtySecond);
    // 12 samples from beat 1.0 (sample 32 of the grid) while playing, then stopped
    auto out = gains (gate, 12, gridBpm, 1.0, true);
    const auto more = gains (gate, 100, gridBpm, 0.0, false);
    out.insert (out.end(), more.begin(), more.end());
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ (out[i], gridLevel (rolling, thirtySecond, static_cast<long long> (i), 32)) << "sample " << i;
}

TEST (TranceGate, StoppedHostStepsAtTheGivenTempo)
{
    // 138 BPM at 48 kHz: a sixteenth is 48000 * 60 / 138 / 4 = 5217.39 samples
    TranceGate gate;
    gate.prepare (48000.0);
    gate.setParameters (1.0f, staccato, sixteenth, 1.0f, 0.0f);
    const auto out = gains (gate, 12000, 138.0, 0.0, false);
    // Sample 5217 is still in open step 0. Step 1 begins at 5217.39, so sample 5218 has started
    // gliding down. Step 2 begins at 10434.78, so 10434 is near silence and 10435 is rising.
    EXPECT_EQ (out[5217], 1.0f);
    EXPECT_LT (out[5218], 1.0f);
    EXPECT_LT (out[10434], 1.0e-6f);
    EXPECT_GT (out[10435], 0.01f);
}

// ---------------------------------------------------------------------------
// Settings

TEST (TranceGate, RateChoiceSetsTheStepLength)
{
    struct Case
    {
        float rate;
        int expectedSamplesPerStep;
    };
    // The rate value is rounded half to even and then clamped to 0..2: 0.5 goes to 0, 1.5 and 2.5
    // go to 2, NaN counts as 0, and the infinities clamp to the ends.
    const Case cases[] = {
        { 0.0f, 16 },
        { 1.0f, 8 },
        { 2.0f, 4 },
        { -3.0f, 16 },
        { 7.0f, 4 },
        { nanF, 16 },
        { 0.5f, 16 },
        { 1.5f, 4 },
        { 2.5f, 4 },
        { 0.49f, 16 },
        { 1.4f, 8 },
        { 0.51f, 8 },
        { infF, 4 },
        { -infF, 16 },
    };

    for (const auto& c : cases)
    {
        TranceGate gate;
        gate.prepare (gridRate);
        gate.setParameters (1.0f, staccato, c.rate, 1.0f, 0.0f);
        const auto out = gains (gate, 64, gridBpm, 0.0, true);
        // Staccato alternates open and closed from an open step 0, so the index of the first fully
        // closed sample equals the step length.
        int firstClosed = -1;
        for (int i = 0; i < 64 && firstClosed < 0; ++i)
            if (out[static_cast<size_t> (i)] == 0.0f)
                firstClosed = i;
        EXPECT_EQ (firstClosed, c.expectedSamplesPerStep) << "rate value " << c.rate;
    }
}

TEST (TranceGate, PatternChoiceIsRoundedAndClamped)
{
    struct Case
    {
        float value;
        int expectedRow;
    };
    // Same rule as the rate: round half to even (0.5 to 0, 1.5 and 2.5 to 2, 4.6 to 5), clamp to
    // 0..5, NaN to 0.
    const Case cases[] = {
        { 0.0f, 0 },
        { 3.0f, 3 },
        { 5.0f, 5 },
        { 0.5f, 0 },
        { 1.5f, 2 },
        { 2.5f, 2 },
        { 4.6f, 5 },
        { -1.0f, 0 },
        { 9.0f, 5 },
        { nanF, 0 },
        { infF, 5 },
        { -infF, 0 },
        { 1.0e20f, 5 },
    };

    for (const auto& c : cases)
    {
        TranceGate gate;
        gate.prepare (gridRate);
        gate.setParameters (1.0f, c.value, thirtySecond, 1.0f, 0.0f);
        // At thirty-seconds, 64 samples cover all 16 steps of the row once.
        const auto out = gains (gate, 64, gridBpm, 0.0, true);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (out[static_cast<size_t> (i)], gridLevel (c.expectedRow, thirtySecond, i))
                << "pattern value " << c.value << " sample " << i;
    }
}

TEST (TranceGate, DepthSetsTheClosedLevel)
{
    struct Case
    {
        float depth;
        float expectedClosed;
    };
    // The closed level is 1 - depth, with depth clamped to 0..1 and NaN counting as 0. The open
    // level stays 1 at every depth.
    const Case cases[] = {
        { 1.0f, 0.0f },
        { 0.9f, 1.0f - 0.9f },
        { 0.3f, 1.0f - 0.3f },
        { 0.0f, 1.0f },
        { -0.5f, 1.0f },
        { 2.0f, 0.0f },
        { nanF, 1.0f },
        { infF, 0.0f },
        { -infF, 1.0f },
    };

    for (const auto& c : cases)
    {
        auto gate = gridGate (offbeat, sixteenth, c.depth);
        const auto out = gains (gate, 32, gridBpm, 0.0, true);
        for (int i = 0; i < 32; ++i)
        {
            const float expected = gridLevel (offbeat, sixteenth, i) == 1.0f ? 1.0f : c.expectedClosed;
            ASSERT_EQ (out[static_cast<size_t> (i)], expected) << "depth " << c.depth << " sample " << i;
        }
    }
}

TEST (TranceGate, SmoothSetsTheGlideTime)
{
    struct Case
    {
        float smooth;
        double timeConstantMs;
    };
    // These cases fit a time constant of 0.5 + 25 * smooth^2 ms, with smooth clamped to 0..1 and
    // NaN counting as 0. For example, 0.25 gives 0.5 + 1.5625 = 2.0625 ms.
    const Case cases[] = {
        { 0.0f, 0.5 },
        { 0.25f, 2.0625 },
        { 0.5f, 6.75 },
        { 1.0f, 25.5 },
        { -1.0f, 0.5 },
        { nanF, 0.5 },
        { 3.0f, 25.5 },
        { infF, 25.5 },
        { -infF, 0.5 },
    };
    const double sr = 48000.0;

    for (const auto& c : cases)
    {
        TranceGate gate;
        gate.prepare (sr);
        gate.setParameters (1.0f, offbeat, sixteenth, 1.0f, c.smooth);
        // from full level into the closed first step: the first sample moves by the coefficient
        const auto out = gains (gate, 1, 120.0, 0.0, true);
        // One-pole step: on the first sample the gain falls from 1 by 1 - exp(-1 / samples), about
        // 0.01005 for 2.0625 ms at 48 kHz (99 samples). The tolerance is relative.
        const double expected = 1.0 - std::exp (-1.0 / (c.timeConstantMs * 0.001 * sr));
        EXPECT_NEAR (1.0 - out[0], expected, expected * 1e-4) << "smooth " << c.smooth;
    }
}

TEST (TranceGate, GateOnAboveOneHalf)
{
    struct Case
    {
        float value;
        bool on;
    };
    // The gate is on only for values above 0.5; NaN is off and +inf is on. When on, Offbeat's
    // closed step 0 gives 0; when off, the gain is 1.
    const Case cases[] = { { 0.0f, false }, { 0.5f, false }, { 0.51f, true }, { 1.0f, true }, { nanF, false },
        { infF, true }, { -infF, false } };

    for (const auto& c : cases)
    {
        TranceGate gate;
        gate.prepare (gridRate);
        gate.setParameters (c.value, offbeat, sixteenth, 1.0f, 0.0f);
        EXPECT_EQ (gains (gate, 1, gridBpm, 0.0, true)[0], c.on ? 0.0f : 1.0f) << "gateOn " << c.value;
    }
}

TEST (TranceGate, SettingsReadTheSampleRateOfTheLastPrepare)
{
    TranceGate gate;
    gate.prepare (48000.0);
    gate.prepare (96000.0);
    gate.setParameters (1.0f, offbeat, sixteenth, 1.0f, 0.25f);
    const auto out = gains (gate, 1, 120.0, 0.0, true);
    // 2.0625 ms at 96 kHz is 198 samples, twice the 48 kHz figure; that confirms the second
    // prepare's rate was used.
    const double expected = 1.0 - std::exp (-1.0 / (2.0625 * 96.0));
    EXPECT_NEAR (1.0 - out[0], expected, expected * 1e-4);
}

TEST (TranceGate, PrepareRestartsTheGlideAtFullLevelAndTheCountAtBeatZero)
{
    // Flushing denormals makes a multiply by 1 change the tiny values in awkwardBlock, so bit
    // equality below proves no multiply was done.
    juce::ScopedNoDenormals noDenormals;
    const double sr = 48000.0;
    // Coefficient of the first glide step for smooth 0.25 at 48 kHz, as in SmoothSetsTheGlideTime.
    const double firstStep = 1.0 - std::exp (-1.0 / (2.0625 * 0.001 * sr));

    // Played into the closed first step: the glide sits near silence.
    TranceGate closed;
    closed.prepare (sr);
    closed.setParameters (1.0f, offbeat, sixteenth, 1.0f, 0.25f);
    // 2400 samples is about 24 time constants into closed step 0.
    ASSERT_LT (gains (closed, 2400, 120.0, 0.0, true).back(), 1.0e-6f);

    // Switched off, the prepared gate is settled at full level and passes the samples untouched.
    closed.setParameters (0.0f, offbeat, sixteenth, 1.0f, 0.25f);
    // prepare after switching off puts the glide back at exactly 1, so the gate counts as settled
    // and bypasses at once.
    closed.prepare (sr);
    const auto input = awkwardBlock (256, 3);
    auto samples = input;
    closed.process (samples.data(), nullptr, 256, 120.0, 0.0, false);
    expectBitEqual (samples, input);

    // Counted on its own into the open third step (0.6 beats at 120 BPM), then prepared:
    // the own count starts again at beat 0, in the closed first step.
    TranceGate counted;
    counted.prepare (sr);
    counted.setParameters (0.0f, offbeat, sixteenth, 1.0f, 0.25f);
    auto bypassed = awkwardBlock (14400, 4);
    counted.process (bypassed.data(), nullptr, 14400, 120.0, 0.0, false);
    counted.setParameters (1.0f, offbeat, sixteenth, 1.0f, 0.25f);
    counted.prepare (sr);
    const auto out = gains (counted, 14400, 120.0, 0.0, false);
    // A gain of 1 - firstStep means both the glide restarted at 1 and the count restarted in
    // closed step 0.
    EXPECT_NEAR (out[0], 1.0 - firstStep, 1e-6);
    EXPECT_LT (out[11999], 1.0e-6f); // still closed just before beat 0.5
    EXPECT_GT (out[14399], 0.999f); // open from beat 0.5
}

// ---------------------------------------------------------------------------
// Bypass

TEST (TranceGate, OffAndSettledLeavesTheBufferBitIdentical)
{
    juce::ScopedNoDenormals noDenormals;

    // Three ways to reach an off, settled gate: never prepared, freshly prepared, or switched off
    // after running with depth 0, which keeps the gain at exactly 1.
    struct Setup
    {
        const char* name;
        bool prepare;
        bool runOnFirst;
    };
    const Setup setups[] = { { "constructed", false, false }, { "prepared", true, false },
        { "switched off after running", true, true } };

    for (const auto& s : setups)
    {
        TranceGate gate;
        if (s.prepare)
            gate.prepare (48000.0);
        if (s.runOnFirst)
        {
            gate.setParameters (1.0f, offbeat, sixteenth, 0.0f, 0.25f); // depth 0: stays at 1
            gains (gate, 256, 120.0, 0.0, true);
        }
        gate.setParameters (0.0f, offbeat, sixteenth, 1.0f, 0.25f);

        for (unsigned block = 0; block < 4; ++block)
        {
            const auto input = awkwardBlock (256, block);
            auto left = input;
            auto right = awkwardBlock (256, block + 100);
            const auto rightInput = right;
            // Position and playing state change on each block; once the gate is off and settled
            // they must not matter for either channel.
            gate.process (left.data(), right.data(), 256, 120.0, block * 0.1, block % 2 == 0);
            expectBitEqual (left, input);
            expectBitEqual (right, rightInput);
        }
    }
}

TEST (TranceGate, BypassStillAdvancesTheOwnCount)
{
    // gridGate's prepare at 64 Hz is kept; only the gate-on flag changes here.
    auto gate = gridGate (rolling, sixteenth);
    gate.setParameters (0.0f, rolling, sixteenth, 1.0f, 0.0f);
    // 24 samples off: 24 * 120 / 60 / 64 = 0.75 beats, the start of step 3
    auto block = awkwardBlock (24, 7);
    gate.process (block.data(), nullptr, 24, gridBpm, 0.0, false);

    gate.setParameters (1.0f, rolling, sixteenth, 1.0f, 0.0f);
    // Stopped, the count resumes at sample 24 (step 3), so the 24 bypassed samples were counted.
    const auto out = gains (gate, 64, gridBpm, 0.0, false);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ (out[i], gridLevel (rolling, sixteenth, static_cast<long long> (i), 24)) << "sample " << i;
}

TEST (TranceGate, SwitchedOffWhileClosedGlidesBackThenPassesUntouched)
{
    juce::ScopedNoDenormals noDenormals;

    // Two gates in step: one reads its gain from a constant 1, the other
    // carries awkward samples; the gain never depends on the samples.
    TranceGate observer, gate;
    // Each gate runs 4800 samples into closed step 0, which spans 6000 samples, and is then
    // switched off while near silence.
    for (auto* g : { &observer, &gate })
    {
        g->prepare (48000.0);
        g->setParameters (1.0f, offbeat, sixteenth, 1.0f, 0.25f);
        std::vector<float> closing (4800, 1.0f);
        g->process (closing.data(), nullptr, 4800, 120.0, 0.0, true);
        g->setParameters (0.0f, offbeat, sixteenth, 1.0f, 0.25f);
    }

    {
        // the glide sits at the bottom: 4800 samples of a 99-sample time constant
        TranceGate copy = observer;
        EXPECT_LT (gains (copy, 1, 120.0, 0.1, true)[0], 0.05f);
    }

    int firstUntouchedBlock = -1;
    float lastGain = 0.0f;
    float lastGlidedGain = 0.0f;
    for (int block = 0; block < 12; ++block)
    {
        // the host moves on through open and closed steps; off, the pattern is ignored
        const double ppq = 0.1 + block * 256 * 2.0 / 48000.0;
        const auto observed = gains (observer, 256, 120.0, ppq, true);
        auto samples = awkwardBlock (256, static_cast<unsigned> (block));
        const auto input = samples;
        gate.process (samples.data(), nullptr, 256, 120.0, ppq, true);

        const bool untouched = std::memcmp (samples.data(), input.data(), 256 * sizeof (float)) == 0;
        // Once the previous block ended above 0.9999, the gate must pass samples untouched and
        // report a gain of exactly 1. Before that, the gain must rise with every sample, and
        // across block edges too.
        if (lastGain > 0.9999f)
        {
            EXPECT_TRUE (untouched) << "block " << block;
            for (float v : observed)
                ASSERT_EQ (v, 1.0f) << "block " << block;
            if (firstUntouchedBlock < 0)
                firstUntouchedBlock = block;
        }
        else
        {
            EXPECT_FALSE (untouched) << "block " << block;
            EXPECT_LT (observed[0], 1.0f) << "block " << block;
            for (size_t i = 1; i < observed.size(); ++i)
                ASSERT_GE (observed[i], observed[i - 1]) << "block " << block << " sample " << i;
            EXPECT_GT (observed[0], lastGain) << "block " << block;
            lastGlidedGain = observed.back();
        }
        lastGain = observed.back();
    }
    // from 0 to above 0.9999 takes about ln(10^4) * 99 = 912 samples
    EXPECT_EQ (firstUntouchedBlock, 4);

    // The glide stopped just above 0.9999 and the bypass set the gain to exactly 1, so
    // switching on again on an open step (or at depth 0) starts from full level.
    ASSERT_LT (lastGlidedGain, 1.0f);
    // Depth 0 at an open step only holds the gain at 1 if it was snapped there; a leftover glide
    // value below 1 would show.
    observer.setParameters (1.0f, offbeat, sixteenth, 0.0f, 0.25f);
    for (float v : gains (observer, 64, 120.0, 0.5, true))
        ASSERT_EQ (v, 1.0f);
}

// ---------------------------------------------------------------------------
// Channels and bad input

TEST (TranceGate, MonoBufferGatesChannelZeroLikeStereo)
{
    // Depth 0.7 gives a closed level of 0.3, so closed steps scale the samples rather than zeroing
    // them.
    auto stereo = gridGate (stutter, thirtySecond, 0.7f);
    auto mono = gridGate (stutter, thirtySecond, 0.7f);
    auto left = awkwardBlock (100, 3);
    std::fill (left.begin(), left.begin() + 4, 0.25f);
    auto right = left;
    auto monoLeft = left;
    stereo.process (left.data(), right.data(), 100, gridBpm, 0.0, true);
    mono.process (monoLeft.data(), nullptr, 100, gridBpm, 0.0, true);
    // Both channels get the same gain for each sample, and the mono run matches the stereo left
    // channel bit for bit.
    expectBitEqual (left, right);
    expectBitEqual (monoLeft, left);
}

TEST (TranceGate, ZeroAndNegativeLengthsTouchNothing)
{
    auto gate = gridGate (offbeat, sixteenth);
    gate.setParameters (0.0f, offbeat, sixteenth, 1.0f, 0.0f);
    float left = 0.5f, right = -0.5f;
    // A zero length, a negative length and null buffers must each leave the samples unwritten.
    gate.process (&left, &right, 0, gridBpm, 0.0, true);
    gate.process (&left, &right, -8, gridBpm, 0.0, false);
    gate.process (nullptr, nullptr, 64, gridBpm, 0.0, true);
    EXPECT_EQ (left, 0.5f);
    EXPECT_EQ (right, -0.5f);

    gate.setParameters (1.0f, offbeat, sixteenth, 1.0f, 0.0f);
    // and the count did not move backwards with the negative length
    const auto out = gains (gate, 64, gridBpm, 0.0, false);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ (out[i], gridLevel (offbeat, sixteenth, static_cast<long long> (i))) << "sample " << i;
}

TEST (TranceGate, WritesOnlyInsideTheBlock)
{
    const float sentinel = 12345.0f;
    // Depth 0.5 makes closed steps write non-trivial values, so a write outside the block would
    // show as a changed sentinel.
    auto gate = gridGate (offbeat, sixteenth, 0.5f);
    std::vector<float> left (80, sentinel), right (80, sentinel);
    for (int i = 8; i < 72; ++i)
        left[static_cast<size_t> (i)] = right[static_cast<size_t> (i)] = 1.0f;
    gate.process (left.data() + 8, right.data() + 8, 64, gridBpm, 0.0, true);
    for (int i = 0; i < 80; ++i)
    {
        const bool inside = i >= 8 && i < 72;
        if (!inside)
        {
            ASSERT_EQ (left[static_cast<size_t> (i)], sentinel) << i;
            ASSERT_EQ (right[static_cast<size_t> (i)], sentinel) << i;
        }
    }
}

TEST (TranceGate, TempoAtOrBelowOneOrNotFiniteCountsAsOneBpm)
{
    // Any tempo that is not finite or is at most 1 BPM must give bit-identical output to a tempo
    // of exactly 1, whether playing or stopped.
    for (double bpm : { nanD, infD, -infD, 0.0, -5.0, 0.5 })
    {
        for (bool playing : { false, true })
        {
            auto reference = gridGate (rolling, thirtySecond);
            const auto expected = gains (reference, 3000, 1.0, 0.0, playing);
            auto gate = gridGate (rolling, thirtySecond);
            expectBitEqual (gains (gate, 3000, bpm, 0.0, playing), expected);
        }
    }

    // at 1 BPM and 64 Hz a 1/32 step lasts 480 samples
    auto gate = gridGate (rolling, thirtySecond);
    const auto out = gains (gate, 1000, nanD, 0.0, false);
    // Rolling reads 1, 0, 1, so samples 478 and 482 sit either side of the first step change at
    // 480, and 958 and 962 either side of the second at 960.
    EXPECT_EQ (out[478], 1.0f);
    EXPECT_EQ (out[482], 0.0f);
    EXPECT_EQ (out[958], 0.0f);
    EXPECT_EQ (out[962], 1.0f);
}

TEST (TranceGate, SampleRateBelowOneOrNotANumberCountsAsOne)
{
    // Sample rates that are below 1 or not a number must act exactly like a rate of 1, for both
    // the step count and the glide.
    for (double rate : { 0.0, -48000.0, nanD, -infD, 0.25 })
    {
        TranceGate reference;
        reference.prepare (1.0);
        reference.setParameters (1.0f, rolling, thirtySecond, 0.8f, 0.6f);
        const auto expected = gains (reference, 200, 3.75, 0.0, false);

        TranceGate gate;
        gate.prepare (rate);
        gate.setParameters (1.0f, rolling, thirtySecond, 0.8f, 0.6f);
        expectBitEqual (gains (gate, 200, 3.75, 0.0, false), expected);
    }
}

TEST (TranceGate, UnpreparedGateRunsAt44100)
{
    TranceGate gate;
    gate.setParameters (1.0f, staccato, sixteenth, 1.0f, 0.0f);
    // 120 BPM: a sixteenth lasts 5512.5 samples
    const auto out = gains (gate, 12000, 120.0, 0.0, true);
    // Staccato step 0 ends at 5512.5 samples, so 5512 is still open and 5513 has begun to close.
    // Step 2 starts at 11025, so 11024 is near silence and 11026 is rising.
    EXPECT_EQ (out[5512], 1.0f);
    EXPECT_LT (out[5513], 1.0f);
    EXPECT_LT (out[11024], 1.0e-6f);
    EXPECT_GT (out[11026], 0.01f);
}

TEST (TranceGate, PositionThatIsNotANumberCountsOnLikeAStoppedHost)
{
    // A non-finite position, even while playing, must continue the own count: 20 stopped samples,
    // then 100 more, exactly as in the stopped reference.
    for (double ppq : { nanD, infD, -infD })
    {
        auto reference = gridGate (stutter, sixteenth);
        gains (reference, 20, gridBpm, 0.0, false);
        const auto expected = gains (reference, 100, gridBpm, 0.0, false);

        auto gate = gridGate (stutter, sixteenth);
        gains (gate, 20, gridBpm, 0.0, false);
        expectBitEqual (gains (gate, 100, gridBpm, ppq, true), expected);
    }
}

TEST (TranceGate, FiniteInputGivesFiniteBoundedOutput)
{
    // Every combination of bad sample rates, tempos, positions and parameter values; the output
    // must stay finite and never exceed the input in size, so the gain stays within 0..1.
    const double rates[] = { 1.0, 0.0, nanD, infD, 44100.0, 1.0e300 };
    const double tempos[] = { 138.0, nanD, infD, 0.0, 1.0e6, 1.0e300, std::numeric_limits<double>::max() };
    const double positions[] = { 0.0, -0.1, -1.0e300, 1.0e300, std::numeric_limits<double>::max(),
        -std::numeric_limits<double>::max(), infD, -infD, nanD };
    const float parameterValues[] = { 0.0f, 0.5f, 1.0f, 2.5f, -3.0f, 1.0e20f, nanF, infF, -infF };

    std::mt19937 random (1);
    std::uniform_real_distribution<float> dist (-16.0f, 16.0f);

    for (double rate : rates)
        for (float value : parameterValues)
        {
            TranceGate gate;
            gate.prepare (rate);
            // Pattern, rate, depth and smooth all get the same value, with the gate on, so each
            // bad value reaches every setting at once.
            gate.setParameters (1.0f, value, value, value, value);
            for (double bpm : tempos)
                for (double ppq : positions)
                    for (bool playing : { true, false })
                    {
                        float left[16], right[16], input[16];
                        for (int i = 0; i < 16; ++i)
                            input[i] = left[i] = right[i] = dist (random);
                        // Negative positions run mono, so the null right channel is also covered
                        // under the same inputs.
                        gate.process (left, (ppq < 0.0 ? nullptr : right), 16, bpm, ppq, playing);
                        for (int i = 0; i < 16; ++i)
                            ASSERT_TRUE (std::isfinite (left[i]) && std::abs (left[i]) <= std::abs (input[i]))
                                << "rate " << rate << " value " << value << " bpm " << bpm << " ppq " << ppq;
                    }
        }
}
