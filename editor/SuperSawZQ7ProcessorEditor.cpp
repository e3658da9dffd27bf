/*
 * Builds the plug-in window and connects each control to the processor's parameters. The
 * constructor decodes the embedded pictures and hands three of them to the look-and-feel. It
 * creates one card per oscillator model, binds every knob, fader, choice box and toggle through an
 * attachment, and then wires up the preset browser, the MIDI-learn controls and the meters.
 * Afterwards, a slider moved under the pointer or a changed choice box reports through
 * showValueStatus, and a right click on a slider or card opens showMidiLearnMenu. The oscModel
 * attachment drives card selection and TIGHT dimming; the timer starts last, and the destructor
 * stops it first.
 */
#include "editor/SuperSawZQ7ProcessorEditor.h"

#include "editor/Palette.h"
#include "presets/FactoryPreset.h"
#include "processor/SuperSawZQ7Processor.h"

#include "EditorImages.h"

namespace
{
// ImageFileFormat::loadFrom returns an invalid Image for data it cannot decode, which is why paint
// checks isValid before drawing the background, the logo or the footer.
juce::Image decodeImage (const void* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));
}
} // namespace

SuperSawZQ7ProcessorEditor::SuperSawZQ7ProcessorEditor (SuperSawZQ7Processor& processor)
    : juce::AudioProcessorEditor (processor)
    , processorRef (processor)
{
    setOpaque (false);
    // Set before any child is added; children without a look-and-feel of their own draw with their
    // parent's.
    setLookAndFeel (&lookAndFeel);

    backgroundImage = decodeImage (EditorImages::background_png, EditorImages::background_pngSize);
    knobStripImage = decodeImage (EditorImages::knob_strip_png, EditorImages::knob_strip_pngSize);
    vuStripImage = decodeImage (EditorImages::vu_strip_png, EditorImages::vu_strip_pngSize);
    outputKnobStripImage = decodeImage (EditorImages::output_knob_strip_png, EditorImages::output_knob_strip_pngSize);
    logoImage = decodeImage (EditorImages::logo_png, EditorImages::logo_pngSize);
    footerImage = decodeImage (EditorImages::footer_png, EditorImages::footer_pngSize);

    // Only these three go to the look-and-feel. The VU strip goes to vuMeter below, and paint
    // draws the logo and footer itself.
    lookAndFeel.setImages (backgroundImage, knobStripImage, outputKnobStripImage);

    // Must come before setSize at the end, because the resized call that setSize triggers gives
    // bounds to every entry of typeCards.
    setupTypeCards();

    // Each id must name a parameter in the processor's valueTreeState, since bindSlider attaches
    // to it. It also becomes the slider's key in slidersById, so the titles may repeat (the two
    // envelopes both use A, D, S, R) but the ids may not.
    setupKnob (voiceCountSlider, voiceCountLabel, "voiceCount", "VOICES");
    setupKnob (spreadSlider, spreadLabel, "spread", "DETUNE");
    setupKnob (mixSlider, mixLabel, "mix", "MIX");
    setupKnob (widthSlider, widthLabel, "width", "WIDTH");
    setupKnob (subLevelSlider, subLevelLabel, "subLevel", "SUB");
    setupKnob (noiseLevelSlider, noiseLevelLabel, "noiseLevel", "NOISE");
    setupKnob (cutoffSlider, cutoffLabel, "cutoff", "CUTOFF");
    setupKnob (resonanceSlider, resonanceLabel, "resonance", "RES");
    setupKnob (driveSlider, driveLabel, "drive", "DRIVE");
    setupKnob (keytrackSlider, keytrackLabel, "keytrack", "KEY TRK");
    setupKnob (envAmountSlider, envAmountLabel, "envAmount", "ENV AMT");
    setupChoiceBox (filterSlopeBox, filterSlopeLabel, "filterSlope", "SLOPE", filterSlopeAttachment);
    setupEnvelopeSlider (fAttackSlider, fAttackLabel, "fAttack", "A");
    setupEnvelopeSlider (fDecaySlider, fDecayLabel, "fDecay", "D");
    setupEnvelopeSlider (fSustainSlider, fSustainLabel, "fSustain", "S");
    setupEnvelopeSlider (fReleaseSlider, fReleaseLabel, "fRelease", "R");
    setupEnvelopeSlider (attackSlider, attackLabel, "attack", "A");
    setupEnvelopeSlider (decaySlider, decayLabel, "decay", "D");
    setupEnvelopeSlider (sustainSlider, sustainLabel, "sustain", "S");
    setupEnvelopeSlider (releaseSlider, releaseLabel, "release", "R");
    // Tagged through the slider's property set before binding, where drawing code can tell GAIN
    // apart from the other knobs.
    gainSlider.getProperties().set ("isOutput", true);
    setupKnob (gainSlider, gainLabel, "gain", "GAIN");
    setupKnob (tightSlider, tightLabel, "tight", "TIGHT");
    setupKnob (driftSlider, driftLabel, "drift", "DRIFT");
    setupToggle (gateButton, "gateOn", "Trance gate on/off (sync al host)", gateOnAttachment);
    setupChoiceBox (gatePatternBox, gatePatternLabel, "gatePattern", "PATTERN", gatePatternAttachment);
    setupChoiceBox (gateRateBox, gateRateLabel, "gateRate", "RATE", gateRateAttachment);
    setupKnob (gateDepthSlider, gateDepthLabel, "gateDepth", "DEPTH");
    setupKnob (gateSmoothSlider, gateSmoothLabel, "gateSmooth", "SMOOTH");
    setupKnob (chorusMixSlider, chorusMixLabel, "chorusMix", "MIX");
    setupKnob (chorusRateSlider, chorusRateLabel, "chorusRate", "RATE");
    setupKnob (chorusDepthSlider, chorusDepthLabel, "chorusDepth", "DEPTH");
    setupKnob (reverbMixSlider, reverbMixLabel, "reverbMix", "MIX");
    setupKnob (reverbSizeSlider, reverbSizeLabel, "reverbSize", "SIZE");
    setupKnob (lfoRateSlider, lfoRateLabel, "lfoRate", "RATE");
    setupChoiceBox (lfoShapeBox, lfoShapeLabel, "lfoShape", "SHAPE", lfoShapeAttachment);
    setupChoiceBox (lfoDivisionBox, lfoDivisionLabel, "lfoDivision", "DIVISION", lfoDivisionAttachment);
    setupKnob (lfoPitchSlider, lfoPitchLabel, "lfoPitch", "PITCH");
    setupKnob (lfoFilterSlider, lfoFilterLabel, "lfoFilter", "FILTER");
    setupKnob (lfoAmpSlider, lfoAmpLabel, "lfoAmp", "AMP");
    setupToggle (lfoSyncButton, "lfoSync",
        "Sync ON: the LFO follows the host tempo (DIVISION). OFF: free rate in Hz (RATE)", lfoSyncAttachment);

    // The choice boxes' first updates reported their values here; the window opens without a status.
    presetStatusLabel.setText ({}, juce::dontSendNotification);
    presetStatusLabel.setJustificationType (juce::Justification::centredRight);
    presetStatusLabel.setColour (juce::Label::textColourId, Palette::highlight);
    addAndMakeVisible (presetStatusLabel);

    addAndMakeVisible (voiceMeter);

    vuMeter.setImage (vuStripImage);
    vuMeter.setCaption ("OUT");
    addAndMakeVisible (vuMeter);

    // Clicks never flip its toggle state; a click only runs midiLearnButtonClicked.
    midiLearnButton.setClickingTogglesState (false);
    midiLearnButton.setTooltip ("Click: cancels current MIDI Learn. Right-click any knob to map it.");
    addAndMakeVisible (midiLearnButton);
    midiLearnButton.onClick = [this] { midiLearnButtonClicked(); };

    midiLearnStatusLabel.setJustificationType (juce::Justification::centred);
    midiLearnStatusLabel.setColour (juce::Label::textColourId, Palette::highlight);
    addAndMakeVisible (midiLearnStatusLabel);

    // Shown whenever no item of the preset box is selected.
    presetBox.setTextWhenNothingSelected ("Custom");
    presetBox.setTooltip ("Factory and user presets");
    presetBox.onChange = [this] { presetBoxChanged(); };
    addAndMakeVisible (presetBox);

    // ComboBox item ids must be non-zero and 1 is taken by "All", so category k gets id k + 2; for
    // example, the third category (k = 2) gets id 4.
    categoryBox.addItem ("All", 1);
    const auto categories = getFactoryPresetCategories();
    for (int k = 0; k < categories.size(); ++k)
        categoryBox.addItem (categories[k], k + 2);
    // No notification, so refreshPresetList does not run yet; it runs once at the end, after the
    // buttons and the name editor exist.
    categoryBox.setSelectedId (1, juce::dontSendNotification);
    categoryBox.setTooltip ("Filter factory presets by category");
    categoryBox.onChange = [this] { refreshPresetList(); };
    addAndMakeVisible (categoryBox);

    addAndMakeVisible (prevPresetButton);
    addAndMakeVisible (nextPresetButton);
    addAndMakeVisible (savePresetButton);
    addAndMakeVisible (deletePresetButton);
    prevPresetButton.setTooltip ("Previous preset");
    nextPresetButton.setTooltip ("Next preset");
    savePresetButton.setTooltip ("Save preset");
    deletePresetButton.setTooltip ("Delete preset");
    prevPresetButton.onClick = [this] { stepPreset (-1); };
    nextPresetButton.onClick = [this] { stepPreset (+1); };
    savePresetButton.onClick = [this] { savePresetClicked(); };
    deletePresetButton.onClick = [this] { deletePresetClicked(); };

    presetNameEditor.setFont (makeFont (14.0f, juce::Font::bold, 0.0f));
    presetNameEditor.setJustification (juce::Justification::centredLeft);
    presetNameEditor.setSelectAllWhenFocused (true);
    presetNameEditor.setTextToShowWhenEmpty ("Preset name...", Palette::textDim.withAlpha ((juce::uint8)0x99));
    // At most 40 characters; no character set is given to restrict which characters are allowed.
    presetNameEditor.setInputRestrictions (40, {});
    presetNameEditor.onReturnKey = [this] { saveUserPreset(); };
    presetNameEditor.onEscapeKey = [this] { hidePresetNameEditor(); };
    // Losing focus hides the editor without saving; only the return key calls saveUserPreset.
    presetNameEditor.onFocusLost = [this] { hidePresetNameEditor(); };
    // Added last, so it lies over the preset box while it is shown.
    addChildComponent (presetNameEditor);

    // A child of the window, so that a tip inherits its look-and-feel and scale instead of
    // opening a desktop window of its own inside the host.
    addChildComponent (tooltipWindow);

    refreshPresetList();

    diagnosticLogFile = diagnosticLogLocation();

    // Seeded from the attached buttons' current states and applied at once, so the window opens
    // with the dimming that matches the parameters.
    lastGateOn = gateButton.getToggleState();
    updateGateDimming();
    lastLfoSync = lfoSyncButton.getToggleState();
    updateLfoSyncDimming();

    // 20 ticks at the 33 ms interval started below is about 0.66 s.
    quietTicks = 20;

    // Only now: no tick may meet a half-built editor.
    startTimer (33);

    // setSize triggers resized, which lays out every control. The window keeps its fixed size and
    // cannot be resized.
    setSize (editorWidth, editorHeight);
    setResizable (false, false);
}

