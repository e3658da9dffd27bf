/*
 * Holds preset data as plain constants for comparison: a fixed list of parameter ids and 23 rows,
 * each pairing a preset's name and category with a value for each of those ids. Ids and values are
 * linked only by position: the value for columnIds[i] is values[i] in every row, and both arrays
 * take their length from numColumns. To read a parameter, find its index in columnIds, take that
 * index from a row, and treat a NaN entry as the preset saying nothing about that parameter.
 * Nothing is computed at run time.
 */
#pragma once

// The factory presets written out on their own, apart from presets/FactoryPreset.cpp, so that the
// table's tests compare two independent copies: 23 records in browser order, each with its name,
// category, number of listed values and one plain value per parameter column ("unlisted" where
// the record leaves the parameter out). Columns are in the order of columnIds.

#include <array>
#include <limits>

namespace FactoryPresetTable
{
// This count sizes columnIds and every row's values, so the compiler rejects an extra entry. A
// missing entry is not an error, because the rest of a std::array is value-initialised (a null id,
// a 0.0 value). The same 41 is the number of children the host tests expect in a saved state.
constexpr int numColumns = 41;
// NaN compares unequal to everything, itself included. An unlisted entry must therefore be found
// with std::isnan rather than == unlisted, and any arithmetic on it yields NaN.
constexpr float unlisted = std::numeric_limits<float>::quiet_NaN();

// Position is what links a column to a value. cutoff is column 9, so row 0's cutoff is 8000 and
// row 19's is 800, both inside the 20 to 12000 Hz cutoff range the host tests use. gateOn through
// gateSmooth are columns 30 to 34, the only columns any row leaves unlisted. Ids such as cutoff,
// resonance and gateOn are the same ones the host tests pass to setParameter and find as PARAM ids
// in a saved state.
constexpr std::array<const char*, numColumns> columnIds {
    "oscModel",
    "voiceCount",
    "spread",
    "mix",
    "width",
    "subLevel",
    "noiseLevel",
    "tight",
    "drift",
    "cutoff",
    "resonance",
    "drive",
    "keytrack",
    "envAmount",
    "filterSlope",
    "attack",
    "decay",
    "sustain",
    "release",
    "fAttack",
    "fDecay",
    "fSustain",
    "fRelease",
    "lfoRate",
    "lfoSync",
    "lfoDivision",
    "lfoShape",
    "lfoPitch",
    "lfoFilter",
    "lfoAmp",
    "gateOn",
    "gatePattern",
    "gateRate",
    "gateDepth",
    "gateSmooth",
    "chorusMix",
    "chorusRate",
    "chorusDepth",
    "reverbMix",
    "reverbSize",
    "gain",
};

// One preset as data. Its values are in each parameter's own units rather than 0..1: cutoff in
// hertz, and stepped columns such as oscModel as whole numbers (0.0 to 3.0 in these rows).
struct Row
{
    // No two rows share a name, so a row can be found by its name.
    const char* name;
    // Rows of one category are adjacent, in the order Init, Lead, Pluck, Pad, Bass, FX: one Init
    // row, seven Lead, four Pluck, seven Pad, two Bass and two FX, 23 in all.
    const char* category;
    // Equals numColumns minus the NaN entries. It is 36 in rows that leave the five gate columns
    // unlisted, and 41 in rows 11, 16 and 20, which list them. Row 20 gives the gate columns as
    // 0.0, which counts as listed.
    int numValues;
    // Values in columnIds order, NaN where the record leaves the parameter out; read them by
    // column position.
    std::array<float, numColumns> values;
};

// clang-format off
const std::array<Row, 23> rows {{
    // 0
    { "Q7 Init", "Init", 36, {
        0.0f, 7.0f, 0.6f, 0.55f, 1.0f, 0.25f, 0.0f, 0.5f, 0.3f, 8000.0f, 0.25f, 0.1f, 0.5f, 0.35f, 1.0f,
        0.005f, 0.25f, 0.7f, 0.4f, 0.005f, 0.35f, 0.3f, 0.4f, 5.0f, 1.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        unlisted, unlisted, unlisted, unlisted, unlisted, 0.0f, 0.6f, 0.5f, 0.0f, 0.7f, 0.7f } },
    // 1
    { "Q7 Uplifting Lead", "Lead", 36, {
        0.0f, 7.0f, 0.65f, 0.6f, 1.0f, 0.15f, 0.0f, 0.8f, 0.3f, 9500.0f, 0.15f, 0.1f, 0.3f, 0.2f, 1.0f,
        0.01f, 0.4f, 0.85f, 0.5f, 0.005f, 0.2f, 0.2f, 0.3f, 5.5f, 1.0f, 6.0f, 0.0f, 0.08f, 0.0f, 0.0f,
        unlisted, unlisted, unlisted, unlisted, unlisted, 0.35f, 0.5f, 0.5f, 0.3f, 0.75f, 0.65f } },
    // 2
    { "Q7 Psy Lead", "Lead", 36, {
        3.0f, 9.0f, 0.35f, 0.4f, 0.6f, 0.4f, 0.0f, 1.0f, 0.2f, 11000.0f, 0.35f, 0.2f, 0.4f, 0.45f, 1.0f,
        0.005f, 0.15f, 0.6f, 0.2f, 0.001f, 0.15f, 0.1f, 0.2f, 6.0f, 1.0f, 6.0f, 0.0f, 0.12f, 0.05f, 0.0f,
        unlisted, unlisted, unlisted, unlisted, unlisted, 0.2f, 0.8f, 0.4f, 0.15f, 0.5f, 0.75f } },
    // 3
    { "Q7 Hyper Saw", "Lead", 36, {
        3.0f, 7.0f, 0.31f, 0.5f, 1.0f, 0.3f, 0.0f, 0.6f, 0.4f, 8500.0f, 0.3f, 0.3f, 0.4f, 0.4f, 1.0f,
        0.005f, 0.3f, 0.75f, 0.35f, 0.005f, 0.25f, 0.3f, 0.3f, 5.0f, 1.0f, 3.0f, 0.0f, 0.0f, 0.05f, 0.0f,
        unlisted, unlisted, unlisted, unlisted, unlisted, 0.25f, 0.6f, 0.5f, 0.25f, 0.7f, 0.7f } },
    // 4
    { "Q7 Full-On Psy Lead", "Lead", 36, {
        3.0f, 9.0f, 0.35f, 0.35f, 0.5f, 0.35f, 0.0f, 0.9f, 0.25f, 12000.0f, 0.45f, 0.35f, 0.3f, 0.55f, 1.0f,
        0.003f, 0.2f, 0.65f, 0.15f, 0.001f, 0.15f, 0.2f, 0.15f, 6.0f, 1.0f, 6.0f, 0.0f, 0.15f, 0.05f, 0.0f,
        unlisted, unlisted, unlisted, unlisted, unlisted, 0.15f, 0.8f, 0.4f, 0.2f, 0.6f, 0.72f } },
    // 5
    { "Q7 Analog Lead", "Lead", 36, {
        1.0f, 7.0f, 0.3f, 0.5f, 0.9f, 0.2f, 0.0f, 0.4f, 0.5f, 7500.0f, 0.2f, 0.15f, 0.5f, 0.35f, 1.0f,
        0.005f, 0.3f, 0.75f, 0.4f, 0.005f, 0.25f, 0.25f, 0.3f, 5.0f, 1.0f, 6.0f, 0.0f, 0.06f, 0.0f, 0.0f,
        unlisted, unlisted, unlisted, unlisted, unlisted, 0.45f, 0.5f, 0.55f, 0.2f, 0.65f, 0.65f } },
    // 6
    { "Q7 Creamy Lead", "Lead", 36, {
        2.0f, 7.0f, 0.7f, 0.6f, 0.7f, 0.2f, 0.0f, 0.4f, 0.45f, 7500.0f, 0.25f, 0.1f, 0.5f, 0.3f, 1.0f,
        0.01f, 0.35f, 0.8f, 0.5f, 0.005f, 0.3f, 0.3f, 0.4f, 5.0f, 1.0f, 6.0f, 0.0f, 0.05f, 0.0f, 0.0f,
        unlisted, unlisted, unlisted, unlisted, unlisted, 0.3f, 0.55f, 0.5f, 0.25f, 0.7f, 0.65f } },
    // 7
    { "Q7 Vibrato Lead", "Lead", 36, {
        0.0f, 7.0f, 0.6f, 0.55f, 1.0f, 0.15f, 0.0f, 0.7f, 0.25f, 9000.0f, 0.2f, 0.1f, 0.4f, 0.25f, 1.0f,
        0.01f, 0.4f, 0.8f, 0.5f, 0.005f, 0.3f, 0.3f, 0.4f, 5.5f, 1.0f, 6.0f, 0.0f, 0.12f, 0.0f, 0.0f,
        unlisted, unlisted, unlisted, unlisted, unlisted, 0.3f, 0.55f, 0.5f, 0.25f, 0.7f, 0.65f } },
    // 8
    { "Q7 Trance Pluck", "Pluck", 36, {
        2.0f, 7.0f, 0.75f, 0.65f, 1.0f, 0.3f, 0.0f, 0.7f, 0.3f, 7000.0f, 0.2f, 0.0f, 0.5f, 0.8f, 1.0f,
        0.001f, 0.6f, 0.0f, 0.5f, 0.001f, 0.6f, 0.0f, 0.5f, 5.0f, 1.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        unlisted, unlisted, unlisted, unlisted, unlisted, 0.3f, 0.6f, 0.55f, 0.25f, 0.6f, 0.72f } },
    // 9
    { "Q7 Classic Pluck", "Pluck", 36, {
        1.0f, 7.0f, 0.3f, 0.6f, 0.95f, 0.2f, 0.0f, 0.5f, 0.15f, 6500.0f, 0.15f, 0.0f, 0.6f, 0.85f, 0.0f,
        0.001f, 0.45f, 0.0f, 0.4f, 0.001f, 0.35f, 0.0f, 0.3f, 5.0f, 1.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        unlisted, unlisted, unlisted, unlisted, unlisted, 0.35f, 0.7f, 0.5f, 0.2f, 0.55f, 0.72f } },
    // 10
    { "Q7 Hard Trance Stab", "Pluck", 36, {
        3.0f, 7.0f, 0.31f, 0.55f, 1.0f, 0.25f, 0.0f, 0.7f, 0.2f, 9000.0f, 0.35f, 0.4f, 0.5f, 0.65f, 1.0f,
        0.001f, 0.6f, 0.3f, 0.5f, 0.001f, 0.5f, 0.1f, 0.4f, 5.0f, 1.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        unlisted, unlisted, unlisted, unlisted, unlisted, 0.25f, 0.7f, 0.5f, 0.3f, 0.55f, 0.75f } },
    // 11
    { "Q7 Gated Trance Chords", "Pluck", 41, {
        0.0f, 7.0f, 0.6f, 0.6f, 1.0f, 0.2f, 0.0f, 0.6f, 0.3f, 6500.0f, 0.2f, 0.15f, 0.5f, 0.3f, 1.0f,
        0.003f, 0.5f, 1.0f, 0.5f, 0.003f, 0.5f, 0.5f, 0.5f, 5.0f, 1.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        1.0f, 2.0f, 1.0f, 0.9f, 0.2f, 0.35f, 0.5f, 0.55f, 0.3f, 0.7f, 0.68f } },
    // 12
    { "Q7 Warm Pad", "Pad", 36, {
        2.0f, 9.0f, 0.8f, 0.7f, 0.85f, 0.5f, 0.0f, 0.3f, 0.4f, 3500.0f, 0.4f, 0.0f, 0.5f, 0.6f, 1.0f,
        0.6f, 2.0f, 0.8f, 4.0f, 0.4f, 1.5f, 0.6f, 3.0f, 3.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.1f, 0.0f,
        unlisted, unlisted, unlisted, unlisted, unlisted, 0.5f, 0.35f, 0.6f, 0.45f, 0.85f, 0.68f } },
    // 13
    { "Q7 Ethereal Pad", "Pad", 36, {
        2.0f, 11.0f, 0.85f, 0.8f, 1.0f, 0.1f, 0.0f, 0.2f, 0.5f, 10500.0f, 0.1f, 0.0f, 0.5f, 0.15f, 0.0f,
        0.4f, 1.0f, 0.9f, 3.5f, 0.3f, 0.8f, 0.7f, 2.5f, 2.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.15f, 0.0f,
        unlisted, unlisted, unlisted, unlisted, unlisted, 0.55f, 0.3f, 0.7f, 0.6f, 0.92f, 0.62f } },
    // 14
    { "Q7 Vintage Strings", "Pad", 36, {
        1.0f, 9.0f, 0.45f, 0.55f, 1.0f, 0.1f, 0.0f, 0.3f, 0.6f, 5000.0f, 0.1f, 0.0f, 0.5f, 0.2f, 0.0f,
        0.5f, 1.2f, 0.85f, 2.5f, 0.4f, 1.0f, 0.6f, 2.0f, 2.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.12f, 0.0f,
        unlisted, unlisted, unlisted, unlisted, unlisted, 0.6f, 0.4f, 0.65f, 0.35f, 0.8f, 0.65f } },
    // 15
    { "Q7 Warm Chords", "Pad", 36, {
        2.0f, 7.0f, 0.75f, 0.65f, 0.9f, 0.3f, 0.0f, 0.3f, 0.4f, 4500.0f, 0.2f, 0.05f, 0.4f, 0.4f, 1.0f,
        0.1f, 0.6f, 0.7f, 1.5f, 0.08f, 0.5f, 0.4f, 1.2f, 3.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.05f, 0.0f,
        unlisted, unlisted, unlisted, unlisted, unlisted, 0.4f, 0.45f, 0.55f, 0.3f, 0.75f, 0.7f } },
    // 16
    { "Q7 Offbeat Pump Pad", "Pad", 41, {
        2.0f, 7.0f, 0.75f, 0.6f, 0.9f, 0.3f, 0.0f, 0.3f, 0.4f, 4500.0f, 0.2f, 0.05f, 0.5f, 0.3f, 1.0f,
        0.015f, 0.5f, 0.9f, 1.2f, 0.015f, 0.6f, 0.6f, 1.0f, 3.0f, 1.0f, 2.0f, 0.0f, 0.0f, 0.08f, 0.0f,
        1.0f, 0.0f, 1.0f, 0.8f, 0.45f, 0.45f, 0.4f, 0.6f, 0.4f, 0.8f, 0.68f } },
    // 17
    { "Q7 Wobble Pad", "Pad", 36, {
        2.0f, 9.0f, 0.75f, 0.65f, 0.9f, 0.4f, 0.0f, 0.3f, 0.45f, 4500.0f, 0.35f, 0.05f, 0.4f, 0.4f, 1.0f,
        0.4f, 1.0f, 0.8f, 2.0f, 0.25f, 0.8f, 0.5f, 1.5f, 1.5f, 1.0f, 5.0f, 0.0f, 0.0f, 0.4f, 0.0f,
        unlisted, unlisted, unlisted, unlisted, unlisted, 0.45f, 0.4f, 0.6f, 0.4f, 0.8f, 0.65f } },
    // 18
    { "Q7 Tremolo Pad", "Pad", 36, {
        2.0f, 11.0f, 0.75f, 0.75f, 1.0f, 0.2f, 0.0f, 0.25f, 0.5f, 8000.0f, 0.15f, 0.0f, 0.5f, 0.2f, 1.0f,
        0.6f, 1.5f, 0.85f, 3.0f, 0.4f, 1.0f, 0.6f, 2.0f, 2.0f, 1.0f, 3.0f, 1.0f, 0.0f, 0.0f, 0.5f,
        unlisted, unlisted, unlisted, unlisted, unlisted, 0.5f, 0.3f, 0.7f, 0.55f, 0.9f, 0.62f } },
    // 19
    { "Q7 Bass", "Bass", 36, {
        1.0f, 3.0f, 0.15f, 0.5f, 0.5f, 0.5f, 0.0f, 0.2f, 0.1f, 800.0f, 0.2f, 0.1f, 0.5f, 0.4f, 1.0f,
        0.005f, 0.2f, 0.4f, 0.1f, 0.005f, 0.2f, 0.1f, 0.1f, 5.0f, 1.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        unlisted, unlisted, unlisted, unlisted, unlisted, 0.0f, 0.6f, 0.5f, 0.05f, 0.5f, 0.75f } },
    // 20
    { "Q7 Canonic Bass", "Bass", 41, {
        1.0f, 5.0f, 0.2f, 0.5f, 0.6f, 0.5f, 0.0f, 0.0f, 0.1f, 1000.0f, 0.1f, 0.0f, 0.3f, 0.2f, 1.0f,
        0.01f, 0.5f, 1.0f, 0.8f, 0.01f, 0.5f, 0.5f, 0.8f, 5.0f, 1.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.15f, 0.4f, 0.4f, 0.0f, 0.5f, 0.75f } },
    // 21
    { "Q7 Riser FX", "FX", 36, {
        3.0f, 13.0f, 0.5f, 0.7f, 1.0f, 0.2f, 0.0f, 0.5f, 0.5f, 3500.0f, 0.5f, 0.25f, 0.5f, 0.9f, 1.0f,
        2.0f, 3.0f, 1.0f, 2.0f, 2.0f, 3.0f, 1.0f, 2.0f, 0.5f, 0.0f, 3.0f, 0.0f, 0.0f, 0.3f, 0.0f,
        unlisted, unlisted, unlisted, unlisted, unlisted, 0.35f, 0.3f, 0.7f, 0.55f, 0.9f, 0.5f } },
    // 22
    { "Q7 Noise Sweep", "FX", 36, {
        1.0f, 11.0f, 0.6f, 0.5f, 1.0f, 0.05f, 0.0f, 0.1f, 0.7f, 2000.0f, 0.6f, 0.35f, 0.3f, 0.95f, 1.0f,
        3.0f, 4.0f, 1.0f, 1.5f, 3.0f, 4.0f, 1.0f, 1.5f, 0.3f, 0.0f, 3.0f, 0.0f, 0.0f, 0.5f, 0.0f,
        unlisted, unlisted, unlisted, unlisted, unlisted, 0.3f, 0.25f, 0.8f, 0.5f, 0.9f, 0.45f } },
}};
// clang-format on
} // namespace FactoryPresetTable
