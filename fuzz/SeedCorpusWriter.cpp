// Writes the seed corpus of every fuzz target from what the plug-in itself
// produces: typed value texts, map texts, saved preset files, saved states and
// a few host sessions. Usage: kelvo_fuzz_seed_writer <fuzz folder>
#include "fuzz/FuzzEnvironment.h"
#include "presets/FactoryPreset.h"

#include <iostream>
#include <vector>

namespace
{
void writeSeed (
    const juce::File& fuzzFolder, const char* target, const juce::String& name, const void* data, size_t size)
{
    // Seeds go to corpus/<target>/<name>, which creates the folder and replaces any existing file.
    const auto folder = fuzzFolder.getChildFile ("corpus").getChildFile (target);
    folder.createDirectory();
    folder.getChildFile (name).replaceWithData (data, size);
}

void writeText (const juce::File& fuzzFolder, const char* target, const juce::String& name, const juce::String& text)
{
    // Writes the UTF-8 bytes without a terminating zero.
    writeSeed (fuzzFolder, target, name, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void writeParameterTexts (const juce::File& folder, SuperSawZQ7Processor& processor)
{
    // what hosts show, and what users type into a value field
    juce::StringArray texts { "45 %", "0.45", "1 %", "1,5", "250", "19", "2 s", "15 MS", "abc", "1.5k", "1.5 KHZ",
        "440 Hz", "-6 dB", "+6 dB", "-inf dB", "3-5", "1e9 k", "99999999999999999999999999999999999999999 kHz" };

    // Adds each parameter's own display text at five points. Duplicates are skipped.
    for (const char* id : { "spread", "attack", "release", "cutoff", "chorusRate", "lfoRate", "gain" })
        for (float normalised : { 0.0f, 0.1f, 0.5f, 0.9f, 1.0f })
            texts.addIfNotAlreadyThere (processor.valueTreeState.getParameter (id)->getText (normalised, 0));

    for (int i = 0; i < texts.size(); ++i)
        writeText (folder, "parameter_text", "text-" + juce::String (i).paddedLeft ('0', 2), texts[i]);
}

void writeMapTexts (const juce::File& folder)
{
    const char* texts[] = { "", "1=cutoff;74=resonance;", "1=cutoff;7=gain;", "74=cutoff;74=resonance;",
        "1=cutoff;2=cutoff;", " 7 = gain ;", "=cutoff;cutoff;64=cutoff;130=cutoff;5=Cutoff;", "x=cutoff;",
        "+3=drive;-3=drive;0=spread;119=lfoAmp;120=mix;" };

    int i = 0;
    for (const char* text : texts)
        writeText (folder, "midi_learn_map", "map-" + juce::String (i++), text);
}

void writeStatesAndPresetFiles (const juce::File& folder, SuperSawZQ7Processor& processor)
{
    const auto& presets = getFactoryPresets();

    // Takes every fifth factory preset. The state of preset 10 also carries two mappings.
    for (size_t i = 0; i < presets.size(); i += 5)
    {
        processor.presetStore.loadFactoryPreset ((int)i);
        if (i == 10)
            processor.midiLearnManager.restoreMappingsFromText ("1=cutoff;74=resonance;");

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        writeSeed (folder, "plugin_state", "preset-" + juce::String ((int)i), state.getData(), state.getSize());

        // Saves the preset as a user file named "Seed", then reads that file's bytes back as the
        // seed.
        processor.presetStore.saveUserPresetFile ("Seed");
        juce::MemoryBlock file;
        processor.presetStore.getUserPresetFile ("Seed").loadFileAsData (file);
        writeSeed (folder, "user_preset_file", "preset-" + juce::String ((int)i), file.getData(), file.getSize());
    }
}

// Sessions in the block-sequence encoding (see BlockSequenceFuzz.cpp).
struct Session
{
    std::vector<uint8_t> bytes;

    Session (int maxBlock, bool stereo, uint8_t rateChoice)
    {
        // The header run reads first: the word holds the maximum minus 1, because run adds 1 back.
        // Then come a flag byte and a rate choice. Rate 0 gives 1 Hz, 4 gives 48 kHz and 7 gives
        // 384 kHz.
        word ((uint16_t)(maxBlock - 1));
        bytes.push_back (stereo ? 1 : 0);
        bytes.push_back (rateChoice);
    }

    void word (uint16_t w)
    {
        bytes.push_back ((uint8_t)(w & 0xFF));
        bytes.push_back ((uint8_t)(w >> 8));
    }

    void note (bool on, uint8_t key, uint8_t velocity, uint8_t position)
    {
        // Opcode 0 or 1, then a channel byte of 0 for channel 1, then key, velocity and position.
        bytes.insert (bytes.end(), { (uint8_t)(on ? 0 : 1), 0, key, velocity, position });
    }

    // Opcode 2 with channel 1. Choice 0 picks controller 64 and choice 2 picks 123, and the event
    // sits at position 0.
    void controller (uint8_t choice, uint8_t value) { bytes.insert (bytes.end(), { 2, 0, choice, value, 0 }); }

    void pitchWheel (uint16_t value)
    {
        // Opcode 3 with channel 1, followed by the 14-bit value as a word and a position of 7.
        bytes.insert (bytes.end(), { 3, 0 });
        word (value);
        bytes.push_back (7);
    }

    // Opcode 5, then the index byte (taken modulo the parameter count) and the value choice.
    // Choices below 11 pick a special value: for example, 0 is NaN, 1 is infinity, 6 is -1e30 and
    // 8 is 1.0.
    void parameter (uint8_t index, uint8_t valueChoice) { bytes.insert (bytes.end(), { 5, index, valueChoice, 0, 0 }); }

    void transport (uint8_t flags, uint8_t tempoChoice, uint8_t ppqChoice)
    {
        // Opcode 6, then 16, which is not below 16 and so selects the transport, followed by the
        // flag bits. Flags 7 set a position, playing and a tempo, and 15 adds a position. Tempo 4
        // is 138 BPM and 255 is NaN.
        bytes.insert (bytes.end(), { 6, 16, flags, tempoChoice, ppqChoice });
    }

    // Opcode 7, then the length choice. Here 0 gives an empty block, 100 gives the maximum, 150
    // gives twice the maximum and 170 gives the maximum plus 1.
    void block (uint8_t sizeChoice) { bytes.insert (bytes.end(), { 7, sizeChoice }); }
};

void writeSessions (const juce::File& folder)
{
    std::vector<Session> sessions;

    {
        Session s (512, true, 4); // 48 kHz stereo: a chord past sixteen voices, sustain, wheel, all notes off
        for (uint8_t k = 0; k < 20; ++k)
            s.note (true, (uint8_t)(40 + 2 * k), 100, (uint8_t)(k * 9));
        s.block (100);
        s.controller (0, 127);
        s.block (100);
        for (uint8_t k = 0; k < 20; ++k)
            s.note (false, (uint8_t)(40 + 2 * k), 0, k);
        s.pitchWheel (0x3FFF);
        s.block (100);
        s.controller (0, 0);
        s.controller (2, 0);
        s.block (150);
        s.block (0);
        sessions.push_back (s);
    }
    {
        Session s (64, false, 0); // 1 Hz mono with the gate and odd transports
        s.parameter (23, 8);
        s.transport (7, 4, 0);
        s.note (true, 60, 127, 0);
        s.block (100);
        s.transport (15, 255, 1);
        s.block (170);
        sessions.push_back (s);
    }
    {
        Session s (2048, true, 7); // 384 kHz, non-finite and out-of-range parameter values
        s.parameter (9, 0);
        s.parameter (40, 1);
        s.parameter (24, 5);
        s.parameter (0, 6);
        s.note (true, 127, 127, 0);
        s.note (true, 0, 1, 3);
        s.block (100);
        s.block (150);
        s.block (170);
        sessions.push_back (s);
    }

    int i = 0;
    for (const auto& s : sessions)
        writeSeed (folder, "block_sequence", "session-" + juce::String (i++), s.bytes.data(), s.bytes.size());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: kelvo_fuzz_seed_writer <fuzz folder>\n";
        return 2;
    }

    // A relative folder is resolved from the working directory.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    auto& processor = FuzzEnvironment::get().processor();

    writeParameterTexts (folder, processor);
    writeMapTexts (folder);
    writeStatesAndPresetFiles (folder, processor);
    writeSessions (folder);
    return 0;
}
