/*
 * Runs a stereo feedback-delay-network reverb. prepare sizes the prime-length delay lines, the
 * allpass diffusers, the pre-delay and the early-reflection line for the sample rate, and it must
 * run before process does anything. Each process call turns the size and mix controls into
 * targets, then hands the block to the line routine that useSimdPath picked through member
 * pointers. Silent input is tracked in quietSamples. Once every buffer has held only sub-threshold
 * writes for restSpan samples, rest replaces processing: it zeroes the network once and then only
 * advances the write positions.
 */
#include "processor/FdnReverb.h"

#include "engine/AudioLimits.h"
#include "engine/AudioMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Diffuser times in milliseconds. prepare scales them by 0.6 before rounding to a prime length.
constexpr double diffuserTimesMs[FdnReverb::numDiffusers] = { 3.3, 5.1, 7.3, 11.3 };
constexpr double diffuserRatesHz[FdnReverb::numDiffusers] = { 0.71, 0.97, 1.31, 1.53 };
constexpr double earlyTapTimesMs[FdnReverb::numEarlyTaps] = { 3.1, 5.3, 8.7, 11.9 };
constexpr double lineRatesHz[FdnReverb::numLines]
    = { 0.17, 0.23, 0.29, 0.31, 0.37, 0.41, 0.43, 0.47, 0.53, 0.59, 0.61, 0.67, 0.71, 0.73, 0.79, 0.83 };

// Points at size 0, 0.2, 0.4, 0.6, 0.8 and 1.
constexpr float decayTimeCurve[6] = { 0.271f, 0.48f, 0.759f, 1.156f, 1.606f, 2.32f };
constexpr float wetLevelCurve[6] = { 4.396f, 3.868f, 3.462f, 3.139f, 2.932f, 2.758f };

// Expects size already clamped to [0, 1]. Capping i at 4 keeps curve[i + 1] in range, so size 1
// gives x = 5, i = 4, and the result is exactly curve[5].
float readCurve (const float (&curve)[6], float size) noexcept
{
    const float x = 5.0f * size;
    const int i = std::min (static_cast<int> (x), 4);
    return curve[i] + (curve[i + 1] - curve[i]) * (x - static_cast<float> (i));
}

// Trial division up to the square root. Testing d <= n / d avoids overflowing d * d.
bool isPrime (int n) noexcept
{
    if (n < 2)
        return false;
    for (int d = 2; d <= n / d; ++d)
        if (n % d == 0)
            return false;
    return true;
}

// Steps upward to the next prime; for example, 64 gives 67.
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
} // namespace

