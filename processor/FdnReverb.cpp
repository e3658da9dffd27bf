#include "processor/FdnReverb.h"

#include "engine/AudioLimits.h"
#include "engine/AudioMath.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#define KELVO_TARGET(isa) __attribute__ ((target (isa)))
#define KELVO_ALWAYS_INLINE inline __attribute__ ((always_inline))

namespace
{
constexpr double diffuserTimesMs[FdnReverb::numDiffusers] = { 3.3, 5.1, 7.3, 11.3 };
constexpr double diffuserRatesHz[FdnReverb::numDiffusers] = { 0.71, 0.97, 1.31, 1.53 };
constexpr double earlyTapTimesMs[FdnReverb::numEarlyTaps] = { 3.1, 5.3, 8.7, 11.9 };
constexpr double lineRatesHz[FdnReverb::numLines]
    = { 0.17, 0.23, 0.29, 0.31, 0.37, 0.41, 0.43, 0.47, 0.53, 0.59, 0.61, 0.67, 0.71, 0.73, 0.79, 0.83 };

// Points at size 0, 0.2, 0.4, 0.6, 0.8 and 1.
constexpr float decayTimeCurve[6] = { 0.271f, 0.48f, 0.759f, 1.156f, 1.606f, 2.32f };
constexpr float wetLevelCurve[6] = { 4.396f, 3.868f, 3.462f, 3.139f, 2.932f, 2.758f };

constexpr float injectGain = 0.2121f;
constexpr float outputScale = 0.35355338f; // 1 / sqrt (8): eight lines per side

float readCurve (const float (&curve)[6], float size) noexcept
{
    const float x = 5.0f * size;
    const int i = std::min (static_cast<int> (x), 4);
    return curve[i] + (curve[i + 1] - curve[i]) * (x - static_cast<float> (i));
}

bool isPrime (int n) noexcept
{
    if (n < 2)
        return false;
    for (int d = 2; d <= n / d; ++d)
        if (n % d == 0)
            return false;
    return true;
}

int primeAtLeast (int n) noexcept
{
    while (!isPrime (n))
        ++n;
    return n;
}

int roundToInt (double value) noexcept
{
    return static_cast<int> (std::round (value));
}

// Natural-order Walsh-Hadamard transform divided by 4: orthonormal for 16 values.
inline void hadamard16 (float* v) noexcept
{
    for (int h = 1; h < FdnReverb::numLines; h *= 2)
        for (int g = 0; g < FdnReverb::numLines; g += 2 * h)
            for (int i = g; i < g + h; ++i)
            {
                const float a = v[i];
                const float b = v[i + h];
                v[i] = a + b;
                v[i + h] = a - b;
            }

    for (int n = 0; n < FdnReverb::numLines; ++n)
        v[n] *= 0.25f;
}
} // namespace

FdnReverb::FdnReverb()
{
    useSimdPath (bestSimdPath());
}

void FdnReverb::prepare (double newSampleRate)
{
    // An infinite rate would make every length undefined: it counts like NaN.
    sampleRate = AudioLimits::usableSampleRate (newSampleRate, 8000.0);
    const double fs = sampleRate;

    lineModMax = static_cast<float> (fs * 0.0012);
    const int lineHeadroom = static_cast<int> (std::ceil (lineModMax)) + 8;

    for (int n = 0; n < numLines; ++n)
    {
        const double base = std::round (0.014 * std::pow (3.142857142857143, n / 15.0) * fs);
        int length = primeAtLeast (std::max (static_cast<int> (base), 64));
        if (n > 0 && length <= lineLength[n - 1])
            length = primeAtLeast (lineLength[n - 1] + 1);

        lineLength[n] = length;
        lineBufferSize[n] = length + lineHeadroom;
        lineOffset[n] = n > 0 ? lineOffset[n - 1] + lineBufferSize[n - 1] : 0;
        lineWritePos[n] = 0;
    }
    lineStorage.assign (static_cast<size_t> (lineOffset[numLines - 1] + lineBufferSize[numLines - 1]), 0.0f);

    allpassModDepth = static_cast<float> (fs * 0.0003);
    const int allpassHeadroom = static_cast<int> (std::ceil (allpassModDepth)) + 6;

    for (int k = 0; k < numDiffusers; ++k)
    {
        allpassLength[k] = primeAtLeast (std::max (8, roundToInt (diffuserTimesMs[k] * 0.6 * 0.001 * fs)));
        allpassLines[k].assign (static_cast<size_t> (allpassLength[k] + allpassHeadroom), 0.0f);
        allpassWritePos[k] = 0;
        modulators.setLane (k, 0.31 * k, diffuserRatesHz[k] / fs);
    }

    preDelayLine.assign (static_cast<size_t> (std::max (1, roundToInt (0.06 * fs)) + 4), 0.0f);
    preDelayWritePos = 0;

    const int earlyLength = std::max (1, roundToInt (0.03 * fs));
    earlyLine.assign (static_cast<size_t> (earlyLength + 4), 0.0f);
    earlyWritePos = 0;
    for (int t = 0; t < numEarlyTaps; ++t)
    {
        earlyTapDelay[t] = std::min (earlyLength, std::max (1, roundToInt (earlyTapTimesMs[t] * 0.001 * fs)));
        earlyTapGain[t] = 0.55f / (1.0f + 0.6f * static_cast<float> (t));
    }

    for (int n = 0; n < numLines; ++n)
        modulators.setLane (numDiffusers + n, n / 16.0, lineRatesHz[n] / fs);

    smoothingCoeff = AudioMath::onePoleCoefficient (0.02f, fs);
    preDelaySmoothingCoeff = AudioMath::onePoleCoefficient (0.15f, fs);

    primed = false;
    reset();
}


