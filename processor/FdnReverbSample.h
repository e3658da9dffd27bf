#pragma once

#include "processor/FdnReverb.h"

#include "engine/AudioMath.h"
#include "engine/CompilerHints.h"

// The reverb's per-sample steps in front of and behind the lines, inlined into each path's loop
// (reverb/FdnReverbLineLanes.h; all built without fused multiply-adds).

namespace FdnReverbConstants
{
constexpr float injectGain = 0.2121f;
constexpr float outputScale = 0.35355338f; // 1 / sqrt (8): eight lines per side
} // namespace FdnReverbConstants

KELVO_ALWAYS_INLINE void FdnReverb::smoothSharedSettings() noexcept
{
    const float c = smoothingCoeff;
    AudioMath::glideTowards (current.highPassCoeff, targets.highPassCoeff, c);
    AudioMath::glideTowards (current.modDepth, targets.modDepth, c);
    AudioMath::glideTowards (current.earlyLevel, targets.earlyLevel, c);
    AudioMath::glideTowards (current.width, targets.width, c);
    AudioMath::glideTowards (current.loopDrive, targets.loopDrive, c);
    AudioMath::glideTowards (current.dryGain, targets.dryGain, c);
    AudioMath::glideTowards (current.wetGain, targets.wetGain, c);
    AudioMath::glideTowards (current.preDelay, targets.preDelay, preDelaySmoothingCoeff);
}

// Whether the settings every line shares are the same in a and b.
KELVO_ALWAYS_INLINE bool FdnReverb::sharedSettingsEqual (const Settings& a, const Settings& b) noexcept
{
    return a.highPassCoeff == b.highPassCoeff && a.preDelay == b.preDelay && a.modDepth == b.modDepth
        && a.earlyLevel == b.earlyLevel && a.width == b.width && a.loopDrive == b.loopDrive && a.dryGain == b.dryGain
        && a.wetGain == b.wetGain;
}

// Everything in front of the lines for one sample: the shared settings' smoothing, the
// pre-delay, the diffusers and the early reflections. Returns what is injected
// into the lines; sines are the modulators' values for this sample.
KELVO_ALWAYS_INLINE float FdnReverb::frontSample (float inL, float inR, const double* sines) noexcept
{
    smoothSharedSettings();

    const int preDelaySize = static_cast<int> (preDelayLine.size());
    float* const preDelayData = preDelayLine.data();
    preDelayData[preDelayWritePos] = (inL + inR) * 0.5f;
    float x = AudioMath::readInterpolated (preDelayData, preDelaySize, preDelayWritePos, current.preDelay);
    if (++preDelayWritePos >= preDelaySize)
        preDelayWritePos = 0;

    for (int k = 0; k < numDiffusers; ++k)
    {
        float* const data = allpassLines[k].data();
        const int size = static_cast<int> (allpassLines[k].size());
        const float d = static_cast<float> (sines[k]) * allpassModDepth + static_cast<float> (allpassLength[k]);
        const float delayed = AudioMath::readInterpolated (data, size, allpassWritePos[k], d);
        const float y = delayed - 0.4f * x;
        data[allpassWritePos[k]] = x + 0.4f * y;
        if (++allpassWritePos[k] >= size)
            allpassWritePos[k] = 0;
        x = y;
    }

    const int earlySize = static_cast<int> (earlyLine.size());
    float* const earlyData = earlyLine.data();
    earlyData[earlyWritePos] = x;
    float earlySum = 0.0f;
    for (int t = 0; t < numEarlyTaps; ++t)
    {
        int index = earlyWritePos - earlyTapDelay[t];
        if (index < 0)
            index += earlySize;
        earlySum += earlyTapGain[t] * earlyData[index];
    }
    const float er = current.earlyLevel * earlySum;
    if (++earlyWritePos >= earlySize)
        earlyWritePos = 0;

    return (x + er) * FdnReverbConstants::injectGain;
}

// Even lines to the left, odd to the right, summed in line order.
KELVO_ALWAYS_INLINE void FdnReverb::outputSample (
    const float* v, float* left, float* right, int i, float inL, float inR) noexcept
{
    float sumL = 0.0f;
    float sumR = 0.0f;
    for (int n = 0; n < numLines; n += 2)
    {
        sumL += v[n];
        sumR += v[n + 1];
    }

    const float wl = sumL * FdnReverbConstants::outputScale;
    const float wr = sumR * FdnReverbConstants::outputScale;
    const float mid = (wl + wr) * 0.5f;
    const float side = (wl - wr) * 0.5f * current.width;
    lastWetLeft = mid + side;
    lastWetRight = mid - side;

    left[i] = lastWetLeft * current.wetGain + inL * current.dryGain;
    if (right != nullptr)
        right[i] = lastWetRight * current.wetGain + inR * current.dryGain;
}
