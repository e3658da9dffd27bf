#pragma once

#include <atomic>

// Access rules for the processor's two meter values, activeVoiceCount
// (std::atomic<int>) and outputPeak (std::atomic<float>). The audio thread
// only loads and stores; the editor takes the peak by exchange, so a peak
// stored in the same instant may be lost, which costs one meter frame.
namespace MeterValues
{
inline void publishVoiceCount (std::atomic<int>& activeVoiceCount, int count) noexcept
{
    activeVoiceCount.store (count, std::memory_order_relaxed);
}

inline void raisePeak (std::atomic<float>& outputPeak, float blockPeak) noexcept
{
    const auto previous = outputPeak.load (std::memory_order_relaxed);
    outputPeak.store (blockPeak > previous ? blockPeak : previous, std::memory_order_relaxed);
}

inline float takePeak (std::atomic<float>& outputPeak) noexcept
{
    return outputPeak.exchange (0.0f);
}
} // namespace MeterValues
