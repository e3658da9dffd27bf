// The vector passes ahead of the filters: the sub's sines, and the sum of model, sub and noise through the
// drive. Neither depends on filter state, so each runs a vector of samples at a time: four lanes on any
// CPU, eight where the saw loop's build has AVX2.
#include "engine/SuperSawVoice.h"
#include "engine/voice/SubSine.h"
#include "engine/voice/VoiceFormulas.h"

#include "engine/CompilerHints.h"
#include "engine/simd/Lanes.h"

namespace
{
// The sub's samples: its level times the sine of each phase. A vector with a phase outside [0, 1) leaves
// the rest to the scalar sine, which folds any phase.
template <class V> KELVO_ALWAYS_INLINE void subSines (const float* phases, float level, float* out, int count) noexcept
{
    int k = 0;
    for (; k + simd::widthOf<V> <= count; k += simd::widthOf<V>)
    {
        V phase, sine;
        simd::load (phase, phases + k);
        if (!simd::allLanes ((phase >= 0.0f) & (phase < 1.0f)))
            break;
        SubSine::ofPhases (sine, phase);
        sine = sine * level * 0.5f;
        simd::store (out + k, sine);
    }
    for (; k < count; ++k)
        out[k] = SubSine::ofPhase (phases[k]) * level * 0.5f;
}

// One channel of a run: the sub and the noise added to the model's output, then the drive where it is
// on. noise may be null (no noise).
template <class V>
KELVO_ALWAYS_INLINE void shapeSamples (
    float* x, const float* sub, const float* noise, const float* driveGains, int count) noexcept
{
    int k = 0;
    for (; k + simd::widthOf<V> <= count; k += simd::widthOf<V>)
    {
        V v, part, gain, shaped;
        simd::load (v, x + k);
        simd::load (part, sub + k);
        v += part;
        if (noise != nullptr)
        {
            simd::load (part, noise + k);
            v += part;
        }
        simd::load (gain, driveGains + k);
        VoiceFormulas::shapeDrive (shaped, v, gain);
        v = gain != 0.0f ? shaped : v;
        simd::store (x + k, v);
    }
    for (; k < count; ++k)
    {
        float v = x[k] + sub[k];
        if (noise != nullptr)
            v += noise[k];
        if (driveGains[k] != 0.0f)
            VoiceFormulas::shapeDrive (v, v, driveGains[k]);
        x[k] = v;
    }
}

void subSines4 (SimdBuildRecord& record, const float* phases, float level, float* out, int count) noexcept
{
    record.ran (SimdPath::generic);
    subSines<simd::Float4> (phases, level, out, count);
}

void shapeSamples4 (
    SimdBuildRecord& record, float* x, const float* sub, const float* noise, const float* driveGains, int count) noexcept
{
    record.ran (SimdPath::generic);
    shapeSamples<simd::Float4> (x, sub, noise, driveGains, count);
}

#if KELVO_X86_DISPATCH
// The same arithmetic eight lanes wide; no fused multiply-adds, so every lane rounds as the four-lane
// build does.
KELVO_TARGET_AVX2 void subSines8 (
    SimdBuildRecord& record, const float* phases, float level, float* out, int count) noexcept
{
    record.ran (SimdPath::avx2);
    subSines<simd::Float8> (phases, level, out, count);
}

KELVO_TARGET_AVX2 void shapeSamples8 (
    SimdBuildRecord& record, float* x, const float* sub, const float* noise, const float* driveGains, int count) noexcept
{
    record.ran (SimdPath::avx2);
    shapeSamples<simd::Float8> (x, sub, noise, driveGains, count);
}
#endif
} // namespace

float SuperSawVoice::sineOfPhase (float phase) noexcept
{
    return SubSine::ofPhase (phase);
}

void SuperSawVoice::renderSub (const float* phases, float level, float* out, int count) const noexcept
{
#if KELVO_X86_DISPATCH
    if (octetLanes)
        return subSines8 (passBuilds.sub, phases, level, out, count);
#endif
    subSines4 (passBuilds.sub, phases, level, out, count);
}

void SuperSawVoice::shapeRun (
    float* x, const float* sub, const float* noise, const float* driveGains, int count) const noexcept
{
#if KELVO_X86_DISPATCH
    if (octetLanes)
        return shapeSamples8 (passBuilds.drive, x, sub, noise, driveGains, count);
#endif
    shapeSamples4 (passBuilds.drive, x, sub, noise, driveGains, count);
}
