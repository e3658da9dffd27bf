/*
 * Declares the plug-in window's interface and the state its parts share. Construction fills the
 * controls, their attachments and slidersById. resized, in the layout file, computes headerArea,
 * presetRowArea, cardRowArea, the twelve sectionAreas and footerArea, and paint then reads those
 * rectangles. The tick counters and last-seen values belong to the timer, which the constructor
 * starts last and the destructor stops first.
 */
#pragma once

#include "editor/SliderWithRightClick.h"
#include "editor/TypeCard.h"
#include "editor/VUMeter.h"
#include "editor/VoiceMeter.h"
#include "editor/ZQ7LookAndFeel.h"
#include "engine/OscillatorModels.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <map>
#include <memory>
#include <vector>

// Only a reference to the processor is kept, so the full type is needed only in the .cpp.
class SuperSawZQ7Processor;

// The plug-in window: a fixed 1140 by 700 component that owns every control,
// the embedded pictures, its look-and-feel and all parameter attachments.
// Declaration order matters: attachments come after the controls they bind
// and the look-and-feel before every child, so destruction tears them down
// in a safe order.
class SuperSawZQ7ProcessorEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    // Passed to setSize in the constructor. The window is set non-resizable, so resized always
    // sees 1140 by 700.
    static constexpr int editorWidth = 1140;
    static constexpr int editorHeight = 700;

    explicit SuperSawZQ7ProcessorEditor (SuperSawZQ7Processor& processor);
    ~SuperSawZQ7ProcessorEditor() override;

    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    // Runs every 33 ms once the constructor has started the timer, and never after the destructor
    // has stopped it.
    void timerCallback() override;

