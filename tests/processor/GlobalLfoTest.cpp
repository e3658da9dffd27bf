#include "engine/AudioMathFunctions.h"
#include "processor/GlobalLfo.h"
#include "tests/support/LayoutProcessor.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <ostream>
#include <vector>

// Beside the shape's class, where the test framework's messages look for it.
static std::ostream& operator<< (std::ostream& out, GlobalLfo::Shape shape)
{
    return out << "shape " << static_cast<int> (shape);
}

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr float nanF = std::numeric_limits<float>::quiet_NaN();
constexpr float infF = std::numeric_limits<float>::infinity();
constexpr double nanD = std::numeric_limits<double>::quiet_NaN();
constexpr double infD = std::numeric_limits<double>::infinity();

using Shape = GlobalLfo::Shape;

enum Division
{
    whole = 0,
    half = 1,
    quarter = 2,
    eighth = 3,
    sixteenth = 4,
    quarterTriplet = 5,
    eighthTriplet = 6,
    sixteenthTriplet = 7,
    dottedQuarter = 8,
    dottedEighth = 9
};

// A shape as its choice index, or any index the parameter could round to.
LfoSettings synced (int division, int shapeChoice)
{
    LfoSettings s;
    s.sync = true;
    s.division = division;
    s.shape = shapeChoice;
    return s;
}

LfoSettings synced (int division, Shape shape)
{
    return synced (division, static_cast<int> (shape));
}

LfoSettings freeRunning (float rateHz, int shapeChoice)
{
    LfoSettings s;
    s.sync = false;
    s.rateHz = rateHz;
    s.shape = shapeChoice;
    return s;
}

LfoSettings freeRunning (float rateHz, Shape shape)
{
    return freeRunning (rateHz, static_cast<int> (shape));
}

std::vector<float> render (GlobalLfo& lfo, int n, const LfoSettings& s, double ppq, double bpm, bool playing)
{
    std::vector<float> out (static_cast<size_t> (n), -99.0f);
    lfo.render (out.data(), n, s, ppq, bpm, playing);
    return out;
}

void expectBitEqual (const std::vector<float>& a, const std::vector<float>& b)
{
    ASSERT_EQ (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (a[i], b[i]) << "sample " << i;
}

// Sample-and-hold draws of a freshly prepared LFO: the low 24 bits of the
// first xorshift states from 0x9E3779B9.
constexpr int firstDraws[] = { 804377, 3036478, 12160826, 8628405, 3370271, 9032247 };

float drawnValue (int index)
{
    return static_cast<float> (firstDraws[index]) / 8388608.0f - 1.0f;
}
} // namespace

// ---------------------------------------------------------------------------
// Host-locked phase

TEST (GlobalLfo, BlockAtTenAndAQuarterBeatsOnQuarterStartsAtPeakWhateverCameBefore)
{
    struct History
    {
        const char* name;
        LfoSettings settings;
        int samples;
        double ppq;
        bool playing;
    };
    const History histories[] = {
        { "none", synced (quarter, Shape::sine), 0, 0.0, false },
        { "free running", freeRunning (3.3f, Shape::saw), 777, 0.0, false },
        { "synced elsewhere", synced (dottedEighth, Shape::sine), 513, 3.9, true },
        { "stopped host", synced (quarter, Shape::square), 1000, 0.0, false },
    };

    for (const auto& h : histories)
    {
        for (Shape shape : { Shape::sine, Shape::triangle })
        {
            GlobalLfo lfo;
            lfo.prepare (48000.0);
            render (lfo, h.samples, h.settings, h.ppq, 120.0, h.playing);
            const auto out = render (lfo, 64, synced (quarter, shape), 10.25, 120.0, true);
            EXPECT_EQ (out[0], 1.0f) << h.name << ", " << shape;
        }
    }
}

TEST (GlobalLfo, DivisionTableSetsBeatsPerCycle)
{
    struct Case
    {
        int division;
        double beats;
    };
    const Case cases[] = {
        { whole, 4.0 },
        { half, 2.0 },
        { quarter, 1.0 },
        { eighth, 0.5 },
        { sixteenth, 0.25 },
        { quarterTriplet, 2.0 / 3.0 },
        { eighthTriplet, 1.0 / 3.0 },
        { sixteenthTriplet, 1.0 / 6.0 },
        { dottedQuarter, 1.5 },
        { dottedEighth, 0.75 },
        { -1, 4.0 },
        { INT_MIN, 4.0 },
        { 10, 0.75 },
        { INT_MAX, 0.75 },
    };
    const double sr = 48000.0;
    const double bpm = 120.0;

    for (const auto& c : cases)
    {
        GlobalLfo lfo;
        lfo.prepare (sr);
        // a quarter into the 7th cycle: the block starts at the sine's peak
        const double ppq = c.beats * 6.25;
        const int n = 4096;
        const auto out = render (lfo, n, synced (c.division, Shape::sine), ppq, bpm, true);
        const double cyclesPerSample = bpm / 60.0 / c.beats / sr;
        for (int i = 0; i < n; i += 7)
            ASSERT_NEAR (out[static_cast<size_t> (i)], std::sin (2.0 * pi * (0.25 + i * cyclesPerSample)), 2e-6)
                << "division " << c.division << " sample " << i;
    }
}

