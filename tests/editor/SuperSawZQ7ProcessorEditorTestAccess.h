/*
 * Gives test code reach into the editor's private members and methods through static forwarders,
 * each taking the editor by reference and returning a reference to one member or passing a call
 * straight through. Because every accessor returns `auto&`, a test reads and writes the editor's
 * own objects rather than copies, so changes made here show up in the running editor at once. The
 * class keeps no state of its own and needs no setup; any accessor can be called in any order on a
 * live editor. Each forwarder compiles only while the editor lets this class reach its private
 * parts and keeps a member of exactly that name, so renaming a member there means renaming it here
 * too.
 */
#pragma once

#include "editor/SuperSawZQ7ProcessorEditor.h"

// The editor's private members for the editor tests, under their own names.
class SuperSawZQ7ProcessorEditorTestAccess
{
public:
    using Editor = SuperSawZQ7ProcessorEditor;

    // `static auto&` deduces the member's exact type, so a caller gets the real object, whether a
    // slider, an image or a smart pointer holder. Binding the result with plain `auto` instead of
    // `auto&` would copy it, where the type allows, and the edits would then miss the editor.
    static auto& processorRef (Editor& e) { return e.processorRef; }
    static auto& lookAndFeel (Editor& e) { return e.lookAndFeel; }
    static auto& backgroundImage (Editor& e) { return e.backgroundImage; }
    static auto& knobStripImage (Editor& e) { return e.knobStripImage; }
    static auto& logoImage (Editor& e) { return e.logoImage; }
    static auto& footerImage (Editor& e) { return e.footerImage; }
    static auto& vuStripImage (Editor& e) { return e.vuStripImage; }
    static auto& outputKnobStripImage (Editor& e) { return e.outputKnobStripImage; }
    // The sliders, boxes and buttons are returned as the editor holds them, so a test can set
    // values or call handlers on them directly without a window or mouse events.
    static auto& voiceCountSlider (Editor& e) { return e.voiceCountSlider; }
    static auto& spreadSlider (Editor& e) { return e.spreadSlider; }
    static auto& mixSlider (Editor& e) { return e.mixSlider; }
    static auto& widthSlider (Editor& e) { return e.widthSlider; }
    static auto& subLevelSlider (Editor& e) { return e.subLevelSlider; }
    static auto& noiseLevelSlider (Editor& e) { return e.noiseLevelSlider; }
    static auto& cutoffSlider (Editor& e) { return e.cutoffSlider; }
    static auto& resonanceSlider (Editor& e) { return e.resonanceSlider; }
    static auto& driveSlider (Editor& e) { return e.driveSlider; }
    static auto& keytrackSlider (Editor& e) { return e.keytrackSlider; }
    static auto& envAmountSlider (Editor& e) { return e.envAmountSlider; }
    static auto& gainSlider (Editor& e) { return e.gainSlider; }
    static auto& attackSlider (Editor& e) { return e.attackSlider; }
    static auto& decaySlider (Editor& e) { return e.decaySlider; }
    static auto& sustainSlider (Editor& e) { return e.sustainSlider; }
    static auto& releaseSlider (Editor& e) { return e.releaseSlider; }
    static auto& fAttackSlider (Editor& e) { return e.fAttackSlider; }
    static auto& fDecaySlider (Editor& e) { return e.fDecaySlider; }
    static auto& fSustainSlider (Editor& e) { return e.fSustainSlider; }
    static auto& fReleaseSlider (Editor& e) { return e.fReleaseSlider; }
    static auto& tightSlider (Editor& e) { return e.tightSlider; }
    static auto& driftSlider (Editor& e) { return e.driftSlider; }
    static auto& gateDepthSlider (Editor& e) { return e.gateDepthSlider; }
    static auto& gateSmoothSlider (Editor& e) { return e.gateSmoothSlider; }
    static auto& chorusMixSlider (Editor& e) { return e.chorusMixSlider; }
    static auto& chorusRateSlider (Editor& e) { return e.chorusRateSlider; }
    static auto& chorusDepthSlider (Editor& e) { return e.chorusDepthSlider; }
    static auto& reverbMixSlider (Editor& e) { return e.reverbMixSlider; }
    static auto& reverbSizeSlider (Editor& e) { return e.reverbSizeSlider; }
    static auto& lfoRateSlider (Editor& e) { return e.lfoRateSlider; }
    static auto& lfoPitchSlider (Editor& e) { return e.lfoPitchSlider; }
    static auto& lfoFilterSlider (Editor& e) { return e.lfoFilterSlider; }
    static auto& lfoAmpSlider (Editor& e) { return e.lfoAmpSlider; }
    static auto& lfoShapeBox (Editor& e) { return e.lfoShapeBox; }
    static auto& lfoDivisionBox (Editor& e) { return e.lfoDivisionBox; }
    static auto& lfoSyncButton (Editor& e) { return e.lfoSyncButton; }
    // The labels paired with the controls above; tests can read their text to check what the
    // editor shows after a change.
    static auto& voiceCountLabel (Editor& e) { return e.voiceCountLabel; }
    static auto& spreadLabel (Editor& e) { return e.spreadLabel; }
    static auto& mixLabel (Editor& e) { return e.mixLabel; }
    static auto& widthLabel (Editor& e) { return e.widthLabel; }
    static auto& subLevelLabel (Editor& e) { return e.subLevelLabel; }
    static auto& noiseLevelLabel (Editor& e) { return e.noiseLevelLabel; }
    static auto& cutoffLabel (Editor& e) { return e.cutoffLabel; }
    static auto& resonanceLabel (Editor& e) { return e.resonanceLabel; }
    static auto& driveLabel (Editor& e) { return e.driveLabel; }
    static auto& keytrackLabel (Editor& e) { return e.keytrackLabel; }
    static auto& envAmountLabel (Editor& e) { return e.envAmountLabel; }
    static auto& attackLabel (Editor& e) { return e.attackLabel; }
    static auto& decayLabel (Editor& e) { return e.decayLabel; }
    static auto& sustainLabel (Editor& e) { return e.sustainLabel; }
    static auto& releaseLabel (Editor& e) { return e.releaseLabel; }
    static auto& fAttackLabel (Editor& e) { return e.fAttackLabel; }
    static auto& fDecayLabel (Editor& e) { return e.fDecayLabel; }
    static auto& fSustainLabel (Editor& e) { return e.fSustainLabel; }
    static auto& fReleaseLabel (Editor& e) { return e.fReleaseLabel; }
    static auto& gainLabel (Editor& e) { return e.gainLabel; }
    static auto& tightLabel (Editor& e) { return e.tightLabel; }
    static auto& driftLabel (Editor& e) { return e.driftLabel; }
    static auto& gateDepthLabel (Editor& e) { return e.gateDepthLabel; }
    static auto& gateSmoothLabel (Editor& e) { return e.gateSmoothLabel; }
    static auto& chorusMixLabel (Editor& e) { return e.chorusMixLabel; }
    static auto& chorusRateLabel (Editor& e) { return e.chorusRateLabel; }
    static auto& chorusDepthLabel (Editor& e) { return e.chorusDepthLabel; }
    static auto& reverbMixLabel (Editor& e) { return e.reverbMixLabel; }
    static auto& reverbSizeLabel (Editor& e) { return e.reverbSizeLabel; }
    static auto& lfoRateLabel (Editor& e) { return e.lfoRateLabel; }
    static auto& lfoShapeLabel (Editor& e) { return e.lfoShapeLabel; }
    static auto& lfoDivisionLabel (Editor& e) { return e.lfoDivisionLabel; }
    static auto& lfoPitchLabel (Editor& e) { return e.lfoPitchLabel; }
    static auto& lfoFilterLabel (Editor& e) { return e.lfoFilterLabel; }
    static auto& lfoAmpLabel (Editor& e) { return e.lfoAmpLabel; }
    static auto& filterSlopeBox (Editor& e) { return e.filterSlopeBox; }
    static auto& gatePatternBox (Editor& e) { return e.gatePatternBox; }
    static auto& gateRateBox (Editor& e) { return e.gateRateBox; }
    static auto& filterSlopeLabel (Editor& e) { return e.filterSlopeLabel; }
    static auto& gatePatternLabel (Editor& e) { return e.gatePatternLabel; }
    static auto& gateRateLabel (Editor& e) { return e.gateRateLabel; }
    static auto& gateButton (Editor& e) { return e.gateButton; }
    // The attachments are handed back in whatever holder the editor uses. If that holder can be
    // empty, a test must check it before dereferencing.
    static auto& filterSlopeAttachment (Editor& e) { return e.filterSlopeAttachment; }
    static auto& gatePatternAttachment (Editor& e) { return e.gatePatternAttachment; }
    static auto& gateRateAttachment (Editor& e) { return e.gateRateAttachment; }
    static auto& lfoShapeAttachment (Editor& e) { return e.lfoShapeAttachment; }
    static auto& lfoDivisionAttachment (Editor& e) { return e.lfoDivisionAttachment; }
    static auto& gateOnAttachment (Editor& e) { return e.gateOnAttachment; }
    static auto& lfoSyncAttachment (Editor& e) { return e.lfoSyncAttachment; }
    // Collections rather than single objects; a test iterating them sees the editor's live
    // contents, so adding or removing entries through this reference changes the editor itself.
    static auto& sliderAttachments (Editor& e) { return e.sliderAttachments; }
    static auto& slidersById (Editor& e) { return e.slidersById; }
    static auto& typeCards (Editor& e) { return e.typeCards; }
    static auto& oscModelAttachment (Editor& e) { return e.oscModelAttachment; }
    // The preset row that the delete and save tests drive. They press buttons by calling onClick
    // and pick items through setSelectedId with synchronous notification, so each step takes
    // effect before the next assertion runs.
    static auto& presetBox (Editor& e) { return e.presetBox; }
    static auto& categoryBox (Editor& e) { return e.categoryBox; }
    static auto& prevPresetButton (Editor& e) { return e.prevPresetButton; }
    static auto& nextPresetButton (Editor& e) { return e.nextPresetButton; }
    static auto& savePresetButton (Editor& e) { return e.savePresetButton; }
    static auto& deletePresetButton (Editor& e) { return e.deletePresetButton; }
    static auto& presetNameEditor (Editor& e) { return e.presetNameEditor; }
    static auto& presetStatusLabel (Editor& e) { return e.presetStatusLabel; }
    static auto& voiceMeter (Editor& e) { return e.voiceMeter; }
    static auto& vuMeter (Editor& e) { return e.vuMeter; }
    static auto& midiLearnButton (Editor& e) { return e.midiLearnButton; }
    static auto& midiLearnStatusLabel (Editor& e) { return e.midiLearnStatusLabel; }
    static auto& tooltipWindow (Editor& e) { return e.tooltipWindow; }
    // Layout rectangles; reading them after a resize shows where the editor placed each region.
    static auto& headerArea (Editor& e) { return e.headerArea; }
    static auto& presetRowArea (Editor& e) { return e.presetRowArea; }
    static auto& cardRowArea (Editor& e) { return e.cardRowArea; }
    static auto& sectionAreas (Editor& e) { return e.sectionAreas; }
    static auto& footerArea (Editor& e) { return e.footerArea; }
    // The editor's confirm-and-feedback counters and flags, returned by reference so a test that
    // assigns to them sets the editor's own state directly rather than waiting for timer ticks to
    // bring it there.
    static auto& deleteConfirmTicks (Editor& e) { return e.deleteConfirmTicks; }
    static auto& deleteArmed (Editor& e) { return e.deleteArmed; }
    static auto& saveFeedbackTicks (Editor& e) { return e.saveFeedbackTicks; }
    static auto& lastGateOn (Editor& e) { return e.lastGateOn; }
    static auto& valueStatusTicks (Editor& e) { return e.valueStatusTicks; }
    // Diagnostic state, including a log file object; writing through these references alters what
    // the editor holds, not a private copy.
    static auto& diagnosticText (Editor& e) { return e.diagnosticText; }
    static auto& lastDiagnosticSum (Editor& e) { return e.lastDiagnosticSum; }
    static auto& diagnosticLogFile (Editor& e) { return e.diagnosticLogFile; }
    // The remaining tick counters and last-seen values, which let a test compare the editor's
    // remembered state with the processor's.
    static auto& quietTicks (Editor& e) { return e.quietTicks; }
    static auto& lastLfoSync (Editor& e) { return e.lastLfoSync; }
    static auto& lastLearnTargetId (Editor& e) { return e.lastLearnTargetId; }
    static auto& midiStatusTicks (Editor& e) { return e.midiStatusTicks; }

    // Method forwarders pass their arguments through unchanged and return nothing. Any effect can
    // only be observed through the editor's state or the accessors above.
    static void showValueStatus (Editor& e, const juce::String& title, const juce::String& text)
    {
        e.showValueStatus (title, text);
    }
    // The slider is passed by reference, so the editor works on the same control the test holds.
    // The parameter ID and title go through as given.
    static void sliderValueChanged (
        Editor& e, SliderWithRightClick& slider, const juce::String& paramId, const juce::String& title)
    {
        e.sliderValueChanged (slider, paramId, title);
    }
    // Calls the editor's own list refresh, letting a test rebuild the box without waiting for
    // whatever would normally trigger it.
    static void refreshPresetList (Editor& e) { e.refreshPresetList(); }
    // The delta is forwarded as is; what a given sign or size does is decided by the editor's
    // stepPreset.
    static void stepPreset (Editor& e, int delta) { e.stepPreset (delta); }
    // Runs the editor's MIDI-learn refresh on demand, so a test can check the learn button and
    // status label right after changing the learn state.
    static void refreshMidiLearnUi (Editor& e) { e.refreshMidiLearnUi(); }
};
