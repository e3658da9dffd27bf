#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Turns a parsed parameter document into the tree that project restores and preset loads hand to
// the framework. It comes from files we did not write, so the tree is made to save back exactly
// what the parameters were given.
class SavedTreeReader
{
public:
    // The value tree of a parameter document. An element that repeats an attribute keeps only the
    // first, which is the one the framework's tree reads; its XML writer would keep the last, so a
    // repeated "id" would otherwise save the parameter under another parameter's id and lose it.
    // Values that read as NaN are dropped, so that their parameters take their defaults; infinities
    // become the largest float of their sign, which clamps to the same end of a range but saves
    // back as a number; and an exponent too long for the framework's number reader is cut to one
    // it reads the same.
    static juce::ValueTree treeFromXml (const juce::XmlElement& xml);
};