SuperSawZQ7ProcessorEditor::~SuperSawZQ7ProcessorEditor()
{
    setAlpha (0.0f);

    // Whatever thread the host closes the window on: no tick may meet the members going.
    stopTimer();

    // An Image shares its pixel data between copies, so the look-and-feel's references are dropped
    // together with the editor's own.
    lookAndFeel.setImages ({}, {}, {});
    backgroundImage = {};
    knobStripImage = {};
    vuStripImage = {};
    outputKnobStripImage = {};

    // Before any child or the look-and-feel itself goes.
    setLookAndFeel (nullptr);
}

void SuperSawZQ7ProcessorEditor::setupKnob (
    SliderWithRightClick& slider, juce::Label& label, const juce::String& paramId, const juce::String& title)
{
    // The rotary arc runs from 1.25π to 2.75π, a 1.5π (270°) sweep. It starts at the lower left
    // and ends at the lower right, and the true flag stops the drag at both ends.
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // No value box on the knob; the value appears in the status label through sliderValueChanged
    // instead.
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);

    bindSlider (slider, label, paramId, title);
}

void SuperSawZQ7ProcessorEditor::setupEnvelopeSlider (
    SliderWithRightClick& slider, juce::Label& label, const juce::String& paramId, const juce::String& title)
{
    slider.setSliderStyle (juce::Slider::LinearVertical);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    slider.setColour (juce::Slider::trackColourId, Palette::accent.darker (0.4f));
    slider.setColour (juce::Slider::backgroundColourId, Palette::background);
    slider.setColour (juce::Slider::thumbColourId, Palette::highlight);

    bindSlider (slider, label, paramId, title);
}