void FdnReverb::reset() noexcept
{
    clearSignal();

    for (int n = 0; n < numLines; ++n)
    {
        lineWritePos[n] = 0;
        lineDelay[n] = static_cast<float> (lineLength[n]);
        modulators.setPhase (numDiffusers + n, n / 16.0);
    }

    for (int k = 0; k < numDiffusers; ++k)
        allpassWritePos[k] = 0;

    preDelayWritePos = 0;
    earlyWritePos = 0;

    // A cleared network is silence already.
    quietSamples = restSpan();
}

void FdnReverb::clearSignal() noexcept
{
    std::fill (lineStorage.begin(), lineStorage.end(), 0.0f);
    for (int n = 0; n < numLines; ++n)
    {
        dampState[n] = 0.0f;
        highPassState[n] = 0.0f;
    }

    for (auto& line : allpassLines)
        std::fill (line.begin(), line.end(), 0.0f);

    std::fill (preDelayLine.begin(), preDelayLine.end(), 0.0f);
    std::fill (earlyLine.begin(), earlyLine.end(), 0.0f);
    lastWetLeft = 0.0f;
    lastWetRight = 0.0f;
}

int FdnReverb::restSpan() const noexcept
{
    int span = std::max (static_cast<int> (preDelayLine.size()), static_cast<int> (earlyLine.size()));
    for (int n = 0; n < numLines; ++n)
        span = std::max (span, lineBufferSize[n]);
    for (const auto& line : allpassLines)
        span = std::max (span, static_cast<int> (line.size()));
    return span;
}

namespace
{
// Largest magnitude among the last numSamples values written before writePos.
float peakBefore (const float* data, int size, int writePos, int numSamples) noexcept
{
    const int count = std::min (numSamples, size);
    float peak = 0.0f;

    const int firstRun = std::min (count, writePos);
    for (int i = writePos - firstRun; i < writePos; ++i)
        peak = std::max (peak, std::abs (data[i]));
    for (int i = size - (count - firstRun); i < size; ++i)
        peak = std::max (peak, std::abs (data[i]));
    return peak;
}

bool isSilent (const float* left, const float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        if (left[i] != 0.0f || (right != nullptr && right[i] != 0.0f))
            return false;
    return true;
}
} // namespace

float FdnReverb::peakOfLastWrites (int numSamples) const noexcept
{
    float peak = peakBefore (earlyLine.data(), static_cast<int> (earlyLine.size()), earlyWritePos, numSamples);
    for (int n = 0; n < numLines; ++n)
    {
        peak = std::max (peak, peakBefore (lineStorage.data() + lineOffset[n], lineBufferSize[n], lineWritePos[n], numSamples));
        peak = std::max ({ peak, std::abs (dampState[n]), std::abs (highPassState[n]) });
    }
    for (int k = 0; k < numDiffusers; ++k)
        peak = std::max (peak, peakBefore (
            allpassLines[k].data(), static_cast<int> (allpassLines[k].size()), allpassWritePos[k], numSamples));
    return peak;
}

void FdnReverb::advanceLineDelays (const double* lineSines) noexcept
{
    const float modDepth = current.modDepth;
    for (int n = 0; n < numLines; ++n)
    {
        const float target = static_cast<float> (lineLength[n]) + static_cast<float> (lineSines[n]) * modDepth;
        lineDelay[n] += (target - lineDelay[n]) * smoothingCoeff;
    }
}

