#include "processor/GlobalLfo.h"

#include "engine/AudioLimits.h"
#include "engine/AudioMath.h"
#include "processor/HostTiming.h"

#include <cmath>

namespace
{
constexpr std::uint32_t initialRandomState = 0x9E3779B9u;

// Beats (quarter notes) per cycle, indexed by the division choice.
constexpr double divisionBeats[] = { 4.0, 2.0, 1.0, 0.5, 0.25, 2.0 / 3.0, 1.0 / 3.0, 1.0 / 6.0, 1.5, 0.75 };
constexpr int numDivisions = static_cast<int> (sizeof (divisionBeats) / sizeof (divisionBeats[0]));

// One step of phase. The second wrap only matters when an increment reaches a
// whole cycle (a very low sample rate or an absurd tempo); it keeps the phase
// inside 0..1 so the shapes stay inside -1..1.
inline double advance (double p, double increment) noexcept
{
    p += increment;
    if (p >= 1.0)
    {
        p -= 1.0;
        if (p >= 1.0)
            p -= std::floor (p);
    }
    return p;
}
} // namespace

void GlobalLfo::prepare (double newSampleRate) noexcept
{
    sampleRate = AudioLimits::atLeast (newSampleRate);
    phase = 0.0;
    previousPhase = 0.0;
    smoothingCoeff = AudioMath::onePoleCoefficient (0.0015f, sampleRate);
    smoothedValue = 0.0f;
    heldValue = 0.0f;
    randomState = initialRandomState;
}

GlobalLfo::Shape GlobalLfo::shapeOf (int choice) noexcept
{
    const bool listed = choice >= 0 && choice <= static_cast<int> (Shape::sampleAndHold);
    return listed ? static_cast<Shape> (choice) : Shape::sampleAndHold;
}

float GlobalLfo::nextHeldValue() noexcept
{
    std::uint32_t x = randomState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    randomState = x;
    return static_cast<float> (x & 0xFFFFFFu) * (1.0f / 8388608.0f) - 1.0f;
}

// The phase at the block's first sample and the step per sample: locked to the host's position while synced
// and playing, else continuing from where the last block ended.
GlobalLfo::BlockStart GlobalLfo::startOfBlock (
    const LfoSettings& settings, double ppqPosition, double bpm, bool isPlaying) const noexcept
{
    BlockStart start { phase, 0.0 };

    if (settings.sync)
    {
        const int last = numDivisions - 1;
        const int d = settings.division < 0 ? 0 : (settings.division > last ? last : settings.division);
        const double beats = divisionBeats[d];
        const double tempo = HostTiming::usableTempo (bpm);
        start.increment = tempo / 60.0 / beats / sampleRate;

        if (isPlaying)
        {
            // A position that is not a number keeps the LFO running as if stopped.
            const double cycles = ppqPosition / beats;
            if (std::isfinite (cycles))
            {
                start.phase = cycles - std::floor (cycles);
                if (start.phase >= 1.0)
                    start.phase -= 1.0;
            }
        }
    }
    else
    {
        double rate = static_cast<double> (settings.rateHz);
        if (!(rate > 0.01))
            rate = 0.01;
        else if (rate > 50.0)
            rate = 50.0;
        start.increment = rate / sampleRate;
    }

    return start;
}

// numSamples values of one shape from phase p on; valueAt gives a sample's value from the phase before it
// steps.
template <class ValueAt>
double GlobalLfo::renderShape (float* out, int numSamples, double p, double increment, ValueAt valueAt) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        out[i] = valueAt (p);
        previousPhase = p;
        p = advance (p, increment);
    }
    return p;
}

void GlobalLfo::render (float* out, int numSamples, const LfoSettings& settings, double ppqPosition, double bpm,
    bool isPlaying, bool valuesNeeded) noexcept
{
    if (out == nullptr || numSamples < 0)
        numSamples = 0;

    const BlockStart start = startOfBlock (settings, ppqPosition, bpm, isPlaying);
    double p = start.phase;
    const double increment = start.increment;
    const Shape shape = shapeOf (settings.shape);

    if (!valuesNeeded && (shape == Shape::sine || shape == Shape::triangle))
    {
        for (int i = 0; i < numSamples; ++i)
        {
            previousPhase = p;
            p = advance (p, increment);
        }
        phase = p;
        return;
    }

    const auto smoothed = [this] (float target) noexcept
    {
        AudioMath::glideTowards (smoothedValue, target, smoothingCoeff);
        return smoothedValue;
    };

    switch (shape)
    {
        case Shape::sine:
            p = renderShape (out, numSamples, p, increment,
                [] (double x) noexcept { return static_cast<float> (AudioMath::sin (AudioMath::twoPiDouble * x)); });
            break;

        case Shape::triangle:
            p = renderShape (out, numSamples, p, increment,
                [] (double x) noexcept
                {
                    const double shifted = x + 0.25;
                    return static_cast<float> (4.0 * std::abs (shifted - std::floor (shifted + 0.5)) - 1.0);
                });
            break;

        case Shape::saw:
            p = renderShape (out, numSamples, p, increment,
                [&] (double x) noexcept { return smoothed (static_cast<float> (2.0 * x - 1.0)); });
            break;

        case Shape::square:
            p = renderShape (
                out, numSamples, p, increment, [&] (double x) noexcept { return smoothed (x < 0.5 ? 1.0f : -1.0f); });
            break;

        case Shape::sampleAndHold:
            p = renderShape (out, numSamples, p, increment,
                [&] (double x) noexcept
                {
                    // a wrap, or a host jump backwards, draws the next value
                    if (previousPhase > x)
                        heldValue = nextHeldValue();
                    return smoothed (heldValue);
                });
            break;
    }

    phase = p;
}
