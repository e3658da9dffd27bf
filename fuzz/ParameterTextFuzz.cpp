/*
 * Uses one input both as typed text for the text readers and the float parameters, and as bytes
 * for a float bit pattern and a normalised value. Each of the five readers must return a finite
 * number, and the five writers are called on the bit pattern only to see that they complete. Each
 * float parameter must turn the text into a normalised value in 0..1 whose plain value lies in its
 * range. It must also show one normalised value as text that reads back within displayResolution.
 */
#include "fuzz/ParameterTextFuzz.h"

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzInput.h"
#include "processor/ParameterText.h"

#include <cmath>

namespace
{
struct TextFormat
{
    const char* name;
    juce::String (*toText) (float, int);
    float (*toValue) (const juce::String&);
};

const TextFormat formats[] = {
    { "percent", ParameterText::percentToText, ParameterText::textToPercent },
    { "time", ParameterText::timeToText, ParameterText::textToTime },
    { "frequency", ParameterText::frequencyToText, ParameterText::textToFrequency },
    { "rate", ParameterText::rateToText, ParameterText::textToRate },
    { "gain", ParameterText::gainToText, ParameterText::textToGain },
};

// Half a step of the last digit the text shows for this value, plus float slack.
float displayResolution (const juce::String& text, float plain)
{
    // The slack covers float rounding at large values. Any text with an unknown unit gets a
    // tolerance of 0, so it must read back exactly.
    const float slack = 1.0e-6f + std::abs (plain) * 1.0e-6f;

    if (text.endsWith (" %"))
        return 0.005f + slack;
    if (text.endsWith (" ms"))
        return (plain < 0.01f ? 0.00005f : 0.0005f) + slack;
    // A tolerance of 5 Hz is half of a 0.01 kHz step.
    if (text.endsWith (" kHz"))
        return 5.0f + slack;
    if (text.endsWith (" dB"))
        return text.startsWith ("-inf") ? 0.001f + slack : plain * 0.003f + slack;
    if (text.endsWith (" s"))
        return 0.005f + slack;
    if (text.endsWith (" Hz"))
        return (text.contains (".") ? 0.005f : 0.5f) + slack;
    return 0.0f;
}

juce::String checkRoundTrip (juce::RangedAudioParameter& parameter, float normalised)
{
    const float plain = parameter.convertFrom0to1 (normalised);
    const auto text = parameter.getText (normalised, 0);
    // Reads the text through the host-facing call, then converts the result to a plain value so it
    // can be compared with the original.
    const float readBack
        = parameter.convertFrom0to1 (static_cast<juce::AudioProcessorParameter&> (parameter).getValueForText (text));
    const float tolerance = displayResolution (text, plain);

    // The negated test also fails a NaN read-back.
    if (!(std::abs (readBack - plain) <= tolerance))
        return parameter.paramID + ": " + juce::String (plain, 9) + " shows as \"" + text + "\", which reads back as "
            + juce::String (readBack, 9);

    return {};
}
} // namespace

juce::String ParameterTextFuzz::run (const uint8_t* data, size_t size)
{
    auto& processor = FuzzEnvironment::get().processor();
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int)size);

    for (const auto& format : formats)
    {
        const float value = format.toValue (text);

        if (!std::isfinite (value))
            return juce::String (format.name) + ": \"" + text + "\" reads as " + juce::String (value);
    }

    FuzzInput input (data, size);
    // These read the same leading bytes that form the text. A short input runs out of bytes and
    // gives zeros.
    const float bits = input.anyFloat();
    const float normalised = input.unit();

    for (const auto& format : formats)
        format.toText (bits, 0);

    for (auto* p : processor.getParameters())
    {
        // Parameters that are not AudioParameterFloat are skipped.
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (p);

        if (parameter == nullptr)
            continue;

        const float parsed = p->getValueForText (text);

        if (!(parsed >= 0.0f && parsed <= 1.0f))
            return parameter->paramID + ": \"" + text + "\" gives normalised " + juce::String (parsed);

        const float plain = parameter->convertFrom0to1 (parsed);
        const auto& range = parameter->getNormalisableRange();

        if (!(plain >= range.start && plain <= range.end))
            return parameter->paramID + ": \"" + text + "\" gives " + juce::String (plain) + " outside its range";

        const auto problem = checkRoundTrip (*parameter, normalised);

        if (problem.isNotEmpty())
            return problem;
    }

    return {};
}