void FdnReverb::rest (int numSamples) noexcept
{
    if (!resting)
    {
        clearSignal();
        resting = true;
    }

    // Once a sample's smoothing changes nothing, no later one in this block will.
    int i = 0;
    for (bool settled = false; i < numSamples && !settled; ++i)
    {
        const Settings before = current;
        smoothSettings();
        settled = std::equal (before.feedback.begin(), before.feedback.end(), current.feedback.begin())
               && std::equal (before.dampCoeff.begin(), before.dampCoeff.end(), current.dampCoeff.begin())
               && before.highPassCoeff == current.highPassCoeff && before.preDelay == current.preDelay
               && before.modDepth == current.modDepth && before.earlyLevel == current.earlyLevel
               && before.width == current.width && before.loopDrive == current.loopDrive
               && before.dryGain == current.dryGain && before.wetGain == current.wetGain;
        advanceLineDelays (modulators.advance() + numDiffusers);
    }

    (this->*restLines) (numSamples - i);

    // Zeros over zeros: only the positions move.
    auto moved = [numSamples] (int position, int size) noexcept
    { return static_cast<int> ((static_cast<long long> (position) + numSamples) % size); };
    for (int n = 0; n < numLines; ++n)
        lineWritePos[n] = moved (lineWritePos[n], lineBufferSize[n]);
    for (int k = 0; k < numDiffusers; ++k)
        allpassWritePos[k] = moved (allpassWritePos[k], static_cast<int> (allpassLines[k].size()));
    preDelayWritePos = moved (preDelayWritePos, static_cast<int> (preDelayLine.size()));
    earlyWritePos = moved (earlyWritePos, static_cast<int> (earlyLine.size()));
}

void FdnReverb::computeTargets (float size, float mix) noexcept
{
    // The same controls (bit for bit) give the same targets: only a change needs the sums below.
    if (primed && std::memcmp (&size, &lastSize, sizeof (float)) == 0 && std::memcmp (&mix, &lastMix, sizeof (float)) == 0)
        return;
    lastSize = size;
    lastMix = mix;

    const float s = AudioMath::clampUnit (size);
    const float m = AudioMath::clampUnit (mix);
    const float fs = static_cast<float> (sampleRate);
    const float maxFrequency = 0.45f * fs;

    const float decayTime = readCurve (decayTimeCurve, s);
    const float wetLevel = readCurve (wetLevelCurve, s);
    const float dampBase = (9000.0f - 2500.0f * s) * 0.85f;

    for (int n = 0; n < numLines; ++n)
    {
        const float spread = 1.0f + (2.0f * static_cast<float> (n) / 15.0f - 1.0f) * 0.12f;
        const float exponent = -3.0f * static_cast<float> (lineLength[n]) / fs / (decayTime * spread);
        targets.feedback[n] = std::clamp (std::pow (10.0f, exponent), 0.0f, 0.999f);

        const int j = (5 * n) % 16;
        const float fc = std::clamp (
            dampBase * (1.0f + (2.0f * static_cast<float> (j) / 15.0f - 1.0f) * 0.25f), 10.0f, maxFrequency);
        targets.dampCoeff[n] = 1.0f - std::exp (-AudioMath::twoPi * fc / fs);
    }

    const float highPassFrequency = std::clamp (140.0f + 40.0f * s, 10.0f, maxFrequency);
    targets.highPassCoeff = 1.0f - std::exp (-AudioMath::twoPi * highPassFrequency / fs);

    const double maxPreDelay = static_cast<double> (preDelayLine.size()) - 4.0;
    targets.preDelay = static_cast<float> (std::clamp ((0.01 + 0.025 * s) * sampleRate, 1.0, maxPreDelay));

    targets.modDepth = (0.35f + 0.65f * s) * lineModMax;
    targets.earlyLevel = 0.08f + 0.2f * s;
    targets.width = 0.9f + 0.1f * s;
    targets.loopDrive = 1.0f + 0.4f * s;
    targets.dryGain = std::cos (0.46f * m);
    targets.wetGain = wetLevel * std::sin (0.46f * m);

    if (!primed)
    {
        current = targets;
        primed = true;
    }
}

KELVO_ALWAYS_INLINE void FdnReverb::smoothSharedSettings() noexcept
{
    const float c = smoothingCoeff;
    current.highPassCoeff += (targets.highPassCoeff - current.highPassCoeff) * c;
    current.modDepth += (targets.modDepth - current.modDepth) * c;
    current.earlyLevel += (targets.earlyLevel - current.earlyLevel) * c;
    current.width += (targets.width - current.width) * c;
    current.loopDrive += (targets.loopDrive - current.loopDrive) * c;
    current.dryGain += (targets.dryGain - current.dryGain) * c;
    current.wetGain += (targets.wetGain - current.wetGain) * c;
    current.preDelay += (targets.preDelay - current.preDelay) * preDelaySmoothingCoeff;
}

