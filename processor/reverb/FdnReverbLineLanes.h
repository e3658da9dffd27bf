#pragma once

#include "processor/FdnReverbSample.h"
#include "processor/reverb/FdnReverbLaneOps.h"

#include "engine/AudioMath.h"
#include "engine/DelayLanes.h"
#include "engine/simd/LaneMinMax.h"
#include "engine/simd/Lanes.h"

#include <type_traits>

// The reverb's sixteen lines in vectors of `width` lanes: four vectors of four for the generic path (and
// every CPU off x86), two of eight for AVX2, one of sixteen for AVX-512. Every path runs the same steps,
// each lane as one line, in the same order and with the same operands, so the paths round alike: the
// modulated delay's glide, the interpolated read, the Hadamard mix (a butterfly within each vector, then
// across the vectors), the damping and high-pass glides, the saturator and the write back with the input
// injected. The whole state stays in registers for a block. Built only inside the entry points of
// FdnReverbVector.cpp, which set the instruction set.
template <int width> struct FdnReverb::LineLanes
{
    using Float = typename simd::FloatLanes<width>::Vector;
    using Int = typename simd::FloatLanes<width>::Mask;
    // The modulators' groups for the line lanes: as many doubles as half a vector of floats holds lanes,
    // and at least four.
    using SineGroup = std::conditional_t<width == 16, simd::Double8, simd::Double4>;
    static constexpr int count = numLines / width;

    Float base[count], delay[count];
    Float maxDelay[count], damp[count], highPass[count];
    Float feedback[count], feedbackTarget[count], dampCoeff[count], dampTarget[count];
    Int size[count], offset[count], writePos[count];

    KELVO_ALWAYS_INLINE void loadDelays (const FdnReverb& reverb) noexcept
    {
        for (int h = 0; h < count; ++h)
        {
            Int length;
            simd::load (length, reverb.lineLength.data() + width * h);
            base[h] = __builtin_convertvector(length, Float);
            simd::loadAligned (delay[h], reverb.lineDelay.data() + width * h);
        }
    }

    KELVO_ALWAYS_INLINE void storeDelays (FdnReverb& reverb) const noexcept
    {
        for (int h = 0; h < count; ++h)
            simd::storeAligned (reverb.lineDelay.data() + width * h, delay[h]);
    }

    // The lines' smoothed settings, current and target.
    KELVO_ALWAYS_INLINE void loadSettings (const FdnReverb& reverb) noexcept
    {
        for (int h = 0; h < count; ++h)
        {
            const int n = width * h;
            simd::load (feedback[h], reverb.current.feedback.data() + n);
            simd::load (feedbackTarget[h], reverb.targets.feedback.data() + n);
            simd::load (dampCoeff[h], reverb.current.dampCoeff.data() + n);
            simd::load (dampTarget[h], reverb.targets.dampCoeff.data() + n);
        }
    }

    KELVO_ALWAYS_INLINE void storeSettings (FdnReverb& reverb) const noexcept
    {
        for (int h = 0; h < count; ++h)
        {
            simd::store (reverb.current.feedback.data() + width * h, feedback[h]);
            simd::store (reverb.current.dampCoeff.data() + width * h, dampCoeff[h]);
        }
    }

    KELVO_ALWAYS_INLINE void loadNetwork (const FdnReverb& reverb) noexcept
    {
        loadDelays (reverb);
        loadSettings (reverb);
        for (int h = 0; h < count; ++h)
        {
            const int n = width * h;
            simd::load (size[h], reverb.lineBufferSize.data() + n);
            simd::load (offset[h], reverb.lineOffset.data() + n);
            simd::load (writePos[h], reverb.lineWritePos.data() + n);
            maxDelay[h] = __builtin_convertvector(size[h] - 2, Float);
            simd::loadAligned (damp[h], reverb.dampState.data() + n);
            simd::loadAligned (highPass[h], reverb.highPassState.data() + n);
        }
    }

    KELVO_ALWAYS_INLINE void storeNetwork (FdnReverb& reverb) const noexcept
    {
        storeDelays (reverb);
        storeSettings (reverb);
        for (int h = 0; h < count; ++h)
        {
            const int n = width * h;
            simd::store (reverb.lineWritePos.data() + n, writePos[h]);
            simd::storeAligned (reverb.dampState.data() + n, damp[h]);
            simd::storeAligned (reverb.highPassState.data() + n, highPass[h]);
        }
    }

    // Each line's delay glides towards its length swung by its modulator.
    KELVO_ALWAYS_INLINE void glideDelays (const double* lineSines, float modDepth, float c) noexcept
    {
        for (int h = 0; h < count; ++h)
        {
            Float sines;
            FdnReverbLaneOps::loadDoublesAsFloats (sines, lineSines + width * h);
            AudioMath::glideTowards (delay[h], base[h] + sines * modDepth, c);
        }
    }

    // Each line's feedback gain and damping coefficient glide towards their targets. Returns whether
    // none of them moved: the smoothers at their fixed points.
    KELVO_ALWAYS_INLINE bool smoothLineSettings (float c) noexcept
    {
        Int moved {};
        for (int h = 0; h < count; ++h)
        {
            const Float feedbackBefore = feedback[h], dampBefore = dampCoeff[h];
            AudioMath::glideTowards (feedback[h], feedbackTarget[h], c);
            AudioMath::glideTowards (dampCoeff[h], dampTarget[h], c);
            moved |= (feedback[h] != feedbackBefore) | (dampCoeff[h] != dampBefore);
        }
        return !simd::anyLane (moved);
    }

    // Every line read at its delay, then mixed by the Hadamard matrix over 4.
    KELVO_ALWAYS_INLINE void readAndMix (Float (&v)[count], const float* storage) const noexcept
    {
        for (int h = 0; h < count; ++h)
        {
            Float d = delay[h];
            DelayLanes::clampDelay (d, maxDelay[h]);
            Int newer, older;
            Float f;
            DelayLanes::locate (newer, older, f, d, writePos[h], size[h]);
            Float newerValue, olderValue;
            FdnReverbLaneOps::gather (newerValue, storage, offset[h] + newer);
            FdnReverbLaneOps::gather (olderValue, storage, offset[h] + older);
            DelayLanes::interpolate (v[h], newerValue, olderValue, f);
            FdnReverbLaneOps::butterflies (v[h]);
        }
        // The butterfly's wider stages pair whole vectors: h with h + apart.
        for (int apart = 1; apart < count; apart *= 2)
            for (int h = 0; h < count; ++h)
                if ((h & apart) == 0)
                {
                    const Float low = v[h] + v[h + apart];
                    const Float high = v[h] - v[h + apart];
                    v[h] = low;
                    v[h + apart] = high;
                }
        for (int h = 0; h < count; ++h)
            v[h] = v[h] * 0.25f;
    }

    // Each line damped, high-passed and saturated, fed back with the input injected, and written.
    KELVO_ALWAYS_INLINE void feedBack (
        float* storage, const Float (&v)[count], float inject, float drive, float highPassCoeff) noexcept
    {
        Float sign;
        for (int n = 0; n < width; ++n)
            sign[n] = (n & 1) == 0 ? 1.0f : -1.0f;

        Float out[count];
        Int index[count];
        for (int h = 0; h < count; ++h)
        {
            AudioMath::glideTowards (damp[h], v[h], dampCoeff[h]);
            AudioMath::glideTowards (highPass[h], damp[h], highPassCoeff);
            Float y = (damp[h] - highPass[h]) * drive;
            AudioMath::clampToThree (y, y);
            AudioMath::rationalTanh (y, y);
            y = y / drive;
            out[h] = y * feedback[h] + sign * inject;
            index[h] = offset[h] + writePos[h];
        }
        FdnReverbLaneOps::scatter (storage, index, out);

        for (int h = 0; h < count; ++h)
        {
            const Int next = writePos[h] + 1;
            writePos[h] = next & (next < size[h]);
        }
    }
};

