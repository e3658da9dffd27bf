/*
 * Declares every host parameter of the synth with its range, default and display texts, each under
 * a version 1 parameter ID. Float parameters take a continuous range and a text pair from
 * ParameterText; choice lists keep their entries in the index order the processing code reads;
 * switches are plain booleans. The parameters are added in the order written here, which is the
 * order getParameters() returns and so the order in which MidiLearnManager numbers them. The
 * oscillator model list is built from OscillatorModels::descriptions.
 */
#include "engine/OscillatorModels.h"
#include "processor/ParameterText.h"
#include "processor/SuperSawZQ7Processor.h"

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using ToText = juce::String (*) (float, int);
using FromText = float (*) (const juce::String&);

// No step interval; a skew below 1 gives more of the control's travel to the low end of the range.
juce::NormalisableRange<float> range (float start, float end, float skew = 1.0f)
{
    return { start, end, 0.0f, skew, false };
}

// Attaches both text functions, so host displays and typed entries both pass through
// ParameterText.
void addFloatParameter (Layout& layout, const char* id, const char* name, juce::NormalisableRange<float> valueRange,
    float defaultValue, ToText toText, FromText fromText)
{
    auto attributes
        = juce::AudioParameterFloatAttributes().withStringFromValueFunction (toText).withValueFromStringFunction (
            fromText);
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, 1 }, name, valueRange, defaultValue, attributes));
}

// Returns the parameter instead of adding it, so each call site passes it to layout.add with its
// choice list written inline.
std::unique_ptr<juce::AudioParameterChoice> addChoiceParameter (
    const char* id, const char* name, const juce::StringArray& choices, int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, defaultIndex);
}

void addBoolParameter (Layout& layout, const char* id, const char* name, bool defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, defaultValue));
}

// Shared by all six envelope times so attack, decay and release spread alike from 1 ms up to 5 or
// 8 s.
constexpr float timeSkew = 0.3f;

