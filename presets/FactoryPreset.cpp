/*
 * Builds the factory preset list from a compact table in which each row holds a name, a category
 * and plain values laid out by position against three fixed id arrays. buildFactoryPresets zips
 * each row with those arrays into (id, value) pairs, appending the gate group only for rows that
 * set hasGate. getFactoryPresets builds the list once and hands out the same vector on every later
 * call. getFactoryPresetCategories derives the sorted set of distinct categories from that list.
 */
#include "presets/FactoryPreset.h"

namespace
{
// Pairs are listed in this order; the gate group sits between the LFO and the effects.
// clang-format off
const char* const leadingIds[] = { "oscModel", "voiceCount", "spread", "mix", "width", "subLevel", "noiseLevel",
                                   "tight", "drift", "cutoff", "resonance", "drive", "keytrack", "envAmount",
                                   "filterSlope",
                                   "attack", "decay", "sustain", "release", "fAttack", "fDecay", "fSustain", "fRelease",
                                   "lfoRate", "lfoSync", "lfoDivision", "lfoShape", "lfoPitch", "lfoFilter", "lfoAmp" };
// clang-format on
const char* const gateIds[] = { "gateOn", "gatePattern", "gateRate", "gateDepth", "gateSmooth" };
// Each row's values are read by position against these arrays, so inserting, removing or
// reordering an id shifts the meaning of that group's values in every row.
const char* const trailingIds[] = { "chorusMix", "chorusRate", "chorusDepth", "reverbMix", "reverbSize", "gain" };

// These sizes fix the row arrays below: a row with too few values gets trailing zeros from
// aggregate initialisation, while one with too many fails to compile.
constexpr size_t numLeading = std::size (leadingIds);
constexpr size_t numGate = std::size (gateIds);
constexpr size_t numTrailing = std::size (trailingIds);

struct PresetRow
{
    // name and category point at string literals, which live for the whole program.
    const char* name;
    const char* category;
    float leading[numLeading];
    // When false, the row's gate array is left zero by {} and its values are never appended.
    bool hasGate;
    float gate[numGate];
    float trailing[numTrailing];
};

// clang-format off
const PresetRow presetRows[] = {
    { "Q7 Init", "Init",
      { 0.0f, 7.0f, 0.6f, 0.55f, 1.0f, 0.25f, 0.0f, 0.5f, 0.3f, 8000.0f, 0.25f, 0.1f, 0.5f, 0.35f, 1.0f,
        0.005f, 0.25f, 0.7f, 0.4f, 0.005f, 0.35f, 0.3f, 0.4f, 5.0f, 1.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f },
      false, {}, { 0.0f, 0.6f, 0.5f, 0.0f, 0.7f, 0.7f } },
    { "Q7 Uplifting Lead", "Lead",
      { 0.0f, 7.0f, 0.65f, 0.6f, 1.0f, 0.15f, 0.0f, 0.8f, 0.3f, 9500.0f, 0.15f, 0.1f, 0.3f, 0.2f, 1.0f,
        0.01f, 0.4f, 0.85f, 0.5f, 0.005f, 0.2f, 0.2f, 0.3f, 5.5f, 1.0f, 6.0f, 0.0f, 0.08f, 0.0f, 0.0f },
      false, {}, { 0.35f, 0.5f, 0.5f, 0.3f, 0.75f, 0.65f } },
    { "Q7 Psy Lead", "Lead",
      { 3.0f, 9.0f, 0.35f, 0.4f, 0.6f, 0.4f, 0.0f, 1.0f, 0.2f, 11000.0f, 0.35f, 0.2f, 0.4f, 0.45f, 1.0f,
        0.005f, 0.15f, 0.6f, 0.2f, 0.001f, 0.15f, 0.1f, 0.2f, 6.0f, 1.0f, 6.0f, 0.0f, 0.12f, 0.05f, 0.0f },
      false, {}, { 0.2f, 0.8f, 0.4f, 0.15f, 0.5f, 0.75f } },
    { "Q7 Hyper Saw", "Lead",
      { 3.0f, 7.0f, 0.31f, 0.5f, 1.0f, 0.3f, 0.0f, 0.6f, 0.4f, 8500.0f, 0.3f, 0.3f, 0.4f, 0.4f, 1.0f,
        0.005f, 0.3f, 0.75f, 0.35f, 0.005f, 0.25f, 0.3f, 0.3f, 5.0f, 1.0f, 3.0f, 0.0f, 0.0f, 0.05f, 0.0f },
      false, {}, { 0.25f, 0.6f, 0.5f, 0.25f, 0.7f, 0.7f } },
    { "Q7 Full-On Psy Lead", "Lead",
      { 3.0f, 9.0f, 0.35f, 0.35f, 0.5f, 0.35f, 0.0f, 0.9f, 0.25f, 12000.0f, 0.45f, 0.35f, 0.3f, 0.55f, 1.0f,
        0.003f, 0.2f, 0.65f, 0.15f, 0.001f, 0.15f, 0.2f, 0.15f, 6.0f, 1.0f, 6.0f, 0.0f, 0.15f, 0.05f, 0.0f },
      false, {}, { 0.15f, 0.8f, 0.4f, 0.2f, 0.6f, 0.72f } },
    { "Q7 Analog Lead", "Lead",
      { 1.0f, 7.0f, 0.3f, 0.5f, 0.9f, 0.2f, 0.0f, 0.4f, 0.5f, 7500.0f, 0.2f, 0.15f, 0.5f, 0.35f, 1.0f,
        0.005f, 0.3f, 0.75f, 0.4f, 0.005f, 0.25f, 0.25f, 0.3f, 5.0f, 1.0f, 6.0f, 0.0f, 0.06f, 0.0f, 0.0f },
      false, {}, { 0.45f, 0.5f, 0.55f, 0.2f, 0.65f, 0.65f } },
    { "Q7 Creamy Lead", "Lead",
      { 2.0f, 7.0f, 0.7f, 0.6f, 0.7f, 0.2f, 0.0f, 0.4f, 0.45f, 7500.0f, 0.25f, 0.1f, 0.5f, 0.3f, 1.0f,
        0.01f, 0.35f, 0.8f, 0.5f, 0.005f, 0.3f, 0.3f, 0.4f, 5.0f, 1.0f, 6.0f, 0.0f, 0.05f, 0.0f, 0.0f },
      false, {}, { 0.3f, 0.55f, 0.5f, 0.25f, 0.7f, 0.65f } },
    { "Q7 Vibrato Lead", "Lead",
      { 0.0f, 7.0f, 0.6f, 0.55f, 1.0f, 0.15f, 0.0f, 0.7f, 0.25f, 9000.0f, 0.2f, 0.1f, 0.4f, 0.25f, 1.0f,
        0.01f, 0.4f, 0.8f, 0.5f, 0.005f, 0.3f, 0.3f, 0.4f, 5.5f, 1.0f, 6.0f, 0.0f, 0.12f, 0.0f, 0.0f },
      false, {}, { 0.3f, 0.55f, 0.5f, 0.25f, 0.7f, 0.65f } },
    { "Q7 Trance Pluck", "Pluck",
      { 2.0f, 7.0f, 0.75f, 0.65f, 1.0f, 0.3f, 0.0f, 0.7f, 0.3f, 7000.0f, 0.2f, 0.0f, 0.5f, 0.8f, 1.0f,
        0.001f, 0.6f, 0.0f, 0.5f, 0.001f, 0.6f, 0.0f, 0.5f, 5.0f, 1.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f },
      false, {}, { 0.3f, 0.6f, 0.55f, 0.25f, 0.6f, 0.72f } },
    { "Q7 Classic Pluck", "Pluck",
      { 1.0f, 7.0f, 0.3f, 0.6f, 0.95f, 0.2f, 0.0f, 0.5f, 0.15f, 6500.0f, 0.15f, 0.0f, 0.6f, 0.85f, 0.0f,
        0.001f, 0.45f, 0.0f, 0.4f, 0.001f, 0.35f, 0.0f, 0.3f, 5.0f, 1.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f },
      false, {}, { 0.35f, 0.7f, 0.5f, 0.2f, 0.55f, 0.72f } },
    { "Q7 Hard Trance Stab", "Pluck",
      { 3.0f, 7.0f, 0.31f, 0.55f, 1.0f, 0.25f, 0.0f, 0.7f, 0.2f, 9000.0f, 0.35f, 0.4f, 0.5f, 0.65f, 1.0f,
        0.001f, 0.6f, 0.3f, 0.5f, 0.001f, 0.5f, 0.1f, 0.4f, 5.0f, 1.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f },
      false, {}, { 0.25f, 0.7f, 0.5f, 0.3f, 0.55f, 0.75f } },
    { "Q7 Gated Trance Chords", "Pluck",
      { 0.0f, 7.0f, 0.6f, 0.6f, 1.0f, 0.2f, 0.0f, 0.6f, 0.3f, 6500.0f, 0.2f, 0.15f, 0.5f, 0.3f, 1.0f,
        0.003f, 0.5f, 1.0f, 0.5f, 0.003f, 0.5f, 0.5f, 0.5f, 5.0f, 1.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f },
      true, { 1.0f, 2.0f, 1.0f, 0.9f, 0.2f }, { 0.35f, 0.5f, 0.55f, 0.3f, 0.7f, 0.68f } },
    { "Q7 Warm Pad", "Pad",
      { 2.0f, 9.0f, 0.8f, 0.7f, 0.85f, 0.5f, 0.0f, 0.3f, 0.4f, 3500.0f, 0.4f, 0.0f, 0.5f, 0.6f, 1.0f,
        0.6f, 2.0f, 0.8f, 4.0f, 0.4f, 1.5f, 0.6f, 3.0f, 3.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.1f, 0.0f },
      false, {}, { 0.5f, 0.35f, 0.6f, 0.45f, 0.85f, 0.68f } },
    { "Q7 Ethereal Pad", "Pad",
      { 2.0f, 11.0f, 0.85f, 0.8f, 1.0f, 0.1f, 0.0f, 0.2f, 0.5f, 10500.0f, 0.1f, 0.0f, 0.5f, 0.15f, 0.0f,
        0.4f, 1.0f, 0.9f, 3.5f, 0.3f, 0.8f, 0.7f, 2.5f, 2.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.15f, 0.0f },
      false, {}, { 0.55f, 0.3f, 0.7f, 0.6f, 0.92f, 0.62f } },
    { "Q7 Vintage Strings", "Pad",
      { 1.0f, 9.0f, 0.45f, 0.55f, 1.0f, 0.1f, 0.0f, 0.3f, 0.6f, 5000.0f, 0.1f, 0.0f, 0.5f, 0.2f, 0.0f,
        0.5f, 1.2f, 0.85f, 2.5f, 0.4f, 1.0f, 0.6f, 2.0f, 2.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.12f, 0.0f },
      false, {}, { 0.6f, 0.4f, 0.65f, 0.35f, 0.8f, 0.65f } },
    { "Q7 Warm Chords", "Pad",
      { 2.0f, 7.0f, 0.75f, 0.65f, 0.9f, 0.3f, 0.0f, 0.3f, 0.4f, 4500.0f, 0.2f, 0.05f, 0.4f, 0.4f, 1.0f,
        0.1f, 0.6f, 0.7f, 1.5f, 0.08f, 0.5f, 0.4f, 1.2f, 3.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.05f, 0.0f },
      false, {}, { 0.4f, 0.45f, 0.55f, 0.3f, 0.75f, 0.7f } },
    { "Q7 Offbeat Pump Pad", "Pad",
      { 2.0f, 7.0f, 0.75f, 0.6f, 0.9f, 0.3f, 0.0f, 0.3f, 0.4f, 4500.0f, 0.2f, 0.05f, 0.5f, 0.3f, 1.0f,
        0.015f, 0.5f, 0.9f, 1.2f, 0.015f, 0.6f, 0.6f, 1.0f, 3.0f, 1.0f, 2.0f, 0.0f, 0.0f, 0.08f, 0.0f },
      true, { 1.0f, 0.0f, 1.0f, 0.8f, 0.45f }, { 0.45f, 0.4f, 0.6f, 0.4f, 0.8f, 0.68f } },
    { "Q7 Wobble Pad", "Pad",
      { 2.0f, 9.0f, 0.75f, 0.65f, 0.9f, 0.4f, 0.0f, 0.3f, 0.45f, 4500.0f, 0.35f, 0.05f, 0.4f, 0.4f, 1.0f,
        0.4f, 1.0f, 0.8f, 2.0f, 0.25f, 0.8f, 0.5f, 1.5f, 1.5f, 1.0f, 5.0f, 0.0f, 0.0f, 0.4f, 0.0f },
      false, {}, { 0.45f, 0.4f, 0.6f, 0.4f, 0.8f, 0.65f } },
    { "Q7 Tremolo Pad", "Pad",
      { 2.0f, 11.0f, 0.75f, 0.75f, 1.0f, 0.2f, 0.0f, 0.25f, 0.5f, 8000.0f, 0.15f, 0.0f, 0.5f, 0.2f, 1.0f,
        0.6f, 1.5f, 0.85f, 3.0f, 0.4f, 1.0f, 0.6f, 2.0f, 2.0f, 1.0f, 3.0f, 1.0f, 0.0f, 0.0f, 0.5f },
      false, {}, { 0.5f, 0.3f, 0.7f, 0.55f, 0.9f, 0.62f } },
    { "Q7 Bass", "Bass",
      { 1.0f, 3.0f, 0.15f, 0.5f, 0.5f, 0.5f, 0.0f, 0.2f, 0.1f, 800.0f, 0.2f, 0.1f, 0.5f, 0.4f, 1.0f,
        0.005f, 0.2f, 0.4f, 0.1f, 0.005f, 0.2f, 0.1f, 0.1f, 5.0f, 1.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f },
      false, {}, { 0.0f, 0.6f, 0.5f, 0.05f, 0.5f, 0.75f } },
    { "Q7 Canonic Bass", "Bass",
      { 1.0f, 5.0f, 0.2f, 0.5f, 0.6f, 0.5f, 0.0f, 0.0f, 0.1f, 1000.0f, 0.1f, 0.0f, 0.3f, 0.2f, 1.0f,
        0.01f, 0.5f, 1.0f, 0.8f, 0.01f, 0.5f, 0.5f, 0.8f, 5.0f, 1.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f },
      true, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, { 0.15f, 0.4f, 0.4f, 0.0f, 0.5f, 0.75f } },
    { "Q7 Riser FX", "FX",
      { 3.0f, 13.0f, 0.5f, 0.7f, 1.0f, 0.2f, 0.0f, 0.5f, 0.5f, 3500.0f, 0.5f, 0.25f, 0.5f, 0.9f, 1.0f,
        2.0f, 3.0f, 1.0f, 2.0f, 2.0f, 3.0f, 1.0f, 2.0f, 0.5f, 0.0f, 3.0f, 0.0f, 0.0f, 0.3f, 0.0f },
      false, {}, { 0.35f, 0.3f, 0.7f, 0.55f, 0.9f, 0.5f } },
    { "Q7 Noise Sweep", "FX",
      { 1.0f, 11.0f, 0.6f, 0.5f, 1.0f, 0.05f, 0.0f, 0.1f, 0.7f, 2000.0f, 0.6f, 0.35f, 0.3f, 0.95f, 1.0f,
        3.0f, 4.0f, 1.0f, 1.5f, 3.0f, 4.0f, 1.0f, 1.5f, 0.3f, 0.0f, 3.0f, 0.0f, 0.0f, 0.5f, 0.0f },
      false, {}, { 0.3f, 0.25f, 0.8f, 0.5f, 0.9f, 0.45f } },
};
// clang-format on

template <size_t N>
void appendPairs (
    std::vector<std::pair<juce::String, float>>& values, const char* const (&ids)[N], const float (&row)[N])
{
    // N is deduced from both the id array and the row array, so a length mismatch between them
    // cannot compile; each id is copied into a juce::String.
    for (size_t i = 0; i < N; ++i)
        values.emplace_back (ids[i], row[i]);
}

std::vector<FactoryPreset> buildFactoryPresets()
{
    std::vector<FactoryPreset> presets;
    // One FactoryPreset per table row, in table order.
    presets.reserve (std::size (presetRows));

    for (const auto& row : presetRows)
    {
        // values starts empty and is filled in the fixed order: leading group, optional gate
        // group, trailing group.
        FactoryPreset preset { row.name, row.category, {} };
        // Reserved for the largest case; a row without the gate group uses 36 of the 41 slots.
        preset.values.reserve (numLeading + numGate + numTrailing);
        appendPairs (preset.values, leadingIds, row.leading);

        // Rows without the gate group contribute no gate pairs at all, not zero values.
        if (row.hasGate)
            appendPairs (preset.values, gateIds, row.gate);

        appendPairs (preset.values, trailingIds, row.trailing);
        // Moved so the pair vector is not copied.
        presets.push_back (std::move (preset));
    }

    return presets;
}
} // namespace

const std::vector<FactoryPreset>& getFactoryPresets()
{
    // Built on the first call under C++'s thread-safe static initialisation; the returned
    // reference stays valid for the rest of the program.
    static const std::vector<FactoryPreset> presets = buildFactoryPresets();
    return presets;
}

juce::StringArray getFactoryPresetCategories()
{
    juce::StringArray categories;

    // The duplicate check is case-sensitive, so two categories differing only in case would both
    // be kept.
    for (const auto& preset : getFactoryPresets())
        categories.addIfNotAlreadyThere (preset.category, false);

    // The sort ignores case; with the table above it yields Bass, FX, Init, Lead, Pad, Pluck.
    categories.sort (true);
    return categories;
}
