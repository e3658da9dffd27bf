#include "bench/AudioRateCounters.h"
#include "processor/FdnReverb.h"
#include "processor/FdnReverbModulators.h"
#include "processor/StereoChorus.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <ctime>
#include <vector>

// The chorus and the reverb as the processor runs them: 48 kHz stereo, 256-sample
// blocks, default settings. Counters per sample frame (AudioRateCounters).
//
// Both effects work in place, so each iteration first copies a fresh block of noise
// from a prepared source into the buffer it processes, as the voices refill the
// buffer before every block. The copy (2 x 256 floats) is timed with the effect; it
// costs well under 1% of either. Fed its own output instead, the chorus (gain up to
// 1.3) and the reverb would run away to infinity and then time NaN arithmetic.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int sourceBlocks = 64; // a third of a second of noise, cycled through

struct NoiseSource
{
    NoiseSource()
    {
        std::mt19937 generator (1);
        std::uniform_real_distribution<float> distribution (-0.5f, 0.5f);
        for (auto* channel : { &left, &right })
        {
            channel->resize (static_cast<size_t> (blockSize * sourceBlocks));
            for (auto& sample : *channel)
                sample = distribution (generator);
        }
    }

    // Copies the next block of the source into the work buffers.
    void fill (std::vector<float>& outLeft, std::vector<float>& outRight) noexcept
    {
        const auto offset = static_cast<std::ptrdiff_t> (next * blockSize);
        std::copy_n (left.begin() + offset, blockSize, outLeft.begin());
        std::copy_n (right.begin() + offset, blockSize, outRight.begin());
        next = (next + 1) % sourceBlocks;
    }

    std::vector<float> left;
    std::vector<float> right;
    int next = 0;
};

struct StereoBlock
{
    std::vector<float> left = std::vector<float> (blockSize);
    std::vector<float> right = std::vector<float> (blockSize);

    bool isFinite() const noexcept
    {
        for (const auto* channel : { &left, &right })
            for (float sample : *channel)
                if (!std::isfinite (sample))
                    return false;
        return true;
    }
};

const char* pathName (SimdPath path)
{
    return path == SimdPath::avx512 ? "AVX-512" : (path == SimdPath::avx2 ? "AVX2" : "generic");
}

// Puts the effect on the benchmark's path (its argument), or skips a path the machine lacks.
template <class Effect> bool usePath (benchmark::State& state, Effect& effect)
{
    const auto path = static_cast<SimdPath> (state.range (0));
    state.SetLabel (pathName (path));
    if (effect.useSimdPath (path))
        return true;
    state.SkipWithError ("this machine lacks the path");
    return false;
}

void chorusStereo48k (benchmark::State& state)
{
    StereoChorus chorus;
    if (!usePath (state, chorus))
        return;
    chorus.setParameters (0.6f, 0.5f, 0.35f);
    chorus.prepare (sampleRate);
    NoiseSource source;
    StereoBlock block;

    const AudioRateCounters counters (sampleRate);
    for (auto _ : state)
    {
        source.fill (block.left, block.right);
        chorus.setParameters (0.6f, 0.5f, 0.35f);
        chorus.process (block.left.data(), block.right.data(), blockSize);
        benchmark::DoNotOptimize (block.left.data());
        benchmark::DoNotOptimize (block.right.data());
        benchmark::ClobberMemory();
    }
    if (!block.isFinite())
        state.SkipWithError ("the chorus output is not finite");
    counters.report (state, static_cast<double> (state.iterations()) * blockSize);
}

double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec);
}

void reverbStereo48k (benchmark::State& state)
{
    FdnReverb reverb;
    if (!usePath (state, reverb))
        return;
    reverb.prepare (sampleRate);
    NoiseSource source;
    StereoBlock block;

    const AudioRateCounters counters (sampleRate);
    for (auto _ : state)
    {
        source.fill (block.left, block.right);
        reverb.process (block.left.data(), block.right.data(), blockSize, 0.7f, 0.2f);
        benchmark::DoNotOptimize (block.left.data());
        benchmark::DoNotOptimize (block.right.data());
        benchmark::ClobberMemory();
    }
    if (!block.isFinite())
        state.SkipWithError ("the reverb output is not finite");
    counters.report (state, static_cast<double> (state.iterations()) * blockSize);
}

