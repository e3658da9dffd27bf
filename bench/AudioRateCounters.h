#pragma once

#include <benchmark/benchmark.h>

#include <ctime>

// Counters for a timed loop that renders audio, from the CPU time of the benchmark's thread (so a
// busy machine's preemption does not inflate them): ns_per_sample, realtime_factor (seconds of
// audio per second of one core) and core_percent (the share of one core that real-time playback
// takes). Construct it just before the timed loop; report the samples rendered after it.
class AudioRateCounters
{
public:
    explicit AudioRateCounters (double sampleRateHz)
        : sampleRate (sampleRateHz)
        , start (threadCpuSeconds())
    {
    }

    void report (benchmark::State& state, double samples) const
    {
        const double seconds = threadCpuSeconds() - start;

        if (samples <= 0.0 || seconds <= 0.0)
            return;

        const double realtimeFactor = samples / sampleRate / seconds;
        state.counters["ns_per_sample"] = seconds * 1.0e9 / samples;
        state.counters["realtime_factor"] = realtimeFactor;
        state.counters["core_percent"] = 100.0 / realtimeFactor;
    }

    static double threadCpuSeconds()
    {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double> (now.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec);
    }

private:

    double sampleRate;
    double start;
};
