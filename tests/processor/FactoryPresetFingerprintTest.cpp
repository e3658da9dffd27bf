#include "tests/engine/SimdPaths.h"
#include "tests/processor/FactoryPresetRender.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

// Every factory preset's sound, to the bit, as a 64-bit hash of its samples: the same on every platform, since
// the sound's maths is its own and every vector path rounds as the generic one does. A change that moves any
// sample of any preset shows here; if it is meant, the failure prints the new table line.
namespace
{
struct Fingerprint
{
    const char* preset;
    std::uint64_t hash;
};

const Fingerprint fingerprints[] = {
    { "Q7 Init", 0x3d32a7d4e388192bULL },
    { "Q7 Uplifting Lead", 0x56d5182c91b532aaULL },
    { "Q7 Psy Lead", 0xe8038297d4fb93aaULL },
    { "Q7 Hyper Saw", 0x3fbad75605db22baULL },
    { "Q7 Full-On Psy Lead", 0x9a6a4a3214c653e5ULL },
    { "Q7 Analog Lead", 0x7dbb4c64c576f011ULL },
    { "Q7 Creamy Lead", 0x9561ba35b4e212bbULL },
    { "Q7 Vibrato Lead", 0xd0ba1b36fe6cefbeULL },
    { "Q7 Trance Pluck", 0xa1a038fc1d0ab8e7ULL },
    { "Q7 Classic Pluck", 0xe127c4e764599353ULL },
    { "Q7 Hard Trance Stab", 0x4389dea10bfa25b5ULL },
    { "Q7 Gated Trance Chords", 0xf86a4897733b4c1aULL },
    { "Q7 Warm Pad", 0x88b513d21a02995cULL },
    { "Q7 Ethereal Pad", 0x87b3f62b8fd4c718ULL },
    { "Q7 Vintage Strings", 0xcca239682529a7c1ULL },
    { "Q7 Warm Chords", 0x1acdcbe348419672ULL },
    { "Q7 Offbeat Pump Pad", 0x89c9f2a427f39765ULL },
    { "Q7 Wobble Pad", 0x9d686a1043ecaae5ULL },
    { "Q7 Tremolo Pad", 0xfef4cc71c59985b4ULL },
    { "Q7 Bass", 0xebbc7e20ae9fda3cULL },
    { "Q7 Canonic Bass", 0xa514fd68e63ac9d0ULL },
    { "Q7 Riser FX", 0xcc929e16ef295ccbULL },
    { "Q7 Noise Sweep", 0x544a07cb5df83c90ULL },
};

// FNV-1a over the samples' bits, the left channel then the right.
std::uint64_t hashOf (const juce::AudioBuffer<float>& audio)
{
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            std::uint32_t bits;
            const float x = audio.getSample (ch, i);
            std::memcpy (&bits, &x, sizeof bits);
            for (int byte = 0; byte < 4; ++byte)
            {
                h ^= (bits >> (8 * byte)) & 0xffu;
                h *= 0x100000001b3ULL;
            }
        }
    }
    return h;
}

std::string tableLine (const juce::String& name, std::uint64_t hash)
{
    char text[160];
    std::snprintf (
        text, sizeof text, "    { \"%s\", 0x%016llxULL },", name.toRawUTF8(), static_cast<unsigned long long> (hash));
    return text;
}
} // namespace

TEST (FactoryPresetFingerprint, EveryPresetSoundsTheSameOnEveryPathAndPlatform)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto& presets = getFactoryPresets();
    ASSERT_EQ (std::size (fingerprints), presets.size());

    for (const auto path : { SimdPath::generic, SimdDispatch::bestPath() })
    {
        SCOPED_TRACE (SimdPaths::name (path));
        const SimdPaths::Ceiling ceiling (path);

        for (size_t i = 0; i < presets.size(); ++i)
        {
            const auto hash = hashOf (FactoryPresetRender::render (static_cast<int> (i), 1.0, 0.5));
            EXPECT_EQ (presets[i].name, fingerprints[i].preset);
            EXPECT_EQ (hash, fingerprints[i].hash) << "new line:\n" << tableLine (presets[i].name, hash);
        }
    }
}
