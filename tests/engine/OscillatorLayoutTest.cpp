/*
 * Checks each oscillator model's saw layout, tuning table and tight high-pass against fixed
 * numbers and laws restated here. The tests reach model internals through OscillatorProbe. A model
 * is picked by its choice index, either through layoutOfModel or by walking
 * OscillatorModels::forEachIndex, which hands each index over as a compile-time value so
 * ModelProbe can name the class. Layouts land in 13 entries pre-filled with -7, so any write past
 * the saw count shows. The gain, detune, pan and high-pass expectations are keyed by choice order,
 * so reordering the model table makes these tests fail.
 */
#include "engine/ClassicSawOscillator.h"
#include "engine/HyperSawOscillator.h"
#include "engine/JP8000Oscillator.h"
#include "engine/NordSupersawOscillator.h"
#include "tests/engine/OscillatorProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using Jp = OscillatorProbe<JP8000Oscillator>;
using Classic = OscillatorProbe<ClassicSawOscillator>;
using Nord = OscillatorProbe<NordSupersawOscillator>;
using Hyper = OscillatorProbe<HyperSawOscillator>;

// Lays out a stack into 13 entries pre-filled with a marker, so writes past the count show.
template <class Probe> std::vector<SawLayout> layoutOf (int count, float detune, float mix, float width)
{
    Probe model;
    std::vector<SawLayout> out (13, SawLayout { -7.0f, -7.0f, -7.0f });
    // The count goes in unclamped: WritesOnlyTheEntriesInUse passes -3 and 0. The vector holds 13
    // entries whatever the count is.
    model.computeLayout (count, detune, mix, width, out.data());
    return out;
}

template <class Probe> float highPassRatio (float tight)
{
    Probe model;
    return model.tightHighPassRatio (tight);
}

// Spreads n saws evenly over -1..1. For n = 7, h = 3: i = 0 gives -1, i = 5 gives 2/3. n = 1
// returns 0 rather than dividing by a zero h.
float positionOf (int i, int n)
{
    const float h = (float)(n - 1) / 2.0f;
    return n == 1 ? 0.0f : ((float)i - h) / h;
}

// Each model's gain of the centre saw and of the others, by mix, in choice order.
struct GainLaw
{
    float (*centre) (float mix);
    float (*side) (float mix);
};

// Row 0 reproduces the gains Jp8000SevenSawsAtFullDetuneAndHalfMix expects. At mix 0.5 the centre
// is 0.99785 - 0.27683 = 0.72102, and a side is (1.2841 - 0.36882) * 0.5 + 0.044372 = 0.502012.
const GainLaw gainLaws[] = {
    { [] (float mix) { return 0.99785f - 0.55366f * mix; },
        [] (float mix) { return (1.2841f - 0.73764f * mix) * mix + 0.044372f; } },
    { [] (float mix) { return 1.0f + 0.5f * mix; }, [] (float) { return 1.0f; } },
    { [] (float) { return 1.0f; }, [] (float mix) { return 0.35f + 0.65f * mix; } },
    { [] (float mix) { return 0.6f + 0.8f * mix; }, [] (float) { return 1.0f; } },
};
// Keeps gainLaws[model] in range for every model the loops below visit.
static_assert (std::size (gainLaws) == OscillatorModels::count, "a gain law for every model");

float centreGainOf (int model, float mix)
{
    return gainLaws[model].centre (mix);
}

float sideGainOf (int model, float mix)
{
    return gainLaws[model].side (mix);
}

// Turns a runtime model number into a compile-time probe type. forEachIndex visits every index,
// and only the matching one fills out, so a number outside the models returns an empty vector.
std::vector<SawLayout> layoutOfModel (int model, int count, float detune, float mix, float width)
{
    std::vector<SawLayout> out;
    OscillatorModels::forEachIndex (
        [&] (auto i)
        {
            // i compares as its integer index here, while decltype (i)::value gives the same index
            // as a template argument.
            if (i == model)
                out = layoutOf<ModelProbe<decltype (i)::value>> (count, detune, mix, width);
        });
    return out;
}
} // namespace