TEST (GlobalLfo, CycleStartsFallOnMultiplesOfTheDivision)
{
    struct Case
    {
        double ppq;
        int division;
        float expected; // sine at the block's first sample
    };
    const Case cases[] = {
        { 0.0, quarter, 0.0f },
        { 0.25, quarter, 1.0f },
        { 0.75, quarter, -1.0f },
        { 7.25, quarter, 1.0f },
        { 2.5, eighth, 0.0f },
        { 2.625, eighth, 1.0f },
        { 4.0, whole, 0.0f },
        { 5.0, whole, 1.0f },
        { 11.0, whole, -1.0f },
        { 3.375, dottedQuarter, 1.0f },
        // before the song start (pre-roll) the grid continues backwards
        { -0.75, quarter, 1.0f },
        { -0.25, quarter, -1.0f },
        { -3.75, quarter, 1.0f },
        { -1.0, half, 0.0f },
        { -1.5, half, 1.0f },
    };

    for (const auto& c : cases)
    {
        GlobalLfo lfo;
        lfo.prepare (44100.0);
        render (lfo, 100, synced (c.division, Shape::sine), 0.1, 130.0, true);
        const auto out = render (lfo, 1, synced (c.division, Shape::sine), c.ppq, 130.0, true);
        EXPECT_NEAR (out[0], c.expected, 1e-6f) << "ppq " << c.ppq << " division " << c.division;
    }
}

TEST (GlobalLfo, StoppedHostContinuesFromTheLastPhase)
{
    const auto settings = synced (quarter, Shape::sine);

    GlobalLfo reference;
    reference.prepare (48000.0);
    const auto whole = render (reference, 3000, settings, 10.25, 120.0, true);

    // a stopped host (or one without a position) keeps the running phase; its position is ignored
    GlobalLfo lfo;
    lfo.prepare (48000.0);
    auto joined = render (lfo, 1000, settings, 10.25, 120.0, true);
    for (double ignoredPosition : { 0.0, 50.6 })
    {
        const auto more = render (lfo, 1000, settings, ignoredPosition, 120.0, false);
        joined.insert (joined.end(), more.begin(), more.end());
    }
    expectBitEqual (joined, whole);
}

TEST (GlobalLfo, StoppedHostRunsAtHostTempo)
{
    // "1/8" at 138 BPM: 4.6 cycles per second
    const double sr = 46000.0;
    GlobalLfo lfo;
    lfo.prepare (sr);
    std::vector<float> out;
    for (int block = 0; block < 20; ++block)
    {
        const auto part = render (lfo, 480, synced (eighth, Shape::sine), 0.0, 138.0, false);
        out.insert (out.end(), part.begin(), part.end());
    }
    for (size_t i = 0; i < out.size(); i += 5)
        ASSERT_NEAR (out[i], std::sin (2.0 * pi * 4.6 * static_cast<double> (i) / sr), 1e-6) << "sample " << i;
}

TEST (GlobalLfo, PhaseRunsFreelyWithinAPlayingBlock)
{
    GlobalLfo lfo;
    lfo.prepare (48000.0);
    const int n = 6000; // a quarter cycle: an eighth note at 120 BPM
    const auto out = render (lfo, n, synced (quarter, Shape::sine), 10.0, 120.0, true);
    EXPECT_EQ (out[0], 0.0f);
    EXPECT_NEAR (out[static_cast<size_t> (n / 2)], std::sin (pi / 4.0), 1e-6);
    EXPECT_NEAR (out[static_cast<size_t> (n - 1)], 1.0, 1e-6);
}

TEST (GlobalLfo, ZeroSampleBlockStillTakesTheHostPosition)
{
    GlobalLfo lfo;
    lfo.prepare (48000.0);
    render (lfo, 333, freeRunning (7.0f, Shape::sine), 0.0, 120.0, false);

    float untouched = -42.0f;
    lfo.render (&untouched, 0, synced (quarter, Shape::sine), 10.25, 120.0, true);
    EXPECT_EQ (untouched, -42.0f);

    const auto out = render (lfo, 1, synced (quarter, Shape::sine), 0.0, 120.0, false);
    EXPECT_EQ (out[0], 1.0f);
}

// ---------------------------------------------------------------------------
// Free rate and tempo clamps

