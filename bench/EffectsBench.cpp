#include "bench/AudioRateCounters.h"
#include "processor/FdnReverb.h"
#include "processor/FdnReverbModulators.h"
#include "processor/StereoChorus.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

// The chorus and the reverb as the processor runs them: 48 kHz stereo, 256-sample
// blocks, default settings, on noise. Counters per sample frame (AudioRateCounters).
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

struct StereoBlock
{
    StereoBlock()
    {
        std::mt19937 generator (1);
        std::uniform_real_distribution<float> distribution (-0.5f, 0.5f);
        for (auto* channel : { &left, &right })
        {
            channel->resize (blockSize);
            for (auto& sample : *channel)
                sample = distribution (generator);
        }
    }

    std::vector<float> left;
    std::vector<float> right;
};

void chorusStereo48k (benchmark::State& state)
{
    StereoChorus chorus;
    chorus.setParameters (0.6f, 0.5f, 0.35f);
    chorus.prepare (sampleRate);
    StereoBlock block;

    const AudioRateCounters counters (sampleRate);
    for (auto _ : state)
    {
        chorus.setParameters (0.6f, 0.5f, 0.35f);
        chorus.process (block.left.data(), block.right.data(), blockSize);
        benchmark::DoNotOptimize (block.left.data());
        benchmark::DoNotOptimize (block.right.data());
    }
    counters.report (state, static_cast<double> (state.iterations()) * blockSize);
}

void reverbStereo48k (benchmark::State& state)
{
    FdnReverb reverb;
    reverb.prepare (sampleRate);
    StereoBlock block;

    const AudioRateCounters counters (sampleRate);
    for (auto _ : state)
    {
        reverb.process (block.left.data(), block.right.data(), blockSize, 0.7f, 0.2f);
        benchmark::DoNotOptimize (block.left.data());
        benchmark::DoNotOptimize (block.right.data());
    }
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
            benchmark::DoNotOptimize (modulators.advance());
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

BENCHMARK (chorusStereo48k);
BENCHMARK (reverbStereo48k);
BENCHMARK (reverbModulatorsPhasor);
BENCHMARK (reverbModulatorsDirectSine);