TEST (OscillatorTuning, EachModelSetsItsTuningTable)
{
    struct Case
    {
        const char* name;
        float driftScale;
        bool keepPhases;
        float lowpassHz, drive, saturationGain, outputGain;
    };
    // Rows follow choice order and must line up with OscillatorModels::descriptions, whose names
    // are compared below.
    const Case cases[] = { { "PRISM", 1.0f, false, 0.0f, 1.0f, 1.0f, 1.0f },
        { "AMBER", 0.8f, true, 12000.0f, 1.0f, 1.0f, 1.0f }, { "VELVET", 1.6f, false, 9000.0f, 1.0f, 1.0f, 0.82f },
        { "KELVO", 0.4f, false, 0.0f, 1.5f, 0.85f, 1.0f } };
    static_assert (std::size (cases) == OscillatorModels::count, "a tuning for every model");

    OscillatorModels::forEachIndex (
        [&] (auto i)
        {
            const Case& c = cases[i];
            SCOPED_TRACE (c.name);
            // the table's row of that index names the class of that tuning
            EXPECT_STREQ (OscillatorModels::descriptions[i].name, c.name);
            const auto probe = std::make_unique<ModelProbe<decltype (i)::value>>();
            EXPECT_EQ (probe->driftScale, c.driftScale);
            EXPECT_EQ (probe->keepPhases, c.keepPhases);
            EXPECT_EQ (probe->lowpassHz, c.lowpassHz);
            EXPECT_EQ (probe->saturationDrive, c.drive);
            EXPECT_EQ (probe->saturationGain, c.saturationGain);
            EXPECT_EQ (probe->outputGain, c.outputGain);
            // The core's own defaults stand beside the tuning.
            EXPECT_EQ (probe->frequency, 440.0f);
            EXPECT_EQ (probe->detune, 0.45f);
            EXPECT_EQ (probe->sawCount, 7);
            EXPECT_EQ (probe->drift, 0.3f);
            EXPECT_EQ (probe->pitchRatio, 1.0f);
            EXPECT_TRUE (probe->layoutDirty);
            EXPECT_TRUE (probe->snapToTargets);
        });
}

namespace
{
// The relative offsets of seven saws, leftmost to rightmost, at full curve value.
const float jp8000Offsets[7]
    = { -0.11002313f, -0.06288439f, -0.01952356f, 0.0f, 0.01991221f, 0.06216538f, 0.10745242f };
} // namespace

TEST (OscillatorLayout, Jp8000SevenSawsAtFullDetuneAndHalfMix)
{
    const auto out = layoutOf<Jp> (7, 1.0f, 0.5f, 1.0f);
    const float pans[] = { -1.0f, -2.0f / 3, -1.0f / 3, 0.0f, 1.0f / 3, 2.0f / 3, 1.0f };

    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (JP8000Oscillator::offsets[i], jp8000Offsets[i]);
        EXPECT_NEAR (out[i].ratio, 1.0f + jp8000Offsets[i] * 0.99995f, 1e-6f);
        // two float steps near 1: a changed digit of an offset shows
        EXPECT_NEAR (out[i].ratio, 1.0f + jp8000Offsets[i] * JP8000Oscillator::detuneCurveAt (1.0f), 1.2e-7f);
        // These are gainLaws row 0 at mix 0.5: the centre saw (index 3) gets 0.72102 and every
        // other saw gets 0.502012.
        EXPECT_NEAR (out[i].gain, i == 3 ? 0.72102f : 0.502012f, 1e-6f);
        EXPECT_NEAR (out[i].pan, pans[i], 1e-6f);
    }
}