void FdnReverb::smoothSettings() noexcept
{
    const float c = smoothingCoeff;
    for (int n = 0; n < numLines; ++n)
        current.feedback[n] += (targets.feedback[n] - current.feedback[n]) * c;
    for (int n = 0; n < numLines; ++n)
        current.dampCoeff[n] += (targets.dampCoeff[n] - current.dampCoeff[n]) * c;

    smoothSharedSettings();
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

    return (x + er) * injectGain;
}

// Even lines to the left, odd to the right, summed in line order.
KELVO_ALWAYS_INLINE void FdnReverb::outputSample (const float* v, float* left, float* right, int i, float inL, float inR) noexcept
{
    float sumL = 0.0f;
    float sumR = 0.0f;
    for (int n = 0; n < numLines; n += 2)
    {
        sumL += v[n];
        sumR += v[n + 1];
    }

    const float wl = sumL * outputScale;
    const float wr = sumR * outputScale;
    const float mid = (wl + wr) * 0.5f;
    const float side = (wl - wr) * 0.5f * current.width;
    lastWetLeft = mid + side;
    lastWetRight = mid - side;

    left[i] = lastWetLeft * current.wetGain + inL * current.dryGain;
    if (right != nullptr)
        right[i] = lastWetRight * current.wetGain + inR * current.dryGain;
}

void FdnReverb::processLinesGeneric (float* left, float* right, int numSamples) noexcept
{
    float* const storage = lineStorage.data();
    alignas (32) float injectSign[numLines];
    for (int n = 0; n < numLines; ++n)
        injectSign[n] = (n & 1) == 0 ? 1.0f : -1.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = left[i];
        const float inR = right != nullptr ? right[i] : inL;
        for (int n = 0; n < numLines; ++n)
            current.feedback[n] += (targets.feedback[n] - current.feedback[n]) * smoothingCoeff;
        for (int n = 0; n < numLines; ++n)
            current.dampCoeff[n] += (targets.dampCoeff[n] - current.dampCoeff[n]) * smoothingCoeff;
        const double* sines = modulators.advance();
        const float inject = frontSample (inL, inR, sines);

        advanceLineDelays (sines + numDiffusers);

        alignas (32) float v[numLines];
        for (int n = 0; n < numLines; ++n)
            v[n] = AudioMath::readInterpolated (
                storage + lineOffset[n], lineBufferSize[n], lineWritePos[n], lineDelay[n]);

        hadamard16 (v);

        const float drive = current.loopDrive;
        alignas (32) float feedbackOut[numLines];
        for (int n = 0; n < numLines; ++n)
        {
            dampState[n] += (v[n] - dampState[n]) * current.dampCoeff[n];
            highPassState[n] += (dampState[n] - highPassState[n]) * current.highPassCoeff;
            float y = (dampState[n] - highPassState[n]) * drive;
            y = std::clamp (y, -3.0f, 3.0f);
            y = AudioMath::rationalTanh (y) / drive;
            feedbackOut[n] = y * current.feedback[n] + injectSign[n] * inject;
        }

        for (int n = 0; n < numLines; ++n)
        {
            storage[lineOffset[n] + lineWritePos[n]] = feedbackOut[n];
            if (++lineWritePos[n] >= lineBufferSize[n])
                lineWritePos[n] = 0;
        }

        outputSample (v, left, right, i, inL, inR);
    }
}

void FdnReverb::restLinesGeneric (int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        advanceLineDelays (modulators.advance() + numDiffusers);
}

// The vector paths do the lines' arithmetic of the generic path lane for lane, in
// the same order and without fused multiply-adds (the file is built with
// -ffp-contract=off), so they round the same: min and max take their operands in
// the order that gives std::clamp's answer, NaN included, and the Hadamard
// butterfly forms every a + b and a - b from the same two values.

KELVO_TARGET ("avx2") void FdnReverb::restLinesAvx2 (int numSamples) noexcept
{
    const __m256 smoothing = _mm256_set1_ps (smoothingCoeff);
    const __m256 modDepth = _mm256_set1_ps (current.modDepth);
    __m256 base[2], delay[2];
    for (int h = 0; h < 2; ++h)
    {
        base[h] = _mm256_cvtepi32_ps (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (lineLength.data() + 8 * h)));
        delay[h] = _mm256_load_ps (lineDelay.data() + 8 * h);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const double* lineSines = modulators.advanceAvx2Inline() + numDiffusers;
        for (int h = 0; h < 2; ++h)
        {
            const __m256 sines = _mm256_set_m128 (
                _mm256_cvtpd_ps (_mm256_loadu_pd (lineSines + 8 * h + 4)), _mm256_cvtpd_ps (_mm256_loadu_pd (lineSines + 8 * h)));
            const __m256 target = _mm256_add_ps (base[h], _mm256_mul_ps (sines, modDepth));
            delay[h] = _mm256_add_ps (delay[h], _mm256_mul_ps (_mm256_sub_ps (target, delay[h]), smoothing));
        }
    }

    for (int h = 0; h < 2; ++h)
        _mm256_store_ps (lineDelay.data() + 8 * h, delay[h]);
}

