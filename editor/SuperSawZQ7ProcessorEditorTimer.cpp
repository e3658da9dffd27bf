/*
 * Runs the editor's periodic work from timerCallback and the helpers it uses. Each tick counter
 * (save feedback, delete confirmation, quiet period, value status, MIDI status) counts callbacks:
 * the callback decrements it, and on reaching zero it restores its text, while zero means idle.
 * The callback also reloads the preset list when the processor's preset differs from the one last
 * shown. It re-dims controls when a toggle changes and reports the processor's diagnostic counters
 * in the footer, appending a log line on each change. It turns the output peak into a smoothed VU
 * meter frame. A double-click on the footer resets the counters.
 */
#include "editor/SuperSawZQ7ProcessorEditor.h"

#include "presets/AppDataFolder.h"
#include "processor/SuperSawZQ7Processor.h"

#include <cmath>

namespace
{
constexpr int valueStatusLifetimeTicks = 45;
constexpr juce::int64 logSizeLimitBytes = 262144;

// Unknown ids yield 0 instead of reading through a null pointer.
float plainValueOf (juce::AudioProcessorValueTreeState& state, const char* paramId)
{
    const auto* value = state.getRawParameterValue (paramId);
    return value != nullptr ? value->load() : 0.0f;
}

juce::String footerTextFor (int nonFinite, int effects, int voices, int overloads, float peak)
{
    return "DIAG  NaN " + juce::String (nonFinite) + " | FX " + juce::String (effects) + " | VOICE "
        + juce::String (voices) + " | OVER " + juce::String (overloads) + " | PEAK " + juce::String (peak, 1)
        + "   (doble clic = reset)";
}

// The meter's filmstrip covers -40 dBFS (frame 0) to 0 dBFS (frame 127).
int meterFrameFor (float level)
{
    // Silence and anything below -60 dB read as -60 dB. For example, level 0.1 gives -20 dB, x =
    // 0.5, and 63.5 rounds to frame 64. Level 1.0 gives frame 127, and levels below -40 dB clamp
    // to frame 0.
    const float dB = level > 0.0f ? juce::jmax (-60.0f, 20.0f * std::log10 (level)) : -60.0f;
    const float x = juce::jlimit (0.0f, 1.0f, (dB + 40.0f) / 40.0f);
    return juce::jlimit (0, 127, (int)std::nearbyint (x * 127.0f));
}
} // namespace

void SuperSawZQ7ProcessorEditor::timerCallback()
{
    bool presetRowChanged = false;

    // A host restore (undo, A/B compare, a project reload) changes the current preset behind the
    // box; the list is read again, since the restored preset may have been saved elsewhere.
    if (processorRef.presetStore.getCurrentPresetName() != syncedPresetName)
        refreshPresetList();

    // The decrement happens only while the counter is positive, so the reset fires once, on the
    // callback that reaches zero.
    if (saveFeedbackTicks > 0 && --saveFeedbackTicks == 0)
    {
        savePresetButton.setButtonText ("SAVE");
        presetRowChanged = true;
    }

    if (deleteConfirmTicks > 0 && --deleteConfirmTicks == 0)
    {
        deleteArmed = false;
        deleteArmedName = {};
        deletePresetButton.setButtonText ("DELETE");
        presetRowChanged = true;
    }

    if (quietTicks > 0)
        --quietTicks;

    if (valueStatusTicks > 0 && --valueStatusTicks == 0)
        presetStatusLabel.setText ({}, juce::dontSendNotification);

    if (presetRowChanged)
        repaint (presetRowArea);

    // The toggle is polled, and dimming is redone only when its state differs from the last one
    // seen.
    if (gateButton.getToggleState() != lastGateOn)
    {
        lastGateOn = gateButton.getToggleState();
        updateGateDimming();
    }

    auto& counters = processorRef.diagnostics;
    // A change in any counter is detected through a change in the sum; the footer and the log are
    // touched only then.
    const int sum = counters.nonFiniteBlocks.load() + counters.effectResets.load() + counters.voiceResets.load()
        + counters.overloadBlocks.load();

    if (sum != lastDiagnosticSum)
    {
        lastDiagnosticSum = sum;

        if (sum == 0)
        {
            diagnosticText = {};
        }
        else
        {
            diagnosticText = footerTextFor (counters.nonFiniteBlocks.load(), counters.effectResets.load(),
                counters.voiceResets.load(), counters.overloadBlocks.load(), counters.maxPeak.load());
            // A line is logged only for a non-zero sum, so a reset back to zero writes nothing.
            appendDiagnosticLogLine (composeDiagnosticLogLine());
        }

        repaint (footerArea);
    }

    if (lfoSyncButton.getToggleState() != lastLfoSync)
    {
        lastLfoSync = lfoSyncButton.getToggleState();
        updateLfoSyncDimming();
    }

    // The count is clamped to the 0–16 range the voice meter shows.
    const int voices = juce::jlimit (0, 16, processorRef.activeVoiceCount.load());

    if (voices != voiceMeter.activeVoices)
    {
        voiceMeter.activeVoices = voices;
        voiceMeter.repaint();
    }

    const float peak = MeterValues::takePeak (processorRef.outputPeak);
    float level = vuMeter.shownLevel;
    // The level rises quickly and falls slowly. From 0.2 with a peak of 0.6 it jumps to 0.48; from
    // 0.2 with a peak of 0 it decays to 0.17.
    level = peak > level ? level * 0.3f + peak * 0.7f : level * 0.85f + peak * 0.15f;
    vuMeter.shownLevel = level;

    const int frame = meterFrameFor (level);

    // The meter repaints only when the frame actually changes.
    if (frame != vuMeter.frameIndex)
    {
        vuMeter.frameIndex = frame;
        vuMeter.repaint();
    }

    if (processorRef.midiLearnManager.getLearnTargetId() != lastLearnTargetId)
        refreshMidiLearnUi();

    if (midiStatusTicks > 0 && --midiStatusTicks == 0)
        midiLearnStatusLabel.setText ({}, juce::dontSendNotification);
}

