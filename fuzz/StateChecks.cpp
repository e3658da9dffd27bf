/*
 * Checks a processor against the rules its parameters and saved state must keep. Each check
 * returns an empty string when all holds, otherwise text naming the first broken rule. save
 * produces the blob the other checks take. describeSavedStateProblem inspects that blob's header
 * and XML directly, while the round-trip checks restore a blob or preset file into a new processor
 * and compare Snapshots of parameter values, preset name and mappings. The helpers encode the XML
 * character rules, the child lookup a restore uses and the range test shared by all checks.
 */
#include "fuzz/StateChecks.h"

#include "state/SavedXmlReader.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace StateChecks
{
namespace
{
// in single precision, as the parameters hold their values
juce::String rangeProblem (const juce::RangedAudioParameter& parameter, float value, const char* where)
{
    // The result is empty when the value passes, so callers test isNotEmpty and return the text as
    // it is.
    const auto& range = parameter.getNormalisableRange();

    // Tested first because a NaN compares false against both ends and would slip through the range
    // test below.
    if (!std::isfinite (value))
        return juce::String (where) + ": " + parameter.paramID + " is not finite";

    // Example: range 0..1 and value 1.5 give "where: id = 1.5 lies outside 0 .. 1".
    if (value < range.start || value > range.end)
        return juce::String (where) + ": " + parameter.paramID + " = " + juce::String (value) + " lies outside "
            + juce::String (range.start) + " .. " + juce::String (range.end);

    return {};
}

// The framework binds a parameter to the last child carrying its id, whatever the
// child's tag, and keeps that child; a restored "<PARAX id=...>" therefore stays as it is.
juce::ValueTree findParamChild (const juce::ValueTree& root, const juce::String& id)
{
    // Stays invalid when no child matches, which the caller detects with isValid.
    juce::ValueTree found;

    // A later match overwrites an earlier one, so with duplicate ids the last child wins, as the
    // framework binds it.
    for (const auto& child : root)
        if (child.getProperty ("id").toString() == id)
            found = child;

    return found;
}

// XML 1.0's characters; the framework's parser takes others too, a strict reader does not.
bool isXmlCharacter (juce::uint32 c)
{
    // Rejects control characters below 0x20 other than tab, LF and CR, the surrogate block and
    // 0xfffe/0xffff; e.g. 0x1 and 0xfffe fail, 0x41 passes.
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
        || (c >= 0x10000 && c <= 0x10ffff);
}

// The text as the plug-in must write it: every character XML cannot carry as U+FFFD.
juce::String asWritten (const juce::String& text)
{
    juce::String out;

    // Each character failing isXmlCharacter becomes U+FFFD, so "A", U+0001, "B" turns into "A",
    // U+FFFD, "B", which is the form a saved name is compared against.
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        out += isXmlCharacter ((juce::uint32)c) ? c : (juce::juce_wchar)0xfffd;
    }

    return out;
}

// The first character, raw or as a numeric reference, that XML does not allow.
juce::String describeIllegalCharacter (const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = (juce::uint32)p.getAndAdvance();

        // "&#" opens a numeric reference; its digits are decoded so that a reference such as
        // "&#x1;" counts like the raw character it names.
        if (c == '&' && *p == '#')
        {
            ++p;
            const bool hex = *p == 'x';
            p += hex ? 1 : 0;
            juce::uint64 code = 0;

            // The value is clamped at 0xffffffff so a long digit run cannot overflow; the clamped
            // value is no XML character and is reported. Example: "&#x1;" yields code 1 and "a
            // reference to U+1".
            for (; juce::CharacterFunctions::getHexDigitValue (*p) >= 0; ++p)
                code = juce::jmin ((juce::uint64)0xffffffff,
                    code * (hex ? 16u : 10u) + (juce::uint64)juce::CharacterFunctions::getHexDigitValue (*p));

            if (!isXmlCharacter ((juce::uint32)code))
                return "a reference to U+" + juce::String::toHexString ((juce::int64)code);
        }
        else if (!isXmlCharacter (c))
        {
            // A raw character is reported by its code point in hex, e.g. U+000B gives "the
            // character U+b".
            return "the character U+" + juce::String::toHexString ((juce::int64)c);
        }
    }

    return {};
}
} // namespace

juce::MemoryBlock save (SuperSawZQ7Processor& processor)
{
    juce::MemoryBlock blob;
    // The blob is exactly what a host would store, so the checks judge the real output.
    processor.getStateInformation (blob);
    return blob;
}

