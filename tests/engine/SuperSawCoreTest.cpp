/*
 * Tests the supersaw oscillator core through probes that expose its internal arrays and flags.
 * Every build path's per-saw loop is checked bit for bit against a scalar reference, block
 * rendering against single steps, and the paths against one another. Further tests cover measured
 * pitch, setter clamps and the layout-dirty flag, preparation, the four kinds of reset, saw count
 * fades, and the output stages. Most tests prepare first, then set parameters, then render, since
 * prepare sets the coefficients and the first rendered sample lays out the stack. A parameterised
 * fixture runs the path tests under each denormal mode, and skips any path this CPU lacks.
 */
#include "engine/AudioMathFunctions.h"
#include "engine/ClassicSawOscillator.h"
#include "engine/HyperSawOscillator.h"
#include "engine/JP8000Oscillator.h"
#include "engine/NordSupersawOscillator.h"
#include "tests/engine/OscillatorProbe.h"
#include "tests/engine/ScalarSuperSawReference.h"
#include "tests/engine/SimdPaths.h"
#include "tests/support/DenormalModes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace
{
using Jp = OscillatorProbe<JP8000Oscillator>;
using Classic = OscillatorProbe<ClassicSawOscillator>;
using Nord = OscillatorProbe<NordSupersawOscillator>;
using Hyper = OscillatorProbe<HyperSawOscillator>;

// Fed to setters, sample rates and pitch ratios, to check that they are ignored or clamped rather
// than carried into the state.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// Appends to the vectors rather than clearing them, so callers pass empty ones; a count of zero or
// less renders nothing.
template <class Probe>
void render (Probe& osc, int samples, std::vector<float>* left = nullptr, std::vector<float>* right = nullptr)
{
    for (int n = 0; n < samples; ++n)
    {
        // Starting at zero keeps the outputs defined if a probe leaves them untouched; another
        // test checks that renderSample always overwrites them.
        float l = 0, r = 0;
        osc.renderSample (l, r);
        if (left != nullptr)
            left->push_back (l);
        if (right != nullptr)
            right->push_back (r);
    }
}

// Frequency from positive-going zero crossings, interpolated between samples.
double measureFrequency (const std::vector<float>& x, double sampleRate)
{
    // The -1 sentinels cannot clash with a real crossing time, because the interpolated fraction
    // is always above 0 and at most 1, so every t is positive.
    double first = -1, last = -1;
    int crossings = 0;

    for (size_t n = 1; n < x.size(); ++n)
    {
        // Counts only negative-to-non-negative steps, so each period of a saw is counted once.
        if (x[n - 1] < 0 && x[n] >= 0)
        {
            // Linear interpolation to the zero: with x[n-1] = -0.25 and x[n] = 0.75 the fraction
            // is -0.25 / -1 = 0.25, giving t = n - 0.75.
            const double t = (double)(n - 1) + x[n - 1] / (double)(x[n - 1] - x[n]);
            // The first crossing only fixes the start of the measurement; each later crossing adds
            // one whole period.
            if (first < 0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    }

    // Periods divided by elapsed time: ten periods of 440 Hz at 48 kHz span about 1090.9 samples,
    // and 10 * 48000 / 1090.9 gives 440. Fewer than two crossings return 0.
    return crossings > 0 ? crossings * sampleRate / (last - first) : 0.0;
}

// Compares the stored bits, so a NaN matches the same NaN and +0 differs from -0, unlike ==.
bool bitEqual (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

} // namespace

// ---------------------------------------------------------------------------
// The optimised saw loop against the plain reading, on every build path.

template <class Probe> void checkAgainstReference (SimdPath path, juce::int64 seed)
{
    // The path appears as its enum value, so a failure names the build as well as the seed.
    SCOPED_TRACE (testing::Message() << "path " << (int)path << " seed " << seed);
    auto osc = std::make_unique<Probe>();
    // Chosen before prepare, so the probe is set up on the requested build from the start.
    osc->useSimdPath (path);
    osc->prepare (48000.0);
    osc->seed (seed);
    osc->resetForNote();
    osc->setFrequency (220.0f);
    osc->setDrift (1.0f);

    ScalarSuperSawReference ref;
    // Taken after every setup call, so the reference starts from the very same phases, drift draws
    // and targets.
    ref.copyFrom (*osc);

    // Parameter moves mid-note: saws leaving and re-entering, glides, a high note
    // where every saw hits the polyBLEP regions often, pitch ratios near the clamp.
    struct Step
    {
        int at;
        float hz, detune, mix, width, tight;
        int saws;
    };
    // Saw counts 7, 13, 3, 13, 1, 8 make lanes fall silent and come back while earlier fades are
    // still running; the 9000 and 14000 Hz steps put many samples inside the polyBLEP regions.
    const Step steps[] = { { 0, 220, 0.45f, 0.5f, 1, 0.5f, 7 }, { 3000, 220, 0.9f, 0.2f, 0.6f, 0.8f, 13 },
        { 6000, 1760, 0.9f, 0.2f, 0.6f, 0.8f, 3 }, { 9000, 9000, 1, 1, 1, 0, 13 },
        { 12000, 60, 0.1f, 0.8f, 0.3f, 1, 1 }, { 15000, 14000, 0.7f, 0.5f, 1, 0.2f, 8 } };

    int step = 0;
    for (int n = 0; n < 40000; ++n)
    {
        // Steps fire when n reaches their sample index, so the table has to stay sorted by that
        // index.
        if (step < (int)std::size (steps) && steps[step].at == n)
        {
            const auto& s = steps[step++];
            osc->setFrequency (s.hz);
            ref.setFrequency (s.hz);
            osc->setDetune (s.detune);
            // Each setter on the probe is mirrored into the reference straight away, so both see
            // the same change on the same sample.
            ref.setAmount (ref.detune, s.detune);
            osc->setMix (s.mix);
            ref.setAmount (ref.mix, s.mix);
            osc->setWidth (s.width);
            ref.setAmount (ref.width, s.width);
            osc->setTight (s.tight);
            ref.setAmount (ref.tight, s.tight);
            osc->setSawCount (s.saws);
            ref.setSawCount (s.saws);
        }

        // The ratio swings between 0.1 and 1.9, so its square runs from 0.01 to 3.61; the low end
        // goes past the 0.25 clamp the setters apply.
        const float ratio = 1.0f + 0.9f * std::sin ((float)n * 0.0007f);
        osc->setPitchRatio (ratio * ratio);
        ref.setPitchRatio (ratio * ratio);

        float l = 0, r = 0, refL = 0, refR = 0;
        osc->renderSample (l, r);
        ref.renderSample (refL, refR);

        // All 13 lanes are compared, silent ones included, so a build that touches lanes beyond
        // the saw count fails here too.
        for (int i = 0; i < 13; ++i)
        {
            ASSERT_TRUE (bitEqual (osc->phases[i], ref.phases[i])) << "saw " << i << " sample " << n;
            ASSERT_TRUE (bitEqual (osc->gains[i], ref.gains[i])) << "saw " << i << " sample " << n;
            ASSERT_TRUE (bitEqual (osc->increments[i], ref.increments[i])) << "saw " << i << " sample " << n;
        }

        // Outputs get a 2e-5 tolerance, while phases, gains and increments above must match
        // exactly.
        ASSERT_NEAR (l, refL, 2e-5f) << "sample " << n;
        ASSERT_NEAR (r, refR, 2e-5f) << "sample " << n;
    }
    // the path's own code gave those samples, not another build with the same bits
    EXPECT_TRUE (SimdPaths::ran (osc->lastBuildRan(), SimdPaths::sawSampleBuild (path)));
}

// Each build of the per-saw loop, with denormals flushed as on the audio thread and with IEEE arithmetic.
class SuperSawCorePathTest : public ::testing::TestWithParam<std::tuple<SimdPath, DenormalModes::Mode>>
{
protected:
    SimdPath path() const { return std::get<0> (GetParam()); }
    // The denormal scope is entered once GetParam is available, and reset in TearDown restores the
    // mode before the next test runs.
    void SetUp() override { environment.emplace (std::get<1> (GetParam())); }
    void TearDown() override { environment.reset(); }

private:
    std::optional<DenormalModes::Scope> environment;
};

TEST_P (SuperSawCorePathTest, MatchesScalarReadingOnEveryModel)
{
    KELVO_SKIP_UNLESS_AVAILABLE (path());
    for (juce::int64 seed : { 1, 77, 123456789 })
    {
        // forEachIndex calls the lambda once per model with a type that carries the model's index,
        // and each model's probe type is built from it.
        OscillatorModels::forEachIndex ([&] (auto model) { checkAgainstReference<ModelProbe<decltype (model)::value>> (path(), seed); });
    }
}

// A block of samples against the same samples one at a time: outputs and every lane's state equal bit for
// bit, over blocks of many lengths, drift draws inside blocks, layout changes between blocks, and pitch
// ratios beyond the clamp or not numbers at all.
template <class Probe> void checkBlocksAgainstSamples (SimdPath path, juce::int64 seed)
{
    SCOPED_TRACE (testing::Message() << "seed " << seed);
    // Two probes set up the same way: the first steps one sample at a time, the second renders
    // whole blocks.
    Probe oscs[2];
    for (auto& osc : oscs)
    {
        osc.useSimdPath (path);
        osc.prepare (48000.0);
        osc.seed (seed);
        osc.hardReset();
        osc.resetForNote();
        osc.setFrequency (330.0f);
        osc.setDrift (1.0f);
        // A drift period of 37 puts drift draws inside blocks, and the lengths 36, 37 and 38 fall
        // on either side of it.
        osc.driftPeriod = 37;
    }
    auto& single = oscs[0];
    auto& block = oscs[1];

    // Sixty blocks run through these twelve lengths five times, one- and two-sample blocks
    // included.
    const int lengths[] = { 1, 8, 37, 36, 256, 3, 38, 100, 74, 9, 512, 2 };
    std::vector<float> ratios, left, right;
    int n = 0;
    for (int b = 0; b < 60; ++b)
    {
        const int length = lengths[b % (int)std::size (lengths)];
        // Blocks 2, 7, 12 and so on change the layout on both probes. Block 2 gives 2 saws, detune
        // 0.2, tight 1 and 130 Hz; block 12 gives 7 saws, detune 0.1, tight 0 and 8000 Hz.
        if (b % 5 == 2)
            for (auto& osc : oscs)
            {
                osc.setSawCount (1 + (b * 7) % 13);
                osc.setDetune ((float)(b % 11) / 10.0f);
                osc.setTight ((float)(b % 3) / 2.0f);
                osc.setFrequency (b % 4 == 0 ? 8000.0f : 110.0f + 10.0f * (float)b);
            }

        ratios.resize ((size_t)length);
        // Prefilled with -1, so a sample the block fails to write shows up as a mismatch.
        left.assign ((size_t)length, -1.0f);
        right.assign ((size_t)length, -1.0f);
        // n keeps counting across blocks: the ratio is NaN where n % 97 is 5, 9 (beyond the clamp)
        // where n % 89 is 3, and otherwise 1 plus a sine of amplitude 0.5.
        for (int k = 0; k < length; ++k, ++n)
            ratios[(size_t)k] = n % 97 == 5 ? notANumber : n % 89 == 3 ? 9.0f : 1.0f + 0.5f * std::sin ((float)n * 0.01f);

        block.renderBlock (ratios.data(), left.data(), right.data(), length);
        // a block of one sample is a single step
        ASSERT_TRUE (SimdPaths::ran (block.lastBuildRan(), length == 1 ? SimdPaths::sawSampleBuild (path) : path))
            << "block " << b;
        for (int k = 0; k < length; ++k)
        {
            // The stepping probe gets the same ratio per sample through the setter, the way the
            // block probe takes it from the array.
            single.setPitchRatio (ratios[(size_t)k]);
            float l = 0, r = 0;
            single.renderSample (l, r);
            ASSERT_TRUE (bitEqual (l, left[(size_t)k]) && bitEqual (r, right[(size_t)k]))
                << "block " << b << " sample " << k << ": " << left[(size_t)k] << " instead of " << l;
        }
        ASSERT_TRUE (SimdPaths::ran (single.lastBuildRan(), SimdPaths::sawSampleBuild (path))) << "block " << b;

        // After each block the whole lane state, the drift countdown and the stored ratio must
        // match, so a block leaves the object exactly where the steps leave it.
        for (int i = 0; i < SuperSawCore::laneCount; ++i)
        {
            ASSERT_TRUE (bitEqual (block.phases[i], single.phases[i])) << "saw " << i << " block " << b;
            ASSERT_TRUE (bitEqual (block.gains[i], single.gains[i])) << "saw " << i << " block " << b;
            ASSERT_TRUE (bitEqual (block.increments[i], single.increments[i])) << "saw " << i << " block " << b;
            ASSERT_TRUE (bitEqual (block.driftValues[i], single.driftValues[i])) << "saw " << i << " block " << b;
        }
        ASSERT_EQ (block.driftCountdown, single.driftCountdown) << "block " << b;
        ASSERT_TRUE (bitEqual (block.pitchRatio, single.pitchRatio)) << "block " << b;
    }
}

TEST_P (SuperSawCorePathTest, BlocksRenderTheSamplesOfSingleSteps)
{
    KELVO_SKIP_UNLESS_AVAILABLE (path());
    for (juce::int64 seed : { 5, 4242 })
    {
        OscillatorModels::forEachIndex ([&] (auto model) { checkBlocksAgainstSamples<ModelProbe<decltype (model)::value>> (path(), seed); });
    }
}

// Crosses every path with both denormal modes; each instance is named as the path name, an
// underscore, and the mode name.
INSTANTIATE_TEST_SUITE_P (Paths, SuperSawCorePathTest,
    ::testing::Combine (::testing::ValuesIn (SimdPaths::all()), ::testing::ValuesIn (DenormalModes::both)),
    [] (const auto& info)
    { return SimdPaths::name (std::get<0> (info.param)) + "_" + DenormalModes::name (std::get<1> (info.param)); });

// Runs one probe per path this CPU has, in lockstep from seed 99 with 13 saws at full detune and 5
// kHz, and compares each against the first, the generic build.
TEST (SuperSawCoreReference, BuildPathsAgreeBitForBitOnPhases)
{
    const auto paths = SimdPaths::availableHere();
    std::vector<std::unique_ptr<Hyper>> oscs;

    for (auto path : paths)
    {
        oscs.push_back (std::make_unique<Hyper>());
        oscs.back()->useSimdPath (path);
        oscs.back()->prepare (44100.0);
        oscs.back()->seed (99);
        oscs.back()->reset();
        oscs.back()->setSawCount (13);
        oscs.back()->setDetune (1.0f);
        oscs.back()->setFrequency (5000.0f);
    }

    for (int n = 0; n < 5000; ++n)
    {
        float first[2] {};
        for (size_t k = 0; k < oscs.size(); ++k)
        {
            // Left unset on purpose, since renderSample writes both before they are read.
            float l, r;
            oscs[k]->renderSample (l, r);
            if (k == 0)
            {
                first[0] = l;
                first[1] = r;
            }
            else
            {
                for (int i = 0; i < 13; ++i)
                    ASSERT_TRUE (bitEqual (oscs[k]->phases[i], oscs[0]->phases[i]));
                // Same summation tree on every path, so the outputs agree exactly as well.
                ASSERT_TRUE (bitEqual (l, first[0]));
                ASSERT_TRUE (bitEqual (r, first[1]));
            }
        }
    }
    // Each probe must record its own path's single-sample build, so the paths were not all served
    // by one build.
    for (size_t k = 0; k < oscs.size(); ++k)
        EXPECT_TRUE (SimdPaths::ran (oscs[k]->lastBuildRan(), SimdPaths::sawSampleBuild (paths[k])));
}

// ---------------------------------------------------------------------------
// Pitch measured from the output.

TEST (SuperSawCorePitch, SingleSawPlaysTheNoteFrequency)
{
    struct Case
    {
        float hz, pitchRatio;
        double sampleRate, expected;
    };
    // The last four cases show the clamps: 440 Hz times 8 plays 1760 (ratio capped at 4), times
    // 0.1 plays 110 (floor 0.25), and 5 Hz plays 20 Hz.
    const Case cases[] = { { 440, 1, 48000, 440 }, { 55, 1, 44100, 55 }, { 1000, 1, 96000, 1000 },
        { 440, 2, 48000, 880 }, { 440, 0.5f, 48000, 220 }, { 440, 8, 48000, 1760 }, { 440, 0.1f, 48000, 110 },
        { 5, 1, 48000, 20 }, { 3000, 1, 48000, 3000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.hz << " Hz x " << c.pitchRatio << " at " << c.sampleRate);
        auto osc = std::make_unique<Classic>();
        osc->prepare (c.sampleRate);
        osc->setSawCount (1);
        osc->setDrift (0);
        osc->setFrequency (c.hz);
        osc->setPitchRatio (c.pitchRatio);
        osc->resetForNote();

        std::vector<float> left;
        // One second of output; the 1e-4 relative tolerance is 0.044 Hz at 440.
        render (*osc, (int)c.sampleRate, &left);
        EXPECT_NEAR (measureFrequency (left, c.sampleRate), c.expected, c.expected * 1e-4);
    }
}

TEST (SuperSawCorePitch, DriftZeroAdvancesEachSawByItsExactIncrement)
{
    auto osc = std::make_unique<Jp>();
    osc->prepare (48000.0);
    osc->setSawCount (13);
    osc->setDetune (1.0f);
    osc->setDrift (0.0f);
    osc->resetForNote();

    float l, r;
    // With the targets snapped on the first sample after resetForNote, every following step should
    // advance each phase by its increment target exactly.
    osc->renderSample (l, r);

    for (int n = 0; n < 100; ++n)
    {
        float before[13];
        std::copy (osc->phases, osc->phases + 13, before);
        osc->renderSample (l, r);

        for (int i = 0; i < 13; ++i)
        {
            // Computed in float as one add and at most one subtract of 1, so an exact match shows
            // the wrap step works that way and no other.
            float expected = before[i] + osc->incrementTargets[i];
            if (expected >= 1)
                expected -= 1;
            ASSERT_EQ (osc->phases[i], expected) << "saw " << i;
        }
    }
}

// ---------------------------------------------------------------------------
// Setter rules.

TEST (SuperSawCoreSetters, ClampAndIgnoreValuesThatAreNotNumbers)
{
    // Setters and getters are capture-free lambdas, so they convert to these plain function
    // pointers.
    struct Case
    {
        const char* name;
        void (*set) (Jp&, float);
        float (*get) (const Jp&);
        float input, expected;
    };
    const auto setFrequency = [] (Jp& o, float v) { o.setFrequency (v); };
    const auto frequency = [] (const Jp& o) { return o.frequency; };
    const auto setDetune = [] (Jp& o, float v) { o.setDetune (v); };
    const auto detune = [] (const Jp& o) { return o.detune; };
    const auto setMix = [] (Jp& o, float v) { o.setMix (v); };
    const auto mix = [] (const Jp& o) { return o.mix; };
    const auto setWidth = [] (Jp& o, float v) { o.setWidth (v); };
    const auto width = [] (const Jp& o) { return o.width; };
    const auto setTight = [] (Jp& o, float v) { o.setTight (v); };
    const auto tight = [] (const Jp& o) { return o.tight; };
    const auto setDrift = [] (Jp& o, float v) { o.setDrift (v); };
    const auto drift = [] (const Jp& o) { return o.drift; };
    const auto setPitch = [] (Jp& o, float v) { o.setPitchRatio (v); };
    const auto pitch = [] (const Jp& o) { return o.pitchRatio; };

    // Defaults before each case: 440 Hz, detune 0.45, mix 0.5, width 1, tight 0.5, drift 0.3, ratio 1.
    const Case cases[] = {
        { "frequency low", setFrequency, frequency, 1, 20 },
        { "frequency high", setFrequency, frequency, 50000, 20000 },
        { "frequency +inf", setFrequency, frequency, infinity, 20000 },
        { "frequency -inf", setFrequency, frequency, -infinity, 20 },
        { "frequency nan", setFrequency, frequency, notANumber, 440 },
        { "frequency ok", setFrequency, frequency, 123.5f, 123.5f },
        { "detune low", setDetune, detune, -3, 0 },
        { "detune high", setDetune, detune, 7, 1 },
        { "detune nan", setDetune, detune, notANumber, 0.45f },
        { "detune +inf", setDetune, detune, infinity, 1 },
        { "mix low", setMix, mix, -0.5f, 0 },
        { "mix nan", setMix, mix, notANumber, 0.5f },
        { "width low", setWidth, width, -1, 0 },
        { "width nan", setWidth, width, notANumber, 1 },
        { "tight high", setTight, tight, 2, 1 },
        { "tight nan", setTight, tight, notANumber, 0.5f },
        { "drift high", setDrift, drift, 5, 1 },
        { "drift low", setDrift, drift, -5, 0 },
        { "drift nan", setDrift, drift, notANumber, 0.3f },
        { "pitch low", setPitch, pitch, 0.01f, 0.25f },
        { "pitch high", setPitch, pitch, 100, 4 },
        { "pitch -inf", setPitch, pitch, -infinity, 0.25f },
        { "pitch nan", setPitch, pitch, notANumber, 1 },
    };

    // Each case runs on a fresh, prepared probe, so it starts from the defaults; the 2000 samples
    // after it must stay finite.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto osc = std::make_unique<Jp>();
        osc->prepare (48000.0);
        c.set (*osc, c.input);
        EXPECT_EQ (c.get (*osc), c.expected);

        std::vector<float> left, right;
        render (*osc, 2000, &left, &right);
        for (size_t n = 0; n < left.size(); ++n)
            ASSERT_TRUE (std::isfinite (left[n]) && std::isfinite (right[n])) << n;
    }
}

TEST (SuperSawCoreSetters, SawCountClampsToOneThroughThirteen)
{
    struct Case
    {
        int input, expected;
    };
    // Even the smallest int clamps to 1, so the clamp has no overflow on negation or subtraction.
    for (const auto& c : { Case { 0, 1 }, Case { -4, 1 }, Case { 1, 1 }, Case { 6, 6 }, Case { 13, 13 },
             Case { 20, 13 }, Case { std::numeric_limits<int>::min(), 1 } })
    {
        SCOPED_TRACE (c.input);
        auto osc = std::make_unique<Hyper>();
        osc->prepare (48000.0);
        osc->setSawCount (c.input);
        EXPECT_EQ (osc->sawCount, c.expected);

        float l, r;
        osc->renderSample (l, r);
        // Only the first expected lanes get a positive gain target; the rest stay silent.
        for (int i = 0; i < 13; ++i)
            EXPECT_EQ (osc->gainTargets[i] > 0, i < c.expected) << "saw " << i;

        // A single saw pans equal power to both sides and plays the default 440 Hz, and the norm
        // exactly cancels its gain.
        if (c.expected == 1)
        {
            // A lone saw sits in the middle at the note frequency.
            EXPECT_EQ (osc->panLeftTargets[0], std::sqrt (0.5f));
            EXPECT_EQ (osc->panRightTargets[0], std::sqrt (0.5f));
            EXPECT_EQ (osc->incrementTargets[0], 440.0f / 48000.0f);
            EXPECT_FLOAT_EQ (osc->normTarget, 1.0f / osc->gainTargets[0]);
        }
    }
}

// Changes of 5e-6, 8e-6 and 9e-6 stay under the tolerance, while 2e-5 and 0.001 pass it. Values
// that clamp to what is already stored, drift and pitch ratio leave the layout alone.
TEST (SuperSawCoreSetters, LayoutIsRecomputedOnlyForRealChanges)
{
    struct Case
    {
        const char* name;
        void (*change) (Jp&);
        bool dirty;
    };
    const Case cases[] = {
        { "detune within tolerance", [] (Jp& o) { o.setDetune (o.detune + 0.000005f); }, false },
        { "detune beyond tolerance", [] (Jp& o) { o.setDetune (o.detune + 0.00002f); }, true },
        { "mix within tolerance", [] (Jp& o) { o.setMix (o.mix - 0.000009f); }, false },
        { "width beyond tolerance", [] (Jp& o) { o.setWidth (o.width - 0.001f); }, true },
        { "tight within tolerance", [] (Jp& o) { o.setTight (o.tight + 0.000008f); }, false },
        { "tight beyond tolerance", [] (Jp& o) { o.setTight (0.9f); }, true },
        { "width clamped to stored", [] (Jp& o) { o.setWidth (3.0f); }, false },
        { "same frequency", [] (Jp& o) { o.setFrequency (o.frequency); }, false },
        { "frequency clamped to stored", [] (Jp& o) { o.setFrequency (30000.0f); }, false },
        { "new frequency", [] (Jp& o) { o.setFrequency (1000.0f); }, true },
        { "same saw count", [] (Jp& o) { o.setSawCount (o.sawCount); }, false },
        { "new saw count", [] (Jp& o) { o.setSawCount (5); }, true },
        { "drift", [] (Jp& o) { o.setDrift (0.9f); }, false },
        { "pitch ratio", [] (Jp& o) { o.setPitchRatio (2.0f); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto osc = std::make_unique<Jp>();
        osc->prepare (48000.0);
        // Starting at the tops of the frequency and width clamps lets the 30000 Hz and width 3
        // cases clamp to the stored value.
        osc->setFrequency (20000.0f);
        osc->setWidth (1.0f);
        float l, r;
        // Rendering a sample lays out the stack and clears the flag, which is asserted before each
        // change.
        osc->renderSample (l, r);
        ASSERT_FALSE (osc->layoutDirty);
        c.change (*osc);
        EXPECT_EQ (osc->layoutDirty, c.dirty);
    }
}

// ---------------------------------------------------------------------------
// Preparation and resets.

TEST (SuperSawCorePrepare, SampleRatesThatAreNotUsableBecomeOne)
{
    // Zero, negative, NaN and sub-1 rates all become 1 Hz with a drift period of 1, and the output
    // still stays finite and within 4.
    for (double rate : { 0.0, -44100.0, (double)notANumber, 0.5 })
    {
        SCOPED_TRACE (rate);
        auto osc = std::make_unique<Hyper>();
        osc->prepare (rate);
        EXPECT_EQ (osc->sampleRate, 1.0);
        EXPECT_EQ (osc->driftPeriod, 1);
        EXPECT_TRUE (std::isfinite (osc->smoothingCoeff));

        std::vector<float> left, right;
        render (*osc, 500, &left, &right);
        for (size_t n = 0; n < left.size(); ++n)
        {
            ASSERT_TRUE (std::isfinite (left[n]) && std::isfinite (right[n])) << n;
            ASSERT_LE (std::abs (left[n]), 4.0f);
        }
    }
}

TEST (SuperSawCorePrepare, ExtremeSampleRatesStayFinite)
{
    // Up to an infinite rate, the drift period stays at least 1 and 13 saws render finite samples.
    for (double rate : { 8000.0, 384000.0, 1e8, 1e12, (double)infinity })
    {
        SCOPED_TRACE (rate);
        auto osc = std::make_unique<Jp>();
        osc->prepare (rate);
        EXPECT_GE (osc->driftPeriod, 1);
        osc->setSawCount (13);

        std::vector<float> left, right;
        render (*osc, 500, &left, &right);
        for (size_t n = 0; n < left.size(); ++n)
            ASSERT_TRUE (std::isfinite (left[n]) && std::isfinite (right[n])) << n;
    }
}

TEST (SuperSawCorePrepare, CoefficientsFollowTheSampleRate)
{
    auto osc = std::make_unique<Classic>();
    osc->prepare (48000.0);
    EXPECT_FLOAT_EQ (osc->smoothingCoeff, 1.0f - AudioMath::exp (-1.0f / (48000.0f * 0.003f)));
    EXPECT_FLOAT_EQ (osc->driftSmoothingCoeff, 1.0f - AudioMath::exp (-1.0f / (48000.0f * 0.4f)));
    // 16800 samples at 48 kHz is 0.35 s between drift draws.
    EXPECT_EQ (osc->driftPeriod, 16800);
    EXPECT_FLOAT_EQ (osc->lowpassCoeff, 1.0f - AudioMath::exp (-2.0f * 3.14159265f * 12000.0f / 48000.0f));
    EXPECT_EQ (osc->highPass[0].sampleRate, 48000.0);
    EXPECT_EQ (osc->highPass[1].sampleRate, 48000.0);
}

TEST (SuperSawCoreReset, FirstSampleAfterAnyResetHasFullGainsAndPans)
{
    struct Case
    {
        const char* name;
        void (*reset) (Nord&);
    };
    // Each reset kind is run after the count went from 9 to 11 and the detune changed, so the
    // first sample has to lay out the new stack and snap to it.
    const Case cases[] = { { "prepare", [] (Nord& o) { o.prepare (44100.0); } },
        { "reset", [] (Nord& o) { o.reset(); } }, { "resetForNote", [] (Nord& o) { o.resetForNote(); } },
        { "hardReset", [] (Nord& o) { o.hardReset(); } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto osc = std::make_unique<Nord>();
        osc->prepare (44100.0);
        osc->setSawCount (9);
        osc->setWidth (0.8f);
        render (*osc, 100);
        osc->setDetune (0.9f);
        osc->setSawCount (11);
        c.reset (*osc);

        float l, r;
        osc->renderSample (l, r);
        for (int i = 0; i < 13; ++i)
        {
            EXPECT_EQ (osc->gains[i], osc->gainTargets[i]) << i;
            EXPECT_EQ (osc->panLeft[i], osc->panLeftTargets[i]) << i;
            EXPECT_EQ (osc->panRight[i], osc->panRightTargets[i]) << i;
            EXPECT_EQ (osc->increments[i], osc->incrementTargets[i]) << i;
        }
        EXPECT_EQ (osc->norm, osc->normTarget);
        // Lane 10 is the eleventh saw, which plays only under the count set just before the reset.
        EXPECT_GT (osc->gains[10], 0.0f);
    }
}

TEST (SuperSawCoreReset, ChangesWithoutResetGlide)
{
    auto osc = std::make_unique<Jp>();
    osc->prepare (48000.0);
    render (*osc, 10);
    const float before = osc->increments[0];
    osc->setFrequency (880.0f);
    float l, r;
    osc->renderSample (l, r);
    // Without a reset the increment glides: one sample in, it lies strictly between the old value
    // and the new target.
    EXPECT_GT (osc->increments[0], before);
    EXPECT_LT (osc->increments[0], osc->incrementTargets[0]);

    // About 3 ms: a time constant of 144 samples at 48 kHz.
    render (*osc, 143);
    const float covered = (osc->increments[0] - before) / (osc->incrementTargets[0] - before);
    EXPECT_NEAR (covered, 1.0f - std::exp (-1.0f), 0.01f);
}

TEST (SuperSawCoreReset, ResetGivesTheSilentStartState)
{
    auto osc = std::make_unique<Hyper>();
    osc->prepare (48000.0);
    osc->resetForNote();
    render (*osc, 1000);
    osc->reset();

    for (int i = 0; i < 13; ++i)
    {
        // Compared with the literal 0.7071f, which is not the std::sqrt(0.5f) that a laid-out lone
        // saw gets.
        EXPECT_EQ (osc->panLeft[i], 0.7071f);
        EXPECT_EQ (osc->panRightTargets[i], 0.7071f);
        EXPECT_EQ (osc->gains[i], 0.0f);
        EXPECT_EQ (osc->gainTargets[i], 0.0f);
        EXPECT_EQ (osc->increments[i], 0.0f);
        EXPECT_EQ (osc->driftValues[i], 0.0f);
        EXPECT_EQ (osc->driftTargets[i], 0.0f);
        EXPECT_GE (osc->phases[i], 0.0f);
        EXPECT_LT (osc->phases[i], 1.0f);
    }
    EXPECT_EQ (osc->norm, 1.0f);
    EXPECT_EQ (osc->sharedDrift, 0.0f);
    EXPECT_EQ (osc->driftCountdown, 0);
    // Both flags are set, so the next sample lays out the stack and snaps to it rather than
    // gliding from silence.
    EXPECT_TRUE (osc->layoutDirty);
    EXPECT_TRUE (osc->snapToTargets);
}

TEST (SuperSawCoreReset, ResetForNoteDrawsPhasesAndDriftFromTheGenerator)
{
    for (juce::int64 seed : { 3, 4242, -17 })
    {
        SCOPED_TRACE (seed);
        auto osc = std::make_unique<Jp>();
        osc->prepare (48000.0);
        render (*osc, 50);
        osc->setPitchRatio (2.5f);
        const int countdown = osc->driftCountdown;
        osc->seed (seed);
        osc->resetForNote();

        // The same seed replays the draws in order: 13 phases, then 13 drift values mapped to
        // -1..1, then the shared drift.
        juce::Random expected (seed);
        for (int i = 0; i < 13; ++i)
            EXPECT_EQ (osc->phases[i], expected.nextFloat()) << i;
        for (int i = 0; i < 13; ++i)
        {
            const float draw = expected.nextFloat() * 2.0f - 1.0f;
            EXPECT_EQ (osc->driftTargets[i], draw) << i;
            EXPECT_EQ (osc->driftValues[i], draw) << i;
        }
        EXPECT_EQ (osc->sharedDrift, expected.nextFloat() * 2.0f - 1.0f);
        // The drift countdown and the pitch ratio set before the reset carry through it unchanged.
        EXPECT_EQ (osc->driftCountdown, countdown);
        EXPECT_EQ (osc->pitchRatio, 2.5f);
        EXPECT_TRUE (osc->snapToTargets);
    }
}

TEST (SuperSawCoreReset, ResetForNoteClearsFilters)
{
    auto osc = std::make_unique<Nord>();
    osc->prepare (48000.0);
    // Tight at 1 turns the high pass on, and 500 samples leave filter state to clear.
    osc->setTight (1.0f);
    render (*osc, 500);
    ASSERT_TRUE (osc->highPassActive);
    ASSERT_NE (osc->lowpassState[0], 0.0f);
    osc->resetForNote();
    EXPECT_EQ (osc->lowpassState[0], 0.0f);
    EXPECT_EQ (osc->lowpassState[1], 0.0f);
    for (const auto& stage : osc->highPass)
    {
        EXPECT_EQ (stage.ic1eq, 0.0f);
        EXPECT_EQ (stage.ic2eq, 0.0f);
    }
}

// The classic model keeps its phases across a note reset, while the JP model redraws them, so at
// least one of its phases must change.
TEST (SuperSawCoreReset, KeptPhasesRunOnAcrossNotes)
{
    auto classic = std::make_unique<Classic>();
    auto jp = std::make_unique<Jp>();
    classic->prepare (48000.0);
    jp->prepare (48000.0);
    render (*classic, 333);
    render (*jp, 333);

    float classicPhases[13], jpPhases[13];
    std::copy (classic->phases, classic->phases + 13, classicPhases);
    std::copy (jp->phases, jp->phases + 13, jpPhases);
    classic->resetForNote();
    jp->resetForNote();

    int jpSame = 0;
    for (int i = 0; i < 13; ++i)
    {
        EXPECT_EQ (classic->phases[i], classicPhases[i]) << i;
        jpSame += jp->phases[i] == jpPhases[i] ? 1 : 0;
    }
    EXPECT_LT (jpSame, 13);
}

TEST (SuperSawCoreReset, HardResetLeavesPitchRatioAtOne)
{
    for (float ratio : { 0.25f, 3.0f, 4.0f })
    {
        auto osc = std::make_unique<Hyper>();
        osc->prepare (48000.0);
        osc->setPitchRatio (ratio);
        render (*osc, 10);
        // A hard reset also drops the pitch ratio back to 1, whatever it was, and silences the
        // gains.
        osc->hardReset();
        EXPECT_EQ (osc->pitchRatio, 1.0f);
        EXPECT_TRUE (osc->layoutDirty);
        EXPECT_EQ (osc->gains[0], 0.0f);
    }
}

TEST (SuperSawCoreReset, HardResetRecoversFromNonFiniteState)
{
    auto osc = std::make_unique<Jp>();
    osc->prepare (48000.0);
    render (*osc, 10);
    // Poisons a phase, a high-pass integrator and a lowpass state; the hard reset must clear all
    // three, or NaN would reach the outputs.
    osc->phases[2] = notANumber;
    osc->highPass[0].ic1eq = infinity;
    osc->lowpassState[1] = notANumber;
    osc->hardReset();

    std::vector<float> left, right;
    render (*osc, 1000, &left, &right);
    for (size_t n = 0; n < left.size(); ++n)
        ASSERT_TRUE (std::isfinite (left[n]) && std::isfinite (right[n])) << n;
}

// ---------------------------------------------------------------------------
// Saw count changes, clamps, the output stages.

TEST (SuperSawCoreStack, RemovedSawsFadeOutFreezeAndResume)
{
    auto osc = std::make_unique<Jp>();
    osc->prepare (48000.0);
    osc->setSawCount (7);
    render (*osc, 100);
    osc->setSawCount (3);

    float l, r;
    osc->renderSample (l, r);
    const float firstGain = osc->gains[5];
    // Saw 5 has just started its fade from its old gain, so after one sample it sits only a little
    // below that level.
    EXPECT_GT (firstGain, 0.49f);
    EXPECT_LT (firstGain, 0.502012f);

    int stoppedAt = -1;
    for (int n = 1; n < 48000 && stoppedAt < 0; ++n)
    {
        osc->renderSample (l, r);
        if (osc->gains[5] == 0.0f)
            stoppedAt = n;
    }
    // 3 ms time constant: from about 0.5 down to 0.0001 takes some 8.5 of them.
    ASSERT_GT (stoppedAt, 1000);
    // 8.5 time constants of 144 samples is about 1224, inside these bounds.
    ASSERT_LT (stoppedAt, 1400);

    const float frozen = osc->phases[5];
    render (*osc, 500);
    // A silent saw's phase stands still, so a saw that comes back resumes from where it stopped.
    EXPECT_EQ (osc->phases[5], frozen);
    EXPECT_EQ (osc->gains[5], 0.0f);

    osc->setSawCount (7);
    osc->renderSample (l, r);
    EXPECT_GT (osc->gains[5], 0.0f);
    // Coming back, it starts from zero gain: one step of a 144-sample glide reaches well under a
    // tenth of the target.
    EXPECT_LT (osc->gains[5], 0.1f * osc->gainTargets[5]);
    const float advance = osc->phases[5] - frozen;
    // The wrap is undone before checking that the phase moved forward by about one increment and
    // no more than 0.02.
    EXPECT_GT (advance < 0 ? advance + 1.0f : advance, 0.0f);
    EXPECT_LT (advance < 0 ? advance + 1.0f : advance, 0.02f);
}

TEST (SuperSawCoreStack, IncrementsStayWithinTheirBounds)
{
    struct Case
    {
        double rate;
        float hz;
        int saws;
        float lowest, highest;
    };
    // At 1e8 Hz both extremes sit on a floor of 1e-6; at 20 kHz the widest saw is capped at 0.49;
    // a lone saw plays exactly 440/48000.
    const Case cases[] = { { 1e8, 20, 7, 0.000001f, 0.000001f }, { 44100, 20000, 13, 0.0f, 0.49f },
        { 48000, 440, 1, 440.0f / 48000.0f, 440.0f / 48000.0f } };

    for (const auto& c : cases)
    {
        auto osc = std::make_unique<Jp>();
        osc->prepare (c.rate);
        osc->setDetune (1.0f);
        osc->setSawCount (c.saws);
        osc->setFrequency (c.hz);
        float l, r;
        osc->renderSample (l, r);
        float lo = 1, hi = 0;
        for (int i = 0; i < 13; ++i)
        {
            lo = std::min (lo, osc->incrementTargets[i]);
            hi = std::max (hi, osc->incrementTargets[i]);
        }
        // A lowest of 0 marks a case where only the top is checked.
        if (c.lowest > 0)
        {
            EXPECT_EQ (lo, c.lowest);
        }
        EXPECT_EQ (hi, c.highest);
    }
}

TEST (SuperSawCoreStack, UnusedSawsKeepTheirPanTargets)
{
    auto osc = std::make_unique<Hyper>();
    osc->prepare (48000.0);
    osc->setSawCount (13);
    render (*osc, 1);
    const float pan12 = osc->panLeftTargets[12];
    ASSERT_NE (pan12, 0.7071f);
    // Shrinking the count keeps lane 12's pan target but returns its increment target to the note
    // frequency.
    osc->setSawCount (2);
    render (*osc, 1);
    EXPECT_EQ (osc->panLeftTargets[12], pan12);
    EXPECT_EQ (osc->incrementTargets[12], 440.0f / 48000.0f);
}

TEST (SuperSawCoreStack, NormalisationKeepsTheGainSquaresAtOne)
{
    auto osc = std::make_unique<Classic>();
    osc->prepare (48000.0);
    osc->setSawCount (5);
    osc->setMix (1.0f);
    // With mix 1 and five saws, the norm is 1 / sqrt(4 * 1 + 1.5^2) = 1 / 2.5 = 0.4.
    render (*osc, 1);
    // Four side saws at 1 and a centre at 1.5.
    EXPECT_FLOAT_EQ (osc->normTarget, 1.0f / std::sqrt (4.0f + 2.25f));
}

TEST (SuperSawCoreOutput, RenderOverwritesItsOutputs)
{
    auto a = std::make_unique<Jp>();
    auto b = std::make_unique<Jp>();
    for (auto* osc : { a.get(), b.get() })
    {
        osc->prepare (48000.0);
        osc->seed (5);
        osc->reset();
    }

    for (int n = 0; n < 200; ++n)
    {
        // b's outputs start far from any real sample, so a render that adds to them or skips them
        // cannot match a.
        float la = 0, ra = 0, lb = 1000, rb = -1000;
        a->renderSample (la, ra);
        b->renderSample (lb, rb);
        ASSERT_EQ (la, lb);
        ASSERT_EQ (ra, rb);
    }
}

TEST (SuperSawCoreOutput, SaturatorRunsOnlyAboveDriveOne)
{
    struct Case
    {
        float drive, gain;
        bool changes;
    };
    // A drive of 1 or below leaves the output untouched even with a different gain; only 1.5
    // changes it.
    for (const auto& c : { Case { 1.0f, 0.5f, false }, Case { 0.5f, 0.25f, false }, Case { 1.5f, 0.85f, true } })
    {
        SCOPED_TRACE (c.drive);
        auto plain = std::make_unique<Jp>();
        auto tuned = std::make_unique<Jp>();
        tuned->saturationDrive = c.drive;
        tuned->saturationGain = c.gain;
        for (auto* osc : { plain.get(), tuned.get() })
        {
            osc->prepare (48000.0);
            osc->seed (11);
            osc->reset();
        }

        bool differs = false;
        for (int n = 0; n < 2000; ++n)
        {
            float l1, r1, l2, r2;
            plain->renderSample (l1, r1);
            tuned->renderSample (l2, r2);
            differs |= l1 != l2 || r1 != r2;
        }
        EXPECT_EQ (differs, c.changes);
    }
}

// The curve y (27 + y^2) / (27 + 9 y^2) reaches exactly 1 at y = 3, but in single precision it
// rounds one step above 1 for some inputs just below 3 (an exhaustive search over every float in
// 0..3 finds 1 + 2^-23 at most, near 2.98), so the bound is the saturator gain times that value.
TEST (SuperSawCoreOutput, SaturatedOutputNeverExceedsTheSaturatorGain)
{
    // 1 + 2^-23, the largest value the curve reaches in float.
    const float curvePeak = std::nextafter (1.0f, 2.0f);

    // start phases and drift from fixed seeds, so a failure replays; 97 and 148 reach 1 + 2^-23
    for (juce::int64 seed : { 1, 2, 3, 4, 5, 6, 7, 8, 97, 148 })
    {
        SCOPED_TRACE (testing::Message() << "phase seed " << seed);
        auto osc = std::make_unique<Hyper>();
        osc->saturationDrive = 2.0f;
        osc->saturationGain = 1.0f;
        osc->prepare (48000.0);
        osc->seed (seed);
        osc->reset();
        osc->setTight (0.0f);
        osc->setSawCount (13);
        osc->setDetune (1.0f);

        std::vector<float> left;
        render (*osc, 4800, &left);
        float peak = 0;
        for (float x : left)
            peak = std::max (peak, std::abs (x));
        // The bound also takes the output gain, which scales the saturated sample.
        EXPECT_LE (peak, curvePeak * osc->saturationGain * osc->outputGain);
        // Requiring a peak above 0.5 ensures the stack actually drove the saturator rather than
        // passing trivially.
        EXPECT_GT (peak, 0.5f);
    }
}

TEST (SuperSawCoreOutput, LowpassTakesEffectOnlyAfterPrepare)
{
    auto osc = std::make_unique<Jp>();
    osc->lowpassHz = 2000.0f;
    // lowpassHz is read only in prepare: setting it beforehand leaves the coefficient at 0, and a
    // value of 0 turns the filter off again.
    EXPECT_EQ (osc->lowpassCoeff, 0.0f);
    osc->prepare (48000.0);
    EXPECT_GT (osc->lowpassCoeff, 0.0f);
    osc->lowpassHz = 0.0f;
    osc->prepare (48000.0);
    EXPECT_EQ (osc->lowpassCoeff, 0.0f);
}

// The norm and the saw gains glide independently over 3 ms, so a stack growing from a few quiet
// saws to many loud ones overshoots its steady level for a moment; with unlucky start phases that
// passes 8 (8.8 in 3,000 draws), so the phases and drift come from fixed seeds, printed on failure.
template <class Probe> void checkFiniteAndBoundedOverRandomSettings (juce::int64 phaseSeed)
{
    SCOPED_TRACE (testing::Message() << "phase seed " << phaseSeed);
    // The settings generator has its own fixed seed, so every phase seed meets the same sequence
    // of settings.
    juce::Random settings (2024);
    auto osc = std::make_unique<Probe>();
    osc->prepare (44100.0);
    osc->seed (phaseSeed);
    osc->reset();

    for (int block = 0; block < 200; ++block)
    {
        osc->setFrequency (20.0f + settings.nextFloat() * 20000.0f);
        osc->setDetune (settings.nextFloat());
        osc->setMix (settings.nextFloat());
        osc->setWidth (settings.nextFloat());
        osc->setTight (settings.nextFloat());
        osc->setDrift (settings.nextFloat());
        // nextInt(15) gives 0 to 14, reaching past both ends of the 1 to 13 clamp.
        osc->setSawCount (settings.nextInt (15));
        if (block % 17 == 0)
            osc->resetForNote();

        for (int n = 0; n < 64; ++n)
        {
            // Ratios span 0.25 to 4, the whole clamp range.
            osc->setPitchRatio (0.25f + settings.nextFloat() * 3.75f);
            float l, r;
            osc->renderSample (l, r);
            ASSERT_TRUE (std::isfinite (l) && std::isfinite (r));
            ASSERT_LT (std::abs (l), 8.0f) << "block " << block << ", sample " << n;
            ASSERT_LT (std::abs (r), 8.0f) << "block " << block << ", sample " << n;
        }
    }
}

TEST (SuperSawCoreOutput, EveryModelStaysFiniteAndBoundedOverRandomSettings)
{
    for (juce::int64 seed : { 1, 2, 3 })
    {
        checkFiniteAndBoundedOverRandomSettings<Jp> (seed);
        checkFiniteAndBoundedOverRandomSettings<Classic> (seed);
        checkFiniteAndBoundedOverRandomSettings<Nord> (seed);
        checkFiniteAndBoundedOverRandomSettings<Hyper> (seed);
    }
}

TEST (SuperSawCoreOutput, OutputGainScalesTheFinalSample)
{
    auto plain = std::make_unique<Nord>();
    auto quiet = std::make_unique<Nord>();
    plain->outputGain = 1.0f;
    // The probe's default output gain is 0.82, which this test relies on.
    ASSERT_EQ (quiet->outputGain, 0.82f);

    for (auto* osc : { plain.get(), quiet.get() })
    {
        osc->prepare (48000.0);
        osc->seed (21);
        osc->reset();
        osc->setTight (0.6f);
    }

    for (int n = 0; n < 3000; ++n)
    {
        float l1, r1, l2, r2;
        plain->renderSample (l1, r1);
        quiet->renderSample (l2, r2);
        // Exact equality holds only if the output gain is the last multiply on each sample.
        ASSERT_EQ (l2, l1 * 0.82f) << n;
        ASSERT_EQ (r2, r1 * 0.82f) << n;
    }
}
