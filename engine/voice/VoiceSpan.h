#pragma once

// What a voice works out for a span of samples before it renders the span's audio, and where it keeps it.
namespace VoiceSpan
{
// Samples whose pitch ratios and model output are held on the stack at once.
constexpr int length = 128;
// Samples from one filter control step to the next; a span holds at most this many steps.
constexpr int controlInterval = 8;
constexpr int maxControls = length / controlInterval + 1;

struct FilterCoefficients
{
    float resonantA1, resonantA2, resonantA3, butterworthA1, butterworthA2, butterworthA3;
};

// What one render call reads of the parameters and the LFO, the same for every span of the block.
struct BlockSettings
{
    float subLevel;
    float noiseGain;
    bool noiseOn;
    bool slope24;
    float envAmount;
    float lowestCutoff;
    float subBase;
    float lfoPitchTarget, lfoFilterTarget, lfoAmpTarget;
    const float* lfoData; // null without an LFO
    int lfoCount;
    bool sharedPitch; // whether voices share the pitch ratios worked out at each LFO sample
};

// What the control pass works out for the audio pass, per sample or per control step.
struct Controls
{
    const float* ratios;
    const float* subPhases;
    float subLevel;
    float noiseGain;
    // where the audio pass puts the sub and the noise; the noise is null while it is off
    float* subs;
    float* noiseLeft;
    float* noiseRight;
    const float* gains;
    const float* driveGains; // 0 while the drive is off
    float* modelLeft;
    float* modelRight;
    float* fadeLeft;
    float* fadeRight;
    const FilterCoefficients* controls;
    const int* controlSamples;
    int numControls;
    int span;
    bool slope24;
    FilterCoefficients before; // in force before the span's first control step
};

// The arrays behind a span's controls and audio; aligned so that no vector of eight lanes crosses a cache line.
struct alignas (32) Buffers
{
    float ratios[length];
    float subPhases[length];
    float subs[length];
    float noiseLeft[length];
    float noiseRight[length];
    float gains[length];
    float driveGains[length];
    // here, so that no two arrays a loop reads and writes together lie a multiple of 4 KiB apart (a load
    // would wait on a store to the other, whose address it seems to share)
    bool pitchBends[length];
    float modelLeft[length];
    float modelRight[length];
    float fadeLeft[length];
    float fadeRight[length];
    FilterCoefficients controls[maxControls];
    int controlSamples[maxControls];
};
} // namespace VoiceSpan