juce::String describeParameterProblem (SuperSawZQ7Processor& processor)
{
    // Parameters that are not RangedAudioParameter have no range to test and are skipped.
    for (auto* p : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (parameter == nullptr)
            continue;

        // The atomic raw value is the plain, unnormalised value, which is what the range is
        // expressed in.
        const float raw = processor.valueTreeState.getRawParameterValue (parameter->paramID)->load();
        const auto problem = rangeProblem (*parameter, raw, "live parameter");

        if (problem.isNotEmpty())
            return problem;

        const float normalised = parameter->getValue();

        // Written as a negated range test so that a NaN normalised value fails too.
        if (!(normalised >= 0.0f && normalised <= 1.0f))
            return "live parameter: " + parameter->paramID + " has normalised value " + juce::String (normalised);
    }

    return {};
}

juce::String describeSavedStateProblem (SuperSawZQ7Processor& processor, const juce::MemoryBlock& blob)
{
    const auto size = blob.getSize();
    const auto* bytes = static_cast<const uint8_t*> (blob.getData());

    // Nine bytes are the 4-byte magic, the 4-byte little-endian length and the closing zero;
    // anything smaller cannot hold even empty text.
    if (size < 9)
        return "saved state: only " + juce::String ((int)size) + " bytes";

    if (std::memcmp (bytes, "VC2!", 4) != 0)
        return "saved state: wrong magic";

    // Example: a 109-byte blob must carry length 100, with text in bytes 8 to 107 and the zero at
    // byte 108.
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);

    if ((size_t)length != size - 9)
        return "saved state: length field " + juce::String (length) + " for " + juce::String ((int)size) + " bytes";

    if (bytes[size - 1] != 0)
        return "saved state: no closing zero byte";

    // Only length bytes are decoded, so the closing zero is not part of the text.
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int)length);

    // Each of CR and LF counts on its own; the writer must keep the XML on one line.
    if (text.containsAnyOf ("\r\n"))
        return "saved state: the XML text has a line break";

    // Checked on the text before parsing because the framework's parser accepts characters a
    // strict reader refuses.
    if (const auto illegal = describeIllegalCharacter (text); illegal.isNotEmpty())
        return "saved state: the XML text holds " + illegal;

    auto xml = juce::parseXML (text);

    if (xml == nullptr)
        return "saved state: the XML does not parse";

    if (!xml->hasTagName ("PARAMS"))
        return "saved state: root element " + xml->getTagName();

    if (!xml->hasAttribute ("presetName"))
        return "saved state: no presetName";

    // The current name goes through asWritten first, since the writer replaces characters XML
    // cannot carry.
    if (xml->getStringAttribute ("presetName") != asWritten (processor.presetStore.getCurrentPresetName()))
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

        // A child without a value attribute is read as the parameter's default, converted from
        // 0..1 to the plain range.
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

        // The tolerance scales with the range width: for 20..20000 a gap up to about 0.02 passes,
        // for 0..1 only 1e-6.
        if (std::abs (restored - live) > 1.0e-6f * (range.end - range.start))
            return "saved state: " + parameter->paramID + " is saved as " + juce::String (saved) + " but holds "
                + juce::String (live);
    }

    return {};
}

namespace
{
// What a restore gives the user: every parameter's value, the preset name and the mappings.
struct Snapshot
{
    // Plain values in getParameters order; describeDifference pairs entries by index, not by id.
    std::vector<std::pair<juce::RangedAudioParameter*, float>> values;
    juce::String presetName, mappings;

    // Everything is captured at construction, so later changes to the processor are not reflected.
    explicit Snapshot (SuperSawZQ7Processor& processor)
        : presetName (processor.presetStore.getCurrentPresetName())
        , mappings (processor.midiLearnManager.getMappingsAsText())
    {
        for (auto* p : processor.getParameters())
            if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p))
                values.emplace_back (
                    parameter, processor.valueTreeState.getRawParameterValue (parameter->paramID)->load());
    }

    // A value may move in its last digits as it is read again (normalised and back), no further.
    juce::String describeDifference (const Snapshot& restored, bool withMappings) const
    {
        // The name is compared first, then mappings, then values, and only the first mismatch is
        // reported.
        if (restored.presetName != presetName)
            return "preset name \"" + restored.presetName + "\" instead of \"" + presetName + "\"";

        if (withMappings && restored.mappings != mappings)
            return "mappings \"" + restored.mappings + "\" instead of \"" + mappings + "\"";

        // Precondition: restored comes from a processor with the same parameter list, since
        // restored.values is indexed with this snapshot's size.
        for (size_t i = 0; i < values.size(); ++i)
        {
            const auto& [parameter, value] = values[i];
            const auto& range = parameter->getNormalisableRange();

            if (std::abs (restored.values[i].second - value) > 1.0e-6f * (range.end - range.start))
                return parameter->paramID + " = " + juce::String (restored.values[i].second) + " instead of "
                    + juce::String (value);
        }

        return {};
    }
};