FdnReverb::FdnReverb()
{
    // The faster build the CPU has: where AVX-512 is the best path, the AVX2 build (two vectors of eight
    // lines) measures faster than the AVX-512 one (one of sixteen), so that one runs; useSimdPath still
    // takes the AVX-512 build when asked, for its tests and benchmarks.
    const SimdPath path = SimdDispatch::pathForNewObjects();
    useSimdPath (path == SimdPath::avx512 ? SimdPath::avx2 : path);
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
        const double base = std::round (0.014 * AudioMath::pow (3.142857142857143, n / 15.0) * fs);
        int length = primeAtLeast (std::max (static_cast<int> (base), 64));
        // Keeps the lengths strictly increasing, so no two lines share a length even when rounding
        // or the 64-sample floor would make them equal.
        if (n > 0 && length <= lineLength[n - 1])
            length = primeAtLeast (lineLength[n - 1] + 1);

        lineLength[n] = length;
        // The headroom covers the modulated read, which reaches up to lineModMax (1.2 ms) beyond
        // the nominal length, plus eight guard samples.
        lineBufferSize[n] = length + lineHeadroom;
        // All lines are packed end to end in one lineStorage block. Line n starts where line n −
        // 1's buffer ends.
        lineOffset[n] = n > 0 ? lineOffset[n - 1] + lineBufferSize[n - 1] : 0;
        lineWritePos[n] = 0;
    }
    lineStorage.assign (static_cast<size_t> (lineOffset[numLines - 1] + lineBufferSize[numLines - 1]), 0.0f);

    allpassModDepth = static_cast<float> (fs * 0.0003);
    const int allpassHeadroom = static_cast<int> (std::ceil (allpassModDepth)) + 6;

    for (int k = 0; k < numDiffusers; ++k)
    {
        // Example at 48 kHz: 3.3 ms × 0.6 gives 95.04, which rounds to 95, and the next prime is
        // 97. The floor of 8 holds at very low rates.
        allpassLength[k] = primeAtLeast (std::max (8, roundToInt (diffuserTimesMs[k] * 0.6 * 0.001 * fs)));
        allpassLines[k].assign (static_cast<size_t> (allpassLength[k] + allpassHeadroom), 0.0f);
        allpassWritePos[k] = 0;
        // Modulator lanes 0 to numDiffusers − 1 belong to the diffusers; the delay lines use the
        // lanes after them.
        modulators.setLane (k, 0.31 * k, diffuserRatesHz[k] / fs);
    }

    // Holds up to 60 ms of pre-delay plus four guard samples. computeTargets subtracts those four
    // again to get the largest pre-delay.
    preDelayLine.assign (static_cast<size_t> (std::max (1, roundToInt (0.06 * fs)) + 4), 0.0f);
    preDelayWritePos = 0;

    const int earlyLength = std::max (1, roundToInt (0.03 * fs));
    earlyLine.assign (static_cast<size_t> (earlyLength + 4), 0.0f);
    earlyWritePos = 0;
    for (int t = 0; t < numEarlyTaps; ++t)
    {
        // Each tap lies between 1 and earlyLength samples. The gains fall as 0.55 / (1 + 0.6t):
        // 0.55, 0.344, 0.25 and so on.
        earlyTapDelay[t] = std::min (earlyLength, std::max (1, roundToInt (earlyTapTimesMs[t] * 0.001 * fs)));
        earlyTapGain[t] = 0.55f / (1.0f + 0.6f * static_cast<float> (t));
    }

    for (int n = 0; n < numLines; ++n)
        modulators.setLane (numDiffusers + n, n / 16.0, lineRatesHz[n] / fs);

    smoothingCoeff = AudioMath::onePoleCoefficient (0.02f, fs);
    preDelaySmoothingCoeff = AudioMath::onePoleCoefficient (0.15f, fs);

    // Clearing primed makes the next computeTargets copy its targets straight into current instead
    // of ramping from values meant for the old rate.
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
    // The longest buffer in the network. After this many consecutive quiet writes, every sample
    // still stored has passed the quiet check.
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

    // Reads backwards across the wrap. For example, with size 10, writePos 3 and 5 samples, it
    // scans indices 0 to 2 and then 8 to 9.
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
        peak = std::max (
            peak, peakBefore (lineStorage.data() + lineOffset[n], lineBufferSize[n], lineWritePos[n], numSamples));
        // The filter states feed the output too, so a loud state keeps the network from counting
        // as quiet even when the lines are small.
        peak = std::max ({ peak, std::abs (dampState[n]), std::abs (highPassState[n]) });
    }
    for (int k = 0; k < numDiffusers; ++k)
        peak = std::max (peak,
            peakBefore (
                allpassLines[k].data(), static_cast<int> (allpassLines[k].size()), allpassWritePos[k], numSamples));
    return peak;
}

