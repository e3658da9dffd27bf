/*
 * Writes a float buffer as a WAV file at the given bit depth through JUCE's WAV format. It returns
 * false at whichever step fails: no channels, a bad rate, no stream, or no writer.
 */
#include "tools/hostkit/WavWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

bool WavWriter::write (
    const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& file, int bitsPerSample)
{
    if (audio.getNumChannels() <= 0 || sampleRate <= 0.0)
        return false;

    // JUCE opens an existing file's stream at its end, so the old file is removed first rather
    // than appended to.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
        stream.get(), sampleRate, static_cast<unsigned int> (audio.getNumChannels()), bitsPerSample, {}, 0));
    if (writer == nullptr)
        return false;
    // Released only once a writer exists: when creation fails the stream is still the caller's,
    // and the unique_ptr frees it.
    stream.release(); // the writer owns the stream now

    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}
