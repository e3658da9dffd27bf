#pragma once

#include <juce_core/juce_core.h>

// Value texts and text parsing of the float parameters. All arithmetic on the
// value is single precision; only the result is widened for rounding and
// formatting, so the texts match what users see in every host.
namespace ParameterText
{
juce::String percentToText (float value, int maximumLength);
float textToPercent (const juce::String& text);

juce::String timeToText (float value, int maximumLength);
float textToTime (const juce::String& text);

juce::String frequencyToText (float value, int maximumLength);
float textToFrequency (const juce::String& text);

juce::String rateToText (float value, int maximumLength);
float textToRate (const juce::String& text);

juce::String gainToText (float value, int maximumLength);
float textToGain (const juce::String& text);

// Fixed-point text with a full stop whatever the locale, correctly rounded.
juce::String toFixed (double value, int decimals);

// Keeps only "0123456789.-" and reads a decimal number from the start (0 if none).
float parseNumber (const juce::String& text);
} // namespace ParameterText
