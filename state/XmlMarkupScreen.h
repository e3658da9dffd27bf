#pragma once

#include <juce_core/juce_core.h>

// A strict scan of XML markup ahead of juce::XmlDocument, whose parser recurses once per nested
// element and follows document type declarations to other files. The scan follows tags, quoted
// attribute values, comments, CDATA and processing instructions the way that parser does,
// tracks the element depth, and refuses anything it does not understand: deeper nesting than
// allowed, document type declarations, processing instructions inside an element, and references
// other than the predefined ones and numeric ones to code points 1 to U+10FFFF. It stops once
// the root element closes, as the parser does.
class XmlMarkupScreen
{
public:
    XmlMarkupScreen (const juce::String& text, int maxNestingDepth);

    bool accepts();

private:
    bool startsWith (const char* ascii) const;
    bool skipPast (int prefixLength, const char* terminator);
    void skipWhitespace();
    bool skipName();
    bool skipReference();
    bool skipQuotedValue();
    bool skipStartTag (bool& selfClosing);

    juce::String text;
    juce::String::CharPointerType p;
    int maxDepth;
};
