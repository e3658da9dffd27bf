#pragma once

#include "bench/AudioRateCounters.h"
#include "engine/SuperSawCore.h"

#include <benchmark/benchmark.h>

// Times a render on one build of the saw loop against the same render on the generic build, the two
// taking turns within every iteration so that both see the same load on a busy machine. The row's time
// and AudioRateCounters are the build's own; generic_core_percent is the generic build's share of a core
// and speedup the ratio of the two CPU times. Register with ->UseManualTime().
namespace PathRace
{
// The path of the benchmark's first argument, or false (and the benchmark skipped) when this CPU cannot
// run it.
inline bool pathOf (benchmark::State& state, SimdPath& path)
{
    path = static_cast<SimdPath> (state.range (0));
    if (SimdDispatch::runsHere (path))
        return true;
    state.SkipWithError ("this CPU lacks the instruction set");
    return false;
}

// build() and generic() each render samplesPerCall sample frames at sampleRate.
template <class Build, class Generic>
void run (benchmark::State& state, double sampleRate, double samplesPerCall, Build&& build, Generic&& generic)
{
    double buildSeconds = 0.0, genericSeconds = 0.0;

    for (auto _ : state)
    {
        const double t0 = AudioRateCounters::threadCpuSeconds();
        build();
        const double t1 = AudioRateCounters::threadCpuSeconds();
        generic();
        const double t2 = AudioRateCounters::threadCpuSeconds();
        buildSeconds += t1 - t0;
        genericSeconds += t2 - t1;
        state.SetIterationTime (t1 - t0);
    }

    const double samples = static_cast<double> (state.iterations()) * samplesPerCall;
    if (samples <= 0.0 || buildSeconds <= 0.0 || genericSeconds <= 0.0)
        return;

    const double audioSeconds = samples / sampleRate;
    state.counters["ns_per_sample"] = buildSeconds * 1.0e9 / samples;
    state.counters["realtime_factor"] = audioSeconds / buildSeconds;
    state.counters["core_percent"] = 100.0 * buildSeconds / audioSeconds;
    state.counters["generic_core_percent"] = 100.0 * genericSeconds / audioSeconds;
    state.counters["speedup"] = genericSeconds / buildSeconds;
}
} // namespace PathRace