TEST (GlobalLfo, FreeRateIsClampedToAHundredthToFiftyHertz)
{
    struct Case
    {
        float rateHz;
        double expectedHz;
    };
    const Case cases[] = {
        { 0.0f, 0.01 },
        { -3.0f, 0.01 },
        { nanF, 0.01 },
        { -infF, 0.01 },
        { 0.005f, 0.01 },
        { 0.01f, static_cast<double> (0.01f) },
        { 2.5f, 2.5 },
        { 50.0f, 50.0 },
        { 100.0f, 50.0 },
        { infF, 50.0 },
    };
    const double sr = 1000.0;

    for (const auto& c : cases)
    {
        for (bool playing : { false, true })
        {
            GlobalLfo lfo;
            lfo.prepare (sr);
            // the free LFO ignores the host position
            const auto out = render (lfo, 4000, freeRunning (c.rateHz, Shape::sine), 7.3, 120.0, playing);
            for (size_t i = 0; i < out.size(); i += 3)
                ASSERT_NEAR (out[i], std::sin (2.0 * pi * c.expectedHz * static_cast<double> (i) / sr), 1e-6)
                    << "rate " << c.rateHz << " sample " << i;
        }
    }
}

TEST (GlobalLfo, TempoAtOrBelowOneOrNotFiniteCountsAsOneBpm)
{
    for (double bpm : { nanD, infD, -infD, 0.0, -120.0, 0.5, 1.0 })
    {
        for (bool playing : { false, true })
        {
            GlobalLfo reference;
            reference.prepare (100.0);
            const auto expected
                = render (reference, 5000, synced (sixteenthTriplet, Shape::triangle), 0.3, 1.0, playing);

            GlobalLfo lfo;
            lfo.prepare (100.0);
            const auto out = render (lfo, 5000, synced (sixteenthTriplet, Shape::triangle), 0.3, bpm, playing);
            expectBitEqual (out, expected);
        }
    }

    // and 1 BPM is slow: 1/16T lasts 10 seconds
    GlobalLfo lfo;
    lfo.prepare (100.0);
    const auto out = render (lfo, 251, synced (sixteenthTriplet, Shape::sine), 0.0, nanD, false);
    EXPECT_NEAR (out[250], 1.0f, 1e-6f);
}

// ---------------------------------------------------------------------------
// Shapes

TEST (GlobalLfo, ShapeValuesOverTheCycle)
{
    // At a 1 Hz sample rate the 1.5 ms smoother passes its target straight
    // through, so saw and square show their targets.
    struct Case
    {
        Shape shape;
        double phase;
        float expected;
    };
    const Case cases[] = {
        { Shape::sine, 0.0, 0.0f },
        { Shape::sine, 0.25, 1.0f },
        { Shape::sine, 0.5, 0.0f },
        { Shape::sine, 0.75, -1.0f },
        { Shape::sine, 0.125, 0.70710678f },
        { Shape::triangle, 0.0, 0.0f },
        { Shape::triangle, 0.125, 0.5f },
        { Shape::triangle, 0.25, 1.0f },
        { Shape::triangle, 0.5, 0.0f },
        { Shape::triangle, 0.625, -0.5f },
        { Shape::triangle, 0.75, -1.0f },
        { Shape::triangle, 0.875, -0.5f },
        { Shape::saw, 0.0, -1.0f },
        { Shape::saw, 0.25, -0.5f },
        { Shape::saw, 0.5, 0.0f },
        { Shape::saw, 0.75, 0.5f },
        { Shape::saw, 0.875, 0.75f },
        { Shape::square, 0.0, 1.0f },
        { Shape::square, 0.25, 1.0f },
        { Shape::square, 0.4990234375, 1.0f },
        { Shape::square, 0.5, -1.0f },
        { Shape::square, 0.75, -1.0f },
    };

    for (const auto& c : cases)
    {
        GlobalLfo lfo;
        lfo.prepare (1.0);
        const auto out = render (lfo, 1, synced (quarter, c.shape), 20.0 + c.phase, 120.0, true);
        EXPECT_NEAR (out[0], c.expected, 1e-6f) << c.shape << " phase " << c.phase;
    }
}

namespace
{
// The free-running LFO read one sample at a time as it is described, apart from the product's loop:
// the phase in double precision, sine and triangle straight from it, and saw, square and sample and
// hold through the single-precision 1.5 ms one-pole smoother.
class ScalarLfo
{
public:
    ScalarLfo (double sampleRate, float rateHz, int shapeIndex)
        : increment (static_cast<double> (rateHz) / sampleRate)
        , shape (static_cast<Shape> (shapeIndex))
        , coefficient (1.0f - AudioMath::exp (-1.0f / (0.0015f * static_cast<float> (sampleRate))))
    {
    }

