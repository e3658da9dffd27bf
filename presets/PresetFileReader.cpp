#include "presets/PresetFileReader.h"

#include <cstring>

namespace
{
using CharPointer = juce::String::CharPointerType;

// Mirrors the framework parser's identifier test so that the screen never accepts a name
// that the parser would stumble over and then keep recursing through in error recovery.
bool isNameChar (juce::juce_wchar c)
{
    if (c < 160)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
               || c == ':' || c == '.';

    return juce::CharacterFunctions::isLetterOrDigit (c);
}

bool isLegalXmlChar (juce::uint32 c)
{
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
           || (c >= 0x10000 && c <= 0x10ffff);
}

// A strict scan of the markup: it follows tags, quoted attribute values, comments, CDATA and
// processing instructions the way the parser does, tracks the element depth, and refuses
// anything it does not understand. It stops once the root element is closed, as the parser does.
class MarkupScreen
{
public:
    explicit MarkupScreen (CharPointer text) : p (text) {}

    bool accepts()
    {
        int depth = 0;

        for (;;)
        {
            const auto c = *p;

            if (c == 0)
                return true;

            if (c == '&')
            {
                if (! skipReference())
                    return false;

                continue;
            }

            if (c != '<')
            {
                ++p;
                continue;
            }

            if (startsWith ("<!--"))
            {
                if (! skipPast (4, "-->"))
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (! skipPast (9, "]]>"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! skipPast (2, "?>"))
                    return false;
            }
            else if (startsWith ("</"))
            {
                if (! skipPast (2, ">") || --depth <= 0)
                    return true;
            }
            else if (startsWith ("<!"))
            {
                return false;
            }
            else
            {
                ++p;
                bool selfClosing = false;

                if (! skipStartTag (selfClosing))
                    return false;

                if (selfClosing && depth == 0)
                    return true;

                if (! selfClosing && ++depth > PresetFileReader::maxNestingDepth)
                    return false;
            }
        }
    }

private:
    bool startsWith (const char* ascii) const
    {
        const auto length = (int) std::strlen (ascii);
        return juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (ascii), length) == 0;
    }

    bool skipPast (int prefixLength, const char* terminator)
    {
        p += prefixLength;
        const auto found = p.indexOf (juce::CharPointer_ASCII (terminator));

        if (found < 0)
            return false;

        p += found + (int) std::strlen (terminator);
        return true;
    }

    void skipWhitespace()
    {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
            ++p;
    }

    bool skipName()
    {
        if (! isNameChar (*p))
            return false;

        while (isNameChar (*p))
            ++p;

        return true;
    }

    bool skipReference()
    {
        ++p;

        for (auto* name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
        {
            if (startsWith (name))
            {
                p += (int) std::strlen (name);
                return true;
            }
        }

        if (*p != '#')
            return false;

        ++p;
        const bool hex = *p == 'x' || *p == 'X';

        if (hex)
            ++p;

        const int maxDigits = hex ? 6 : 7;
        int digits = 0;
        juce::uint32 code = 0;

        for (; *p != ';'; ++p)
        {
            const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue (*p)
                                   : (*p >= '0' && *p <= '9' ? (int) (*p - '0') : -1);

            if (digit < 0 || ++digits > maxDigits)
                return false;

            code = code * (hex ? 16u : 10u) + (juce::uint32) digit;
        }

        ++p;
        return digits > 0 && isLegalXmlChar (code);
    }

    bool skipQuotedValue()
    {
        const auto quote = *p;

        if (quote != '"' && quote != '\'')
            return false;

        ++p;

        for (;;)
        {
            const auto c = *p;

            if (c == 0)
                return false;

            if (c == quote)
            {
                ++p;
                return true;
            }

            if (c == '&')
            {
                if (! skipReference())
                    return false;
            }
            else
            {
                ++p;
            }
        }
    }

    bool skipStartTag (bool& selfClosing)
    {
        if (! skipName())
            return false;

        for (;;)
        {
            skipWhitespace();

            if (*p == '>')
            {
                ++p;
                selfClosing = false;
                return true;
            }

            if (*p == '/')
            {
                ++p;

                if (*p != '>')
                    return false;

                ++p;
                selfClosing = true;
                return true;
            }

            if (! skipName())
                return false;

            skipWhitespace();

            if (*p != '=')
                return false;

            ++p;
            skipWhitespace();

            if (! skipQuotedValue())
                return false;
        }
    }

    CharPointer p;
};
} // namespace

bool PresetFileReader::isSafeToParse (const juce::String& text)
{
    return MarkupScreen (text.getCharPointer()).accepts();
}

std::unique_ptr<juce::XmlElement> PresetFileReader::read (const juce::File& file)
{
    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return {};

    // Read one byte past the limit, so that a device or an endless file cannot keep us here.
    juce::MemoryBlock data;
    stream.readIntoMemoryBlock (data, (ssize_t) maxFileBytes + 1);

    if ((juce::int64) data.getSize() > maxFileBytes)
        return {};

    const auto text = juce::String::createStringFromData (data.getData(), (int) data.getSize());

    if (! isSafeToParse (text))
        return {};

    // Parsed from text, the document has no source from which to fetch external entities.
    return juce::XmlDocument (text).getDocumentElement();
}
