/*
 * Exercises StereoChorus end to end. prepare sizes the delay lines and the smoothing from the
 * sample rate. setParameters clamps targets that a 20 ms one-pole then glides toward. process
 * mixes the dry input with two interpolated taps per channel, which swing around 11 ms under one
 * shared sine phase. The tests check those numbers directly, and they check reset, re-prepare,
 * mono input, bad input and the resting mode on long silence. makeChorus stores settings before
 * prepare so the smoothed values begin at their targets, and processInBlocks feeds a buffer in
 * fixed-size blocks.
 */
#include "processor/StereoChorus.h"
#include "engine/AudioLimits.h"
#include "tests/support/NoiseBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// Settings stored before prepare, so the smoothed values start on them.
StereoChorus makeChorus (double sampleRate, float rate, float depth, float mix)
{
    StereoChorus chorus;
    chorus.setParameters (rate, depth, mix);
    chorus.prepare (sampleRate);
    return chorus;
}

void processInBlocks (StereoChorus& chorus, std::vector<float>& left, std::vector<float>* right, int blockSize)
{
    const int total = static_cast<int> (left.size());
    // The last block takes whatever is left, so totals need not be multiples of the block size; a
    // null right pointer processes channel 0 alone.
    for (int start = 0; start < total; start += blockSize)
        chorus.process (left.data() + start, right != nullptr ? right->data() + start : nullptr,
            std::min (blockSize, total - start));
}
} // namespace

// ---------------------------------------------------------------------------------------------------------
// Prepare

struct LengthCase
{
    double given;
    double rate;
    int length;
};

std::ostream& operator<< (std::ostream& out, const LengthCase& c)
{
    return out << c.given << " Hz";
}

class StereoChorusPrepare : public ::testing::TestWithParam<LengthCase>
{
};