    float next()
    {
        const double p = phase;
        float value = 0.0f;
        switch (shape)
        {
            case Shape::sine:
                value = static_cast<float> (AudioMath::sin (2.0 * pi * p));
                break;
            case Shape::triangle:
            {
                const double x = p + 0.25;
                value = static_cast<float> (4.0 * std::abs (x - std::floor (x + 0.5)) - 1.0);
                break;
            }
            case Shape::saw:
                value = smoothed (static_cast<float> (2.0 * p - 1.0));
                break;
            case Shape::square:
                value = smoothed (p < 0.5 ? 1.0f : -1.0f);
                break;
            default:
                if (previousPhase > p)
                {
                    state ^= state << 13;
                    state ^= state >> 17;
                    state ^= state << 5;
                    held = static_cast<float> (state & 0xFFFFFFu) / 8388608.0f - 1.0f;
                }
                value = smoothed (held);
                break;
        }
        previousPhase = p;
        phase = p + increment;
        if (phase >= 1.0)
            phase -= 1.0;
        return value;
    }

private:
    float smoothed (float target)
    {
        smoother += (target - smoother) * coefficient;
        return smoother;
    }

    double phase = 0.0, previousPhase = 0.0;
    const double increment;
    const Shape shape;
    const float coefficient;
    float smoother = 0.0f, held = 0.0f;
    std::uint32_t state = 0x9E3779B9u;
};

std::uint32_t bitsOf (float f)
{
    std::uint32_t bits;
    std::memcpy (&bits, &f, sizeof bits);
    return bits;
}
} // namespace

// Every shape, bit for bit against the scalar reading, over a few cycles rendered in blocks.
TEST (GlobalLfo, EveryShapeMatchesTheScalarReadingBitForBit)
{
    struct Case
    {
        Shape shape;
        double sampleRate;
        float rateHz;
    };
    const Case cases[] = {
        { Shape::sine, 48000.0, 1.0f },
        { Shape::triangle, 48000.0, 1.0f },
        { Shape::saw, 48000.0, 1.0f },
        { Shape::square, 48000.0, 1.0f },
        { Shape::sampleAndHold, 48000.0, 1.0f },
        { Shape::sine, 44100.0, 13.7f },
        { Shape::triangle, 44100.0, 13.7f },
        { Shape::saw, 44100.0, 13.7f },
        { Shape::square, 44100.0, 13.7f },
        { Shape::sampleAndHold, 44100.0, 13.7f },
    };
    constexpr int total = 102400;
    constexpr int blockSize = 480;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "shape " << c.shape << ", " << c.rateHz << " Hz at " << c.sampleRate);
        GlobalLfo lfo;
        lfo.prepare (c.sampleRate);
        ScalarLfo reference (c.sampleRate, c.rateHz, static_cast<int> (c.shape));

        int differing = 0, first = -1;
        for (int start = 0; start < total; start += blockSize)
        {
            const auto out = render (lfo, blockSize, freeRunning (c.rateHz, static_cast<int> (c.shape)), 0.0, 120.0, false);
            for (int i = 0; i < blockSize; ++i)
            {
                const float expected = reference.next();
                if (bitsOf (out[(size_t)i]) != bitsOf (expected))
                {
                    if (first < 0)
                    {
                        first = start + i;
                        ADD_FAILURE() << "sample " << first << ": " << std::hex << bitsOf (out[(size_t)i])
                                      << ", expected " << bitsOf (expected) << std::dec;
                    }
                    ++differing;
                }
            }
        }
        EXPECT_EQ (differing, 0) << "of " << total << " samples";
    }
}

TEST (GlobalLfo, SawSquareAndHoldGlideOverOnePointFiveMilliseconds)
{
    const double sr = 48000.0;
    const float c = 1.0f - std::exp (-1.0f / 72.0f); // 1.5 ms at 48 kHz

    GlobalLfo lfo;
    lfo.prepare (sr);
    // square on its upper half, settled
    const auto rising = render (lfo, 4000, synced (quarter, Shape::square), 0.0, 120.0, true);
    EXPECT_NEAR (rising[0], c, 1e-6f); // starts from 0
    EXPECT_NEAR (rising[71], 1.0 - std::exp (-1.0), 1e-3);
    // single-precision steps stall a few units of the last place below the target
    EXPECT_NEAR (rising[3999], 1.0f, 1e-5f);

    // the host jumps into the lower half: -1 is approached, not reached at once
    const auto falling = render (lfo, 200, synced (quarter, Shape::square), 0.5, 120.0, true);
    EXPECT_NEAR (falling[0], 1.0f - 2.0f * c, 1e-5f);
    EXPECT_NEAR (falling[71], 1.0 - 2.0 * (1.0 - std::exp (-1.0)), 1e-3);
}

TEST (GlobalLfo, SineAndTriangleKeepTheSmootherWhereItWas)
{
    GlobalLfo lfo;
    lfo.prepare (48000.0);
    render (lfo, 4000, synced (quarter, Shape::square), 0.0, 120.0, true);
    render (lfo, 500, synced (quarter, Shape::sine), 0.5, 120.0, true);
    render (lfo, 500, synced (quarter, Shape::triangle), 0.5, 120.0, true);

    // back on the square's upper half: the smoother still holds about +1
    const auto out = render (lfo, 1, synced (quarter, Shape::square), 0.1, 120.0, true);
    EXPECT_GT (out[0], 0.9999f);
}