juce::StringArray modelNames()
{
    juce::StringArray names;
    for (const auto& model : OscillatorModels::descriptions)
        names.add (model.name);
    return names;
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout SuperSawZQ7Processor::createParameterLayout()
{
    using namespace ParameterText;
    Layout layout;

    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "voiceCount", 1 }, "Voices", 1, 13, 13));
    // Default index 0 is the first entry of OscillatorModels::descriptions.
    layout.add (addChoiceParameter ("oscModel", "Osc Model", modelNames(), 0));
    addFloatParameter (layout, "spread", "Detune", range (0.0f, 1.0f), 0.45f, percentToText, textToPercent);
    addFloatParameter (layout, "mix", "Mix", range (0.0f, 1.0f), 0.5f, percentToText, textToPercent);
    addFloatParameter (layout, "width", "Width", range (0.0f, 1.0f), 1.0f, percentToText, textToPercent);
    addFloatParameter (layout, "subLevel", "Sub Level", range (0.0f, 1.0f), 0.25f, percentToText, textToPercent);
    addFloatParameter (layout, "noiseLevel", "Noise", range (0.0f, 1.0f), 0.0f, percentToText, textToPercent);
    addFloatParameter (layout, "tight", "Tight", range (0.0f, 1.0f), 0.5f, percentToText, textToPercent);
    addFloatParameter (layout, "drift", "Drift", range (0.0f, 1.0f), 0.3f, percentToText, textToPercent);
    // The 0.25 skew spends most of the travel on low frequencies; the default 8000 Hz reads as
    // "8.00 kHz" through frequencyToText.
    addFloatParameter (
        layout, "cutoff", "Cutoff", range (20.0f, 12000.0f, 0.25f), 8000.0f, frequencyToText, textToFrequency);
    addFloatParameter (layout, "resonance", "Resonance", range (0.0f, 1.0f), 0.25f, percentToText, textToPercent);
    addFloatParameter (layout, "drive", "Drive", range (0.0f, 1.0f), 0.0f, percentToText, textToPercent);
    addFloatParameter (layout, "keytrack", "Key Track", range (0.0f, 1.0f), 0.5f, percentToText, textToPercent);
    addFloatParameter (layout, "envAmount", "Env Amount", range (0.0f, 1.0f), 0.35f, percentToText, textToPercent);
    // Default index 1 selects "24 dB".
    layout.add (addChoiceParameter ("filterSlope", "Filter Slope", { "12 dB", "24 dB" }, 1));

    // Times are stored in seconds; the default 0.005 s is below 0.01 s, so it shows as "5.0 ms",
    // while the 0.25 s decay shows as "250 ms".
    addFloatParameter (layout, "attack", "Attack", range (0.001f, 5.0f, timeSkew), 0.005f, timeToText, textToTime);
    addFloatParameter (layout, "decay", "Decay", range (0.001f, 5.0f, timeSkew), 0.25f, timeToText, textToTime);
    addFloatParameter (layout, "sustain", "Sustain", range (0.0f, 1.0f), 0.7f, percentToText, textToPercent);
    addFloatParameter (layout, "release", "Release", range (0.001f, 8.0f, timeSkew), 0.4f, timeToText, textToTime);
    addFloatParameter (layout, "fAttack", "F Attack", range (0.001f, 5.0f, timeSkew), 0.005f, timeToText, textToTime);
    addFloatParameter (layout, "fDecay", "F Decay", range (0.001f, 5.0f, timeSkew), 0.35f, timeToText, textToTime);
    addFloatParameter (layout, "fSustain", "F Sustain", range (0.0f, 1.0f), 0.3f, percentToText, textToPercent);
    addFloatParameter (layout, "fRelease", "F Release", range (0.001f, 8.0f, timeSkew), 0.4f, timeToText, textToTime);

    addBoolParameter (layout, "gateOn", "Gate On", false);
    // Default index 1 is "3-3-2"; the gate rate below defaults to index 1, "1/16".
    layout.add (addChoiceParameter (
        "gatePattern", "Gate Pattern", { "Offbeat", "3-3-2", "Rolling", "Stutter", "Staccato", "Half-time" }, 1));
    layout.add (addChoiceParameter ("gateRate", "Gate Rate", { "1/8", "1/16", "1/32" }, 1));
    addFloatParameter (layout, "gateDepth", "Gate Depth", range (0.0f, 1.0f), 0.9f, percentToText, textToPercent);
    addFloatParameter (layout, "gateSmooth", "Gate Smooth", range (0.0f, 1.0f), 0.25f, percentToText, textToPercent);

    addFloatParameter (layout, "chorusMix", "Chorus Mix", range (0.0f, 1.0f), 0.35f, percentToText, textToPercent);
    addFloatParameter (layout, "chorusRate", "Chorus Rate", range (0.05f, 3.0f, 0.5f), 0.6f, rateToText, textToRate);
    addFloatParameter (layout, "chorusDepth", "Chorus Depth", range (0.0f, 1.0f), 0.5f, percentToText, textToPercent);
    addFloatParameter (layout, "reverbMix", "Reverb Mix", range (0.0f, 1.0f), 0.2f, percentToText, textToPercent);
    addFloatParameter (layout, "reverbSize", "Reverb Size", range (0.0f, 1.0f), 0.7f, percentToText, textToPercent);

    // The 5 Hz default and the sync default of true match the defaults LfoSettings carries before
    // any parameter is read.
    addFloatParameter (layout, "lfoRate", "LFO Rate", range (0.05f, 20.0f, 0.5f), 5.0f, rateToText, textToRate);
    addBoolParameter (layout, "lfoSync", "LFO Sync", true);
    // Default index 3 is "1/8", the same as LfoSettings' default division of 3.
    layout.add (addChoiceParameter ("lfoDivision", "LFO Division",
        { "1/1", "1/2", "1/4", "1/8", "1/16", "1/4T", "1/8T", "1/16T", "1/4.", "1/8." }, 3));
    // Listed in the order of GlobalLfo::Shape, so the rounded index maps straight onto it; default
    // 0 is sine.
    layout.add (addChoiceParameter ("lfoShape", "LFO Shape", { "Sine", "Tri", "Saw", "Square", "S&H" }, 0));
    addFloatParameter (layout, "lfoPitch", "LFO Pitch", range (0.0f, 1.0f), 0.0f, percentToText, textToPercent);
    addFloatParameter (layout, "lfoFilter", "LFO Filter", range (0.0f, 1.0f), 0.0f, percentToText, textToPercent);
    addFloatParameter (layout, "lfoAmp", "LFO Amp", range (0.0f, 1.0f), 0.0f, percentToText, textToPercent);

    // Stored from 0 to 1 but shown in dB; the default 0.7 reads as 40 * log10(0.7), about -6.2 dB.
    addFloatParameter (layout, "gain", "Gain", range (0.0f, 1.0f), 0.7f, gainToText, textToGain);

    return layout;
}