// The lambdas keep references to this editor and to the slider, both of which live as long as the
// window.
void SuperSawZQ7ProcessorEditor::bindSlider (
    SliderWithRightClick& slider, juce::Label& label, const juce::String& paramId, const juce::String& title)
{
    // Set before the attachment is made, so the attachment's first value update reaches
    // sliderValueChanged. That call returns early because the pointer is not on the control.
    slider.onValueChange = [this, &slider, paramId, title] { sliderValueChanged (slider, paramId, title); };
    slider.onRightClick = [this, paramId] { showMidiLearnMenu (paramId); };
    addAndMakeVisible (slider);
    // One entry per parameter id; binding the same id a second time would replace the pointer.
    slidersById[paramId] = &slider;

    label.setText (title, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, Palette::textDim);
    addAndMakeVisible (label);

    sliderAttachments.push_back (std::make_unique<SliderAttachment> (processorRef.valueTreeState, paramId, slider));
}

void SuperSawZQ7ProcessorEditor::setupChoiceBox (juce::ComboBox& box, juce::Label& label, const juce::String& paramId,
    const juce::String& title, std::unique_ptr<ComboBoxAttachment>& attachment)
{
    // Items get ids from 1 in choice order, which is the mapping ComboBoxAttachment uses. If the
    // parameter is not a choice parameter, the box stays empty.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processorRef.valueTreeState.getParameter (paramId)))
        box.addItemList (choice->choices, 1);

    // Set before the attachment exists, so the attachment's first selection already calls
    // showValueStatus. The constructor later clears that text.
    box.onChange = [this, &box, title] { showValueStatus (title, box.getText()); };
    addAndMakeVisible (box);

    attachment = std::make_unique<ComboBoxAttachment> (processorRef.valueTreeState, paramId, box);

    label.setText (title, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, Palette::textDim);
    addAndMakeVisible (label);
}

