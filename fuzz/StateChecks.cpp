#include "fuzz/StateChecks.h"

#include <cmath>

namespace StateChecks
{
namespace
{
// in single precision, as the parameters hold their values
juce::String rangeProblem (const juce::RangedAudioParameter& parameter, float value, const char* where)
{
    const auto& range = parameter.getNormalisableRange();

    if (!std::isfinite (value))
        return juce::String (where) + ": " + parameter.paramID + " is not finite";

    if (value < range.start || value > range.end)
        return juce::String (where) + ": " + parameter.paramID + " = " + juce::String (value) + " lies outside "
            + juce::String (range.start) + " .. " + juce::String (range.end);

    return {};
}

// The framework binds a parameter to the last child carrying its id, whatever the
// child's tag, and keeps that child; a restored "<PARAX id=...>" therefore stays as it is.
juce::ValueTree findParamChild (const juce::ValueTree& root, const juce::String& id)
{
    juce::ValueTree found;

    for (const auto& child : root)
        if (child.getProperty ("id").toString() == id)
            found = child;

    return found;
}
} // namespace

juce::MemoryBlock save (SuperSawZQ7Processor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

juce::String describeParameterProblem (SuperSawZQ7Processor& processor)
{
    for (auto* p : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (parameter == nullptr)
            continue;

        const float raw = processor.valueTreeState.getRawParameterValue (parameter->paramID)->load();
        const auto problem = rangeProblem (*parameter, raw, "live parameter");

        if (problem.isNotEmpty())
            return problem;

        const float normalised = parameter->getValue();

        if (!(normalised >= 0.0f && normalised <= 1.0f))
            return "live parameter: " + parameter->paramID + " has normalised value " + juce::String (normalised);
    }

    return {};
}

juce::String describeSavedStateProblem (SuperSawZQ7Processor& processor, const juce::MemoryBlock& blob)
{
    const auto size = blob.getSize();
    const auto* bytes = static_cast<const uint8_t*> (blob.getData());

    if (size < 9)
        return "saved state: only " + juce::String ((int)size) + " bytes";

    if (std::memcmp (bytes, "VC2!", 4) != 0)
        return "saved state: wrong magic";

    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);

    if ((size_t)length != size - 9)
        return "saved state: length field " + juce::String (length) + " for " + juce::String ((int)size) + " bytes";

    if (bytes[size - 1] != 0)
        return "saved state: no closing zero byte";

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int)length);

    if (text.containsAnyOf ("\r\n"))
        return "saved state: the XML text has a line break";

    auto xml = juce::parseXML (text);

    if (xml == nullptr)
        return "saved state: the XML does not parse";

    if (!xml->hasTagName ("PARAMS"))
        return "saved state: root element " + xml->getTagName();

    if (!xml->hasAttribute ("presetName"))
        return "saved state: no presetName";

    if (xml->getStringAttribute ("presetName") != processor.presetStore.getCurrentPresetName())
        return "saved state: presetName differs from the current preset name";

    if (!xml->hasAttribute ("midiLearnMap"))
        return "saved state: no midiLearnMap";

    if (xml->getStringAttribute ("midiLearnMap") != processor.midiLearnManager.getMappingsAsText())
        return "saved state: midiLearnMap differs from the current mappings";

    // values as a restore reads them: through the value tree, then snapped into the range
    const auto tree = juce::ValueTree::fromXml (*xml);

    for (auto* p : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (parameter == nullptr)
            continue;

        const auto child = findParamChild (tree, parameter->paramID);

        if (!child.isValid())
            return "saved state: no child for " + parameter->paramID;

        const float saved = child.hasProperty ("value") ? (float)child.getProperty ("value")
                                                        : parameter->convertFrom0to1 (parameter->getDefaultValue());

        if (!std::isfinite (saved))
            return "saved state: " + parameter->paramID + " is saved as " + child.getProperty ("value").toString();

        // Restoring the saved value must give what the parameter holds now.
        const float restored = parameter->convertFrom0to1 (parameter->convertTo0to1 (saved));
        const auto problem = rangeProblem (*parameter, restored, "saved state");

        if (problem.isNotEmpty())
            return problem;

        const auto& range = parameter->getNormalisableRange();
        const float live = processor.valueTreeState.getRawParameterValue (parameter->paramID)->load();

        if (std::abs (restored - live) > 1.0e-6f * (range.end - range.start))
            return "saved state: " + parameter->paramID + " is saved as " + juce::String (saved) + " but holds "
                + juce::String (live);
    }

    return {};
}

namespace
{
// What a restore gives the user: every parameter's value, the preset name and the mappings.
juce::String snapshot (SuperSawZQ7Processor& processor)
{
    juce::String out;
    for (auto* p : processor.getParameters())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p))
            out << parameter->paramID << "=" << juce::String (parameter->getValue(), 9) << " ";
    return out + "| " + processor.presetStore.getCurrentPresetName() + " | "
        + processor.midiLearnManager.getMappingsAsText();
}
} // namespace

juce::String describeRoundTripProblem (SuperSawZQ7Processor& processor, const juce::MemoryBlock& blob)
{
    // Compared as restored values: the framework may rewrite a value's last digits on the next
    // save (it writes a parameter back only once it moves), which changes no parameter.
    processor.setStateInformation (blob.getData(), (int)blob.getSize());
    const auto first = snapshot (processor);
    const auto again = save (processor);
    processor.setStateInformation (again.getData(), (int)again.getSize());
    const auto second = snapshot (processor);

    if (first != second)
        return "a saved state does not restore to itself: " + describeDifference (blob, again) + "\n  " + first + "\n  "
            + second;

    return {};
}

juce::String describeDifference (const juce::MemoryBlock& before, const juce::MemoryBlock& after)
{
    const auto* a = static_cast<const char*> (before.getData());
    const auto* b = static_cast<const char*> (after.getData());
    const size_t common = juce::jmin (before.getSize(), after.getSize());
    // past the header, whose length field differs whenever the sizes do
    size_t i = juce::jmin ((size_t)8, common);

    while (i < common && a[i] == b[i])
        ++i;

    const auto context = [i] (const char* bytes, size_t size)
    {
        const size_t from = i > 40 ? i - 40 : 0;
        return juce::String::fromUTF8 (bytes + from, (int)(juce::jmin (size, i + 40) - from));
    };

    return "sizes " + juce::String ((int)before.getSize()) + " and " + juce::String ((int)after.getSize())
        + ", first difference at byte " + juce::String ((int)i) + ": [" + context (a, before.getSize()) + "] became ["
        + context (b, after.getSize()) + "]";
}
} // namespace StateChecks