TEST_P (StereoChorusPrepare, SizesTheLinesFor50MsAndSets20MsSmoothing)
{
    const auto& c = GetParam();
    StereoChorus chorus;
    chorus.prepare (c.given);
    EXPECT_EQ (chorus.getSampleRate(), c.rate);
    EXPECT_EQ (chorus.getDelayLength(), c.length);
    // The smoothing is a 20 ms one-pole: after 0.02 × rate samples it has covered 1 − 1/e of a
    // jump.
    EXPECT_NEAR (chorus.getSmoothingCoeff(), 1.0 - std::exp (-1.0 / (0.02 * c.rate)), 1e-7);
    EXPECT_EQ (chorus.getPhase(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Rates, StereoChorusPrepare,
    ::testing::Values (LengthCase { 44100.0, 44100.0, 2213 }, LengthCase { 48000.0, 48000.0, 2408 },
        LengthCase { 96000.0, 96000.0, 4808 }, LengthCase { 1.0, 1.0, 8 }, LengthCase { 0.5, 1.0, 8 },
        LengthCase { 0.0, 1.0, 8 }, LengthCase { -44100.0, 1.0, 8 },
        LengthCase { AudioLimits::maxSampleRate, AudioLimits::maxSampleRate, 76808 },
        LengthCase { 1.0e12, AudioLimits::maxSampleRate, 76808 },
        LengthCase { std::numeric_limits<double>::quiet_NaN(), 1.0, 8 },
        LengthCase { std::numeric_limits<double>::infinity(), 1.0, 8 },
        LengthCase { -std::numeric_limits<double>::infinity(), 1.0, 8 }));

struct RepreparedCase
{
    const char* name;
    double firstRate;
    int soundSamples;
    // Silence after the sound; longer than the line, the chorus rests for the rest of it.
    int silentSamples;
    double secondRate;
};

std::ostream& operator<< (std::ostream& out, const RepreparedCase& c)
{
    return out << c.name;
}

class StereoChorusReprepared : public ::testing::TestWithParam<RepreparedCase>
{
};

// A chorus that has run, or rested, at one rate and is prepared at another plays exactly what a new
// one plays. The first rate's write position lies past the second rate's shorter line in the cases
// that shrink it, so a prepare that kept the position would write the first samples outside the line.
TEST_P (StereoChorusReprepared, PlaysExactlyAsAFreshlyPreparedChorus)
{
    const auto& c = GetParam();
    StereoChorus chorus = makeChorus (c.firstRate, 1.3f, 0.8f, 0.6f);
    std::vector<float> left = makeNoise (c.soundSamples, 0.8f, 21), right = makeNoise (c.soundSamples, 0.8f, 22);
    left.resize (left.size() + size_t (c.silentSamples), 0.0f);
    right.resize (left.size(), 0.0f);
    processInBlocks (chorus, left, &right, 256);
    // The chorus rests only when the trailing silence outlasts the line: 6008 silent samples
    // against the 96 kHz line of 4808 do, and zero silent samples do not.
    EXPECT_EQ (chorus.isResting(), c.silentSamples > chorus.getDelayLength());

    // From here both choruses see the same 6000 noise samples in the same blocks, so any leftover
    // line content, phase or glide state would show as a mismatch.
    chorus.prepare (c.secondRate);
    StereoChorus fresh = makeChorus (c.secondRate, 1.3f, 0.8f, 0.6f);

    const std::vector<float> inputL = makeNoise (6000, 0.8f, 23), inputR = makeNoise (6000, 0.8f, 24);
    std::vector<float> outL = inputL, outR = inputR, refL = inputL, refR = inputR;
    processInBlocks (chorus, outL, &outR, 256);
    processInBlocks (fresh, refL, &refR, 256);
    for (size_t i = 0; i < refL.size(); ++i)
    {
        ASSERT_EQ (outL[i], refL[i]) << "left, sample " << i;
        ASSERT_EQ (outR[i], refR[i]) << "right, sample " << i;
    }
    // This guards against a trivial pass: the fresh chorus must actually change the noise.
    EXPECT_NE (refL, inputL);
}

INSTANTIATE_TEST_SUITE_P (Rates, StereoChorusReprepared,
    ::testing::Values (RepreparedCase { "96 kHz to 44.1 kHz while running", 96000.0, 4000, 0, 44100.0 },
        RepreparedCase { "96 kHz to 44.1 kHz while resting", 96000.0, 3000, 6008, 44100.0 },
        RepreparedCase { "highest rate to 1 Hz", AudioLimits::maxSampleRate, 5000, 0, 1.0 },
        RepreparedCase { "44.1 kHz to 96 kHz", 44100.0, 3000, 0, 96000.0 }));

// ---------------------------------------------------------------------------------------------------------
// Delays

struct FixedDelayCase
{
    double sampleRate;
    // whole and fraction split 11 ms in samples: 44100 × 0.011 = 485.1 gives 485 and 0.1, and
    // 22050 × 0.011 = 242.55 gives 242 and 0.55.
    int whole;
    float fraction;
    float mix;
    float dryGain; // 1 - 0.4 mix
    float wetGain; // 0.7 mix
};

std::ostream& operator<< (std::ostream& out, const FixedDelayCase& c)
{
    return out << c.sampleRate << " Hz, mix " << c.mix;
}

class StereoChorusDepthZero : public ::testing::TestWithParam<FixedDelayCase>
{
};

TEST_P (StereoChorusDepthZero, EveryTapReadsTheInputDelayedBy11Ms)
{
    const auto& c = GetParam();
    // Depth zero fixes every tap at 11 ms, so the 3 Hz rate has no effect on the output.
    StereoChorus chorus = makeChorus (c.sampleRate, 3.0f, 0.0f, c.mix);
    const int length = c.whole + 40;
    std::vector<float> left (static_cast<size_t> (length), 0.0f), right = left;
    // The right impulse comes 7 samples later, so any crossing between channels would show up at
    // the wrong offsets.
    const int rightAt = 7;
    left[0] = 1.0f;
    right[rightAt] = 1.0f;
    processInBlocks (chorus, left, &right, 64);

    // The impulse itself carries the dry gain, its echo the wet gain.
    auto expected = [&] (int sinceImpulse)
    {
        if (sinceImpulse == 0)
            return c.dryGain;
        // Linear interpolation splits the echo over two samples: weight 1 − fraction at the whole
        // delay and fraction one sample later.
        if (sinceImpulse == c.whole)
            return c.wetGain * (1.0f - c.fraction);
        if (sinceImpulse == c.whole + 1)
            return c.wetGain * c.fraction;
        return 0.0f;
    };
    for (int i = 0; i < length; ++i)
    {
        EXPECT_NEAR (left[size_t (i)], expected (i), 2e-5f) << "left, sample " << i;
        EXPECT_NEAR (right[size_t (i)], i >= rightAt ? expected (i - rightAt) : 0.0f, 2e-5f) << "right, sample " << i;
    }
}

// The gains follow the mix: at mix 0.35 the dry gain is 1 − 0.14 = 0.86 and the wet gain is 0.7 ×
// 0.35 = 0.245.
INSTANTIATE_TEST_SUITE_P (Rates, StereoChorusDepthZero,
    ::testing::Values (FixedDelayCase { 44100.0, 485, 0.1f, 1.0f, 0.6f, 0.7f },
        FixedDelayCase { 48000.0, 528, 0.0f, 1.0f, 0.6f, 0.7f },
        FixedDelayCase { 96000.0, 1056, 0.0f, 1.0f, 0.6f, 0.7f },
        FixedDelayCase { 22050.0, 242, 0.55f, 1.0f, 0.6f, 0.7f },
        FixedDelayCase { 44100.0, 485, 0.1f, 0.35f, 0.86f, 0.245f },
        FixedDelayCase { 48000.0, 528, 0.0f, 0.5f, 0.8f, 0.35f },
        FixedDelayCase { 22050.0, 242, 0.55f, 0.2f, 0.92f, 0.14f }));

struct ModulationCase
{
    double sampleRate;
    float rate;
    float depth;
    // Where the smoothed rate and depth start; they glide to rate and depth with 20 ms.
    float startRate;
    float startDepth;
};

std::ostream& operator<< (std::ostream& out, const ModulationCase& c)
{
    return out << c.sampleRate << " Hz, rate " << c.startRate << " to " << c.rate << ", depth " << c.startDepth
               << " to " << c.depth;
}

class StereoChorusModulation : public ::testing::TestWithParam<ModulationCase>
{
};

// A ramp in a line reads back, through linear interpolation, as the ramp minus the
// tap's delay, so the output shows the mean delay of each channel's two taps. It
// must follow 11 ms + depth * 4.5 ms * sin (2 pi (phase + offset)), offsets 0 and
// 0.33 on the left and 0.5 and 0.83 on the right, with rate and depth each moving
// by a 20 ms one-pole step per sample from where they stood.
TEST_P (StereoChorusModulation, TapsSwingAround11MsUnderTheSharedSine)
{
    const auto& c = GetParam();
    // The chorus starts settled at startRate and startDepth and is then retargeted, so the opening
    // samples glide as the loop below models.
    StereoChorus chorus = makeChorus (c.sampleRate, c.startRate, c.startDepth, 1.0f);
    chorus.setParameters (c.rate, c.depth, 1.0f);
    // This gives 0.2 s of ramp; the right ramp has slope 2, so its delays are read back halved.
    const int length = static_cast<int> (c.sampleRate * 0.2);
    std::vector<float> left (static_cast<size_t> (length)), right = left;
    for (int i = 0; i < length; ++i)
    {
        left[size_t (i)] = float (i);
        right[size_t (i)] = float (2 * i);
    }
    const std::vector<float> inputL = left, inputR = right;
    processInBlocks (chorus, left, &right, 128);

    const float fs = float (c.sampleRate);
    // The loop models the chorus per sample in this order: glide rate and depth by one step,
    // advance the phase by rate / fs and wrap it, then read the taps at that phase.
    const float smoothing = 1.0f - std::exp (-1.0f / (0.02f * fs));
    const double baseDelay = c.sampleRate * 0.011;
    const double largestDepth = std::max (c.depth, c.startDepth) * 0.0045 * c.sampleRate;
    const double twoPi = 6.283185307179586;
    float rate = c.startRate, depth = c.startDepth;
    float phase = 0.0f;
    double largestSwing = 0.0;
    for (int i = 0; i < length; ++i)
    {
        rate += (c.rate - rate) * smoothing;
        depth += (c.depth - depth) * smoothing;
        phase += rate / fs;
        if (phase >= 1.0f)
            phase -= 1.0f;
        // The start is skipped because there the longest possible tap still reaches back before
        // the first sample of the ramp.
        if (i < baseDelay + largestDepth + 2.0)
            continue;

        const double modDepth = depth * 0.0045 * c.sampleRate;
        auto meanDelay = [&] (double a, double b)
        { return baseDelay + modDepth * 0.5 * (std::sin (twoPi * (phase + a)) + std::sin (twoPi * (phase + b))); };
        // At mix 1 the output is 0.6 × dry + 0.7 × wet, so the wet part is recovered as (out − 0.6
        // × in) / 0.7.
        const double wetL = (left[size_t (i)] - 0.6 * inputL[size_t (i)]) / 0.7;
        const double wetR = (right[size_t (i)] - 0.6 * inputR[size_t (i)]) / 0.7;
        // For a ramp x[i] = i, a tap delayed by d samples reads i − d, so the input minus the wet
        // part is the mean delay of the two taps; 0.01 sample allows for float rounding.
        ASSERT_NEAR (inputL[size_t (i)] - wetL, meanDelay (0.0, 0.33), 0.01) << "left, sample " << i;
        ASSERT_NEAR ((inputR[size_t (i)] - wetR) / 2.0, meanDelay (0.5, 0.83), 0.01) << "right, sample " << i;
        largestSwing = std::max (largestSwing, std::abs (inputL[size_t (i)] - wetL - baseDelay));
    }
    // The modulation really moved the taps (the mean of two taps 0.33 apart swings by 0.86 of the depth).
    if (c.depth > 0.0f && c.rate >= 1.0f && c.startRate >= 1.0f)
    {
        // This check runs only where depth is nonzero and both rates are at least 1 Hz, so the 0.2
        // s run covers at least a fifth of a turn.
        EXPECT_GT (largestSwing, 0.5 * c.depth * 0.0045 * c.sampleRate);
    }
}

// Cases with equal start and target values hold steady settings; the others jump rate, depth or
// both, including depth from 0 up and from 1 down.
INSTANTIATE_TEST_SUITE_P (Cases, StereoChorusModulation,
    ::testing::Values (ModulationCase { 44100.0, 0.05f, 1.0f, 0.05f, 1.0f },
        ModulationCase { 44100.0, 3.0f, 1.0f, 3.0f, 1.0f }, ModulationCase { 48000.0, 3.0f, 0.5f, 3.0f, 0.5f },
        ModulationCase { 96000.0, 1.7f, 1.0f, 1.7f, 1.0f }, ModulationCase { 22050.0, 2.5f, 0.25f, 2.5f, 0.25f },
        ModulationCase { 44100.0, 3.0f, 1.0f, 0.05f, 0.0f }, ModulationCase { 48000.0, 0.5f, 0.2f, 3.0f, 1.0f },
        ModulationCase { 44100.0, 3.0f, 0.6f, 3.0f, 0.0f }, ModulationCase { 44100.0, 2.0f, 0.8f, 0.2f, 0.8f }));

TEST (StereoChorus, BelowOneHertzTheTapsClampToOneSample)
{
    // Prepared at 1 Hz: 8-sample lines, and every tap clamps to the previous sample.
    StereoChorus chorus = makeChorus (0.0, 0.6f, 1.0f, 1.0f);
    const std::vector<float> input = makeNoise (64, 1.0f, 5);
    std::vector<float> left = input, right = input;
    chorus.process (left.data(), right.data(), 64);
    for (int i = 1; i < 64; ++i)
    {
        // Mix 1 gives dry 0.6 and wet 0.7, and both taps read the previous sample, so the wet part
        // is input[i − 1]; sample 0 has no previous input and is skipped.
        const float expected = 0.7f * input[size_t (i - 1)] + 0.6f * input[size_t (i)];
        EXPECT_NEAR (left[size_t (i)], expected, 1e-6f) << "sample " << i;
        EXPECT_NEAR (right[size_t (i)], expected, 1e-6f) << "sample " << i;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Channels and mix

TEST (StereoChorus, OneChannelFeedsTheRightLineWithTheLeftInput)
{
    const std::vector<float> input = makeNoise (4000, 1.0f, 7);

    // Both choruses have the same settings and the same left input; one is fed without a right
    // channel.
    StereoChorus mono = makeChorus (44100.0, 1.3f, 0.8f, 0.6f);
    StereoChorus stereo = makeChorus (44100.0, 1.3f, 0.8f, 0.6f);
    std::vector<float> monoOut = input;
    std::vector<float> stereoL = input, stereoR = input;
    processInBlocks (mono, monoOut, nullptr, 256);
    processInBlocks (stereo, stereoL, &stereoR, 256);

    // Channel 0 alone: 0.7 mix wetL + (1 - 0.4 mix) in, as in stereo.
    EXPECT_EQ (monoOut, stereoL);

    // Going stereo with silence afterwards: the right line's tail holds the left input.
    std::vector<float> tailMonoL (1500, 0.0f), tailMonoR = tailMonoL, tailStereoL = tailMonoL, tailStereoR = tailMonoL;
    // 1500 samples at 44100 outlast the longest tap, 11 ms + 4.5 ms ≈ 684 samples, so the tail
    // plays out everything held in both lines.
    mono.process (tailMonoL.data(), tailMonoR.data(), 1500);
    stereo.process (tailStereoL.data(), tailStereoR.data(), 1500);
    EXPECT_EQ (tailMonoL, tailStereoL);
    EXPECT_EQ (tailMonoR, tailStereoR);
    // This checks the right tail really carries sound from the left input.
    EXPECT_NE (tailMonoR, std::vector<float> (1500, 0.0f));
}

TEST (StereoChorus, MixZeroLeavesTheInputExact)
{
    // Mix 0 gives dry gain 1 and wet gain 0, so even at full depth the samples must come back
    // unchanged.
    StereoChorus chorus = makeChorus (48000.0, 2.0f, 1.0f, 0.0f);
    const std::vector<float> inputL = makeNoise (5000, 1.0f, 8), inputR = makeNoise (5000, 1.0f, 9);
    std::vector<float> left = inputL, right = inputR;
    processInBlocks (chorus, left, &right, 512);
    EXPECT_EQ (left, inputL);
    EXPECT_EQ (right, inputR);
}

TEST (StereoChorus, MixJumpGlidesWithA20MsTimeConstant)
{
    const double fs = 44100.0;
    StereoChorus chorus = makeChorus (fs, 0.6f, 0.5f, 0.0f);
    chorus.setParameters (0.6f, 0.5f, 1.0f);

    const int oneTimeConstant = static_cast<int> (0.02 * fs);
    std::vector<float> left (size_t (oneTimeConstant), 0.5f), right = left;
    // The lines start empty, so the first output is dry only, 0.5 × (1 − 0.4 × mix). The mix has
    // moved by one smoothing step, about 1/882 ≈ 0.0011, which is inside the tolerance.
    chorus.process (left.data(), right.data(), 1);
    // No click: the first sample is still almost the dry input.
    EXPECT_NEAR (left[0], 0.5f, 0.5f * 0.4f * 0.002f);

    chorus.process (left.data() + 1, right.data() + 1, oneTimeConstant - 1);
    // After 882 = 0.02 × 44100 one-pole steps, the mix has covered 1 − e⁻¹ ≈ 0.632 of the jump
    // from 0 to 1.
    EXPECT_NEAR (chorus.getMix(), 1.0 - std::exp (-1.0), 2e-3);
    EXPECT_EQ (chorus.getTargetMix(), 1.0f);
}

// ---------------------------------------------------------------------------------------------------------
// Settings

struct SettingsCase
{
    float rate, depth, mix;
    float expectedRate, expectedDepth, expectedMix;
};

std::ostream& operator<< (std::ostream& out, const SettingsCase& c)
{
    return out << "rate " << c.rate << ", depth " << c.depth << ", mix " << c.mix;
}

class StereoChorusSettings : public ::testing::TestWithParam<SettingsCase>
{
};

TEST_P (StereoChorusSettings, AreClampedAndNaNTakesTheBottomOfItsRange)
{
    const auto& c = GetParam();
    StereoChorus chorus;
    chorus.prepare (44100.0);
    chorus.setParameters (c.rate, c.depth, c.mix);
    EXPECT_EQ (chorus.getTargetRate(), c.expectedRate);
    EXPECT_EQ (chorus.getTargetDepth(), c.expectedDepth);
    EXPECT_EQ (chorus.getTargetMix(), c.expectedMix);
}

// Rate bottoms at 0.01 and 40 passes unchanged, while depth and mix clamp to the range 0 to 1. NaN
// takes the bottom of each range, infinite depth or mix clamps to the near end, and an infinite
// rate also takes 0.01.
INSTANTIATE_TEST_SUITE_P (Cases, StereoChorusSettings,
    ::testing::Values (SettingsCase { 0.6f, 0.5f, 0.35f, 0.6f, 0.5f, 0.35f },
        SettingsCase { 0.05f, 0.0f, 1.0f, 0.05f, 0.0f, 1.0f }, SettingsCase { 3.0f, 1.0f, 0.0f, 3.0f, 1.0f, 0.0f },
        SettingsCase { 0.0f, -1.0f, 2.0f, 0.01f, 0.0f, 1.0f }, SettingsCase { 0.01f, 1.5f, -0.2f, 0.01f, 1.0f, 0.0f },
        SettingsCase { -5.0f, infinity, -infinity, 0.01f, 1.0f, 0.0f },
        SettingsCase { notANumber, notANumber, notANumber, 0.01f, 0.0f, 0.0f },
        SettingsCase { infinity, 0.5f, 0.5f, 0.01f, 0.5f, 0.5f },
        SettingsCase { 40.0f, 0.5f, 0.5f, 40.0f, 0.5f, 0.5f }));

TEST (StereoChorus, PhaseRunsOnAcrossResetsAndSettingsAndRestartsOnPrepare)
{
    const double fs = 48000.0;
    StereoChorus chorus = makeChorus (fs, 3.0f, 0.5f, 0.5f);
    std::vector<float> left (4000, 0.1f), right = left;

    chorus.process (left.data(), right.data(), 4000);
    // 3 Hz for 4000 samples at 48 kHz is a quarter turn: 4000 × 3 / 48000 = 0.25.
    EXPECT_NEAR (chorus.getPhase(), 4000 * 3.0 / fs, 1e-4);

    // Neither reset nor new settings move the phase.
    chorus.reset();
    chorus.setParameters (3.0f, 0.2f, 0.9f);
    EXPECT_NEAR (chorus.getPhase(), 4000 * 3.0 / fs, 1e-4);

    chorus.process (left.data(), right.data(), 4000);
    EXPECT_NEAR (chorus.getPhase(), 8000 * 3.0 / fs, 1e-4);
    chorus.process (left.data(), right.data(), 4000);
    chorus.process (left.data(), right.data(), 4000);
    // 16000 samples at 3 Hz is one whole turn: the phase wrapped.
    EXPECT_NEAR (chorus.getPhase(), 0.0, 2e-4);

    chorus.prepare (fs);
    EXPECT_EQ (chorus.getPhase(), 0.0f);
}

TEST (StereoChorus, ResetSilencesTheLinesAndSnapsTheSettings)
{
    StereoChorus chorus = makeChorus (44100.0, 1.0f, 1.0f, 0.2f);
    std::vector<float> left = makeNoise (3000, 1.0f, 10), right = makeNoise (3000, 1.0f, 11);
    processInBlocks (chorus, left, &right, 256);

    // The targets are set first, then reset snaps the smoothed values straight to them instead of
    // gliding.
    chorus.setParameters (2.0f, 0.0f, 1.0f);
    chorus.reset();
    EXPECT_EQ (chorus.getRate(), 2.0f);
    EXPECT_EQ (chorus.getDepth(), 0.0f);
    EXPECT_EQ (chorus.getMix(), 1.0f);

    // Only the dry part until the new input reaches the 11 ms taps.
    std::vector<float> impulseL (600, 0.0f), impulseR = impulseL;
    // At mix 1 the impulse keeps a dry gain of 0.6. The samples up to the 11 ms taps stay zero
    // only if reset cleared the noise left in the lines.
    impulseL[0] = impulseR[0] = 1.0f;
    chorus.process (impulseL.data(), impulseR.data(), 600);
    EXPECT_FLOAT_EQ (impulseL[0], 0.6f);
    EXPECT_FLOAT_EQ (impulseR[0], 0.6f);
    for (int i = 1; i < 485; ++i)
    {
        ASSERT_EQ (impulseL[size_t (i)], 0.0f) << "sample " << i;
        ASSERT_EQ (impulseR[size_t (i)], 0.0f) << "sample " << i;
    }
    // 11 ms at 44100 is 485.1 samples, so sample 485 gets wet gain 0.7 times the interpolation
    // weight 1 − 0.1 = 0.9; depth 0 holds the taps still.
    EXPECT_NEAR (impulseL[485], 0.7f * 0.9f, 1e-4f);
}

// ---------------------------------------------------------------------------------------------------------
// Bad input

TEST (StereoChorus, PassesAudioUntouchedBeforeTheFirstPrepare)
{
    StereoChorus chorus;
    const std::vector<float> input = makeNoise (256, 1.0f, 12);
    std::vector<float> left = input, right = input;
    // Before the first prepare, stereo processing, mono processing and reset all leave the samples
    // as they are.
    chorus.process (left.data(), right.data(), 256);
    chorus.process (left.data(), nullptr, 256);
    chorus.reset();
    chorus.process (left.data(), right.data(), 256);
    EXPECT_EQ (left, input);
    EXPECT_EQ (right, input);
}

TEST (StereoChorus, EmptyBlocksAndMissingChannelsChangeNothing)
{
    StereoChorus chorus = makeChorus (44100.0, 0.6f, 0.5f, 1.0f);
    std::vector<float> left (16, 0.25f), right (16, -0.25f);
    chorus.process (left.data(), right.data(), 0);
    // A zero count, a negative count and a null left channel must each be ignored; the phase
    // staying at 0 shows that no sample was counted.
    chorus.process (left.data(), right.data(), -3);
    chorus.process (nullptr, right.data(), 16);
    EXPECT_EQ (left, std::vector<float> (16, 0.25f));
    EXPECT_EQ (right, std::vector<float> (16, -0.25f));
    EXPECT_EQ (chorus.getPhase(), 0.0f);
}

// The taps interpolate between stored samples, so the output can never exceed
// (0.7 mix + 1 - 0.4 mix) = at most 1.3 times the largest input, whatever the settings.
TEST (StereoChorus, FiniteInputGivesBoundedOutputForAnySettings)
{
    struct Settings
    {
        float rate, depth, mix;
    };
    // The rates run from 1 Hz, where the line is 8 samples, up to 192000. The settings are
    // extreme, NaN or infinite, and are re-applied before every 500-sample block.
    for (double rate : { 1.0, 8000.0, 44100.0, 192000.0 })
    {
        for (Settings s : { Settings { 3.0f, 1.0f, 1.0f }, Settings { notANumber, notANumber, notANumber },
                 Settings { infinity, infinity, infinity }, Settings { 1e30f, 1e30f, 0.5f },
                 Settings { 3e38f, 1.0f, 1.0f }, Settings { -infinity, -infinity, -infinity } })
        {
            StereoChorus chorus;
            chorus.prepare (rate);
            std::vector<float> left = makeNoise (20000, 16.0f, 13), right = makeNoise (20000, 16.0f, 14);
            for (int start = 0; start < 20000; start += 500)
            {
                chorus.setParameters (s.rate, s.depth, s.mix);
                chorus.process (left.data() + start, right.data() + start, 500);
            }
            for (size_t i = 0; i < left.size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << rate << " Hz, sample " << i;
                // The noise is made with amplitude 16, so the bound is 1.3 × 16 plus a little
                // rounding.
                ASSERT_LE (std::abs (left[i]), 1.3f * 16.0f + 1e-3f) << rate << " Hz, sample " << i;
                ASSERT_LE (std::abs (right[i]), 1.3f * 16.0f + 1e-3f) << rate << " Hz, sample " << i;
            }
            // The phase stays wrapped into [0, 1) whatever rate was asked for.
            EXPECT_GE (chorus.getPhase(), 0.0f);
            EXPECT_LT (chorus.getPhase(), 1.0f);
        }
    }
}

TEST (StereoChorus, ResetAfterNonFiniteInputGivesFiniteOutputAgain)
{
    for (float poison : { notANumber, infinity, -infinity })
    {
        StereoChorus chorus = makeChorus (44100.0, 0.6f, 0.5f, 0.35f);
        std::vector<float> left = makeNoise (1024, 1.0f, 15), right = makeNoise (1024, 1.0f, 16);
        // One poisoned sample per channel enters the lines, and reset must clear it along with
        // everything derived from it.
        left[10] = poison;
        right[20] = poison;
        chorus.process (left.data(), right.data(), 1024);
        chorus.reset();

        left = makeNoise (4096, 1.0f, 17);
        right = makeNoise (4096, 1.0f, 18);
        chorus.process (left.data(), right.data(), 4096);
        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << "sample " << i;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Rest

// Noise, a silence long enough to rest in (with the settings changed during it, so
// they are still gliding when sound returns), noise again, in blocks that do not
// divide the line: the resting chorus gives the same samples as one that never
// rests, and its modulation phase has moved on exactly as far.
TEST (StereoChorus, RestingOnSilenceChangesNoSample)
{
    StereoChorus resting = makeChorus (48000.0, 0.6f, 0.5f, 0.35f);
    StereoChorus running = makeChorus (48000.0, 0.6f, 0.5f, 0.35f);
    // The reference never rests, so it computes every sample in full.
    running.setRestingEnabled (false);

    int restingBlocks = 0;
    // The lambda takes the buffers by value so each call works on its own copies. Both choruses
    // get the same settings before every 300-sample block, and 300 does not divide the 2408-sample
    // line at 48 kHz.
    auto run = [&] (std::vector<float> left, std::vector<float> right, float rate, float depth, float mix)
    {
        std::vector<float> refLeft = left, refRight = right;
        const int total = static_cast<int> (left.size());
        for (int start = 0; start < total; start += 300)
        {
            const int n = std::min (300, total - start);
            resting.setParameters (rate, depth, mix);
            running.setParameters (rate, depth, mix);
            resting.process (left.data() + start, right.data() + start, n);
            running.process (refLeft.data() + start, refRight.data() + start, n);
            restingBlocks += resting.isResting() ? 1 : 0;
        }
        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_EQ (left[i], refLeft[i]) << "sample " << i;
            ASSERT_EQ (right[i], refRight[i]) << "sample " << i;
        }
    };

    const std::vector<float> silence (48000 * 3);
    run (makeNoise (24000, 0.8f, 1), makeNoise (24000, 0.8f, 2), 0.6f, 0.5f, 0.35f);
    // 3 s of silence is 480 blocks, and once the silence outlasts the line the resting chorus
    // rests for most of them.
    run (silence, silence, 0.6f, 0.5f, 0.35f);
    EXPECT_TRUE (resting.isResting());
    // This is 0.1 s of silence with new targets, so the glide begins while the chorus rests and is
    // still under way when the noise returns.
    run (std::vector<float> (4800), std::vector<float> (4800), 3.0f, 0.9f, 0.8f);
    run (makeNoise (24000, 0.8f, 3), makeNoise (24000, 0.8f, 4), 3.0f, 0.9f, 0.8f);
    EXPECT_FALSE (resting.isResting());
    EXPECT_EQ (resting.getPhase(), running.getPhase());
    // More than 400 blocks counted as resting show that the rest really happened, so the sample
    // equality above actually tests it.
    EXPECT_GT (restingBlocks, 400);
}
