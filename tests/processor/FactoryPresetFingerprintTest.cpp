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
    { "Q7 Uplifting Lead", 0x362a2f8cb32dc286ULL },
    { "Q7 Psy Lead", 0x84fe073a95681165ULL },
    { "Q7 Hyper Saw", 0x445ab131e152d304ULL },
    { "Q7 Full-On Psy Lead", 0x4f1e4fd9a22b9fb9ULL },
    { "Q7 Analog Lead", 0x203d6964dcee8a47ULL },
    { "Q7 Creamy Lead", 0x2c0fbcc7d161dd0aULL },
    { "Q7 Vibrato Lead", 0x3d0f8a36cd43c2b2ULL },
    { "Q7 Trance Pluck", 0x0ffee7590555be10ULL },
    { "Q7 Classic Pluck", 0x6e43f9685a71bf34ULL },
    { "Q7 Hard Trance Stab", 0xe6d28981945b8e8eULL },
    { "Q7 Gated Trance Chords", 0xc76dfc9688453778ULL },
    { "Q7 Warm Pad", 0xf02f00e0c6d9e795ULL },
    { "Q7 Ethereal Pad", 0x6a9e627a1ff70733ULL },
    { "Q7 Vintage Strings", 0xb97c27c1466bced3ULL },
    { "Q7 Warm Chords", 0x1ee1d238ac015cfbULL },
    { "Q7 Offbeat Pump Pad", 0x3f133fbe0760976cULL },
    { "Q7 Wobble Pad", 0x537e352f1b7307f1ULL },
    { "Q7 Tremolo Pad", 0x6dac4f0c59090fecULL },
    { "Q7 Bass", 0x971ec6d3af386fe9ULL },
    { "Q7 Canonic Bass", 0x223ef02cf1be6693ULL },
    { "Q7 Riser FX", 0x0fa031f144a3cd03ULL },
    { "Q7 Noise Sweep", 0x9c79351e9d746717ULL },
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
