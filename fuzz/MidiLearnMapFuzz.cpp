/*
 * Feeds arbitrary bytes as map text to the shared processor's MIDI-learn manager and checks the
 * mappings it ends up with. The manager's own written text is first checked for form. Then, only
 * for text that the UTF-8 repair keeps byte for byte, ReferenceMap parses the token rules
 * independently and must agree on the text and on each parameter's controller. Last, the written
 * text is read back and must reproduce itself.
 */
#include "fuzz/MidiLearnMapFuzz.h"

#include "fuzz/FuzzEnvironment.h"
#include "state/Utf8Repair.h"

#include <array>
#include <cstring>

namespace
{
constexpr int numControllers = 128;

bool learnable (int controller)
{
    // Controllers 0 to 119, except 64 to 67. For example, 65 and 120 are rejected, while 0 and 119
    // are accepted.
    return controller >= 0 && controller <= 119 && (controller < 64 || controller > 67);
}

// Leading white space and one sign, digits up to the first other character.
int readNumber (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    long long value = 0;

    while (*p >= '0' && *p <= '9')
    {
        // Stops growing once the value reaches a million, so a long run of digits cannot overflow
        // yet stays outside the learnable range. For example, "99999999999" reads as 9999999.
        if (value < 1000000)
            value = value * 10 + (*p - '0');
        ++p;
    }

    // Text with no digits reads as 0. For example, "x=cutoff" maps controller 0, which is
    // learnable.
    return (int)(negative ? -value : value);
}

bool isWellFormedText (const uint8_t* data, size_t size)
{
    const auto repaired = Utf8Repair::textFromUtf8 (reinterpret_cast<const char*> (data), (int)size);
    const char* raw = repaired.toRawUTF8();
    // The strlen check also fails input that holds a zero byte, because the raw text then ends
    // early.
    return std::strlen (raw) == size && std::memcmp (raw, data, size) == 0;
}

// The mapping rules read straight off the token format, independent of the manager's code.
struct ReferenceMap
{
    // Entries hold -1 when unmapped. The two arrays mirror each other, so each controller has at
    // most one parameter and each parameter at most one controller.
    std::array<int, numControllers> ccToParam;
    std::array<int, 128> paramToCc;

    explicit ReferenceMap (const juce::String& text, const MidiLearnManager& manager)
    {
        ccToParam.fill (-1);
        paramToCc.fill (-1);

        // positions from indexOfChar only: length() counts a broken UTF-8 run differently
        for (int start = 0;;)
        {
            // The piece after the last ';' is applied too, and an empty piece is ignored by apply.
            const int end = text.indexOfChar (start, ';');

            if (end < 0)
            {
                apply (text.substring (start).trim(), manager);
                break;
            }

            apply (text.substring (start, end).trim(), manager);
            start = end + 1;
        }
    }

    void apply (const juce::String& token, const MidiLearnManager& manager)
    {
        const int eq = token.indexOfChar ('=');

        // Rejects tokens that have no '=' or that start with one.
        if (token.isEmpty() || eq <= 0)
            return;

        // The number part goes through readNumber. For example, " 7 " gives 7, "+3" gives 3, and
        // "-3" gives -3, which is rejected.
        const int controller = readNumber (token.substring (0, eq));
        const auto id = token.substring (eq + 1).trim();

        if (!learnable (controller) || id.isEmpty())
            return;

        int index = -1;
        // Ids match exactly, case included, so "Cutoff" matches nothing. If several parameters
        // share an id, the last index wins.
        for (int i = 0; i < manager.getNumParameters(); ++i)
            if (manager.getParameter (i)->paramID == id)
                index = i;

        if (index < 0)
            return;

        // Later tokens win. Remapping a parameter frees its old controller, and taking a
        // controller unmaps the parameter that held it. For example, "74=cutoff;74=resonance;"
        // leaves only resonance on 74, and "1=cutoff;2=cutoff;" leaves only cutoff on 2.
        if (paramToCc[(size_t)index] >= 0)
            ccToParam[(size_t)paramToCc[(size_t)index]] = -1;
        if (ccToParam[(size_t)controller] >= 0)
            paramToCc[(size_t)ccToParam[(size_t)controller]] = -1;

        ccToParam[(size_t)controller] = index;
        paramToCc[(size_t)index] = controller;
    }

    juce::String text (const MidiLearnManager& manager) const
    {
        juce::String out;
        // Listed in ascending controller order, each token ending in ';'.
        for (int c = 0; c < numControllers; ++c)
            if (ccToParam[(size_t)c] >= 0)
                out << c << "=" << manager.getParameter (ccToParam[(size_t)c])->paramID << ";";
        return out;
    }
};

// The manager's own text: ascending learnable controllers, known ids, each id once.
juce::String describeWrittenTextProblem (const juce::String& written, const MidiLearnManager& manager)
{
    juce::StringArray tokens;
    tokens.addTokens (written, ";", "");
    tokens.removeEmptyStrings (false);
    juce::StringArray ids;
    int previous = -1;

    for (const auto& token : tokens)
    {
        const auto number = token.upToFirstOccurrenceOf ("=", false, false);
        const auto id = token.fromFirstOccurrenceOf ("=", false, false);
        const int controller = number.getIntValue();

        // Comparing with the number's own decimal form rejects spellings such as "07", "+7" or "
        // 7". Controllers must strictly ascend, and every id must be known and appear only once.
        if (number != juce::String (controller) || !learnable (controller) || controller <= previous
            || manager.getParameterIndex (id) < 0 || ids.contains (id))
            return "the manager writes the malformed map text \"" + written + "\"";

        previous = controller;
        ids.add (id);
    }

    return {};
}
} // namespace

juce::String MidiLearnMapFuzz::run (const uint8_t* data, size_t size)
{
    auto& manager = FuzzEnvironment::get().processor().midiLearnManager;
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int)size);

    // The text is taken after fromUTF8, as a host would pass it, and the raw bytes are kept for
    // the well-formedness test.
    manager.restoreMappingsFromText (text);
    const auto written = manager.getMappingsAsText();

    if (const auto problem = describeWrittenTextProblem (written, manager); problem.isNotEmpty())
        return problem;

    // Broken UTF-8 has no one right reading (the framework's string walkers disagree on it),
    // so the independent reading is compared only for well-formed text: text the repair keeps byte for byte. The
    // framework's own check lets overlong forms through, on which its substring writes past its buffer.
    if (isWellFormedText (data, size))
    {
        const ReferenceMap expected (text, manager);
        const auto expectedText = expected.text (manager);

        // An exact text match, so order and separators count as well as the mappings.
        if (written != expectedText)
            return "map text \"" + text + "\" gives mappings \"" + written + "\", expected \"" + expectedText + "\"";

        for (int i = 0; i < manager.getNumParameters(); ++i)
            if (manager.getMappedController (i) != expected.paramToCc[(size_t)i])
                return "map text \"" + text + "\": parameter " + manager.getParameter (i)->paramID + " has controller "
                    + juce::String (manager.getMappedController (i)) + ", expected "
                    + juce::String (expected.paramToCc[(size_t)i]);
    }

    // Reading the manager's own text back must give that same text again.
    manager.restoreMappingsFromText (written);

    if (manager.getMappingsAsText() != written)
        return "reading back \"" + written + "\" gives \"" + manager.getMappingsAsText() + "\"";

    return {};
}
