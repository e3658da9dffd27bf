#pragma once

// The global LFO's samples for the current block. Written and read on the
// audio thread only (processor first, then the voices), so no atomics.
// Readers take a null data pointer, and any position at or beyond
// numSamples, as 0.
struct LfoBufferView
{
    const float* data = nullptr;
    int numSamples = 0;
};
