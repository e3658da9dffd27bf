#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// One factory preset: its display name, its category and the plain parameter values it sets.
// Parameters a record leaves out return to their defaults when the preset is applied.
struct FactoryPreset
{
    juce::String name;
    juce::String category;
    std::vector<std::pair<juce::String, float>> values;
};

// The factory table in browser order, built on first use and never changed afterwards.
const std::vector<FactoryPreset>& getFactoryPresets();

// The distinct categories of the table, sorted ignoring case.
juce::StringArray getFactoryPresetCategories();