// A vector path's speed-up over the generic path, measured in the same run: the two
// reverbs take turns at 32 blocks each, so a busy machine slows both alike.
// speedup_vs_generic is the generic path's CPU time over the vector path's.
void reverbSpeedUp (benchmark::State& state)
{
    FdnReverb vector, generic;
    if (!usePath (state, vector))
        return;
    generic.useSimdPath (SimdPath::generic);
    vector.prepare (sampleRate);
    generic.prepare (sampleRate);
    NoiseSource source;
    StereoBlock block;

    double vectorSeconds = 0.0;
    double genericSeconds = 0.0;
    for (auto _ : state)
    {
        for (auto* reverb : { &generic, &vector })
        {
            const double start = threadSeconds();
            for (int b = 0; b < 32; ++b)
            {
                source.fill (block.left, block.right);
                reverb->process (block.left.data(), block.right.data(), blockSize, 0.7f, 0.2f);
                benchmark::DoNotOptimize (block.left.data());
                benchmark::ClobberMemory();
            }
            (reverb == &vector ? vectorSeconds : genericSeconds) += threadSeconds() - start;
        }
    }
    if (vectorSeconds > 0.0)
        state.counters["speedup_vs_generic"] = genericSeconds / vectorSeconds;
}

// The effects resting on silence, as they do once a tail has died away.
void chorusAtRest48k (benchmark::State& state)
{
    StereoChorus chorus;
    chorus.setParameters (0.6f, 0.5f, 0.35f);
    chorus.prepare (sampleRate);
    StereoBlock block;
    for (int b = 0; b < 20; ++b)
        chorus.process (block.left.data(), block.right.data(), blockSize);

    const AudioRateCounters counters (sampleRate);
    for (auto _ : state)
    {
        chorus.setParameters (0.6f, 0.5f, 0.35f);
        chorus.process (block.left.data(), block.right.data(), blockSize);
        benchmark::DoNotOptimize (block.left.data());
        benchmark::ClobberMemory();
    }
    if (!chorus.isResting())
        state.SkipWithError ("the chorus does not rest");
    counters.report (state, static_cast<double> (state.iterations()) * blockSize);
}

void reverbAtRest48k (benchmark::State& state)
{
    FdnReverb reverb;
    reverb.prepare (sampleRate);
    StereoBlock block;

    const AudioRateCounters counters (sampleRate);
    for (auto _ : state)
    {
        reverb.process (block.left.data(), block.right.data(), blockSize, 0.7f, 0.2f);
        benchmark::DoNotOptimize (block.left.data());
        benchmark::ClobberMemory();
    }
    if (!reverb.isResting())
        state.SkipWithError ("the reverb does not rest");
    counters.report (state, static_cast<double> (state.iterations()) * blockSize);
}

// The reverb's 20 delay modulators per sample: the rotating phasors it uses, and
// the direct double-precision sines they replace.
void reverbModulatorsPhasor (benchmark::State& state)
{
    FdnReverbModulators modulators;
    for (int lane = 0; lane < FdnReverbModulators::numLanes; ++lane)
        modulators.setLane (lane, lane / 20.0, (0.17 + 0.05 * lane) / sampleRate);

    const AudioRateCounters counters (sampleRate);
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
            benchmark::DoNotOptimize (modulators.advanceInGroupsOf<simd::Double4>());
    }
    counters.report (state, static_cast<double> (state.iterations()) * blockSize);
}

void reverbModulatorsDirectSine (benchmark::State& state)
{
    double phases[FdnReverbModulators::numLanes];
    double increments[FdnReverbModulators::numLanes];
    double sines[FdnReverbModulators::numLanes];
    for (int lane = 0; lane < FdnReverbModulators::numLanes; ++lane)
    {
        phases[lane] = lane / 20.0;
        increments[lane] = (0.17 + 0.05 * lane) / sampleRate;
    }

    const AudioRateCounters counters (sampleRate);
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            for (int lane = 0; lane < FdnReverbModulators::numLanes; ++lane)
            {
                phases[lane] += increments[lane];
                if (phases[lane] >= 1.0)
                    phases[lane] -= 1.0;
                sines[lane] = std::sin (6.283185307179586 * phases[lane]);
            }
            benchmark::DoNotOptimize (sines);
        }
    }
    counters.report (state, static_cast<double> (state.iterations()) * blockSize);
}
} // namespace

// The paths of the chorus and the reverb, each a row.
#define KELVO_EFFECT_PATHS                                                                               \
    Arg (static_cast<int> (SimdPath::generic))                                                \
        ->Arg (static_cast<int> (SimdPath::avx2))                                             \
        ->Arg (static_cast<int> (SimdPath::avx512))
BENCHMARK (chorusStereo48k)->KELVO_EFFECT_PATHS;
BENCHMARK (reverbStereo48k)->KELVO_EFFECT_PATHS;
BENCHMARK (reverbSpeedUp)->Arg (static_cast<int> (SimdPath::avx2))->Arg (static_cast<int> (SimdPath::avx512));
BENCHMARK (chorusAtRest48k);
BENCHMARK (reverbAtRest48k);
BENCHMARK (reverbModulatorsPhasor);
BENCHMARK (reverbModulatorsDirectSine);
