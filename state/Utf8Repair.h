#pragma once

#include <juce_core/juce_core.h>

// Outside bytes as text that is safe to walk: project state, preset files and the MIDI-learn map
// all come from files we did not write.
class Utf8Repair
{
public:
    // The text up to the first zero byte. Valid UTF-8 is kept byte for byte; otherwise each byte
    // that starts no well-formed sequence becomes U+FFFD. The framework's character pointer steps
    // over a lead byte's promised continuation bytes without looking, so broken text would walk
    // it off the end of its buffer.
    static juce::String textFromUtf8 (const char* bytes, int numBytes);
};
