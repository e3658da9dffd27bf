#pragma once

#include "engine/ClassicSawOscillator.h"
#include "engine/CompilerHints.h"
#include "engine/HyperSawOscillator.h"
#include "engine/JP8000Oscillator.h"
#include "engine/NordSupersawOscillator.h"

#include <array>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

// The oscillator models, one row each: its class, its "oscModel" choice name, the text of its card in the
// editor and whether it has a tight high-pass. A row's place is the model's choice index, which saved states
// and presets store, so a new model only ever goes at the end. The voice, the parameter layout, the editor and
// the tests all take the models from here.
namespace OscillatorModels
{
struct Description
{
    const char* name;
    const char* cardDescription;
    // False for a model without a tight high-pass: the editor dims the TIGHT knob while it is chosen.
    bool tightApplies;
};

template <class Oscillator> struct Row : Description
{
    using Class = Oscillator;
};

inline constexpr std::tuple table {
    Row<JP8000Oscillator> { { "PRISM", "Spectral Brilliance", true } },
    Row<ClassicSawOscillator> { { "AMBER", "Warm / Free-Run", false } },
    Row<NordSupersawOscillator> { { "VELVET", "Creamy / Focused", true } },
    Row<HyperSawOscillator> { { "KELVO", "Dense / Aggressive", true } },
};

inline constexpr int count = static_cast<int> (std::tuple_size_v<std::remove_const_t<decltype (table)>>);

inline constexpr std::array<Description, count> descriptions
    = std::apply ([] (const auto&... row) { return std::array<Description, count> { row... }; }, table);

namespace detail
{
template <class Table> struct ClassesOf;
template <class... Oscillators> struct ClassesOf<std::tuple<Row<Oscillators>...>>
{
    using type = std::tuple<Oscillators...>;
};

template <class F, std::size_t... i> KELVO_ALWAYS_INLINE void forEachIndexOf (F& f, std::index_sequence<i...>)
{
    (f (std::integral_constant<int, static_cast<int> (i)> {}), ...);
}
} // namespace detail

// One object of each model, in choice order.
using Set = typename detail::ClassesOf<std::remove_const_t<decltype (table)>>::type;

template <int index> using ClassAt = std::tuple_element_t<static_cast<std::size_t> (index), Set>;

// f (i) for each choice index in order, i as a std::integral_constant, so that ClassAt<i> names its class.
template <class F> KELVO_ALWAYS_INLINE void forEachIndex (F&& f)
{
    detail::forEachIndexOf (f, std::make_index_sequence<count> {});
}

// f (model) for each model of the set, in choice order.
template <class F> KELVO_ALWAYS_INLINE void forEach (Set& models, F&& f)
{
    std::apply ([&] (auto&... model) { (f (model), ...); }, models);
}

// f (model) for the model at a choice index, or nothing for an index outside the table.
// Inlined whole, so that the voice's call on its chosen model compiles to a compare and a direct call, as a
// switch would: the one-sample-per-call render pays for every call it makes.
template <class F> KELVO_ALWAYS_INLINE void visit (Set& models, int index, F&& f)
{
    forEachIndex (
        [&] (auto i)
        {
            if (i == index)
                f (std::get<decltype (i)::value> (models));
        });
}
} // namespace OscillatorModels