void FdnReverb::rest (int numSamples) noexcept
{
    if (!resting)
    {
        // Zeroes the sub-threshold residue only on entering rest, so every resting block outputs
        // exactly the dry input.
        clearSignal();
        resting = true;
    }

    (this->*restLines) (numSamples);

    // Zeros over zeros: only the positions move.
    auto moved = [numSamples] (int position, int size) noexcept
    { return static_cast<int> ((static_cast<long long> (position) + numSamples) % size); };
    // The sum is taken in long long so that position + numSamples cannot overflow int before the
    // modulo.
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
    if (primed && std::memcmp (&size, &lastSize, sizeof (float)) == 0
        && std::memcmp (&mix, &lastMix, sizeof (float)) == 0)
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
        // Sets the gain for a 60 dB fall over the spread decay time. With 673 samples at 48 kHz, a
        // decay of 0.9575 s and a spread of 0.88, the exponent is about −0.0499 and the feedback
        // is about 0.891.
        const float exponent = -3.0f * static_cast<float> (lineLength[n]) / fs / (decayTime * spread);
        targets.feedback[n] = std::clamp (AudioMath::pow (10.0f, exponent), 0.0f, 0.999f);

        // Multiplying by 5 mod 16 scatters the damping offsets, so lines of neighbouring lengths
        // get cutoffs from different parts of the ±25 % range.
        const int j = (5 * n) % 16;
        const float fc = std::clamp (
            dampBase * (1.0f + (2.0f * static_cast<float> (j) / 15.0f - 1.0f) * 0.25f), 10.0f, maxFrequency);
        // One-pole lowpass coefficient 1 − e^(−2π fc / fs). Clamping fc to at most 0.45 fs keeps
        // it below 1.
        targets.dampCoeff[n] = 1.0f - AudioMath::exp (-AudioMath::twoPi * fc / fs);
    }

    const float highPassFrequency = std::clamp (140.0f + 40.0f * s, 10.0f, maxFrequency);
    targets.highPassCoeff = 1.0f - AudioMath::exp (-AudioMath::twoPi * highPassFrequency / fs);

    const double maxPreDelay = static_cast<double> (preDelayLine.size()) - 4.0;
    targets.preDelay = static_cast<float> (std::clamp ((0.01 + 0.025 * s) * sampleRate, 1.0, maxPreDelay));

    targets.modDepth = (0.35f + 0.65f * s) * lineModMax;
    targets.earlyLevel = 0.08f + 0.2f * s;
    targets.width = 0.9f + 0.1f * s;
    targets.loopDrive = 1.0f + 0.4f * s;
    // At full mix the angle is 0.46 rad, giving a dry gain of 0.896 and a wet sine factor of 0.444
    // before wetLevel scales it.
    targets.dryGain = AudioMath::cos (0.46f * m);
    targets.wetGain = wetLevel * AudioMath::sin (0.46f * m);

    // The first call after prepare snaps current to the targets, so no ramp starts from stale
    // values.
    if (!primed)
    {
        current = targets;
        primed = true;
    }
}

bool FdnReverb::useSimdPath (SimdPath path) noexcept
{
    // A path this CPU cannot run is refused, and the routines chosen earlier stay in place.
    if (!SimdDispatch::runsHere (path))
        return false;

    simdPath = path;
    processLines = &FdnReverb::processLinesGeneric;
    restLines = &FdnReverb::restLinesGeneric;
#if KELVO_X86_DISPATCH
    if (path == SimdPath::avx512)
    {
        processLines = &FdnReverb::processLinesAvx512;
        restLines = &FdnReverb::restLinesAvx512;
    }
    else if (path == SimdPath::avx2)
    {
        processLines = &FdnReverb::processLinesAvx2;
        restLines = &FdnReverb::restLinesAvx2;
    }
#endif
    return true;
}

void FdnReverb::process (float* left, float* right, int numSamples, float size, float mix) noexcept
{
    if (!isPrepared())
        return;

    // Targets update even for an empty or null block, so they keep following the controls.
    computeTargets (size, mix);

    if (left == nullptr || numSamples <= 0)
        return;

    // right may be null for mono input; isSilent then checks only left.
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
        // Capping at restSpan keeps the count from overflowing over long silences. Any write above
        // restThreshold starts the count again.
        quietSamples = quiet ? std::min (quietSamples + numSamples, restSpan()) : 0;
    }
    else
    {
        quietSamples = 0;
    }
}