KELVO_TARGET ("avx2") void FdnReverb::processLinesAvx2 (float* left, float* right, int numSamples) noexcept
{
    float* const storage = lineStorage.data();
    const __m256 one = _mm256_set1_ps (1.0f);
    const __m256 quarter = _mm256_set1_ps (0.25f);
    const __m256 lowClamp = _mm256_set1_ps (-3.0f);
    const __m256 highClamp = _mm256_set1_ps (3.0f);
    const __m256 c27 = _mm256_set1_ps (27.0f);
    const __m256 c9 = _mm256_set1_ps (9.0f);
    const __m256 sign = _mm256_setr_ps (1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f);
    const __m256 smoothing = _mm256_set1_ps (smoothingCoeff);
    const __m256i oneInt = _mm256_set1_epi32 (1);

    __m256 base[2], maxDelay[2], delay[2], damp[2], highPass[2];
    __m256 feedback[2], feedbackTarget[2], dampCoeff[2], dampTarget[2];
    __m256i size[2], offset[2], writePos[2];
    for (int h = 0; h < 2; ++h)
    {
        const int n = 8 * h;
        feedback[h] = _mm256_loadu_ps (current.feedback.data() + n);
        feedbackTarget[h] = _mm256_loadu_ps (targets.feedback.data() + n);
        dampCoeff[h] = _mm256_loadu_ps (current.dampCoeff.data() + n);
        dampTarget[h] = _mm256_loadu_ps (targets.dampCoeff.data() + n);
        size[h] = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (lineBufferSize.data() + n));
        offset[h] = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (lineOffset.data() + n));
        writePos[h] = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (lineWritePos.data() + n));
        base[h] = _mm256_cvtepi32_ps (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (lineLength.data() + n)));
        maxDelay[h] = _mm256_cvtepi32_ps (_mm256_sub_epi32 (size[h], _mm256_set1_epi32 (2)));
        delay[h] = _mm256_load_ps (lineDelay.data() + n);
        damp[h] = _mm256_load_ps (dampState.data() + n);
        highPass[h] = _mm256_load_ps (highPassState.data() + n);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = left[i];
        const float inR = right != nullptr ? right[i] : inL;
        const double* sines = modulators.advanceAvx2Inline();
        const double* lineSines = sines + numDiffusers;
        for (int h = 0; h < 2; ++h)
        {
            feedback[h] = _mm256_add_ps (feedback[h], _mm256_mul_ps (_mm256_sub_ps (feedbackTarget[h], feedback[h]), smoothing));
            dampCoeff[h] = _mm256_add_ps (dampCoeff[h], _mm256_mul_ps (_mm256_sub_ps (dampTarget[h], dampCoeff[h]), smoothing));
        }
        const __m256 inject = _mm256_set1_ps (frontSample (inL, inR, sines));
        const __m256 modDepth = _mm256_set1_ps (current.modDepth);

        __m256 v[2];
        for (int h = 0; h < 2; ++h)
        {
            const __m256 sines = _mm256_set_m128 (
                _mm256_cvtpd_ps (_mm256_loadu_pd (lineSines + 8 * h + 4)), _mm256_cvtpd_ps (_mm256_loadu_pd (lineSines + 8 * h)));
            const __m256 target = _mm256_add_ps (base[h], _mm256_mul_ps (sines, modDepth));
            delay[h] = _mm256_add_ps (delay[h], _mm256_mul_ps (_mm256_sub_ps (target, delay[h]), smoothing));

            const __m256 d = _mm256_min_ps (_mm256_max_ps (delay[h], one), maxDelay[h]);
            const __m256i k = _mm256_cvttps_epi32 (d);
            const __m256 f = _mm256_sub_ps (d, _mm256_cvtepi32_ps (k));
            __m256i a = _mm256_sub_epi32 (writePos[h], k);
            a = _mm256_add_epi32 (a, _mm256_and_si256 (_mm256_srai_epi32 (a, 31), size[h]));
            __m256i b = _mm256_sub_epi32 (a, oneInt);
            b = _mm256_add_epi32 (b, _mm256_and_si256 (_mm256_srai_epi32 (b, 31), size[h]));
            const __m256 va = _mm256_i32gather_ps (storage, _mm256_add_epi32 (offset[h], a), 4);
            const __m256 vb = _mm256_i32gather_ps (storage, _mm256_add_epi32 (offset[h], b), 4);
            v[h] = _mm256_add_ps (_mm256_mul_ps (va, _mm256_sub_ps (one, f)), _mm256_mul_ps (vb, f));
        }

        for (int h = 0; h < 2; ++h)
        {
            __m256 x = v[h];
            __m256 p = _mm256_permute_ps (x, 0xB1);
            x = _mm256_blend_ps (_mm256_add_ps (x, p), _mm256_sub_ps (p, x), 0xAA);
            p = _mm256_permute_ps (x, 0x4E);
            x = _mm256_blend_ps (_mm256_add_ps (x, p), _mm256_sub_ps (p, x), 0xCC);
            p = _mm256_permute2f128_ps (x, x, 0x01);
            v[h] = _mm256_blend_ps (_mm256_add_ps (x, p), _mm256_sub_ps (p, x), 0xF0);
        }
        const __m256 low = _mm256_add_ps (v[0], v[1]);
        const __m256 high = _mm256_sub_ps (v[0], v[1]);
        v[0] = _mm256_mul_ps (low, quarter);
        v[1] = _mm256_mul_ps (high, quarter);

        const __m256 drive = _mm256_set1_ps (current.loopDrive);
        const __m256 highPassCoeff = _mm256_set1_ps (current.highPassCoeff);
        alignas (32) float out[numLines];
        for (int h = 0; h < 2; ++h)
        {
            damp[h] = _mm256_add_ps (damp[h], _mm256_mul_ps (_mm256_sub_ps (v[h], damp[h]), dampCoeff[h]));
            highPass[h] = _mm256_add_ps (highPass[h], _mm256_mul_ps (_mm256_sub_ps (damp[h], highPass[h]), highPassCoeff));
            __m256 y = _mm256_mul_ps (_mm256_sub_ps (damp[h], highPass[h]), drive);
            y = _mm256_min_ps (highClamp, _mm256_max_ps (lowClamp, y));
            const __m256 square = _mm256_mul_ps (y, y);
            y = _mm256_div_ps (_mm256_mul_ps (y, _mm256_add_ps (c27, square)), _mm256_add_ps (c27, _mm256_mul_ps (c9, square)));
            y = _mm256_div_ps (y, drive);
            _mm256_store_ps (out + 8 * h, _mm256_add_ps (_mm256_mul_ps (y, feedback[h]), _mm256_mul_ps (sign, inject)));
        }

        alignas (32) int index[numLines];
        for (int h = 0; h < 2; ++h)
            _mm256_store_si256 (reinterpret_cast<__m256i*> (index + 8 * h), _mm256_add_epi32 (offset[h], writePos[h]));
        for (int n = 0; n < numLines; ++n)
            storage[index[n]] = out[n];
        for (int h = 0; h < 2; ++h)
        {
            const __m256i next = _mm256_add_epi32 (writePos[h], oneInt);
            writePos[h] = _mm256_and_si256 (next, _mm256_cmpgt_epi32 (size[h], next));
        }

        alignas (32) float lines[numLines];
        _mm256_store_ps (lines, v[0]);
        _mm256_store_ps (lines + 8, v[1]);
        outputSample (lines, left, right, i, inL, inR);
    }

    for (int h = 0; h < 2; ++h)
    {
        const int n = 8 * h;
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (lineWritePos.data() + n), writePos[h]);
        _mm256_store_ps (lineDelay.data() + n, delay[h]);
        _mm256_store_ps (dampState.data() + n, damp[h]);
        _mm256_store_ps (highPassState.data() + n, highPass[h]);
        _mm256_storeu_ps (current.feedback.data() + n, feedback[h]);
        _mm256_storeu_ps (current.dampCoeff.data() + n, dampCoeff[h]);
    }
}

