#pragma once

#include "presets/FactoryPreset.h"

#include <juce_core/juce_core.h>

// What a project saved with a factory preset would hold as the plug-in's XML: the preset's
// values (the rest stay at their defaults on restore), its name and the given MIDI-learn map.
inline juce::XmlElement presetStateXml (const FactoryPreset& preset, const juce::String& midiLearnMap)
{
    juce::XmlElement xml ("PARAMS");
    xml.setAttribute ("presetName", preset.name);
    xml.setAttribute ("midiLearnMap", midiLearnMap);

    for (const auto& [id, value] : preset.values)
    {
        auto* child = xml.createNewChildElement ("PARAM");
        child->setAttribute ("id", id);
        child->setAttribute ("value", (double)value);
    }

    return xml;
}
