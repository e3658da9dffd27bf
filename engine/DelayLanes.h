#pragma once

#include "engine/simd/LaneMinMax.h"

#include "engine/CompilerHints.h"

#include <type_traits>

// Reads of circular delay lines at fractional delays: one formula for a single float (AudioMath::readInterpolated)
// and, lane by lane, for float vectors (the chorus's taps, the reverb's lines), so every lane rounds exactly as
// the scalar read does. V is float or a float lane type, I int or the int lanes of the same width; sizes and
// positions may be ints for every lane.
namespace DelayLanes
{
// d at least one sample and at most maxDelay; not a number lands on one.
template <class V> KELVO_ALWAYS_INLINE void clampDelay (V& d, const V& maxDelay) noexcept
{
    LaneMinMax::maxOf (d, d, V {} + 1.0f);
    LaneMinMax::minOf (d, d, maxDelay);
}

// x converted lane by lane (a float truncated towards zero), as static_cast converts one value.
template <class To, class From> KELVO_ALWAYS_INLINE void convert (To& out, const From& x) noexcept
{
    if constexpr (std::is_arithmetic_v<From>)
        out = static_cast<To> (x);
    else
        out = __builtin_convertvector(x, To);
}

// For a clamped delay d back from write index w of a buffer of size: the newer of the two samples read
// (newer), the one before it (older), and the weight f of the older.
template <class V, class I, class Position>
KELVO_ALWAYS_INLINE void locate (I& newer, I& older, V& f, const V& d, const Position& w, const Position& size) noexcept
{
    I k;
    convert (k, d);
    V whole;
    convert (whole, k);
    f = d - whole;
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
