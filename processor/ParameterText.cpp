/*
 * Formats and parses float parameter values in display units: percent, milliseconds or seconds, Hz
 * or kHz, and dB. Parsing strips the text down to digits, dots and minus signs, then each parser
 * picks its scale from unit letters in the original text, so typed values work with or without
 * units.
 */
#include "processor/ParameterText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace ParameterText
{
namespace
{
// Digits alone can overflow a float; keep every parsed value finite.
float finiteOrLimit (float x)
{
    constexpr float limit = std::numeric_limits<float>::max();
    if (std::isnan (x))
        return 0.0f;
    // Infinities become the largest finite float of the same sign.
    return juce::jlimit (-limit, limit, x);
}

juce::String nearestInteger (float value)
{
    return juce::String (juce::roundToInt (static_cast<double> (value)));
}
} // namespace

juce::String toFixed (double value, int decimals)
{
    // Room for the longest fixed form of a double, about 309 whole digits plus the decimals; on
    // failure the text is empty.
    char buffer[400];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return {};
    return juce::String (buffer, static_cast<size_t> (result.ptr - buffer));
}

float parseNumber (const juce::String& text)
{
    // E.g. "-6.2 dB" keeps "-6.2" and "1.5 kHz" keeps "1.5"; the unit is read by the callers.
    const auto filtered = text.retainCharacters ("0123456789.-");
    return finiteOrLimit (static_cast<float> (filtered.getDoubleValue()));
}

juce::String percentToText (float value, int)
{
    return nearestInteger (value * 100.0f) + " %";
}

float textToPercent (const juce::String& text)
{
    const float x = parseNumber (text);
    // A bare value above 1 counts as percent: "45" gives 0.45, while "0.45" stays 0.45.
    if (text.contains ("%") || x > 1.0f)
        return x / 100.0f;
    return x;
}

juce::String timeToText (float value, int)
{
    if (value < 0.01f)
        return toFixed (static_cast<double> (value * 1000.0f), 1) + " ms";
    if (value < 1.0f)
        return nearestInteger (value * 1000.0f) + " ms";
    return toFixed (static_cast<double> (value), 2) + " s";
}

float textToTime (const juce::String& text)
{
    const float x = parseNumber (text);
    if (text.containsIgnoreCase ("ms"))
        return x / 1000.0f;
    // Checked after "ms", because "ms" also contains an s.
    if (text.containsIgnoreCase ("s"))
        return x;
    // A bare number of 20 or more can only mean milliseconds for an envelope time.
    return x >= 20.0f ? x / 1000.0f : x;
}

juce::String frequencyToText (float value, int)
{
    if (value >= 1000.0f)
        return toFixed (static_cast<double> (value / 1000.0f), 2) + " kHz";
    return nearestInteger (value) + " Hz";
}

float textToFrequency (const juce::String& text)
{
    const float x = parseNumber (text);
    // Any k scales by 1000: "1.5k" and "1.5 kHz" both give 1500; the product is clamped again
    // since it can overflow.
    return text.containsIgnoreCase ("k") ? finiteOrLimit (x * 1000.0f) : x;
}

juce::String rateToText (float value, int)
{
    return toFixed (static_cast<double> (value), 2) + " Hz";
}

float textToRate (const juce::String& text)
{
    return parseNumber (text);
}

juce::String gainToText (float value, int)
{
    // 0.001 is exactly -120 dB on this 40 * log10 scale; anything quieter reads as -inf.
    if (value < 0.001f)
        return "-inf dB";
    return toFixed (static_cast<double> (std::log10 (value) * 40.0f), 1) + " dB";
}

float textToGain (const juce::String& text)
{
    if (text.containsIgnoreCase ("inf"))
        return 0.0f;
    // Inverts gainToText: "-6.2 dB" gives 10 to the power -6.2 / 40, about 0.70.
    return finiteOrLimit (std::pow (10.0f, parseNumber (text) / 40.0f));
}
} // namespace ParameterText