// ---------------------------------------------------------------------------
// Sample and hold

TEST (GlobalLfo, SampleAndHoldDrawsTheXorshiftSequenceOnEveryWrap)
{
    // 0.5 Hz at a 1 Hz sample rate: the phase wraps on every second sample
    GlobalLfo lfo;
    lfo.prepare (1.0);
    const auto out = render (lfo, 12, freeRunning (0.5f, Shape::sampleAndHold), 0.0, 120.0, false);

    EXPECT_EQ (out[0], 0.0f);
    EXPECT_EQ (out[1], 0.0f);
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ (out[static_cast<size_t> (2 + 2 * k)], drawnValue (k)) << "draw " << k;
        EXPECT_EQ (out[static_cast<size_t> (3 + 2 * k)], drawnValue (k)) << "draw " << k;
    }
}

// Every shape notes the phase it played last, so sample-and-hold taken up after any of them
// draws at the next wrap of the phase and not at once.
TEST (GlobalLfo, SampleAndHoldAfterAnotherShapeDrawsAtTheNextWrap)
{
    for (const Shape shape : { Shape::sine, Shape::triangle, Shape::saw, Shape::square })
    {
        SCOPED_TRACE (shape);
        // An eighth of a cycle per sample at a 1 Hz sample rate, so the phase is exact.
        GlobalLfo lfo;
        lfo.prepare (1.0);
        const auto before = render (lfo, 7, freeRunning (0.125f, Shape::sampleAndHold), 0.0, 120.0, false);
        EXPECT_EQ (before.back(), 0.0f) << "no wrap yet, nothing drawn";

        // 0.875, then a wrap to 0 and 0.125
        render (lfo, 3, freeRunning (0.125f, shape), 0.0, 120.0, false);

        // 0.25 to 0.875, then the wrap
        const auto out = render (lfo, 8, freeRunning (0.125f, Shape::sampleAndHold), 0.0, 120.0, false);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ (out[i], 0.0f) << "sample " << i << " is before the wrap";
        EXPECT_EQ (out[6], drawnValue (0));
        EXPECT_EQ (out[7], drawnValue (0));
    }
}

TEST (GlobalLfo, SampleAndHoldRestartsAfterEveryPrepare)
{
    GlobalLfo lfo;
    const auto settings = freeRunning (0.5f, Shape::sampleAndHold);

    lfo.prepare (1.0);
    const auto first = render (lfo, 20, settings, 0.0, 120.0, false);

    for (double rate : { 1.0, 44100.0, 0.0 })
    {
        // 0.37 of a cycle per sample: the phase wraps, values are drawn and the last
        // phase is left high, so a prepare that kept the phase, the previous phase,
        // the held value or the generator would start differently
        const auto disturbance = render (lfo, 137, freeRunning (0.37f, Shape::sampleAndHold), 0.0, 120.0, false);
        ASSERT_NE (disturbance.back(), 0.0f);
        lfo.prepare (rate);
        lfo.prepare (1.0);
        expectBitEqual (render (lfo, 20, settings, 0.0, 120.0, false), first);
    }
}

TEST (GlobalLfo, SampleAndHoldIsSilentUntilTheFirstWrapAtAudioRates)
{
    const double sr = 48000.0;
    for (bool disturbed : { false, true })
    {
        GlobalLfo lfo;
        lfo.prepare (44100.0);
        if (disturbed)
        {
            // one wrap at 7.3 Hz: a value drawn and smoothed in, the phase left at about 0.66
            const auto before = render (lfo, 10000, freeRunning (7.3f, Shape::sampleAndHold), 0.0, 120.0, false);
            ASSERT_NEAR (before.back(), drawnValue (0), 1e-4f);
        }
        lfo.prepare (sr);
        // 50 Hz: the first wrap is at sample 960
        const auto out = render (lfo, 2400, freeRunning (50.0f, Shape::sampleAndHold), 0.0, 120.0, false);
        for (int i = 0; i < 959; ++i)
            ASSERT_EQ (out[static_cast<size_t> (i)], 0.0f) << "sample " << i << (disturbed ? ", after playing" : "");
        EXPECT_NE (out[962], 0.0f);
        EXPECT_NEAR (out[1919], drawnValue (0), 1e-5f);
        EXPECT_NEAR (out[2399], drawnValue (1), 1e-3f);
    }
}