// GCC 12's AVX-512 intrinsics seed their results with an "undefined" vector that
// its own uninitialised-use warnings then flag; nothing here reads one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace
{
// One stage of the butterfly: lane n meets lane partner[n]; the lanes in upper take
// a - b (their partner's value minus their own), the others a + b.
KELVO_TARGET ("avx512f") KELVO_ALWAYS_INLINE __m512 butterfly (__m512 x, __m512i partner, __mmask16 upper) noexcept
{
    const __m512 p = _mm512_permutexvar_ps (partner, x);
    return _mm512_mask_blend_ps (upper, _mm512_add_ps (x, p), _mm512_sub_ps (p, x));
}
} // namespace

KELVO_TARGET ("avx512f") void FdnReverb::restLinesAvx512 (int numSamples) noexcept
{
    const __m512 smoothing = _mm512_set1_ps (smoothingCoeff);
    const __m512 modDepth = _mm512_set1_ps (current.modDepth);
    const __m512 base = _mm512_cvtepi32_ps (_mm512_loadu_si512 (lineLength.data()));
    __m512 delay = _mm512_loadu_ps (lineDelay.data());

    for (int i = 0; i < numSamples; ++i)
    {
        const double* lineSines = modulators.advanceAvx512Inline() + numDiffusers;
        const __m256 sinesLow = _mm512_cvtpd_ps (_mm512_loadu_pd (lineSines));
        const __m256 sinesHigh = _mm512_cvtpd_ps (_mm512_loadu_pd (lineSines + 8));
        const __m512 sines = _mm512_castpd_ps (_mm512_insertf64x4 (
            _mm512_castps_pd (_mm512_castps256_ps512 (sinesLow)), _mm256_castps_pd (sinesHigh), 1));
        const __m512 target = _mm512_add_ps (base, _mm512_mul_ps (sines, modDepth));
        delay = _mm512_add_ps (delay, _mm512_mul_ps (_mm512_sub_ps (target, delay), smoothing));
    }

    _mm512_storeu_ps (lineDelay.data(), delay);
}

