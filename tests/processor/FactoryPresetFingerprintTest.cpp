#include "tests/engine/SimdPaths.h"
#include "tests/processor/FactoryPresetRender.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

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

// Presets played with parameters moved during the held chord and its release, as a host's automation moves
// them: the cutoff's glides (jumps, a jump in the middle of a glide, a sweep of one move a block, so each glide
// starts where the last one stood), resonance, drive, the LFO depths and the output gain. The swept values
// are float products, which round alike everywhere, so every platform hands the sound the same values.
namespace
{
using FactoryPresetRender::ParameterMove;

std::vector<ParameterMove> sweep (const char* id, int firstBlock, int blocks, float from, float ratio)
{
    std::vector<ParameterMove> moves;
    float value = from;
    for (int b = 0; b < blocks; ++b, value *= ratio)
        moves.push_back ({ firstBlock + b, id, value });
    return moves;
}

std::vector<ParameterMove> joined (std::vector<ParameterMove> a, const std::vector<ParameterMove>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

struct MovedFingerprint
{
    const char* what;
    const char* preset;
    std::vector<ParameterMove> moves;
    std::uint64_t hash;
};

std::vector<MovedFingerprint> movedFingerprints()
{
    return {
        { "cutoff jumps, one within a glide, one in the release", "Q7 Init",
            { { 10, "cutoff", 600.0f }, { 30, "cutoff", 12000.0f }, { 31, "cutoff", 20.0f }, { 60, "cutoff", 5000.0f },
                { 100, "cutoff", 1500.0f } },
            0x54db0ad5db8c2d21ULL },
        { "cutoff swept up while held and down in the release", "Q7 Warm Pad",
            joined (sweep ("cutoff", 5, 60, 150.0f, 1.0625f), sweep ("cutoff", 95, 20, 6000.0f, 0.875f)),
            0xbb7fe2a0426b1e03ULL },
        { "resonance and drive with the cutoff", "Q7 Psy Lead",
            { { 8, "resonance", 0.95f }, { 8, "drive", 0.9f }, { 8, "cutoff", 2500.0f }, { 40, "resonance", 0.0f },
                { 40, "drive", 0.2f }, { 70, "cutoff", 9000.0f }, { 70, "resonance", 0.6f } },
            0xe57673c7ae9563fdULL },
        { "LFO depths and output gain with the cutoff", "Q7 Wobble Pad",
            { { 12, "lfoFilter", 0.9f }, { 12, "cutoff", 1500.0f }, { 30, "lfoPitch", 0.3f }, { 45, "lfoAmp", 0.7f },
                { 60, "gain", 0.3f }, { 75, "lfoFilter", 0.0f }, { 80, "gain", 1.0f } },
            0x69863906449c8025ULL },
    };
}

int presetIndexOf (const char* name)
{
    const auto& presets = getFactoryPresets();
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].name == name)
            return static_cast<int> (i);
    return -1;
}
} // namespace

TEST (FactoryPresetFingerprint, ParametersMovedDuringANoteSoundTheSameOnEveryPathAndPlatform)
{
    juce::ScopedJuceInitialiser_GUI juce;

    for (const auto path : { SimdPath::generic, SimdDispatch::bestPath() })
    {
        SCOPED_TRACE (SimdPaths::name (path));
        const SimdPaths::Ceiling ceiling (path);

        for (const auto& moved : movedFingerprints())
        {
            SCOPED_TRACE (moved.what);
            const int index = presetIndexOf (moved.preset);
            ASSERT_GE (index, 0) << moved.preset;
            const auto hash = hashOf (FactoryPresetRender::render (index, 1.0, 0.5, moved.moves));
            EXPECT_EQ (hash, moved.hash) << "new hash: 0x" << std::hex << hash << "ULL";
            EXPECT_NE (hash, fingerprints[index].hash) << "the moves changed nothing";
        }
    }
}