TEST (OscillatorLayout, Jp8000DetuneCurve)
{
    struct Case
    {
        float detune, curve, tolerance;
    };
    // Equal results at 0 and -1, and at 1 and 2, show the amount is held to 0..1 before the curve
    // is read.
    const Case cases[] = { { 0.0f, 0.0030115596f, 1e-9f }, { 0.5f, 0.098f, 0.001f }, { 1.0f, 0.99995f, 0.00002f },
        { -1.0f, 0.0030115596f, 1e-9f }, { 2.0f, 0.99995f, 0.00002f } };
    for (const auto& c : cases)
        EXPECT_NEAR (JP8000Oscillator::detuneCurveAt (c.detune), c.curve, c.tolerance) << c.detune;

    // Walks the amount in steps of 0.01. Each step may dip by at most 1e-4 below the one before
    // it.
    float previous = 0;
    for (int step = 0; step <= 100; ++step)
    {
        const float d = JP8000Oscillator::detuneCurveAt ((float)step / 100.0f);
        EXPECT_GE (d, 0.0f);
        EXPECT_LE (d, 1.0f);
        EXPECT_GE (d, previous - 1e-4f) << "curve rises with the amount, step " << step;
        previous = d;
    }
}

TEST (OscillatorLayout, Jp8000SpreadsSlightlyAtDetuneZero)
{
    const auto out = layoutOf<Jp> (7, 0.0f, 0.5f, 1.0f);
    // The curve is not zero at detune 0, so the outer saws still spread. Saw 6 sits at about 1 +
    // 0.000324.
    EXPECT_FLOAT_EQ (out[6].ratio, 1.0f + 0.10745242f * 0.0030115596f);
    EXPECT_FLOAT_EQ (out[0].ratio, 1.0f - 0.11002313f * 0.0030115596f);
    EXPECT_EQ (out[3].ratio, 1.0f);
}

TEST (OscillatorLayout, Jp8000InterpolatesTheOffsetTableBetweenPoints)
{
    // 13 saws: every other saw sits half way between two table points.
    const auto out = layoutOf<Jp> (13, 1.0f, 0.5f, 1.0f);
    const float d = JP8000Oscillator::detuneCurveAt (1.0f);
    const auto* t = jp8000Offsets;
    for (int i = 0; i < 13; ++i)
    {
        // Even saws fall on table point i/2 and odd saws on the mean of points i/2 and i/2 + 1.
        // For example, i = 5 expects the mean of t[2] and t[3], which is -0.00976178.
        const float expected = i % 2 == 0 ? t[i / 2] : 0.5f * (t[i / 2] + t[i / 2 + 1]);
        EXPECT_NEAR (out[i].ratio, 1.0f + expected * d, 1e-6f) << i;
    }
    // The tighter tolerance shows that the last saw lands on the table's end point with nothing
    // read past it.
    EXPECT_NEAR (out[12].ratio, 1.0f + t[6] * d, 1e-7f);
}

TEST (OscillatorLayout, OneSawSitsCentredAtRatioOneWithTheCentreGain)
{
    for (int model = 0; model < OscillatorModels::count; ++model)
    {
        for (float mix : { 0.0f, 0.3f, 1.0f })
        {
            for (float detune : { 0.0f, 1.0f })
            {
                SCOPED_TRACE (testing::Message() << "model " << model << " mix " << mix << " detune " << detune);
                const auto out = layoutOfModel (model, 1, detune, mix, 1.0f);
                EXPECT_EQ (out[0].ratio, 1.0f);
                EXPECT_EQ (out[0].pan, 0.0f);
                EXPECT_FLOAT_EQ (out[0].gain, centreGainOf (model, mix));
                // A single saw must leave entry 1 and beyond untouched.
                EXPECT_EQ (out[1].ratio, -7.0f) << "only the first entry is written";
            }
        }
    }
}

// With an even count, no index takes the centre law, so every saw gets the side gain at mix 0.8.
TEST (OscillatorLayout, EvenStacksHaveNoCentreSaw)
{
    for (int model = 0; model < OscillatorModels::count; ++model)
    {
        for (int count : { 2, 4, 8, 12 })
        {
            SCOPED_TRACE (testing::Message() << "model " << model << " count " << count);
            const auto out = layoutOfModel (model, count, 0.6f, 0.8f, 1.0f);
            for (int i = 0; i < count; ++i)
                EXPECT_FLOAT_EQ (out[i].gain, sideGainOf (model, 0.8f)) << i;
        }
    }
}

