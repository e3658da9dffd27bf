#pragma once

#include "engine/CompilerHints.h"

#include <cstddef>
#include <type_traits>
#include <utility>

// The lane vocabulary of every vector loop in the plug-in.
//
// The types are GCC and Clang vector extensions: element-wise arithmetic, comparisons and ?: selects read
// like scalar code, and the compiler lowers them to the instructions of the function's target (SSE, AVX,
// AVX-512, or NEON off x86). Each lane rounds exactly as the scalar expression would, which is what lets
// every path give the same bits. Wide vectors come and go by reference: passed by value, GCC 12 warns that
// the calling convention differs with and without AVX (-Wpsabi), though these helpers are always inlined.
namespace simd
{
typedef float Float4 __attribute__ ((vector_size (16)));
typedef float Float8 __attribute__ ((vector_size (32)));
typedef float Float16 __attribute__ ((vector_size (64)));
typedef int Int4 __attribute__ ((vector_size (16)));
typedef int Int8 __attribute__ ((vector_size (32)));
typedef int Int16 __attribute__ ((vector_size (64)));
typedef double Double4 __attribute__ ((vector_size (32)));
typedef double Double8 __attribute__ ((vector_size (64)));

// Float lanes of a width, and the mask a comparison of them gives.
template <int width> struct FloatLanes;
template <> struct FloatLanes<4>
{
    using Vector = Float4;
    using Mask = Int4;
};
template <> struct FloatLanes<8>
{
    using Vector = Float8;
    using Mask = Int8;
};
template <> struct FloatLanes<16>
{
    using Vector = Float16;
    using Mask = Int16;
};

template <class V> using ElementOf = std::remove_cv_t<std::remove_reference_t<decltype (V {}[0])>>;
template <class V> using MaskOf = decltype (V {} < V {});
template <class V> constexpr int widthOf = static_cast<int> (sizeof (V) / sizeof (ElementOf<V>));

// Loads and stores go through a may_alias view of the memory. The aligned forms need the address on the
// vector's own alignment; a whole aligned access keeps GCC 12's generic tuning from splitting a 32-byte
// copy into halves, which stalls the next read of a stack store.
template <class V> KELVO_ALWAYS_INLINE void loadAligned (V& out, const ElementOf<V>* source) noexcept
{
    typedef V View __attribute__ ((may_alias));
    out = *reinterpret_cast<const View*> (source);
}

template <class V> KELVO_ALWAYS_INLINE void storeAligned (ElementOf<V>* target, const V& value) noexcept
{
    typedef V View __attribute__ ((may_alias));
    *reinterpret_cast<View*> (target) = value;
}

template <class V> KELVO_ALWAYS_INLINE void load (V& out, const ElementOf<V>* source) noexcept
{
    typedef V View __attribute__ ((may_alias, aligned (alignof (ElementOf<V>))));
    out = *reinterpret_cast<const View*> (source);
}

template <class V> KELVO_ALWAYS_INLINE void store (ElementOf<V>* target, const V& value) noexcept
{
    typedef V View __attribute__ ((may_alias, aligned (alignof (ElementOf<V>))));
    *reinterpret_cast<View*> (target) = value;
}

// Every lane set to value, as it is: V {} + value would turn -0 into +0.
template <class V, std::size_t... lane>
KELVO_ALWAYS_INLINE void splat (V& out, ElementOf<V> value, std::index_sequence<lane...>) noexcept
{
    out = V { ((void) lane, value)... };
}

template <class V> KELVO_ALWAYS_INLINE void splat (V& out, ElementOf<V> value) noexcept
{
    splat (out, value, std::make_index_sequence<static_cast<std::size_t> (widthOf<V>)> {});
}

// out = mask ? a : b, lane by lane. For sixteen lanes GCC 12 turns a select on combined masks into scalar
// code, so there it is the bitwise blend it amounts to (each mask lane is all ones or all zeros), written
// in a form GCC does not turn back into a select. The casts there would take any mask of the same size, so
// the mask is checked to be a comparison's: integer lanes as wide and as many as the vector's.
template <class Mask, class V>
KELVO_ALWAYS_INLINE void blend (V& out, const Mask& mask, const V& a, const V& b) noexcept
{
    static_assert (sizeof (Mask) == sizeof (V), "the mask must be as large as the vector");
    static_assert (widthOf<Mask> == widthOf<V>, "the mask must have a lane for each of the vector's");
    static_assert (std::is_integral_v<ElementOf<Mask>> && sizeof (ElementOf<Mask>) == sizeof (ElementOf<V>),
        "the mask's lanes must be integers as wide as the vector's");
    if constexpr (sizeof (V) == 64)
        out = (V) ((Mask) b ^ (((Mask) a ^ (Mask) b) & mask));
    else
        out = mask ? a : b;
}

// Whether any lane of a comparison's mask is set; whether all are.
template <class Mask> KELVO_ALWAYS_INLINE bool anyLane (const Mask& mask) noexcept
{
    ElementOf<Mask> any = 0;
    for (int i = 0; i < widthOf<Mask>; ++i)
        any |= mask[i];
    return any != 0;
}

template <class Mask> KELVO_ALWAYS_INLINE bool allLanes (const Mask& mask) noexcept
{
    ElementOf<Mask> all = -1;
    for (int i = 0; i < widthOf<Mask>; ++i)
        all &= mask[i];
    return all != 0;
}

// The two halves of a vector of eight or sixteen lanes.
KELVO_ALWAYS_INLINE void splitHalves (Float4& low, Float4& high, const Float8& x) noexcept
{
    low = __builtin_shufflevector (x, x, 0, 1, 2, 3);
    high = __builtin_shufflevector (x, x, 4, 5, 6, 7);
}

KELVO_ALWAYS_INLINE void splitHalves (Float8& low, Float8& high, const Float16& x) noexcept
{
    low = __builtin_shufflevector (x, x, 0, 1, 2, 3, 4, 5, 6, 7);
    high = __builtin_shufflevector (x, x, 8, 9, 10, 11, 12, 13, 14, 15);
}

// Within each group of four lanes, the sums of a lane and the one `apart` from it (2: lanes 0 + 2 and 1 + 3;
// 1: lanes 0 + 1 and 2 + 3), those of a, then those of b: one level of a pairwise addition tree for two
// vectors at once.
template <int apart> KELVO_ALWAYS_INLINE void foldLanes (Float4& out, const Float4& a, const Float4& b) noexcept
{
    constexpr int next = 3 - apart;
    out = __builtin_shufflevector (a, b, 0, next, 4, 4 + next)
        + __builtin_shufflevector (a, b, apart, next + apart, 4 + apart, 4 + next + apart);
}

template <int apart> KELVO_ALWAYS_INLINE void foldLanes (Float8& out, const Float8& a, const Float8& b) noexcept
{
    constexpr int next = 3 - apart;
    out = __builtin_shufflevector (a, b, 0, next, 8, 8 + next, 4, 4 + next, 12, 12 + next)
        + __builtin_shufflevector (a, b, apart, next + apart, 8 + apart, 8 + next + apart, 4 + apart,
            4 + next + apart, 12 + apart, 12 + next + apart);
}
} // namespace simd
