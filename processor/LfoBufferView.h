#pragma once

// The global LFO's samples for the current block. Written and read on the
// audio thread only (processor first, then the voices), so no atomics.
struct LfoBufferView
{
    const float* data = nullptr;
    int numSamples = 0;

    // Sample at a position within the block; 0 beyond what was filled.
    float valueAt (int index) const noexcept
    {
        return (data != nullptr && index >= 0 && index < numSamples) ? data[index] : 0.0f;
    }
};
