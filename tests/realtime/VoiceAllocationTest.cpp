// Voices render on the audio thread and must never touch the heap there, the
// synthesiser's choice of a voice to steal included. The counter sees malloc
// and realloc as well as operator new, so the framework's own containers show.

#include "tests/engine/VoiceTestRig.h"
#include "tests/realtime/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
struct PhraseRun
{
    int allocations = 0;
    int mostActive = 0;
    int firstAllocatingBlock = -1;
};

// Every block carries events: more notes than voices (stealing), note offs
// with and without tail-off, the pitch wheel and the sustain pedal; model
// changes start cross-fades, the slope flips, one voice runs away, and every
// fifth block is mono.
template <class Synthesiser> PhraseRun renderStealingPhrase()
{
    constexpr int blockSize = 256;
    constexpr int numBlocks = 64;
    BasicVoiceRig<Synthesiser> rig (48000.0, 99, 16);
    rig.set ("noiseLevel", 0.4f);
    rig.set ("drive", 0.6f);
    rig.set ("lfoPitch", 0.3f);
    rig.set ("lfoFilter", 0.5f);
    rig.set ("lfoAmp", 0.4f);
    rig.set ("release", 0.05f);

    std::vector<float> lfo (blockSize);
    for (int i = 0; i < blockSize; ++i)
        lfo[static_cast<size_t> (i)] = std::sin (0.05f * static_cast<float> (i));
    rig.lfoView = { lfo.data(), blockSize };

    std::vector<juce::MidiBuffer> blocks (numBlocks);
    for (int b = 0; b < numBlocks; ++b)
    {
        auto& midi = blocks[static_cast<size_t> (b)];
        for (int e = 0; e < 6; ++e)
        {
            const int note = 36 + (b * 7 + e * 5) % 60;
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), e * 40);
            if (e % 2 == 0)
                midi.addEvent (juce::MidiMessage::noteOff (1, 36 + (b * 3 + e) % 60), e * 40 + 17);
        }
        midi.addEvent (juce::MidiMessage::pitchWheel (1, (b * 1021) % 16384), 100);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, b % 8 < 4 ? 127 : 0), 130);
        if (b % 16 == 15)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 200);
    }

    PhraseRun run;
    juce::AudioBuffer<float> stereo (2, blockSize), mono (1, blockSize);
    for (int b = 0; b < numBlocks; ++b)
    {
        rig.set ("oscModel", static_cast<float> ((b / 4) % OscillatorModels::count));
        rig.set ("filterSlope", static_cast<float> (b % 2));
        if (b == 20)
            rig.voices[3]->forceFilterStateForTest (1.0e6f);

        auto& buffer = b % 5 == 4 ? mono : stereo;
        buffer.clear();
        int allocations = 0;
        {
            AllocationCounter::Scope scope;
            rig.synth.renderNextBlock (buffer, blocks[static_cast<size_t> (b)], 0, blockSize);
            allocations = scope.count();
        }
        if (allocations > 0 && run.firstAllocatingBlock < 0)
            run.firstAllocatingBlock = b;
        run.allocations += allocations;

        int active = 0;
        for (auto* v : rig.voices)
            active += v->isVoiceActive() ? 1 : 0;
        run.mostActive = std::max (run.mostActive, active);
    }
    EXPECT_GE (rig.counters.voiceResets.load(), 1);
    EXPECT_TRUE (measure::allFinite (stereo));
    return run;
}
} // namespace

TEST (VoiceAllocation, SixteenVoicesStealingInTheProductSynthesiserTouchNoHeap)
{
    ASSERT_TRUE (AllocationCounter::countsMalloc());
    const auto run = renderStealingPhrase<SuperSawSynthesiser>();
    EXPECT_EQ (run.allocations, 0) << "first in block " << run.firstAllocatingBlock;
    EXPECT_EQ (run.mostActive, 16); // the voices really played, all of them at once
}

TEST (VoiceAllocation, TheSamePhraseInThePlainFrameworkSynthesiserIsSeenAllocating)
{
    // guards the guard: the framework's synthesiser reallocates its list of
    // candidates on every steal, and this phrase must show it
    const auto run = renderStealingPhrase<juce::Synthesiser>();
    EXPECT_GT (run.allocations, 0);
    EXPECT_EQ (run.mostActive, 16);
}