TEST (GlobalLfo, SawStartsFromRestAfterEveryPrepare)
{
    // the smoother starts at 0 and takes one 1.5 ms step towards -1 on the first sample
    const double sr = 48000.0;
    const double firstStep = 1.0 - std::exp (-1.0 / (0.0015 * sr));
    GlobalLfo lfo;
    lfo.prepare (sr);
    EXPECT_NEAR (render (lfo, 1, freeRunning (1.0f, Shape::saw), 0.0, 120.0, false)[0], -firstStep, 1e-6);

    // a square held high for a while leaves the smoother at +1 and the phase off zero
    ASSERT_NEAR (render (lfo, 5000, freeRunning (2.0f, Shape::square), 0.0, 120.0, false).back(), 1.0f, 1e-4f);
    lfo.prepare (sr);
    const auto out = render (lfo, 2, freeRunning (1.0f, Shape::saw), 0.0, 120.0, false);
    EXPECT_NEAR (out[0], -firstStep, 1e-6);
    // from phase 0: the second target is 2 / 48000 above -1
    EXPECT_NEAR (out[1], out[0] + (-1.0 + 2.0 / sr - out[0]) * firstStep, 1e-6);
}

TEST (GlobalLfo, HostJumpBackwardsDrawsAtTheFirstSample)
{
    GlobalLfo lfo;
    lfo.prepare (1.0);
    const auto settings = synced (quarter, Shape::sampleAndHold);

    EXPECT_EQ (render (lfo, 1, settings, 0.5, 1.0, true)[0], 0.0f);
    // forwards within the cycle: nothing new
    EXPECT_EQ (render (lfo, 1, settings, 0.75, 1.0, true)[0], 0.0f);
    // backwards within the cycle: the next value at once
    EXPECT_EQ (render (lfo, 1, settings, 0.25, 1.0, true)[0], drawnValue (0));
    EXPECT_EQ (render (lfo, 1, settings, 0.3, 1.0, true)[0], drawnValue (0));
    EXPECT_EQ (render (lfo, 1, settings, 3.1, 1.0, true)[0], drawnValue (1));
}

// The shapes are numbered as the host's menu lists them, so each entry plays the shape it names.
TEST (GlobalLfo, EachShapeChoicePlaysTheShapeItNames)
{
    LayoutProcessor processor;
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.state.getParameter ("lfoShape"));
    ASSERT_NE (choice, nullptr);

    struct Case
    {
        const char* text;
        Shape shape;
    };
    const Case cases[] = { { "Sine", Shape::sine }, { "Tri", Shape::triangle }, { "Saw", Shape::saw },
        { "Square", Shape::square }, { "S&H", Shape::sampleAndHold } };
    ASSERT_EQ (choice->choices.size(), static_cast<int> (std::size (cases)));
    for (const auto& c : cases)
    {
        const int index = choice->choices.indexOf (c.text);
        ASSERT_GE (index, 0) << c.text;
        EXPECT_EQ (GlobalLfo::shapeOf (index), c.shape) << c.text;
    }
}

TEST (GlobalLfo, ShapeOutsideTheListPlaysSampleAndHold)
{
    GlobalLfo reference;
    reference.prepare (1.0);
    const auto expected = render (reference, 40, freeRunning (0.25f, Shape::sampleAndHold), 0.0, 120.0, false);

    for (int shape : { 5, 17, -1, INT_MAX, INT_MIN })
    {
        GlobalLfo lfo;
        lfo.prepare (1.0);
        expectBitEqual (render (lfo, 40, freeRunning (0.25f, shape), 0.0, 120.0, false), expected);
    }
}

TEST (GlobalLfo, BlocksJoinSeamlessly)
{
    for (Shape shape : { Shape::sine, Shape::triangle, Shape::saw, Shape::square, Shape::sampleAndHold })
    {
        GlobalLfo reference;
        reference.prepare (44100.0);
        const auto expected = render (reference, 9000, freeRunning (17.0f, shape), 0.0, 120.0, false);

        GlobalLfo lfo;
        lfo.prepare (44100.0);
        std::vector<float> joined;
        for (int size : { 100, 1, 0, 4096, 257, 4546 })
        {
            const auto part = render (lfo, size, freeRunning (17.0f, shape), 0.0, 120.0, false);
            joined.insert (joined.end(), part.begin(), part.end());
        }
        expectBitEqual (joined, expected);
    }
}

// ---------------------------------------------------------------------------
// Values not needed

struct UnneededCase
{
    const char* name;
    LfoSettings settings;
    // A host playing at 128 bpm, so a synced LFO follows its position.
    bool playing;
};

std::ostream& operator<< (std::ostream& out, const UnneededCase& c)
{
    return out << c.name;
}

class GlobalLfoUnneeded : public ::testing::TestWithParam<UnneededCase>
{
};

