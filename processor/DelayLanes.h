#pragma once

#include "engine/simd/LaneMinMax.h"

#include "engine/CompilerHints.h"

// Reads of circular delay lines at fractional delays, lane by lane: the steps of AudioMath::readInterpolated
// for the chorus's taps and the reverb's vector lines, each lane rounding exactly as the scalar read does.
// V is a float lane type, I the int lanes of the same width; sizes and positions may be ints for every lane.
namespace DelayLanes
{
// d at least one sample and at most maxDelay; not a number lands on one.
template <class V> KELVO_ALWAYS_INLINE void clampDelay (V& d, const V& maxDelay) noexcept
{
    LaneMinMax::maxOf (d, d, V {} + 1.0f);
    LaneMinMax::minOf (d, d, maxDelay);
}

// For a clamped delay d back from write index w of a buffer of size: the newer of the two samples read
// (newer), the one before it (older), and the weight f of the older.
template <class V, class I, class Position>
KELVO_ALWAYS_INLINE void locate (I& newer, I& older, V& f, const V& d, const Position& w, const Position& size) noexcept
{
    const I k = __builtin_convertvector(d, I);
    f = d - __builtin_convertvector(k, V);
    newer = w - k;
    newer = newer < 0 ? newer + size : newer;
    older = newer - 1;
    older = older < 0 ? older + size : older;
}

template <class V> KELVO_ALWAYS_INLINE void interpolate (V& out, const V& newer, const V& older, const V& f) noexcept
{
    out = newer * (1.0f - f) + older * f;
}
} // namespace DelayLanes
