#include "presets/StateTreeReader.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace
{
const juce::Identifier valueId ("value");
constexpr double maxFloat = std::numeric_limits<float>::max();

// Length of the well-formed UTF-8 sequence starting at bytes[0], or 0 when there is none.
int wellFormedSequenceLength (const juce::uint8* bytes, int available)
{
    const auto lead = bytes[0];

    if (lead < 0x80)
        return 1;

    int length = 0;
    juce::uint8 low = 0x80, high = 0xbf; // allowed range of the second byte

    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80; // no overlong forms
        high = lead == 0xed ? 0x9f : 0xbf; // no surrogates
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf; // nothing above U+10FFFF
    }
    else
        return 0;

    if (length > available || bytes[1] < low || bytes[1] > high)
        return 0;

    for (int i = 2; i < length; ++i)
        if ((bytes[i] & 0xc0) != 0x80)
            return 0;

    return length;
}

juce::String repairedText (const juce::uint8* bytes, int numBytes)
{
    juce::MemoryOutputStream out;
    static constexpr char replacement[] = "\xef\xbf\xbd";

    for (int i = 0; i < numBytes;)
    {
        const auto length = wellFormedSequenceLength (bytes + i, numBytes - i);

        if (length == 0)
        {
            out.write (replacement, 3);
            ++i;
            continue;
        }

        out.write (bytes + i, (size_t)length);
        i += length;
    }

    return juce::String::fromUTF8 (static_cast<const char*> (out.getData()), (int)out.getDataSize());
}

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

juce::String StateTreeReader::textFromUtf8 (const char* bytes, int numBytes)
{
    if (bytes == nullptr || numBytes <= 0)
        return {};

    const auto* end = static_cast<const char*> (std::memchr (bytes, 0, (size_t)numBytes));
    const int length = end != nullptr ? (int)(end - bytes) : numBytes;

    if (juce::CharPointer_UTF8::isValidString (bytes, length))
        return juce::String::fromUTF8 (bytes, length);

    return repairedText (reinterpret_cast<const juce::uint8*> (bytes), length);
}

juce::ValueTree StateTreeReader::treeFromXml (const juce::XmlElement& xml)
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
