#include "state/Utf8Repair.h"

#include <cstring>

namespace
{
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
} // namespace

juce::String Utf8Repair::textFromUtf8 (const char* bytes, int numBytes)
{
    if (bytes == nullptr || numBytes <= 0)
        return {};

    const auto* end = static_cast<const char*> (std::memchr (bytes, 0, (size_t)numBytes));
    const int length = end != nullptr ? (int)(end - bytes) : numBytes;

    // The framework's own validity test lets encoded surrogates and overlong forms through, so
    // every text takes the walk; well-formed text comes out of it byte for byte.
    return repairedText (reinterpret_cast<const juce::uint8*> (bytes), length);
}