// Blocks whose values no voice reads, then blocks that are read, in turns: what is read matches an LFO
// whose values were read all along, bit for bit. Only sine and triangle may skip their values; the
// smoothers and the sample-and-hold draws run on in the blocks nobody reads.
TEST_P (GlobalLfoUnneeded, BlocksReadLaterMatchAnLfoReadThroughout)
{
    const auto& c = GetParam();
    GlobalLfo lfo, reference;
    lfo.prepare (48000.0);
    reference.prepare (48000.0);

    const double bpm = 128.0;
    int position = 0;
    int comparedBlocks = 0;
    struct Stretch
    {
        int blockSize, blocks;
        bool needed;
    };
    for (const auto& [blockSize, blocks, needed] : { Stretch { 480, 45, false }, Stretch { 256, 20, true },
             Stretch { 1000, 30, false }, Stretch { 97, 60, true } })
    {
        for (int b = 0; b < blocks; ++b, position += blockSize)
        {
            const double ppq = position * bpm / 60.0 / 48000.0;
            std::vector<float> out (size_t (blockSize), -99.0f), expected = out;
            lfo.render (out.data(), blockSize, c.settings, ppq, bpm, c.playing, needed);
            reference.render (expected.data(), blockSize, c.settings, ppq, bpm, c.playing, true);
            if (needed)
            {
                expectBitEqual (out, expected);
                ++comparedBlocks;
            }
        }
    }
    EXPECT_EQ (comparedBlocks, 80);
}

INSTANTIATE_TEST_SUITE_P (Shapes, GlobalLfoUnneeded,
    ::testing::Values (UnneededCase { "free sine", freeRunning (3.7f, Shape::sine), false },
        UnneededCase { "free triangle", freeRunning (3.7f, Shape::triangle), false },
        UnneededCase { "free saw", freeRunning (3.7f, Shape::saw), false },
        UnneededCase { "free square", freeRunning (3.7f, Shape::square), false },
        UnneededCase { "free sample and hold", freeRunning (3.7f, Shape::sampleAndHold), false },
        UnneededCase { "free shape outside the list", freeRunning (3.7f, 9), false },
        UnneededCase { "synced saw, playing", synced (eighth, Shape::saw), true },
        UnneededCase { "synced square, playing", synced (dottedEighth, Shape::square), true },
        UnneededCase { "synced sample and hold, playing", synced (sixteenth, Shape::sampleAndHold), true },
        UnneededCase { "synced sample and hold, stopped", synced (sixteenthTriplet, Shape::sampleAndHold), false }));

// ---------------------------------------------------------------------------
// Bad input

TEST (GlobalLfo, WritesExactlyTheRequestedSamples)
{
    const float sentinel = -77.0f;
    for (Shape shape : { Shape::sine, Shape::triangle, Shape::saw, Shape::square, Shape::sampleAndHold })
    {
        for (int n : { -5, 0, 1, 7, 512 })
        {
            GlobalLfo lfo;
            lfo.prepare (48000.0);
            std::vector<float> buffer (600, sentinel);
            lfo.render (buffer.data() + 8, n, synced (quarter, shape), 1.3, 120.0, true);
            const int written = n > 0 ? n : 0;
            for (int i = 0; i < static_cast<int> (buffer.size()); ++i)
            {
                const bool inside = i >= 8 && i < 8 + written;
                if (inside)
                    ASSERT_NE (buffer[static_cast<size_t> (i)], sentinel) << "n " << n << " index " << i;
                else
                    ASSERT_EQ (buffer[static_cast<size_t> (i)], sentinel) << "n " << n << " index " << i;
            }
        }
    }

    GlobalLfo lfo;
    lfo.render (nullptr, 64, synced (quarter, Shape::sine), 0.0, 120.0, true);
}

TEST (GlobalLfo, UnpreparedLfoRunsAt44100)
{
    GlobalLfo lfo;
    // 120 BPM on "1/4": 2 cycles per second
    const auto out = render (lfo, 5000, synced (quarter, Shape::sine), 0.0, 120.0, false);
    for (size_t i = 0; i < out.size(); i += 11)
        ASSERT_NEAR (out[i], std::sin (2.0 * pi * 2.0 * static_cast<double> (i) / 44100.0), 1e-6) << i;
}

TEST (GlobalLfo, SampleRateBelowOneOrNotANumberCountsAsOne)
{
    for (double rate : { 0.0, -48000.0, nanD, -infD, 0.5 })
    {
        for (Shape shape : { Shape::sine, Shape::saw, Shape::sampleAndHold })
        {
            GlobalLfo reference;
            reference.prepare (1.0);
            const auto expected = render (reference, 50, freeRunning (0.3f, shape), 0.0, 120.0, false);

            GlobalLfo lfo;
            lfo.prepare (rate);
            expectBitEqual (render (lfo, 50, freeRunning (0.3f, shape), 0.0, 120.0, false), expected);
        }
    }
}

