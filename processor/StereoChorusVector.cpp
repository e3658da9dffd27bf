#include "processor/StereoChorus.h"

#include "engine/AudioMathLanes.h"
#include "engine/CompilerHints.h"

// The builds of the taps' sines: one sample's four taps in a vector of four doubles on any CPU and on AVX2,
// two samples' in one of eight on AVX-512. Each lane is the float sine of its angle, to the bit, so the
// paths sound alike.
namespace
{
KELVO_ALWAYS_INLINE void sinesOfFour (simd::Float4* angles, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        AudioMath::sinLanes<simd::Double4> (angles[i], angles[i]);
}
} // namespace

void StereoChorus::tapSinesGeneric (simd::Float4* angles, int count) noexcept
{
    sinesRan.ran (SimdPath::generic);
    sinesOfFour (angles, count);
}

#if KELVO_X86_DISPATCH
KELVO_TARGET_AVX2 void StereoChorus::tapSinesAvx2 (simd::Float4* angles, int count) noexcept
{
    sinesRan.ran (SimdPath::avx2);
    sinesOfFour (angles, count);
}

KELVO_TARGET_AVX512 void StereoChorus::tapSinesAvx512 (simd::Float4* angles, int count) noexcept
{
    sinesRan.ran (SimdPath::avx512);
    const int pairs = count / 2;
    float* const values = reinterpret_cast<float*> (angles);
    for (int i = 0; i < pairs; ++i)
    {
        simd::Float8 x;
        simd::load (x, values + 8 * i);
        AudioMath::sinLanes<simd::Double8> (x, x);
        simd::store (values + 8 * i, x);
    }
    sinesOfFour (angles + 2 * pairs, count - 2 * pairs);
}
#endif
