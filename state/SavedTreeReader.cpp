#include "state/SavedTreeReader.h"

#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace
{
const juce::Identifier valueId ("value");
constexpr double maxFloat = std::numeric_limits<float>::max();

void keepFirstOfRepeatedProperties (juce::ValueTree& tree)
{
    // Identifiers are pooled, so a name's address identifies it; a set keeps this linear for
    // elements with very many attributes.
    std::unordered_set<const void*> seen;
    std::vector<std::pair<juce::Identifier, juce::var>> firsts;

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);

        if (seen.insert (name.getCharPointer().getAddress()).second)
            firsts.emplace_back (name, tree.getProperty (name));
    }

    if ((int)firsts.size() == tree.getNumProperties())
        return;

    tree.removeAllProperties (nullptr);

    for (const auto& [name, value] : firsts)
        tree.setProperty (name, value, nullptr);
}

// The framework's number reader gathers an exponent's digits in an int, which overflows (undefined
// behaviour) on a long run of them. An exponent of more than six digits reads as an infinity or a
// zero either way, so such a run is cut to 999999, keeping its sign and what it reads as.
juce::String withBoundedExponents (const juce::String& text)
{
    constexpr size_t maxDigits = 6;
    std::string bytes = text.toStdString();
    bool changed = false;

    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (bytes[i] != 'e' && bytes[i] != 'E')
            continue;

        size_t digitsStart = i + 1;

        if (digitsStart < bytes.size() && (bytes[digitsStart] == '+' || bytes[digitsStart] == '-'))
            ++digitsStart;

        size_t significant = digitsStart;

        while (significant < bytes.size() && bytes[significant] == '0')
            ++significant;

        size_t end = significant;

        while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9')
            ++end;

        if (end - significant > maxDigits)
        {
            bytes.replace (digitsStart, end - digitsStart, std::string (maxDigits, '9'));
            changed = true;
        }

        i = digitsStart;
    }

    return changed ? juce::String::fromUTF8 (bytes.data(), (int)bytes.size()) : text;
}

void keepFirstOfRepeatedPropertiesBelow (juce::ValueTree& tree)
{
    keepFirstOfRepeatedProperties (tree);

    for (auto child : tree)
        keepFirstOfRepeatedPropertiesBelow (child);
}
} // namespace

juce::ValueTree SavedTreeReader::treeFromXml (const juce::XmlElement& xml)
{
    auto tree = juce::ValueTree::fromXml (xml);

    if (!tree.isValid())
        return tree;

    // The nesting is bounded by the screen the text passed before parsing.
    keepFirstOfRepeatedPropertiesBelow (tree);

    for (auto child : tree)
    {
        if (!child.hasProperty (valueId))
            continue;

        if (const auto& text = child[valueId]; text.isString())
            if (const auto bounded = withBoundedExponents (text.toString()); bounded != text.toString())
                child.setProperty (valueId, bounded, nullptr);

        // in single precision, as the parameter will read it
        const auto value = static_cast<float> (child[valueId]);

        if (std::isnan (value))
            child.removeProperty (valueId, nullptr);
        else if (std::isinf (value))
            child.setProperty (valueId, value > 0.0f ? maxFloat : -maxFloat, nullptr);
    }

    return tree;
}