// The centre is index count / 2: 1 for 3 saws, 3 for 7, 6 for 13. It alone takes the centre gain,
// ratio 1 and pan 0.
TEST (OscillatorLayout, OddStacksHaveOneCentreSaw)
{
    for (int model = 0; model < OscillatorModels::count; ++model)
    {
        for (int count : { 3, 7, 13 })
        {
            SCOPED_TRACE (testing::Message() << "model " << model << " count " << count);
            const auto out = layoutOfModel (model, count, 0.6f, 0.2f, 1.0f);
            for (int i = 0; i < count; ++i)
                EXPECT_FLOAT_EQ (out[i].gain, i == count / 2 ? centreGainOf (model, 0.2f) : sideGainOf (model, 0.2f))
                    << i;
            EXPECT_EQ (out[count / 2].ratio, 1.0f);
            EXPECT_EQ (out[count / 2].pan, 0.0f);
        }
    }
}

// Counts of -3 and 0 must write nothing. A count of 12 writes indices 0..11 and leaves index 12 at
// the marker.
TEST (OscillatorLayout, WritesOnlyTheEntriesInUse)
{
    for (int model = 0; model < OscillatorModels::count; ++model)
    {
        for (int count : { -3, 0, 1, 5, 12 })
        {
            SCOPED_TRACE (testing::Message() << "model " << model << " count " << count);
            const auto out = layoutOfModel (model, count, 0.5f, 0.5f, 0.5f);
            for (int i = 0; i < 13; ++i)
            {
                const bool written = i < count;
                EXPECT_EQ (out[i].ratio != -7.0f, written) << i;
                EXPECT_EQ (out[i].gain != -7.0f, written) << i;
            }
        }
    }
}

TEST (OscillatorLayout, RatiosFollowEachModelsDetuneLaw)
{
    struct Case
    {
        int model, count;
        float detune;
    };
    // Models 1 and 3 are linear in position and reach 100 cents at full detune. Model 2 follows
    // position to the power 1.5, with 30 cents at full detune. Model 3 raises detune to 1.2: with
    // 13 saws at 0.25, the outer saw sits 0.25^1.2 * 100 ≈ 18.95 cents out, a ratio of about
    // 1.0110.
    for (const auto& c : { Case { 1, 7, 1.0f }, Case { 1, 4, 0.3f }, Case { 2, 7, 1.0f }, Case { 2, 10, 0.5f },
             Case { 3, 7, 1.0f }, Case { 3, 13, 0.25f } })
    {
        SCOPED_TRACE (testing::Message() << "model " << c.model << " count " << c.count << " detune " << c.detune);
        const auto out = layoutOfModel (c.model, c.count, c.detune, 0.5f, 1.0f);
        for (int i = 0; i < c.count; ++i)
        {
            const double pos = positionOf (i, c.count);
            double cents = 0;
            if (c.model == 1)
                cents = pos * c.detune * 100.0;
            else if (c.model == 2)
                cents = (pos < 0 ? -1 : 1) * std::pow (std::abs (pos), 1.5) * c.detune * 30.0;
            else
                cents = pos * std::pow ((double)c.detune, 1.2) * 100.0;
            // Cents become a ratio as 2^(cents / 1200), computed in double; the float result must
            // come within 2e-6.
            EXPECT_NEAR (out[i].ratio, std::pow (2.0, cents / 1200.0), 2e-6) << i;
        }
    }

    // The outer saws at full detune: +-100 cents, +-30 cents, +-100 cents.
    EXPECT_NEAR (layoutOfModel (1, 7, 1.0f, 0.5f, 1.0f)[6].ratio, std::pow (2.0, 100.0 / 1200.0), 2e-6);
    EXPECT_NEAR (layoutOfModel (2, 7, 1.0f, 0.5f, 1.0f)[0].ratio, std::pow (2.0, -30.0 / 1200.0), 2e-6);
    EXPECT_NEAR (layoutOfModel (3, 7, 1.0f, 0.5f, 1.0f)[0].ratio, std::pow (2.0, -100.0 / 1200.0), 2e-6);
}