juce::String SuperSawZQ7ProcessorEditor::composeDiagnosticLogLine() const
{
    auto& counters = processorRef.diagnostics;
    auto& state = processorRef.valueTreeState;

    // Choice and integer parameters are cast to int, which truncates toward zero.
    const auto whole = [&state] (const char* id) { return juce::String ((int)plainValueOf (state, id)); };
    const auto decimals
        = [&state] (const char* id, int places) { return juce::String (plainValueOf (state, id), places); };

    juce::String line;
    // The time stamp has date, time and seconds on a 12-hour clock.
    line << juce::Time::getCurrentTime().toString (true, true, true, false)
         << "  NaN=" << counters.nonFiniteBlocks.load() << " FX=" << counters.effectResets.load()
         << " VOICE=" << counters.voiceResets.load() << " OVER=" << counters.overloadBlocks.load()
         << " PEAK=" << juce::String (counters.maxPeak.load(), 2)
         << " | preset=" << processorRef.presetStore.getCurrentPresetName() << " model=" << whole ("oscModel")
         << " voices=" << whole ("voiceCount") << " cutoff=" << decimals ("cutoff", 1)
         << " res=" << decimals ("resonance", 2) << " drive=" << decimals ("drive", 2)
         << " slope=" << whole ("filterSlope") << " keytrack=" << decimals ("keytrack", 2)
         << " envAmt=" << decimals ("envAmount", 2) << " gain=" << decimals ("gain", 2)
         << " chorus=" << decimals ("chorusMix", 2) << " reverb=" << decimals ("reverbMix", 2)
         << " lfoPitch=" << decimals ("lfoPitch", 2) << " lfoFilter=" << decimals ("lfoFilter", 2) << "\n";
    return line;
}

void SuperSawZQ7ProcessorEditor::appendDiagnosticLogLine (const juce::String& line) const
{
    // Without an application-data folder there is nowhere to keep a log.
    if (diagnosticLogFile == juce::File())
        return;

    diagnosticLogFile.getParentDirectory().createDirectory();

    // The log stays near 256 KB: an oversized file is dropped and the line starts a new one.
    if (diagnosticLogFile.existsAsFile() && diagnosticLogFile.getSize() > logSizeLimitBytes)
        diagnosticLogFile.deleteFile();

    // The log stays one record a line: the line goes out in one unbuffered write, and a write that
    // falls short (a full disk) is cut off again, so that no part is left for the next line to join.
    juce::MemoryOutputStream record;
    // Written as UTF-8 without a byte-order mark, with line endings converted to CRLF.
    record.writeText (line, false, false, "\r\n");

    // The stream opens positioned at the end of an existing file, so each line is appended.
    juce::FileOutputStream stream (diagnosticLogFile, 0);

    if (!stream.openedOk())
        return;

    const auto end = stream.getPosition();

    // Only a failed write rewinds to the old end and truncates there.
    if (!stream.write (record.getData(), record.getDataSize()) && stream.setPosition (end))
        stream.truncate();
}

void SuperSawZQ7ProcessorEditor::mouseDoubleClick (const juce::MouseEvent& event)
{
    // The position is converted to editor coordinates, because the event may come from a child
    // component.
    if (!footerArea.contains (event.getEventRelativeTo (this).getPosition()))
        return;

    processorRef.diagnostics.resetAll();
    // Resetting the remembered sum keeps the next callback from redrawing a footer already cleared
    // here.
    lastDiagnosticSum = 0;
    diagnosticText = {};
    repaint (footerArea);
}

void SuperSawZQ7ProcessorEditor::showValueStatus (const juce::String& title, const juce::String& text)
{
    // While a preset load is in its quiet period, parameter changes produce no status text.
    if (quietTicks > 0)
        return;

    presetStatusLabel.setText (title + ": " + text, juce::dontSendNotification);
    valueStatusTicks = valueStatusLifetimeTicks;
}

void SuperSawZQ7ProcessorEditor::updateGateDimming()
{
    // Gate controls fade to 0.45 alpha when the gate is off.
    const float alpha = gateButton.getToggleState() ? 1.0f : 0.45f;

    for (auto* component : std::initializer_list<juce::Component*> { &gatePatternBox, &gateRateBox, &gatePatternLabel,
             &gateRateLabel, &gateDepthSlider, &gateDepthLabel, &gateSmoothSlider, &gateSmoothLabel })
        component->setAlpha (alpha);
}

void SuperSawZQ7ProcessorEditor::updateLfoSyncDimming()
{
    const bool synced = lfoSyncButton.getToggleState();
    // Synced mode fades the free-running rate and shows the division at full strength; free mode
    // does the reverse.
    const float rateAlpha = synced ? 0.35f : 1.0f;
    const float divisionAlpha = synced ? 1.0f : 0.35f;

    lfoRateSlider.setAlpha (rateAlpha);
    lfoRateLabel.setAlpha (rateAlpha);
    lfoDivisionBox.setAlpha (divisionAlpha);
    lfoDivisionLabel.setAlpha (divisionAlpha);
}

juce::File SuperSawZQ7ProcessorEditor::diagnosticLogLocation()
{
    const auto appData = getAppDataFolder();

    // The empty File returned here is what appendDiagnosticLogLine checks before writing.
    if (appData == juce::File())
        return {};

    return appData.getChildFile ("ZunoQ7").getChildFile ("Kelvo Trance Synth").getChildFile ("diagnostic.log");
}
