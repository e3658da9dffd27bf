/*
 * Counts sounding voices under the synthesiser's lock and chooses a voice to steal without
 * touching the heap. findVoiceToSteal collects the voices that can play the sound into a fixed
 * array, marks the lowest and highest held, unreleased notes as protected, sorts the candidates
 * oldest first, and then tries a fixed order of searches, each taking the first match.
 */
#include "processor/SuperSawSynthesiser.h"

#include <algorithm>

int SuperSawSynthesiser::countActiveVoices() const noexcept
{
    const juce::ScopedLock sl (lock);
    int active = 0;
    for (auto* voice : voices)
        if (voice->isVoiceActive())
            ++active;
    return active;
}

juce::SynthesiserVoice* SuperSawSynthesiser::findVoiceToSteal (
    juce::SynthesiserSound* soundToPlay, int, int midiNoteNumber) const
{
    // Only the first maxVoices voices that can play the sound are collected; any further voices
    // are skipped, so the array never overflows.
    std::array<juce::SynthesiserVoice*, maxVoices> usable {};
    int numUsable = 0;

    // lowest and highest sounding notes that are not in their release phase
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;

    for (auto* voice : voices)
    {
        if (numUsable == maxVoices || !voice->canPlaySound (soundToPlay))
            continue;

        usable[(size_t)numUsable++] = voice;

        if (!voice->isPlayingButReleased())
        {
            const int note = voice->getCurrentlyPlayingNote();

            // The comparisons are strict, so among voices on the same note the one earliest in the
            // list is kept.
            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;
            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }

    // oldest first
    std::sort (usable.begin(), usable.begin() + numUsable,
        [] (const juce::SynthesiserVoice* a, const juce::SynthesiserVoice* b) { return a->wasStartedBefore (*b); });

    // one note held alone: the low note takes precedence
    if (top == low)
        top = nullptr;

    const auto first = usable.begin();
    const auto last = usable.begin() + numUsable;
    const auto unprotected = [low, top] (const juce::SynthesiserVoice* v) { return v != low && v != top; };

    // A voice already on the requested note is taken first, even a protected one.
    if (auto it = std::find_if (
            first, last, [midiNoteNumber] (auto* v) { return v->getCurrentlyPlayingNote() == midiNoteNumber; });
        it != last)
        return *it;

    if (auto it = std::find_if (first, last, [&] (auto* v) { return unprotected (v) && v->isPlayingButReleased(); });
        it != last)
        return *it;

    if (auto it = std::find_if (first, last, [&] (auto* v) { return unprotected (v) && !v->isKeyDown(); }); it != last)
        return *it;

    if (auto it = std::find_if (first, last, unprotected); it != last)
        return *it;

    // only protected voices are left: the top note goes before the low one
    return top != nullptr ? top : low;
}
