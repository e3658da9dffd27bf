#pragma once

#include "processor/LfoSettings.h"

#include <cstdint>

// The one LFO shared by all voices. Once per block it writes one value per
// sample in -1..1, either locked to the host's tempo and position with a note
// division or free-running in Hz. Saw, square and sample-and-hold pass a
// 1.5 ms one-pole smoother so their jumps do not click.
class GlobalLfo
{
public:
    // The shapes, numbered as the "lfoShape" choice lists them.
    enum class Shape
    {
        sine,
        triangle,
        saw,
        square,
        sampleAndHold
    };

    // The shape a choice index plays: an index outside the list plays sample and hold.
    static Shape shapeOf (int choice) noexcept;

    // Restarts phase, smoother and the sample-and-hold sequence.
    void prepare (double newSampleRate) noexcept;

    // Writes exactly numSamples values into out. While synced and playing the
    // phase at the first sample follows ppqPosition; otherwise it continues.
    // With valuesNeeded false, sine and triangle (which keep no state between
    // samples) only step their phase and leave out as it was; the smoothed shapes
    // run as always.
    void render (float* out, int numSamples, const LfoSettings& settings, double ppqPosition, double bpm,
        bool isPlaying, bool valuesNeeded = true) noexcept;

private:
    struct BlockStart
    {
        double phase;
        double increment;
    };

    float nextHeldValue() noexcept;
    BlockStart startOfBlock (
        const LfoSettings& settings, double ppqPosition, double bpm, bool isPlaying) const noexcept;
    template <class ValueAt>
    double renderShape (float* out, int numSamples, double p, double increment, ValueAt valueAt) noexcept;

    double sampleRate = 44100.0;
    double phase = 0.0;
    double previousPhase = 0.0;
    float smoothingCoeff = 0.01f;
    float smoothedValue = 0.0f;
    float heldValue = 0.0f;
    std::uint32_t randomState = 0x9E3779B9u;
};