KELVO_TARGET ("avx512f") void FdnReverb::processLinesAvx512 (float* left, float* right, int numSamples) noexcept
{
    float* const storage = lineStorage.data();
    const __m512 one = _mm512_set1_ps (1.0f);
    const __m512 quarter = _mm512_set1_ps (0.25f);
    const __m512 lowClamp = _mm512_set1_ps (-3.0f);
    const __m512 highClamp = _mm512_set1_ps (3.0f);
    const __m512 c27 = _mm512_set1_ps (27.0f);
    const __m512 c9 = _mm512_set1_ps (9.0f);
    const __m512 sign = _mm512_setr_ps (
        1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f);
    const __m512 smoothing = _mm512_set1_ps (smoothingCoeff);
    const __m512i oneInt = _mm512_set1_epi32 (1);
    const __m512i zeroInt = _mm512_setzero_si512();

    // Lane n's partner in butterfly stage h is lane n ^ h; the lanes with bit h set take a - b.
    const __m512i partner1 = _mm512_setr_epi32 (1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
    const __m512i partner2 = _mm512_setr_epi32 (2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13);
    const __m512i partner4 = _mm512_setr_epi32 (4, 5, 6, 7, 0, 1, 2, 3, 12, 13, 14, 15, 8, 9, 10, 11);
    const __m512i partner8 = _mm512_setr_epi32 (8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7);

    const __m512i size = _mm512_loadu_si512 (lineBufferSize.data());
    const __m512i offset = _mm512_loadu_si512 (lineOffset.data());
    const __m512 base = _mm512_cvtepi32_ps (_mm512_loadu_si512 (lineLength.data()));
    const __m512 maxDelay = _mm512_cvtepi32_ps (_mm512_sub_epi32 (size, _mm512_set1_epi32 (2)));
    __m512i writePos = _mm512_loadu_si512 (lineWritePos.data());
    __m512 delay = _mm512_loadu_ps (lineDelay.data());
    __m512 damp = _mm512_loadu_ps (dampState.data());
    __m512 highPass = _mm512_loadu_ps (highPassState.data());
    __m512 feedback = _mm512_loadu_ps (current.feedback.data());
    __m512 dampCoeff = _mm512_loadu_ps (current.dampCoeff.data());
    const __m512 feedbackTarget = _mm512_loadu_ps (targets.feedback.data());
    const __m512 dampTarget = _mm512_loadu_ps (targets.dampCoeff.data());

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = left[i];
        const float inR = right != nullptr ? right[i] : inL;
        const double* modSines = modulators.advanceAvx512Inline();
        const double* lineSines = modSines + numDiffusers;
        feedback = _mm512_add_ps (feedback, _mm512_mul_ps (_mm512_sub_ps (feedbackTarget, feedback), smoothing));
        dampCoeff = _mm512_add_ps (dampCoeff, _mm512_mul_ps (_mm512_sub_ps (dampTarget, dampCoeff), smoothing));
        const __m512 inject = _mm512_set1_ps (frontSample (inL, inR, modSines));

        const __m256 sinesLow = _mm512_cvtpd_ps (_mm512_loadu_pd (lineSines));
        const __m256 sinesHigh = _mm512_cvtpd_ps (_mm512_loadu_pd (lineSines + 8));
        const __m512 sines = _mm512_castpd_ps (_mm512_insertf64x4 (
            _mm512_castps_pd (_mm512_castps256_ps512 (sinesLow)), _mm256_castps_pd (sinesHigh), 1));
        const __m512 target = _mm512_add_ps (base, _mm512_mul_ps (sines, _mm512_set1_ps (current.modDepth)));
        delay = _mm512_add_ps (delay, _mm512_mul_ps (_mm512_sub_ps (target, delay), smoothing));

        const __m512 d = _mm512_min_ps (_mm512_max_ps (delay, one), maxDelay);
        const __m512i k = _mm512_cvttps_epi32 (d);
        const __m512 f = _mm512_sub_ps (d, _mm512_cvtepi32_ps (k));
        __m512i a = _mm512_sub_epi32 (writePos, k);
        a = _mm512_mask_add_epi32 (a, _mm512_cmplt_epi32_mask (a, zeroInt), a, size);
        __m512i b = _mm512_sub_epi32 (a, oneInt);
        b = _mm512_mask_add_epi32 (b, _mm512_cmplt_epi32_mask (b, zeroInt), b, size);
        const __m512 va = _mm512_i32gather_ps (_mm512_add_epi32 (offset, a), storage, 4);
        const __m512 vb = _mm512_i32gather_ps (_mm512_add_epi32 (offset, b), storage, 4);
        __m512 v = _mm512_add_ps (_mm512_mul_ps (va, _mm512_sub_ps (one, f)), _mm512_mul_ps (vb, f));

        v = butterfly (v, partner1, 0xAAAA);
        v = butterfly (v, partner2, 0xCCCC);
        v = butterfly (v, partner4, 0xF0F0);
        v = butterfly (v, partner8, 0xFF00);
        v = _mm512_mul_ps (v, quarter);

        const __m512 drive = _mm512_set1_ps (current.loopDrive);
        damp = _mm512_add_ps (damp, _mm512_mul_ps (_mm512_sub_ps (v, damp), dampCoeff));
        highPass = _mm512_add_ps (
            highPass, _mm512_mul_ps (_mm512_sub_ps (damp, highPass), _mm512_set1_ps (current.highPassCoeff)));
        __m512 y = _mm512_mul_ps (_mm512_sub_ps (damp, highPass), drive);
        y = _mm512_min_ps (highClamp, _mm512_max_ps (lowClamp, y));
        const __m512 square = _mm512_mul_ps (y, y);
        y = _mm512_div_ps (_mm512_mul_ps (y, _mm512_add_ps (c27, square)), _mm512_add_ps (c27, _mm512_mul_ps (c9, square)));
        y = _mm512_div_ps (y, drive);
        const __m512 out = _mm512_add_ps (
            _mm512_mul_ps (y, feedback), _mm512_mul_ps (sign, inject));

        _mm512_i32scatter_ps (storage, _mm512_add_epi32 (offset, writePos), out, 4);
        const __m512i next = _mm512_add_epi32 (writePos, oneInt);
        writePos = _mm512_mask_mov_epi32 (next, _mm512_cmpge_epi32_mask (next, size), zeroInt);

        alignas (64) float lines[numLines];
        _mm512_store_ps (lines, v);
        outputSample (lines, left, right, i, inL, inR);
    }

    _mm512_storeu_si512 (lineWritePos.data(), writePos);
    _mm512_storeu_ps (lineDelay.data(), delay);
    _mm512_storeu_ps (dampState.data(), damp);
    _mm512_storeu_ps (highPassState.data(), highPass);
    _mm512_storeu_ps (current.feedback.data(), feedback);
    _mm512_storeu_ps (current.dampCoeff.data(), dampCoeff);
}

