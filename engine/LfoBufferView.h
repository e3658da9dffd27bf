#pragma once

// The global LFO's samples for the current block. Written and read on the
// audio thread only (processor first, then the voices), so no atomics.
// Readers take a null data pointer, and any position at or beyond
// numSamples, as 0.
struct LfoBufferView
{
    const float* data = nullptr;
    int numSamples = 0;
    // Optional, numSamples long each: the last pitch exponent a voice raised 2 to at each sample and
    // the result. Voices that play the same LFO depth then share one power of two per sample. Each
    // pair always holds an exponent and its power, so it stays valid from block to block; the owner
    // starts every exponent as NaN, which matches nothing.
    float* pitchExponents = nullptr;
    float* pitchRatios = nullptr;
};
