/*
 * Three static tables are returned by reference: the parameter list, format-to-text cases and
 * text-to-value cases, each built once on first call. A test walks parameters() in order against
 * the layout or the bundle, then runs the other two tables through each format's text functions in
 * both directions. Rows are aggregates whose fields only some kinds use, so kind must be checked
 * before start, end, skew, choices or format are read.
 */
#pragma once

// What every view of the plug-in must agree on: the 41 parameters in host order
// and the value texts of the float formats. Shared by the unit tests (which call
// the layout and text functions directly) and the host tests (which read the
// same facts back through a loaded bundle).

#include <vector>

namespace ParameterExpectations
{
// Decides which fields of a Parameter are meaningful: floating uses range, skew and format,
// integer uses the range, choice uses choices, and boolean uses none of these.
enum class Kind
{
    floating,
    integer,
    choice,
    boolean
};

struct Parameter
{
    const char* id;
    const char* name;
    Kind kind;
    float start; // float and int only
    float end;
    // Skew of the normalised range: 1 is linear, and the time, frequency and rate rows use values
    // below 1, which give more of the control's travel to low values.
    float skew;
    float defaultValue; // plain: value, integer, choice index or 0/1
    // Choice labels in index order; a choice's defaultValue indexes this list, so gatePattern's 1
    // picks "3-3-2".
    std::vector<const char*> choices;
    const char* format; // text format of a float parameter, else nullptr
    const char* defaultText; // what a host shows for the default
};

inline const std::vector<Parameter>& parameters()
{
    using K = Kind;
    static const std::vector<Parameter> table {
        { "voiceCount", "Voices", K::integer, 1.0f, 13.0f, 1.0f, 13.0f, {}, nullptr, "13" },
        { "oscModel", "Osc Model", K::choice, 0, 0, 1, 0.0f, { "PRISM", "AMBER", "VELVET", "KELVO" }, nullptr,
            "PRISM" },
        { "spread", "Detune", K::floating, 0.0f, 1.0f, 1.0f, 0.45f, {}, "percent", "45 %" },
        { "mix", "Mix", K::floating, 0.0f, 1.0f, 1.0f, 0.5f, {}, "percent", "50 %" },
        { "width", "Width", K::floating, 0.0f, 1.0f, 1.0f, 1.0f, {}, "percent", "100 %" },
        { "subLevel", "Sub Level", K::floating, 0.0f, 1.0f, 1.0f, 0.25f, {}, "percent", "25 %" },
        { "noiseLevel", "Noise", K::floating, 0.0f, 1.0f, 1.0f, 0.0f, {}, "percent", "0 %" },
        { "tight", "Tight", K::floating, 0.0f, 1.0f, 1.0f, 0.5f, {}, "percent", "50 %" },
        { "drift", "Drift", K::floating, 0.0f, 1.0f, 1.0f, 0.3f, {}, "percent", "30 %" },
        { "cutoff", "Cutoff", K::floating, 20.0f, 12000.0f, 0.25f, 8000.0f, {}, "frequency", "8.00 kHz" },
        { "resonance", "Resonance", K::floating, 0.0f, 1.0f, 1.0f, 0.25f, {}, "percent", "25 %" },
        { "drive", "Drive", K::floating, 0.0f, 1.0f, 1.0f, 0.0f, {}, "percent", "0 %" },
        { "keytrack", "Key Track", K::floating, 0.0f, 1.0f, 1.0f, 0.5f, {}, "percent", "50 %" },
        { "envAmount", "Env Amount", K::floating, 0.0f, 1.0f, 1.0f, 0.35f, {}, "percent", "35 %" },
        { "filterSlope", "Filter Slope", K::choice, 0, 0, 1, 1.0f, { "12 dB", "24 dB" }, nullptr, "24 dB" },
        { "attack", "Attack", K::floating, 0.001f, 5.0f, 0.3f, 0.005f, {}, "time", "5.0 ms" },
        { "decay", "Decay", K::floating, 0.001f, 5.0f, 0.3f, 0.25f, {}, "time", "250 ms" },
        { "sustain", "Sustain", K::floating, 0.0f, 1.0f, 1.0f, 0.7f, {}, "percent", "70 %" },
        { "release", "Release", K::floating, 0.001f, 8.0f, 0.3f, 0.4f, {}, "time", "400 ms" },
        { "fAttack", "F Attack", K::floating, 0.001f, 5.0f, 0.3f, 0.005f, {}, "time", "5.0 ms" },
        { "fDecay", "F Decay", K::floating, 0.001f, 5.0f, 0.3f, 0.35f, {}, "time", "350 ms" },
        { "fSustain", "F Sustain", K::floating, 0.0f, 1.0f, 1.0f, 0.3f, {}, "percent", "30 %" },
        { "fRelease", "F Release", K::floating, 0.001f, 8.0f, 0.3f, 0.4f, {}, "time", "400 ms" },
        { "gateOn", "Gate On", K::boolean, 0, 0, 1, 0.0f, {}, nullptr, "Off" },
        { "gatePattern", "Gate Pattern", K::choice, 0, 0, 1, 1.0f,
            { "Offbeat", "3-3-2", "Rolling", "Stutter", "Staccato", "Half-time" }, nullptr, "3-3-2" },
        { "gateRate", "Gate Rate", K::choice, 0, 0, 1, 1.0f, { "1/8", "1/16", "1/32" }, nullptr, "1/16" },
        { "gateDepth", "Gate Depth", K::floating, 0.0f, 1.0f, 1.0f, 0.9f, {}, "percent", "90 %" },
        { "gateSmooth", "Gate Smooth", K::floating, 0.0f, 1.0f, 1.0f, 0.25f, {}, "percent", "25 %" },
        { "chorusMix", "Chorus Mix", K::floating, 0.0f, 1.0f, 1.0f, 0.35f, {}, "percent", "35 %" },
        { "chorusRate", "Chorus Rate", K::floating, 0.05f, 3.0f, 0.5f, 0.6f, {}, "rate", "0.60 Hz" },
        { "chorusDepth", "Chorus Depth", K::floating, 0.0f, 1.0f, 1.0f, 0.5f, {}, "percent", "50 %" },
        { "reverbMix", "Reverb Mix", K::floating, 0.0f, 1.0f, 1.0f, 0.2f, {}, "percent", "20 %" },
        { "reverbSize", "Reverb Size", K::floating, 0.0f, 1.0f, 1.0f, 0.7f, {}, "percent", "70 %" },
        { "lfoRate", "LFO Rate", K::floating, 0.05f, 20.0f, 0.5f, 5.0f, {}, "rate", "5.00 Hz" },
        { "lfoSync", "LFO Sync", K::boolean, 0, 0, 1, 1.0f, {}, nullptr, "On" },
        { "lfoDivision", "LFO Division", K::choice, 0, 0, 1, 3.0f,
            { "1/1", "1/2", "1/4", "1/8", "1/16", "1/4T", "1/8T", "1/16T", "1/4.", "1/8." }, nullptr, "1/8" },
        { "lfoShape", "LFO Shape", K::choice, 0, 0, 1, 0.0f, { "Sine", "Tri", "Saw", "Square", "S&H" }, nullptr,
            "Sine" },
        { "lfoPitch", "LFO Pitch", K::floating, 0.0f, 1.0f, 1.0f, 0.0f, {}, "percent", "0 %" },
        { "lfoFilter", "LFO Filter", K::floating, 0.0f, 1.0f, 1.0f, 0.0f, {}, "percent", "0 %" },
        { "lfoAmp", "LFO Amp", K::floating, 0.0f, 1.0f, 1.0f, 0.0f, {}, "percent", "0 %" },
        { "gain", "Gain", K::floating, 0.0f, 1.0f, 1.0f, 0.7f, {}, "gain", "-6.2 dB" },
    };
    return table;
}

// One formatting case: value, in the parameter's plain units, must produce exactly text under
// format.
struct ValueToText
{
    const char* format;
    float value;
    const char* text;
};

// Rounding and threshold edges of every float format.
inline const std::vector<ValueToText>& valueToTextCases()
{
    // Unit changes follow the unrounded value. Time 0.9995 s is still below 1 s and shows as "1000
    // ms", and frequency 999.5 shows as "1000 Hz"; only 1 s and 1000 Hz switch to s and kHz. Below
    // 10 ms a time keeps one decimal ("9.5 ms"). Gain falls to -inf below 0.001, which is
    // 40·log10(0.001) = -120 dB.
    static const std::vector<ValueToText> table {
        { "percent", 0.45f, "45 %" },
        { "percent", 0.125f, "12 %" }, // a half goes to the even neighbour
        { "percent", 0.135f, "14 %" }, // the float product lies just above 13.5
        { "percent", 0.005f, "0 %" },
        { "percent", 1.0f, "100 %" },
        { "time", 0.005f, "5.0 ms" },
        { "time", 0.0095f, "9.5 ms" },
        { "time", 0.01f, "10 ms" },
        { "time", 0.25f, "250 ms" },
        { "time", 0.9985f, "998 ms" },
        { "time", 0.9995f, "1000 ms" }, // still below 1 s
        { "time", 1.0f, "1.00 s" },
        { "time", 8.0f, "8.00 s" },
        { "frequency", 20.0f, "20 Hz" },
        { "frequency", 999.5f, "1000 Hz" }, // still below 1000
        { "frequency", 1000.0f, "1.00 kHz" },
        { "frequency", 8000.0f, "8.00 kHz" },
        { "frequency", 12000.0f, "12.00 kHz" },
        { "rate", 0.6f, "0.60 Hz" },
        { "rate", 5.0f, "5.00 Hz" },
        { "rate", 0.05f, "0.05 Hz" },
        { "gain", 1.0f, "0.0 dB" },
        { "gain", 0.999f, "-0.0 dB" }, // a negative result rounding to zero keeps its sign
        { "gain", 0.7f, "-6.2 dB" },
        { "gain", 0.5f, "-12.0 dB" },
        { "gain", 0.001f, "-120.0 dB" },
        { "gain", 0.0009f, "-inf dB" },
        { "gain", 0.0f, "-inf dB" },
    };
    return table;
}

// One parsing case: text typed under format must read back as value, exactly, or within tolerance
// when that is nonzero.
struct TextToValue
{
    const char* format;
    const char* text;
    float value; // plain value before the range clamps it
    float tolerance; // 0: the exact float
};

inline const std::vector<TextToValue>& textToValueCases()
{
    // For percent, a bare 45 is read as a percentage, while 1 and 0.45 are fractions; an explicit
    // % always divides by 100, so "1 %" gives 0.01. A bare time of 19 is seconds, and 20 is
    // milliseconds. Units match in any letter case, k multiplies by 1000, and text with no number
    // reads as 0. Gain text inverts 40·log10, so "-6 dB" gives 10^(-6/40) ≈ 0.70795.
    static const std::vector<TextToValue> table {
        { "percent", "45", 0.45f, 0 }, { "percent", "45 %", 0.45f, 0 }, { "percent", "0.45", 0.45f, 0 },
        { "percent", "1", 1.0f, 0 }, { "percent", "1 %", 0.01f, 0 },
        { "percent", "1,5", 0.15f, 0 }, // the comma is dropped
        { "percent", "", 0.0f, 0 }, { "time", "250", 0.25f, 0 }, { "time", "19", 19.0f, 0 }, { "time", "20", 0.02f, 0 },
        { "time", "2 s", 2.0f, 0 }, { "time", "2S", 2.0f, 0 }, { "time", "15 ms", 0.015f, 0 },
        { "time", "15 MS", 0.015f, 0 }, { "time", "abc", 0.0f, 0 }, { "frequency", "1.5k", 1500.0f, 0 },
        { "frequency", "1.5 kHz", 1500.0f, 0 }, { "frequency", "1.5 KHZ", 1500.0f, 0 },
        { "frequency", "440 Hz", 440.0f, 0 }, { "frequency", "440", 440.0f, 0 }, { "rate", "0.6 Hz", 0.6f, 0 },
        { "rate", "3-5", 3.0f, 0 }, // only the first of two numbers counts
        { "gain", "-6 dB", 0.70795f, 0.0001f }, { "gain", "0", 1.0f, 0 }, { "gain", "-inf dB", 0.0f, 0 },
        { "gain", "+6 dB", 1.41254f, 0.0001f }, // the plus sign is dropped
    };
    return table;
}
} // namespace ParameterExpectations