#pragma GCC diagnostic pop

FdnReverb::SimdPath FdnReverb::bestSimdPath() noexcept
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx512f"))
        return SimdPath::avx512;
    if (__builtin_cpu_supports ("avx2"))
        return SimdPath::avx2;
    return SimdPath::generic;
}

bool FdnReverb::useSimdPath (SimdPath path) noexcept
{
    if (static_cast<int> (path) > static_cast<int> (bestSimdPath()))
        return false;

    simdPath = path;
    modulators.useSimdPath (path);
    processLines = path == SimdPath::avx512 ? &FdnReverb::processLinesAvx512
                 : path == SimdPath::avx2   ? &FdnReverb::processLinesAvx2
                                            : &FdnReverb::processLinesGeneric;
    restLines = path == SimdPath::avx512 ? &FdnReverb::restLinesAvx512
              : path == SimdPath::avx2   ? &FdnReverb::restLinesAvx2
                                         : &FdnReverb::restLinesGeneric;
    return true;
}

void FdnReverb::process (float* left, float* right, int numSamples, float size, float mix) noexcept
{
    if (!isPrepared())
        return;

    computeTargets (size, mix);

    if (left == nullptr || numSamples <= 0)
        return;

    const bool silentInput = restingEnabled && isSilent (left, right, numSamples);
    if (silentInput && quietSamples >= restSpan())
    {
        // The output is the silent input: the wet part of a silent network is zero.
        rest (numSamples);
        return;
    }
    resting = false;

    (this->*processLines) (left, right, numSamples);

    if (silentInput)
    {
        const bool quiet = peakOfLastWrites (numSamples) <= restThreshold;
        quietSamples = quiet ? std::min (quietSamples + numSamples, restSpan()) : 0;
    }
    else
    {
        quietSamples = 0;
    }
}