TEST (OscillatorLayout, PansFollowPositionAndWidth)
{
    struct Case
    {
        int model;
        float scale;
    };
    // Model 2 narrows the spread to 0.7 of the width. For example, saw 0 of 9 at width 0.4 expects
    // -1 * 0.4 * 0.7 = -0.28. Model 3 alternates its sides and is checked separately below.
    for (const auto& c : { Case { 0, 1.0f }, Case { 1, 1.0f }, Case { 2, 0.7f } })
    {
        for (float width : { 0.0f, 0.4f, 1.0f })
        {
            SCOPED_TRACE (testing::Message() << "model " << c.model << " width " << width);
            const auto out = layoutOfModel (c.model, 9, 0.5f, 0.5f, width);
            for (int i = 0; i < 9; ++i)
                EXPECT_NEAR (out[i].pan, positionOf (i, 9) * width * c.scale, 1e-6f) << i;
        }
    }
}

TEST (OscillatorLayout, HyperSawAlternatesSides)
{
    struct Case
    {
        int count;
        float width;
        std::vector<float> pans;
    };
    // The expected pans have magnitude (0.4 + 0.6 * |position|) * width. The sign starts negative
    // at the left end and flips each step, and the right half mirrors the left. With 7 saws, saw 1
    // at position -2/3 gets 0.8 and saw 2 gets 0.6. Width 0 puts every saw at the centre.
    const Case cases[] = {
        { 7, 1.0f, { -1.0f, 0.8f, -0.6f, 0.0f, 0.6f, -0.8f, 1.0f } },
        { 7, 0.5f, { -0.5f, 0.4f, -0.3f, 0.0f, 0.3f, -0.4f, 0.5f } },
        { 8, 1.0f,
            { -1.0f, 0.4f + 0.6f * 5 / 7.0f, -(0.4f + 0.6f * 3 / 7.0f), 0.4f + 0.6f / 7.0f, -(0.4f + 0.6f / 7.0f),
                0.4f + 0.6f * 3 / 7.0f, -(0.4f + 0.6f * 5 / 7.0f), 1.0f } },
        { 2, 1.0f, { -1.0f, 1.0f } },
        { 3, 1.0f, { -1.0f, 0.0f, 1.0f } },
        { 5, 0.0f, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.count << " saws, width " << c.width);
        const auto out = layoutOf<Hyper> (c.count, 0.5f, 0.5f, c.width);
        for (int i = 0; i < c.count; ++i)
            EXPECT_NEAR (out[i].pan, c.pans[(size_t)i], 1e-6f) << i;
    }

    // Every stack size: signs alternate from each end, and the two halves mirror each other.
    for (int n = 2; n <= 13; ++n)
    {
        const auto out = layoutOf<Hyper> (n, 0.5f, 0.5f, 1.0f);
        // Only the left half is walked, because the mirror check covers the right. The centre saw
        // of an odd stack is not checked here.
        for (int i = 0; i < n / 2; ++i)
        {
            EXPECT_EQ (out[i].pan < 0, i % 2 == 0) << n << " saws, saw " << i;
            EXPECT_FLOAT_EQ (out[n - 1 - i].pan, -out[i].pan) << n << " saws, saw " << i;
        }
    }
}