// A new instance whose name no successful restore leaves, so that a refused restore shows.
std::unique_ptr<SuperSawZQ7Processor> freshInstance (const juce::String& expectedName)
{
    // A brand-new processor, so no state of the tested one can carry over into the comparison.
    auto fresh = std::make_unique<SuperSawZQ7Processor>();
    // If the restore refuses its input, the suffixed name survives and describeDifference reports
    // it; any accepted restore must replace it.
    fresh->presetStore.setCurrentPresetName (expectedName + " (not restored)");
    return fresh;
}
} // namespace

juce::String describeRoundTripProblem (SuperSawZQ7Processor& processor, const juce::MemoryBlock& blob)
{
    // Guards the offsets below: with fewer than nine bytes, the text length size - 9 would turn
    // negative.
    if (blob.getSize() < 9)
        return "saved state: only " + juce::String ((int)blob.getSize()) + " bytes";

    auto expected = Snapshot (processor);
    // The blob holds the name with illegal characters replaced, so the expectation uses the same
    // form.
    expected.presetName = asWritten (expected.presetName);

    // The text between the 8-byte header and the closing zero, the same slice
    // describeSavedStateProblem decodes.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int)blob.getSize() - 9);

    if (SavedXmlReader::parse (text) == nullptr)
        return "the plug-in refuses a state it wrote itself";

    const auto fresh = freshInstance (expected.presetName);
    fresh->setStateInformation (blob.getData(), (int)blob.getSize());
    // Mappings are compared as well, because a full state blob carries them.
    const auto problem = expected.describeDifference (Snapshot (*fresh), true);

    if (problem.isNotEmpty())
        return "a saved state restores differently into a fresh instance: " + problem;

    return {};
}

juce::String describePresetRoundTripProblem (SuperSawZQ7Processor& processor, const juce::String& name)
{
    // On this path no file is deleted.
    if (!processor.presetStore.saveUserPresetFile (name))
        return "cannot save the preset \"" + name + "\"";

    const auto file = processor.presetStore.getUserPresetFile (name);
    // The raw file text is scanned before the plug-in's reader sees it.
    auto problem = describeIllegalCharacter (file.loadFileAsString());

    if (problem.isNotEmpty())
        problem = "a saved preset file holds " + problem;
    else if (SavedXmlReader::read (file) == nullptr)
        problem = "the plug-in refuses a preset file it wrote itself";

    if (problem.isEmpty())
    {
        // a preset file carries no mappings
        auto expected = Snapshot (processor);
        // The expected name is the one the file was saved under, in written form, not the
        // processor's current name.
        expected.presetName = asWritten (name);
        const auto fresh = freshInstance (expected.presetName);
        fresh->presetStore.loadUserPresetFile (name);
        // false leaves mappings out of the comparison, as a preset file carries none.
        problem = expected.describeDifference (Snapshot (*fresh), false);

        if (problem.isNotEmpty())
            problem = "a saved preset file loads differently into a fresh instance: " + problem;
    }

    // Deleted on every path past a successful save, so repeated runs do not accumulate files.
    file.deleteFile();
    return problem;
}

juce::String describeDifference (const juce::MemoryBlock& before, const juce::MemoryBlock& after)
{
    const auto* a = static_cast<const char*> (before.getData());
    const auto* b = static_cast<const char*> (after.getData());
    // The scan is limited to the shorter blob.
    const size_t common = juce::jmin (before.getSize(), after.getSize());
    // past the header, whose length field differs whenever the sizes do
    size_t i = juce::jmin ((size_t)8, common);

    // If one blob is a prefix of the other, i stops at common, the shorter length.
    while (i < common && a[i] == b[i])
        ++i;

    // Shows up to 40 bytes on each side of i, clamped to each blob's size; e.g. i = 100 shows
    // bytes 60 to 139.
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