template <int width>
KELVO_ALWAYS_INLINE void FdnReverb::processLinesInLanes (float* left, float* right, int numSamples) noexcept
{
    using Lanes = LineLanes<width>;
    using Float = typename Lanes::Float;
    float* const storage = lineStorage.data();
    const float smoothing = smoothingCoeff;
    Lanes lanes;
    lanes.loadNetwork (*this);

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = left[i];
        const float inR = right != nullptr ? right[i] : inL;
        const double* sines = modulators.advanceInGroupsOf<typename Lanes::SineGroup>();
        lanes.smoothLineSettings (smoothing);
        const float inject = frontSample (inL, inR, sines);

        lanes.glideDelays (sines + numDiffusers, current.modDepth, smoothing);

        Float v[Lanes::count];
        lanes.readAndMix (v, storage);
        lanes.feedBack (storage, v, inject, current.loopDrive, current.highPassCoeff);

        alignas (64) float lines[numLines];
        for (int h = 0; h < Lanes::count; ++h)
            simd::storeAligned (lines + width * h, v[h]);
        outputSample (lines, left, right, i, inL, inR);
    }

    lanes.storeNetwork (*this);
}

// The lines at rest: their settings glide on until a sample leaves every one of them as it was (no later
// sample of the block will then move them), and their modulated delays move on throughout.
template <int width> KELVO_ALWAYS_INLINE void FdnReverb::restLinesInLanes (int numSamples) noexcept
{
    using Lanes = LineLanes<width>;
    const float smoothing = smoothingCoeff;
    Lanes lanes;
    lanes.loadDelays (*this);
    lanes.loadSettings (*this);

    int i = 0;
    for (bool settled = false; i < numSamples && !settled; ++i)
    {
        const Settings before = current;
        const bool linesStill = lanes.smoothLineSettings (smoothing);
        smoothSharedSettings();
        settled = linesStill && sharedSettingsEqual (before, current);
        lanes.glideDelays (
            modulators.advanceInGroupsOf<typename Lanes::SineGroup>() + numDiffusers, current.modDepth, smoothing);
    }
    lanes.storeSettings (*this);

    const float modDepth = current.modDepth;
    for (; i < numSamples; ++i)
        lanes.glideDelays (
            modulators.advanceInGroupsOf<typename Lanes::SineGroup>() + numDiffusers, modDepth, smoothing);

    lanes.storeDelays (*this);
}
