#include "processor/FdnReverb.h"
#include "processor/FdnReverbModulators.h"
#include "processor/StereoChorus.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <random>
#include <vector>

// The chorus and the reverb as the processor runs them: 48 kHz stereo, 256-sample
// blocks, default settings, on noise. Counters: ns per sample frame, the real-time
// factor (audio seconds per second of the thread's CPU time) and the share of one
// core in %. CPU time rather than wall time, so a busy machine does not inflate them.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + 1e-9 * static_cast<double> (now.tv_nsec);
}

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

void setCounters (benchmark::State& state, double seconds, double framesPerIteration)
{
    const double frames = static_cast<double> (state.iterations()) * framesPerIteration;
    const double realtimeFactor = frames / sampleRate / seconds;
    state.counters["ns_per_sample"] = seconds * 1e9 / frames;
    state.counters["realtime_factor"] = realtimeFactor;
    state.counters["core_percent"] = 100.0 / realtimeFactor;
}

void chorusStereo48k (benchmark::State& state)
{
    StereoChorus chorus;
    chorus.setParameters (0.6f, 0.5f, 0.35f);
    chorus.prepare (sampleRate);
    StereoBlock block;

    const double start = threadCpuSeconds();
    for (auto _ : state)
    {
        chorus.setParameters (0.6f, 0.5f, 0.35f);
        chorus.process (block.left.data(), block.right.data(), blockSize);
        benchmark::DoNotOptimize (block.left.data());
        benchmark::DoNotOptimize (block.right.data());
    }
    setCounters (state, threadCpuSeconds() - start, blockSize);
}

void reverbStereo48k (benchmark::State& state)
{
    FdnReverb reverb;
    reverb.prepare (sampleRate);
    StereoBlock block;

    const double start = threadCpuSeconds();
    for (auto _ : state)
    {
        reverb.process (block.left.data(), block.right.data(), blockSize, 0.7f, 0.2f);
        benchmark::DoNotOptimize (block.left.data());
        benchmark::DoNotOptimize (block.right.data());
    }
    setCounters (state, threadCpuSeconds() - start, blockSize);
}

// The reverb's 20 delay modulators per sample: the rotating phasors it uses, and
// the direct double-precision sines they replace.
void reverbModulatorsPhasor (benchmark::State& state)
{
    FdnReverbModulators modulators;
    for (int lane = 0; lane < FdnReverbModulators::numLanes; ++lane)
        modulators.setLane (lane, lane / 20.0, (0.17 + 0.05 * lane) / sampleRate);

    const double start = threadCpuSeconds();
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
            benchmark::DoNotOptimize (modulators.advance());
    }
    setCounters (state, threadCpuSeconds() - start, blockSize);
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

    const double start = threadCpuSeconds();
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
    setCounters (state, threadCpuSeconds() - start, blockSize);
}
} // namespace

BENCHMARK (chorusStereo48k);
BENCHMARK (reverbStereo48k);
BENCHMARK (reverbModulatorsPhasor);
BENCHMARK (reverbModulatorsDirectSine);
