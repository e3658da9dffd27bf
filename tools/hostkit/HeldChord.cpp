/*
 * Drives the plug-in from a thread of its own: the chord's note-ons go into the first block only,
 * then cleared blocks follow every 10 ms until destruction.
 */
#include "tools/hostkit/HeldChord.h"

// audio is declared after notes and playing, so both are set before the thread starts running
// play.
HeldChord::HeldChord (HostedPlugin& plugin, int blockSize, std::initializer_list<int> chordNotes)
    : notes (chordNotes)
    , audio ([this, &plugin, blockSize] { play (plugin, blockSize); })
{
}

HeldChord::~HeldChord()
{
    playing = false;
    // Clearing the flag ends the loop after its current block, and join waits for that block to
    // finish before the object goes.
    audio.join();
}

void HeldChord::play (HostedPlugin& plugin, int blockSize)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int note : notes)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);

    while (playing.load())
    {
        buffer.clear();
        plugin.processBlock (buffer, midi);
        midi.clear();
        juce::Thread::sleep (10);
    }
}
