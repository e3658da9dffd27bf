/*
 * Screens XML text before it reaches the framework's parser. It walks the characters once, with a
 * single pointer into its own copy of the text. Between tags it checks each `&` reference. At each
 * `<` it decides by prefix whether it has a comment, CDATA, a processing instruction, a closing
 * tag, a declaration or a start tag, and skips it with the matching helper. Each helper moves the
 * shared pointer and returns false on anything it cannot follow. accepts() counts the open
 * elements and gives its verdict once the root closes or the text ends.
 */
#include "state/XmlMarkupScreen.h"

#include <cstring>

namespace
{
// Mirrors the framework parser's identifier test so that the screen never accepts a name
// that the parser would stumble over and then keep recursing through in error recovery.
bool isNameChar (juce::juce_wchar c)
{
    if (c < 160)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
            || c == ':' || c == '.';

    return juce::CharacterFunctions::isLetterOrDigit (c);
}
} // namespace

// `text` is declared before `p`, so it is constructed first, and `p` points into this object's own
// copy of the string.
XmlMarkupScreen::XmlMarkupScreen (const juce::String& textToScan, int maxNestingDepth)
    : text (textToScan)
    , p (text.getCharPointer())
    , maxDepth (maxNestingDepth)
{
}

// Example with maxDepth 2: in "<a><b><c/></b></a>", a and b bring the depth to 2. The self-closing
// c does not count. The closing tags bring it down to 0, and the close of a returns true.
// "<a><b><c>" is refused once c takes the depth to 3.
bool XmlMarkupScreen::accepts()
{
    int depth = 0;

    for (;;)
    {
        const auto c = *p;

        if (c == 0)
            return true;

        if (c == '&')
        {
            if (!skipReference())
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
            if (!skipPast (4, "-->"))
                return false;
        }
        else if (startsWith ("<![CDATA["))
        {
            if (!skipPast (9, "]]>"))
                return false;
        }
        else if (startsWith ("<?"))
        {
            // Inside an element, the framework's parser loops for ever on a processing
            // instruction followed by text; no document we write has one there.
            if (depth > 0 || !skipPast (2, "?>"))
                return false;
        }
        else if (startsWith ("</"))
        {
            // A closing tag that brings the depth to zero ends the root, so the rest of the text
            // is not scanned, just as the parser stops there.
            if (!skipPast (2, ">") || --depth <= 0)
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

            if (!skipStartTag (selfClosing))
                return false;

            // A self-closing element at the top level is the whole document.
            if (selfClosing && depth == 0)
                return true;

            if (!selfClosing && ++depth > maxDepth)
                return false;
        }
    }
}

bool XmlMarkupScreen::startsWith (const char* ascii) const
{
    const auto length = (int)std::strlen (ascii);
    return juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (ascii), length) == 0;
}

bool XmlMarkupScreen::skipPast (int prefixLength, const char* terminator)
{
    p += prefixLength;
    const auto found = p.indexOf (juce::CharPointer_ASCII (terminator));

    if (found < 0)
        return false;

    // This moves past the terminator itself, so the scan resumes on the first character after it.
    p += found + (int)std::strlen (terminator);
    return true;
}

void XmlMarkupScreen::skipWhitespace()
{
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        ++p;
}

bool XmlMarkupScreen::skipName()
{
    if (!isNameChar (*p))
        return false;

    while (isNameChar (*p))
        ++p;

    return true;
}

bool XmlMarkupScreen::skipReference()
{
    ++p;

    for (auto* name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
    {
        if (startsWith (name))
        {
            p += (int)std::strlen (name);
            return true;
        }
    }

    if (*p != '#')
        return false;

    ++p;
    const bool hex = *p == 'x' || *p == 'X';

    if (hex)
        ++p;

    // The digit limits keep the code within a uint32: six hex digits reach at most 0xFFFFFF and
    // seven decimal digits at most 9999999. "&#x10FFFF;" is accepted; "&#x110000;", "&#;" and
    // "&#0;" are refused by the test below.
    const int maxDigits = hex ? 6 : 7;
    int digits = 0;
    juce::uint32 code = 0;

    for (; *p != ';'; ++p)
    {
        const auto digit
            = hex ? juce::CharacterFunctions::getHexDigitValue (*p) : (*p >= '0' && *p <= '9' ? (int)(*p - '0') : -1);

        if (digit < 0 || ++digits > maxDigits)
            return false;

        code = code * (hex ? 16u : 10u) + (juce::uint32)digit;
    }

    ++p;
    // The framework's writer refers to characters that XML forbids (U+0001, U+FFFF, a lone
    // surrogate) by number; those read as U+FFFD afterwards. Zero would end the parser's string.
    return digits > 0 && code > 0 && code <= 0x10ffff;
}

bool XmlMarkupScreen::skipQuotedValue()
{
    const auto quote = *p;

    // Only a quote character can open a value; a bare value is refused.
    if (quote != '"' && quote != '\'')
        return false;

    ++p;

    for (;;)
    {
        const auto c = *p;

        // Reaching the end of the text before the closing quote refuses the whole document.
        if (c == 0)
            return false;

        if (c == quote)
        {
            ++p;
            return true;
        }

        if (c == '&')
        {
            if (!skipReference())
                return false;
        }
        else
        {
            ++p;
        }
    }
}

bool XmlMarkupScreen::skipStartTag (bool& selfClosing)
{
    // On entry `p` is already past the `<`, so the element's name must start right here.
    if (!skipName())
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

        // Each attribute is a name, optional whitespace, `=`, optional whitespace, then a quoted
        // value. Any other character ends the tag as refused.
        if (!skipName())
            return false;

        skipWhitespace();

        if (*p != '=')
            return false;

        ++p;
        skipWhitespace();

        if (!skipQuotedValue())
            return false;
    }
}
