#pragma once

#include <atomic>

// Containment events of the audio path, counted on the audio thread and shown
// by the editor. The counters use atomic increments because the editor may
// exchange them with 0 at any moment; maxPeak is a plain relaxed store.
struct DiagnosticCounters
{
    std::atomic<int> nonFiniteBlocks { 0 };
    std::atomic<int> effectResets { 0 };
    std::atomic<int> voiceResets { 0 };
    std::atomic<int> overloadBlocks { 0 };
    std::atomic<float> maxPeak { 0.0f };

    // Editor side: clears every field, each by exchange with 0.
    void resetAll() noexcept
    {
        nonFiniteBlocks.exchange (0);
        effectResets.exchange (0);
        voiceResets.exchange (0);
        overloadBlocks.exchange (0);
        maxPeak.exchange (0.0f);
    }
};