TEST (OscillatorLayout, TightHighPassRatios)
{
    struct Case
    {
        int model;
        float tight, ratio, tolerance;
    };
    // The expected values lie on these curves: 0.5 * 4^tight for model 0, and always 0 for model
    // 1. Model 2 is 0 below 0.1 and tight squared from there on. Model 3 is 0.2^(1 - tight), so
    // 0.5 gives sqrt(0.2) ≈ 0.4472.
    const Case cases[] = {
        { 0, 0.0f, 0.5f, 1e-7f },
        { 0, 0.5f, 1.0f, 1e-6f },
        { 0, 1.0f, 2.0f, 1e-6f },
        { 1, 0.0f, 0.0f, 0.0f },
        { 1, 0.5f, 0.0f, 0.0f },
        { 1, 1.0f, 0.0f, 0.0f },
        { 2, 0.0f, 0.0f, 0.0f },
        { 2, 0.09f, 0.0f, 0.0f },
        { 2, 0.1f, 0.01f, 1e-6f },
        { 2, 0.5f, 0.25f, 1e-7f },
        { 2, 1.0f, 1.0f, 0.0f },
        { 3, 0.0f, 0.2f, 1e-7f },
        { 3, 0.5f, 0.4472136f, 1e-6f },
        { 3, 1.0f, 1.0f, 1e-6f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "model " << c.model << " tight " << c.tight);
        // Starting at -1 means a model number that matches no index fails the check instead of
        // passing by accident.
        float r = -1.0f;
        OscillatorModels::forEachIndex (
            [&] (auto i)
            {
                if (i == c.model)
                    r = highPassRatio<ModelProbe<decltype (i)::value>> (c.tight);
            });
        EXPECT_NEAR (r, c.ratio, c.tolerance);
    }
}

// New probes start with layoutDirty set, so rendering one sample lets the layout be rebuilt at
// this tight amount before highPassActive is read.
template <class Probe> bool highPassRunsAt (float tight)
{
    auto osc = std::make_unique<Probe>();
    osc->prepare (48000.0);
    osc->setTight (tight);
    float l, r;
    osc->renderSample (l, r);
    return osc->highPassActive;
}

TEST (OscillatorLayout, HighPassRunsAsEachModelSays)
{
    EXPECT_TRUE (highPassRunsAt<Jp> (0.0f));
    EXPECT_FALSE (highPassRunsAt<Classic> (0.0f));
    EXPECT_FALSE (highPassRunsAt<Classic> (1.0f));
    // These agree with the ratio cases: Nord's ratio is 0 at tight 0.09 and 0.01 at 0.1.
    EXPECT_FALSE (highPassRunsAt<Nord> (0.09f));
    EXPECT_TRUE (highPassRunsAt<Nord> (0.1f));
    EXPECT_TRUE (highPassRunsAt<Hyper> (0.0f));
}

// The editor dims TIGHT by the table's word, so that word must be the class's: a model whose high-pass runs at
// some tight amount has TIGHT applying, one whose never runs has not.
TEST (OscillatorLayout, TheTableSaysWhichModelsHaveATightHighPass)
{
    OscillatorModels::forEachIndex (
        [] (auto i)
        {
            using Probe = ModelProbe<decltype (i)::value>;
            bool runs = false;
            // Any one of the four amounts running the high-pass counts as TIGHT applying.
            for (float tight : { 0.0f, 0.1f, 0.5f, 1.0f })
                runs = runs || highPassRunsAt<Probe> (tight);
            EXPECT_EQ (runs, OscillatorModels::descriptions[i].tightApplies) << OscillatorModels::descriptions[i].name;
        });
}

TEST (OscillatorLayout, VelvetHighPassIsClampedUpToTwentyHertz)
{
    // At tight 0.1 the ratio is 0.01, so the cutoff would be 0.01 * 440 = 4.4 Hz. The floor lifts
    // it to 20 Hz, and the coefficients must equal those of a stage set to 20 Hz and 1.4142.
    auto osc = std::make_unique<Nord>();
    osc->prepare (48000.0);
    osc->setTight (0.1f);
    osc->setFrequency (440.0f);
    float l, r;
    osc->renderSample (l, r);
    ASSERT_TRUE (osc->highPassActive);

    SvfStage expected;
    expected.sampleRate = 48000.0;
    expected.setCoefficients (20.0f, 1.4142f);
    EXPECT_EQ (osc->highPass[0].a1, expected.a1);
    EXPECT_EQ (osc->highPass[0].a2, expected.a2);
    EXPECT_EQ (osc->highPass[1].a3, expected.a3);
}
