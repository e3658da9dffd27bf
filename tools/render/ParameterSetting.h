#pragma once

#include "tools/hostkit/HostedPlugin.h"

// One --set id=value of the render tool, turned into the parameter's normalised value by the
// hosted plug-in's own text conversion, as a host does with a value typed into its field.
struct ParameterSetting
{
    juce::AudioProcessorParameter* parameter = nullptr;
    float normalisedValue = 0.0f;

    // False, with error set, when the plug-in has no parameter of that id, or the text is none of a
    // stepped parameter's values, or names no value in a continuous parameter's range.
    static bool resolve (
        HostedPlugin& plugin, const juce::String& idAndValue, ParameterSetting& setting, juce::String& error);
};
