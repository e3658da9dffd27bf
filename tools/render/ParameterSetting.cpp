#include "tools/render/ParameterSetting.h"

#include "tools/render/PluginStateChunk.h"

namespace
{
// The plug-in's parameter ids, in the order its saved state lists them.
juce::StringArray parameterIdsOf (HostedPlugin& plugin)
{
    juce::StringArray ids;
    if (const auto xml = PluginStateChunk::pluginXmlOf (plugin.getState()))
        for (const auto* child : xml->getChildWithTagNameIterator ("PARAM"))
            ids.add (child->getStringAttribute ("id"));
    return ids;
}

// Where the text's number stands: the first run of digits, with its point and sign.
juce::Range<int> numberIn (const juce::String& text)
{
    const int firstDigit = text.indexOfAnyOf ("0123456789");
    if (firstDigit < 0)
        return {};
    int start = firstDigit;
    while (start > 0 && juce::String (".-").containsChar (text[start - 1]))
        --start;
    int end = firstDigit;
    while (end < text.length() && juce::String ("0123456789.").containsChar (text[end]))
        ++end;
    return { start, end };
}

// The conversion clamps a value beyond the range to its end, so a text that lands on an end is that end only
// when moving its number by a hair, either way, leaves the end: a value beyond it stays clamped.
bool namesTheEnd (const juce::AudioProcessorParameter& p, const juce::String& text, float end)
{
    if (text == p.getText (end, 128))
        return true;

    const auto number = numberIn (text);
    if (number.isEmpty())
        return false;

    const double x = text.substring (number.getStart(), number.getEnd()).getDoubleValue();
    for (const double moved : { x * (1.0 + 1e-6), x * (1.0 - 1e-6), x + 1e-6, x - 1e-6 })
    {
        const auto movedText = text.replaceSection (number.getStart(), number.getLength(), juce::String (moved, 12));
        if (p.getValueForText (movedText) != end)
            return true;
    }
    return false;
}

juce::String valuesOf (const juce::AudioProcessorParameter& p)
{
    if (!p.isDiscrete())
        return p.getText (0.0f, 128) + " to " + p.getText (1.0f, 128);

    juce::StringArray texts;
    const int steps = juce::jmax (2, p.getNumSteps());
    for (int i = 0; i < steps; ++i)
        texts.add (p.getText ((float)i / (float)(steps - 1), 128));
    return texts.joinIntoString (", ");
}
} // namespace

bool ParameterSetting::resolve (
    HostedPlugin& plugin, const juce::String& idAndValue, ParameterSetting& setting, juce::String& error)
{
    const auto id = idAndValue.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto text = idAndValue.fromFirstOccurrenceOf ("=", false, false).trim();

    const auto ids = parameterIdsOf (plugin);
    auto* p = ids.contains (id) ? plugin.findParameter (id) : nullptr;
    if (p == nullptr)
    {
        error = "the plug-in has no parameter " + id.quoted() + "; its ids are " + ids.joinIntoString (", ");
        return false;
    }

    const auto name = p->getName (128);
    const float n = juce::jlimit (0.0f, 1.0f, p->getValueForText (text));

    if (p->isDiscrete())
    {
        // a stepped parameter's conversion takes an unknown text for its first step: the value must read back
        if (p->getText (n, 128) != text)
        {
            error = text.quoted() + " is not a value of " + id + " (" + name + "); it takes " + valuesOf (*p);
            return false;
        }
    }
    else if ((n <= 0.0f || n >= 1.0f) && !namesTheEnd (*p, text, n))
    {
        error = text.quoted() + (numberIn (text).isEmpty() ? " is not a value of " : " is out of range for ") + id
            + " (" + name + "); it takes " + valuesOf (*p);
        return false;
    }

    setting.parameter = p;
    setting.normalisedValue = n;
    return true;
}