void SuperSawZQ7ProcessorEditor::setupToggle (juce::TextButton& button, const juce::String& paramId,
    const juce::String& tooltip, std::unique_ptr<ButtonAttachment>& attachment)
{
    button.setClickingTogglesState (true);
    button.setTooltip (tooltip);
    addAndMakeVisible (button);
    // The attachment keeps the parameter and the button's toggle state in step in both directions.
    attachment = std::make_unique<ButtonAttachment> (processorRef.valueTreeState, paramId, button);
}

void SuperSawZQ7ProcessorEditor::setupTypeCards()
{
    // No undo manager is used. Without an oscModel parameter the attachment stays null, the cards
    // do nothing when clicked, and no card is selected.
    if (auto* model = processorRef.valueTreeState.getParameter ("oscModel"))
        oscModelAttachment = std::make_unique<juce::ParameterAttachment> (
            *model, [this] (float value) { oscModelChanged (value); }, nullptr);

    for (size_t i = 0; i < typeCards.size(); ++i)
    {
        auto& card = typeCards[i];
        const auto& model = OscillatorModels::descriptions[i];
        // Cards are created in the order of OscillatorModels::descriptions, so card i sets the
        // parameter to the real (not normalised) value i.
        card = std::make_unique<TypeCard> (model.name, model.cardDescription);
        const auto index = static_cast<float> (i);
        card->onClick = [this, index]
        {
            if (oscModelAttachment != nullptr)
                oscModelAttachment->setValueAsCompleteGesture (index);
        };
        card->onRightClick = [this] { showMidiLearnMenu ("oscModel"); };
        addAndMakeVisible (*card);
    }

    // Sent only after every card exists, since oscModelChanged dereferences each entry of
    // typeCards.
    if (oscModelAttachment != nullptr)
        oscModelAttachment->sendInitialUpdate();
}

void SuperSawZQ7ProcessorEditor::oscModelChanged (float value)
{
    // Rounds the parameter's value to a card index. For example, 2.0 selects card 2 and deselects
    // the rest. An index out of range selects no card and leaves TIGHT undimmed.
    const int index = juce::roundToInt (value);
    for (size_t k = 0; k < typeCards.size(); ++k)
        typeCards[k]->setSelected (static_cast<int> (k) == index);

    // A model without a tight high-pass ignores TIGHT, so the knob says so.
    const auto* chosen = index >= 0 && index < OscillatorModels::count
        ? &OscillatorModels::descriptions[static_cast<size_t> (index)]
        : nullptr;
    const bool ignoresTight = chosen != nullptr && !chosen->tightApplies;
    const float alpha = ignoresTight ? 0.35f : 1.0f;
    tightSlider.setAlpha (alpha);
    tightLabel.setAlpha (alpha);
    // An empty string clears the tooltip when TIGHT applies again.
    tightSlider.setTooltip (
        ignoresTight ? "TIGHT has no effect on " + juce::String (chosen->name) + " (full low-end by design)" : "");
}

void SuperSawZQ7ProcessorEditor::sliderValueChanged (
    SliderWithRightClick& slider, const juce::String& paramId, const juce::String& title)
{
    // Values set by the host, a preset or MIDI learn report nothing unless the pointer is on the control.
    if (!slider.isMouseOverOrDragging())
        return;

    juce::String text;
    if (auto* parameter = processorRef.valueTreeState.getParameter (paramId))
        text = parameter->getText (parameter->convertTo0to1 (static_cast<float> (slider.getValue())), 10);
    // Falls back to the raw number with one decimal, for example 3.14159 becomes "3.1", when the
    // id has no parameter or the parameter gives no text.
    if (text.isEmpty())
        text = juce::String (slider.getValue(), 1);

    showValueStatus (title, text);
}