TEST (GlobalLfo, OutputStaysWithinOneForEveryInput)
{
    const double rates[] = { 1.0, 0.0, nanD, infD, 8000.0, 48000.0, 1.0e300 };
    const double tempos[] = { 138.0, nanD, infD, -infD, 0.0, 1.0e6, 1.0e300, std::numeric_limits<double>::max() };
    const double positions[] = { 0.0, -0.001, -1.0e-300, -1.0e6 + 0.1, 1.0e15 + 0.3, 1.0e300, -1.0e300,
        std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), infD, -infD, nanD };
    LfoSettings settingsList[] = { synced (quarter, Shape::sine), synced (sixteenthTriplet, Shape::saw),
        synced (-3, Shape::triangle), synced (99, Shape::square), synced (whole, Shape::sampleAndHold),
        freeRunning (nanF, Shape::saw), freeRunning (infF, Shape::square), freeRunning (50.0f, Shape::sampleAndHold) };

    for (double rate : rates)
        for (const auto& settings : settingsList)
        {
            GlobalLfo lfo;
            lfo.prepare (rate);
            for (double bpm : tempos)
                for (double ppq : positions)
                    for (bool playing : { true, false })
                    {
                        const auto out = render (lfo, 9, settings, ppq, bpm, playing);
                        for (float v : out)
                            ASSERT_TRUE (std::isfinite (v) && v >= -1.0f && v <= 1.0f)
                                << "rate " << rate << " bpm " << bpm << " ppq " << ppq << " value " << v;
                    }
        }
}

TEST (GlobalLfo, PositionThatIsNotANumberContinuesLikeAStoppedHost)
{
    for (double ppq : { nanD, infD, -infD })
    {
        GlobalLfo lfo;
        lfo.prepare (48000.0);
        render (lfo, 0, synced (quarter, Shape::sine), 10.25, 120.0, true);
        const auto out = render (lfo, 1, synced (quarter, Shape::sine), ppq, 120.0, true);
        EXPECT_EQ (out[0], 1.0f) << "ppq " << ppq;
    }
}

TEST (GlobalLfo, HugeIncrementsStillWrapIntoOneCycle)
{
    // a 1 Hz sample rate with 1/16T at 138 BPM steps 13.8 cycles per sample; the
    // phase must still wrap into one cycle so the saw stays inside -1..1
    GlobalLfo lfo;
    lfo.prepare (0.0);
    const auto out = render (lfo, 200, synced (sixteenthTriplet, Shape::saw), 0.0, 138.0, false);
    // saw shows 2p - 1 straight at this rate: the fractional part of 13.8 k
    for (size_t k = 0; k < out.size(); ++k)
    {
        const double expectedPhase = std::fmod (13.8 * static_cast<double> (k), 1.0);
        if (expectedPhase < 1e-6 || expectedPhase > 1.0 - 1e-6)
            continue; // right on a wrap, either side is right
        ASSERT_NEAR (out[k], 2.0 * expectedPhase - 1.0, 1e-3) << "sample " << k;
    }
}

// ---------------------------------------------------------------------------
// Settings from the host parameters

TEST (LfoSettings, FromParameterValues)
{
    struct Case
    {
        float sync, rate, division, shape;
        bool expectedSync;
        int expectedDivision, expectedShape;
    };
    const Case cases[] = {
        { 1.0f, 5.0f, 3.0f, 0.0f, true, 3, 0 }, { 0.0f, 5.0f, 3.0f, 0.0f, false, 3, 0 },
        { 0.5f, 5.0f, 2.5f, 3.5f, false, 2, 4 }, // halves to the even neighbour
        { 0.51f, 5.0f, 0.5f, 1.5f, true, 0, 2 }, { nanF, 5.0f, nanF, nanF, false, 0, 0 },
        { infF, 5.0f, 1.4999f, 4.4f, true, 1, 4 }, { -1.0f, 5.0f, -0.5f, -2.6f, false, 0, -3 },
        { 1.0f, 5.0f, 12.0f, 7.0f, true, 12, 7 }, // not clamped here
    };

    for (const auto& c : cases)
    {
        const auto s = LfoSettings::fromParameters (c.sync, c.rate, c.division, c.shape);
        EXPECT_EQ (s.sync, c.expectedSync) << c.sync;
        EXPECT_EQ (s.division, c.expectedDivision) << c.division;
        EXPECT_EQ (s.shape, c.expectedShape) << c.shape;
        EXPECT_EQ (s.rateHz, c.rate);
    }

    // the rate passes as stored, even when it is not a number
    EXPECT_TRUE (std::isnan (LfoSettings::fromParameters (1.0f, nanF, 0.0f, 0.0f).rateHz));
    EXPECT_EQ (LfoSettings::fromParameters (1.0f, 123.0f, 0.0f, 0.0f).rateHz, 123.0f);
    // huge choice values stay on their side of the table
    EXPECT_GT (LfoSettings::fromParameters (1.0f, 1.0f, 1.0e20f, 1.0e20f).division, 9);
    EXPECT_LT (LfoSettings::fromParameters (1.0f, 1.0f, -1.0e20f, -infF).division, 0);
}
