#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Turns outside bytes into the text and the parameter tree that project restores and preset loads
// hand to the framework. Both come from files we did not write, so the text is made safe to walk
// and the tree is made to save back exactly what the parameters were given.
class StateTreeReader
{
public:
    // The text up to the first zero byte. Valid UTF-8 is kept byte for byte; otherwise each byte
    // that starts no well-formed sequence becomes U+FFFD. The framework's character pointer steps
    // over a lead byte's promised continuation bytes without looking, so broken text would walk
    // it off the end of its buffer.
    static juce::String textFromUtf8 (const char* bytes, int numBytes);

    // The value tree of a parameter document. An element that repeats an attribute keeps only the
    // first, which is the one the framework's tree reads; its XML writer would keep the last, so a
    // repeated "id" would otherwise save the parameter under another parameter's id and lose it.
    // Values that read as NaN are dropped, so that their parameters take their defaults; infinities
    // become the largest float of their sign, which clamps to the same end of a range but saves
    // back as a number; and an exponent too long for the framework's number reader is cut to one
    // it reads the same.
    static juce::ValueTree treeFromXml (const juce::XmlElement& xml);
};