private:
    friend class SuperSawZQ7ProcessorEditorTestAccess;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    // Painting and layout.
    void drawSectionTitle (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title) const;
    // Static: it works only on the rectangles and components passed to it, in two columns.
    static void layoutSection (juce::Rectangle<int> area, const std::vector<juce::Component*>& controls,
        const std::vector<juce::Label*>& labels);

    // Control bindings.
    void setupKnob (
        SliderWithRightClick& slider, juce::Label& label, const juce::String& paramId, const juce::String& title);
    void setupEnvelopeSlider (
        SliderWithRightClick& slider, juce::Label& label, const juce::String& paramId, const juce::String& title);
    void setupChoiceBox (juce::ComboBox& box, juce::Label& label, const juce::String& paramId,
        const juce::String& title, std::unique_ptr<ComboBoxAttachment>& attachment);
    void setupToggle (juce::TextButton& button, const juce::String& paramId, const juce::String& tooltip,
        std::unique_ptr<ButtonAttachment>& attachment);
    void setupTypeCards();
    void oscModelChanged (float value);
    void sliderValueChanged (SliderWithRightClick& slider, const juce::String& paramId, const juce::String& title);
    // What knobs and faders share once their style is set: callbacks, title label and attachment.
    void bindSlider (
        SliderWithRightClick& slider, juce::Label& label, const juce::String& paramId, const juce::String& title);

    //==============================================================================
    // Timer, status texts, dimming and the diagnostic log.
    void showValueStatus (const juce::String& title, const juce::String& text);
    void updateLfoSyncDimming();
    void updateGateDimming();
    static juce::File diagnosticLogLocation();

    // Preset browser.
    void refreshPresetList();
    void selectCurrentPreset();
    void stepPreset (int delta);
    void saveUserPreset();
    void hidePresetNameEditor();
    void presetBoxChanged();
    void savePresetClicked();
    void deletePresetClicked();
    void disarmDelete();

    // MIDI-learn menus and status.
    void showMidiLearnMenu (const juce::String& paramId);
    // Static and given a SafePointer, which becomes null if the editor is deleted while the menu
    // is still open, so the result can be checked against that.
    static void handleMidiLearnMenuResult (
        int result, juce::Component::SafePointer<SuperSawZQ7ProcessorEditor> editor, const juce::String& paramId);
    void refreshMidiLearnUi();
    void midiLearnButtonClicked();

    // Further private declarations of the timer, preset and MIDI-learn functions go here.
    friend struct EditorBehaviourTestAccess;
    juce::String composeDiagnosticLogLine() const;
    void appendDiagnosticLogLine (const juce::String& line) const;
    juce::PopupMenu buildMidiLearnMenu (const juce::String& paramId) const;
    //==============================================================================

    SuperSawZQ7Processor& processorRef;
    ZQ7::LookAndFeel lookAndFeel;

    // logoImage and footerImage are drawn by paint itself; the others go to the look-and-feel and
    // the VU meter.
    juce::Image backgroundImage, knobStripImage, logoImage, footerImage, vuStripImage, outputKnobStripImage;

    SliderWithRightClick voiceCountSlider, spreadSlider, mixSlider, widthSlider, subLevelSlider, noiseLevelSlider,
        cutoffSlider, resonanceSlider, driveSlider, keytrackSlider, envAmountSlider, gainSlider, attackSlider,
        decaySlider, sustainSlider, releaseSlider, fAttackSlider, fDecaySlider, fSustainSlider, fReleaseSlider,
        tightSlider, driftSlider, gateDepthSlider, gateSmoothSlider, chorusMixSlider, chorusRateSlider,
        chorusDepthSlider, reverbMixSlider, reverbSizeSlider, lfoRateSlider, lfoPitchSlider, lfoFilterSlider,
        lfoAmpSlider;

    juce::ComboBox lfoShapeBox, lfoDivisionBox;
    juce::TextButton lfoSyncButton { "SYNC" };

    juce::Label voiceCountLabel, spreadLabel, mixLabel, widthLabel, subLevelLabel, noiseLevelLabel, cutoffLabel,
        resonanceLabel, driveLabel, keytrackLabel, envAmountLabel, attackLabel, decayLabel, sustainLabel, releaseLabel,
        fAttackLabel, fDecayLabel, fSustainLabel, fReleaseLabel, gainLabel, tightLabel, driftLabel, gateDepthLabel,
        gateSmoothLabel, chorusMixLabel, chorusRateLabel, chorusDepthLabel, reverbMixLabel, reverbSizeLabel,
        lfoRateLabel, lfoShapeLabel, lfoDivisionLabel, lfoPitchLabel, lfoFilterLabel, lfoAmpLabel;

    juce::ComboBox filterSlopeBox, gatePatternBox, gateRateBox;
    juce::Label filterSlopeLabel, gatePatternLabel, gateRateLabel;
    juce::TextButton gateButton { "GATE" };

    // Declared after every control, so they are destroyed before the controls they are bound to.
    std::unique_ptr<ComboBoxAttachment> filterSlopeAttachment, gatePatternAttachment, gateRateAttachment,
        lfoShapeAttachment, lfoDivisionAttachment;
    std::unique_ptr<ButtonAttachment> gateOnAttachment, lfoSyncAttachment;
    // One per bindSlider call, in binding order.
    std::vector<std::unique_ptr<SliderAttachment>> sliderAttachments;
    // Keys are parameter ids; values point at member sliders that live as long as the editor.
    std::map<juce::String, SliderWithRightClick*> slidersById;
    // One card per oscillator model, in choice order.
    std::array<std::unique_ptr<TypeCard>, OscillatorModels::count> typeCards;
    // Null when the processor has no "oscModel" parameter; card clicks check for that.
    std::unique_ptr<juce::ParameterAttachment> oscModelAttachment;

    juce::ComboBox presetBox;
    juce::ComboBox categoryBox;
    juce::TextButton prevPresetButton { "<" }, nextPresetButton { ">" }, savePresetButton { "SAVE" },
        deletePresetButton { "DELETE" };
    juce::TextEditor presetNameEditor;
    juce::Label presetStatusLabel;
    VoiceMeter voiceMeter;
    VUMeter vuMeter;
    juce::TextButton midiLearnButton { "MIDI LEARN" };
    juce::Label midiLearnStatusLabel;
    // Shows every control's tooltip inside the window, in the window's look-and-feel.
    juce::TooltipWindow tooltipWindow;

    // Written by resized and read by paint.
    juce::Rectangle<int> headerArea, presetRowArea, cardRowArea;
    // Index i is drawn with title i of sectionTitles in the layout file, so both must keep twelve
    // entries in the same order.
    std::array<juce::Rectangle<int>, 12> sectionAreas;
    juce::Rectangle<int> footerArea;

    int deleteConfirmTicks = 0;
    bool deleteArmed = false;
    // The preset the armed DELETE asked about, as the box showed it.
    juce::String deleteArmedName;
    // The current preset name the box was last put in step with.
    juce::String syncedPresetName;
    int saveFeedbackTicks = 0;
    bool lastGateOn = false;
    int valueStatusTicks = 0;
    // Drawn in orange in the footer while it is not empty.
    juce::String diagnosticText;
    int lastDiagnosticSum = 0;
    // Set once in the constructor.
    juce::File diagnosticLogFile;
    // The constructor sets this to 20 just before starting the timer.
    int quietTicks = 0;
    bool lastLfoSync = false;
    juce::String lastLearnTargetId;
    int midiStatusTicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SuperSawZQ7ProcessorEditor)
};
