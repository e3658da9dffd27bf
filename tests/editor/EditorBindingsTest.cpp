// Every control bound to its host parameter: knobs and faders both ways, choice boxes by
// index, toggles, the model cards as one gesture, TIGHT dimming by every route, double-click
// to default, and the value status texts.

#include "presets/FactoryPreset.h"
#include "tests/editor/EditorTestSupport.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using namespace EditorWindowTesting;
using Editor = SuperSawZQ7ProcessorEditor;

// Builds a left-button event at `position` on `target`, using one timestamp for both the event and
// its press. Pass 2 for `clicks` to make a double click.
juce::MouseEvent mouseEventOn (juce::Component& target, juce::Point<float> position, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
        juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure,
        juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
        juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &target, &target, now, position,
        now, clicks, false);
}

// Press, then release, at the card's centre, handed straight to the card's handlers. No window or
// display takes part.
void clickCard (TypeCard& card)
{
    const auto inside = card.getLocalBounds().getCentre().toFloat();
    card.mouseDown (mouseEventOn (card, inside));
    card.mouseUp (mouseEventOn (card, inside));
}

// What the host hears about parameters: values and gesture edges.
struct HostEar : juce::AudioProcessorListener
{
    // Counts only the parameter whose index is in `watched`; changes to any other parameter are
    // ignored.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        if (index == watched)
            ++changes;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        if (index == watched)
            ++begins;
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        if (index == watched)
            ++ends;
    }

    // -1 matches no parameter index, so nothing is counted until a test sets this field.
    int watched = -1;
    int changes = 0, begins = 0, ends = 0;
};

// One row per knob or fader. `fader` chooses between the vertical-fader checks and the rotary
// checks.
struct SliderRow
{
    const char* id;
    const char* title;
    bool fader;
};

// In the order of the controls' table.
const SliderRow sliderRows[] = {
    { "voiceCount", "VOICES", false },
    { "spread", "DETUNE", false },
    { "mix", "MIX", false },
    { "width", "WIDTH", false },
    { "subLevel", "SUB", false },
    { "noiseLevel", "NOISE", false },
    { "cutoff", "CUTOFF", false },
    { "resonance", "RES", false },
    { "drive", "DRIVE", false },
    { "keytrack", "KEY TRK", false },
    { "envAmount", "ENV AMT", false },
    { "fAttack", "A", true },
    { "fDecay", "D", true },
    { "fSustain", "S", true },
    { "fRelease", "R", true },
    { "attack", "A", true },
    { "decay", "D", true },
    { "sustain", "S", true },
    { "release", "R", true },
    { "gain", "GAIN", false },
    { "tight", "TIGHT", false },
    { "drift", "DRIFT", false },
    { "gateDepth", "DEPTH", false },
    { "gateSmooth", "SMOOTH", false },
    { "chorusMix", "MIX", false },
    { "chorusRate", "RATE", false },
    { "chorusDepth", "DEPTH", false },
    { "reverbMix", "MIX", false },
    { "reverbSize", "SIZE", false },
    { "lfoRate", "RATE", false },
    { "lfoPitch", "PITCH", false },
    { "lfoFilter", "FILTER", false },
    { "lfoAmp", "AMP", false },
};

// References into one editor; they are only valid while that editor exists.
struct SliderMember
{
    SliderWithRightClick& slider;
    juce::Label& label;
    const char* id;
};

// Every knob and fader member with its title label, under the parameter it must be bound to.
std::vector<SliderMember> sliderMembers (Editor& e)
{
    // Each entry pairs a member with the id it must be bound to. The tests then compare the member
    // against the editor's id map and the parameter, so a member wired to the wrong id is caught.
    return {
        { Access::voiceCountSlider (e), Access::voiceCountLabel (e), "voiceCount" },
        { Access::spreadSlider (e), Access::spreadLabel (e), "spread" },
        { Access::mixSlider (e), Access::mixLabel (e), "mix" },
        { Access::widthSlider (e), Access::widthLabel (e), "width" },
        { Access::subLevelSlider (e), Access::subLevelLabel (e), "subLevel" },
        { Access::noiseLevelSlider (e), Access::noiseLevelLabel (e), "noiseLevel" },
        { Access::cutoffSlider (e), Access::cutoffLabel (e), "cutoff" },
        { Access::resonanceSlider (e), Access::resonanceLabel (e), "resonance" },
        { Access::driveSlider (e), Access::driveLabel (e), "drive" },
        { Access::keytrackSlider (e), Access::keytrackLabel (e), "keytrack" },
        { Access::envAmountSlider (e), Access::envAmountLabel (e), "envAmount" },
        { Access::fAttackSlider (e), Access::fAttackLabel (e), "fAttack" },
        { Access::fDecaySlider (e), Access::fDecayLabel (e), "fDecay" },
        { Access::fSustainSlider (e), Access::fSustainLabel (e), "fSustain" },
        { Access::fReleaseSlider (e), Access::fReleaseLabel (e), "fRelease" },
        { Access::attackSlider (e), Access::attackLabel (e), "attack" },
        { Access::decaySlider (e), Access::decayLabel (e), "decay" },
        { Access::sustainSlider (e), Access::sustainLabel (e), "sustain" },
        { Access::releaseSlider (e), Access::releaseLabel (e), "release" },
        { Access::gainSlider (e), Access::gainLabel (e), "gain" },
        { Access::tightSlider (e), Access::tightLabel (e), "tight" },
        { Access::driftSlider (e), Access::driftLabel (e), "drift" },
        { Access::gateDepthSlider (e), Access::gateDepthLabel (e), "gateDepth" },
        { Access::gateSmoothSlider (e), Access::gateSmoothLabel (e), "gateSmooth" },
        { Access::chorusMixSlider (e), Access::chorusMixLabel (e), "chorusMix" },
        { Access::chorusRateSlider (e), Access::chorusRateLabel (e), "chorusRate" },
        { Access::chorusDepthSlider (e), Access::chorusDepthLabel (e), "chorusDepth" },
        { Access::reverbMixSlider (e), Access::reverbMixLabel (e), "reverbMix" },
        { Access::reverbSizeSlider (e), Access::reverbSizeLabel (e), "reverbSize" },
        { Access::lfoRateSlider (e), Access::lfoRateLabel (e), "lfoRate" },
        { Access::lfoPitchSlider (e), Access::lfoPitchLabel (e), "lfoPitch" },
        { Access::lfoFilterSlider (e), Access::lfoFilterLabel (e), "lfoFilter" },
        { Access::lfoAmpSlider (e), Access::lfoAmpLabel (e), "lfoAmp" },
    };
}

class EditorBindingsTest : public EditorWindowFixture
{
protected:
    // The title label that shares a slider's column: the editor's label of the same id.
    juce::Label* labelFor (Editor& e, const juce::String& id)
    {
        // Only the editor's direct children are searched. An id missing from the map reads as null
        // through operator[], and no child is null, so the result is nullptr.
        for (auto* child : e.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                if (child == labelsById (e)[id])
                    return label;
        return nullptr;
    }

    std::map<juce::String, juce::Component*> labelsById (Editor& e)
    {
        return {
            { "voiceCount", &Access::voiceCountLabel (e) },
            { "spread", &Access::spreadLabel (e) },
            { "mix", &Access::mixLabel (e) },
            { "width", &Access::widthLabel (e) },
            { "subLevel", &Access::subLevelLabel (e) },
            { "noiseLevel", &Access::noiseLevelLabel (e) },
            { "cutoff", &Access::cutoffLabel (e) },
            { "resonance", &Access::resonanceLabel (e) },
            { "drive", &Access::driveLabel (e) },
            { "keytrack", &Access::keytrackLabel (e) },
            { "envAmount", &Access::envAmountLabel (e) },
            { "fAttack", &Access::fAttackLabel (e) },
            { "fDecay", &Access::fDecayLabel (e) },
            { "fSustain", &Access::fSustainLabel (e) },
            { "fRelease", &Access::fReleaseLabel (e) },
            { "attack", &Access::attackLabel (e) },
            { "decay", &Access::decayLabel (e) },
            { "sustain", &Access::sustainLabel (e) },
            { "release", &Access::releaseLabel (e) },
            { "gain", &Access::gainLabel (e) },
            { "tight", &Access::tightLabel (e) },
            { "drift", &Access::driftLabel (e) },
            { "gateDepth", &Access::gateDepthLabel (e) },
            { "gateSmooth", &Access::gateSmoothLabel (e) },
            { "chorusMix", &Access::chorusMixLabel (e) },
            { "chorusRate", &Access::chorusRateLabel (e) },
            { "chorusDepth", &Access::chorusDepthLabel (e) },
            { "reverbMix", &Access::reverbMixLabel (e) },
            { "reverbSize", &Access::reverbSizeLabel (e) },
            { "lfoRate", &Access::lfoRateLabel (e) },
            { "lfoPitch", &Access::lfoPitchLabel (e) },
            { "lfoFilter", &Access::lfoFilterLabel (e) },
            { "lfoAmp", &Access::lfoAmpLabel (e) },
        };
    }
};

TEST_F (EditorBindingsTest, EveryKnobAndFaderIsListedUnderItsParameterWithItsTitleAndStyle)
{
    auto& e = openEditor();
    const auto& sliders = Access::slidersById (e);
    // Comparing the counts first means a slider the table does not list fails here, not silently.
    ASSERT_EQ (sliders.size(), std::size (sliderRows));

    for (const auto& row : sliderRows)
    {
        SCOPED_TRACE (row.id);
        ASSERT_EQ (sliders.count (row.id), 1u);
        auto& slider = *sliders.at (row.id);
        EXPECT_EQ (slider.getParentComponent(), &e);

        auto* label = labelFor (e, row.id);
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getText(), row.title);
        EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (0xFFB8B8B8));
        EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centred));
        // TIGHT alone may carry a tooltip; every other slider must have none.
        EXPECT_TRUE (slider.getTooltip().isEmpty() || juce::String (row.id) == "tight");

        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
        if (row.fader)
        {
            EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearVertical);
            EXPECT_EQ (slider.findColour (juce::Slider::trackColourId), juce::Colour (0xFFAC8203));
            EXPECT_EQ (slider.findColour (juce::Slider::backgroundColourId), juce::Colour (0xFF0B0B0F));
            EXPECT_EQ (slider.findColour (juce::Slider::thumbColourId), juce::Colour (0xFFFFE600));
        }
        else
        {
            EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
            const auto rotary = slider.getRotaryParameters();
            // 3.9269907 is 1.25π and 8.6393795 is 2.75π, so every knob sweeps 1.5π, three quarters
            // of a turn, and stops at both ends.
            EXPECT_NEAR (rotary.startAngleRadians, 3.9269907f, 1e-6f);
            EXPECT_NEAR (rotary.endAngleRadians, 8.6393795f, 1e-6f);
            EXPECT_TRUE (rotary.stopAtEnd);
        }
    }
}

// The layout places members, not ids: a member bound to another section's parameter (FILTER ENV's
// attack fader moving the AMP ENV attack, say) shows one control and moves another.
TEST_F (EditorBindingsTest, EachSliderMemberIsBoundToItsOwnParameter)
{
    auto& e = openEditor();

    const auto rows = sliderMembers (e);
    ASSERT_EQ (rows.size(), std::size (sliderRows));

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        EXPECT_EQ (Access::slidersById (e).at (row.id), &row.slider);
        const auto* titled = std::find_if (std::begin (sliderRows), std::end (sliderRows),
            [&] (const SliderRow& r) { return juce::String (r.id) == row.id; });
        ASSERT_NE (titled, std::end (sliderRows));
        EXPECT_EQ (row.label.getText(), titled->title);

        // Each parameter in turn to its own end, every other member left where it was.
        auto& param = parameter (*processor, row.id);
        // Both normalised ends are checked, 0 and 1, and the member must show the plain value
        // convertFrom0to1 gives for each.
        for (const float normalised : { 0.0f, 1.0f })
        {
            param.setValueNotifyingHost (normalised);
            EXPECT_DOUBLE_EQ (row.slider.getValue(), param.convertFrom0to1 (normalised));
        }

        const float byUser = param.convertFrom0to1 (0.25f);
        // With a synchronous notification the parameter is written before the next line. The
        // tolerance is relative with a 1e-6 floor, so a plain value of 0 is still compared
        // sensibly.
        row.slider.setValue (byUser, juce::sendNotificationSync);
        EXPECT_NEAR (plain (*processor, row.id), byUser, std::abs (byUser) * 1e-5f + 1e-6f);
    }
}

TEST_F (EditorBindingsTest, AKnobMovesItsParameterAndTheParameterMovesTheKnob)
{
    auto& e = openEditor();

    for (const auto& row : sliderRows)
    {
        SCOPED_TRACE (row.id);
        auto& slider = *Access::slidersById (e).at (row.id);
        auto& param = parameter (*processor, row.id);

        // 0.3 normalised, turned into the parameter's own plain range, is a value every knob can
        // take.
        const float byUser = param.convertFrom0to1 (0.3f);
        slider.setValue (byUser, juce::sendNotificationSync);
        EXPECT_NEAR (plain (*processor, row.id), byUser, std::abs (byUser) * 1e-5f + 1e-6f);

        param.setValueNotifyingHost (0.8f);
        EXPECT_NEAR (slider.getValue(), param.convertFrom0to1 (0.8f), std::abs (byUser) * 1e-4 + 1e-5);
    }

    // Host automation from the audio thread reaches the knob on the message thread.
    std::thread host ([this] { parameter (*processor, "cutoff").setValueNotifyingHost (0.1f); });
    host.join();
    // A change made on another thread reaches the knob as a posted message, so the queue is run
    // before the knob is read.
    runPendingMessages();
    EXPECT_NEAR (Access::cutoffSlider (e).getValue(), parameter (*processor, "cutoff").convertFrom0to1 (0.1f), 0.01);
}

TEST_F (EditorBindingsTest, AChoiceBoxPicksTheIndexOfItsItemAndFollowsTheParameter)
{
    auto& e = openEditor();

    struct Row
    {
        juce::ComboBox& box;
        juce::Label& label;
        const char* id;
        const char* title;
        juce::StringArray choices;
    };
    const Row rows[] = {
        { Access::filterSlopeBox (e), Access::filterSlopeLabel (e), "filterSlope", "SLOPE", { "12 dB", "24 dB" } },
        { Access::gatePatternBox (e), Access::gatePatternLabel (e), "gatePattern", "PATTERN",
            { "Offbeat", "3-3-2", "Rolling", "Stutter", "Staccato", "Half-time" } },
        { Access::gateRateBox (e), Access::gateRateLabel (e), "gateRate", "RATE", { "1/8", "1/16", "1/32" } },
        { Access::lfoShapeBox (e), Access::lfoShapeLabel (e), "lfoShape", "SHAPE",
            { "Sine", "Tri", "Saw", "Square", "S&H" } },
        { Access::lfoDivisionBox (e), Access::lfoDivisionLabel (e), "lfoDivision", "DIVISION",
            { "1/1", "1/2", "1/4", "1/8", "1/16", "1/4T", "1/8T", "1/16T", "1/4.", "1/8." } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        EXPECT_EQ (row.label.getText(), row.title);
        EXPECT_EQ (row.label.findColour (juce::Label::textColourId), juce::Colour (0xFFB8B8B8));
        ASSERT_EQ (row.box.getNumItems(), row.choices.size());
        for (int k = 0; k < row.choices.size(); ++k)
        {
            EXPECT_EQ (row.box.getItemText (k), row.choices[k]);
            // Item ids are the choice index plus one, because id 0 means no selection in a
            // ComboBox.
            EXPECT_EQ (row.box.getItemId (k), k + 1);
        }

        const int last = row.choices.size() - 1;
        // Selecting the last id must set the plain value to the last index. For DIVISION that is
        // id 10, which gives 9.
        row.box.setSelectedId (last + 1, juce::sendNotificationSync);
        EXPECT_EQ (plain (*processor, row.id), static_cast<float> (last));
        row.box.setSelectedId (1, juce::sendNotificationSync);
        EXPECT_EQ (plain (*processor, row.id), 0.0f);

        // From the host side, plain 1 must select id 2 and show the second choice's text.
        setPlain (*processor, row.id, 1.0f);
        EXPECT_EQ (row.box.getSelectedId(), 2);
        EXPECT_EQ (row.box.getText(), row.choices[1]);
    }
}

TEST_F (EditorBindingsTest, AToggleClickFlipsItsBooleanAndFollowsTheHost)
{
    auto& e = openEditor();

    struct Row
    {
        juce::TextButton& button;
        const char* id;
    };
    for (const auto& row : { Row { Access::gateButton (e), "gateOn" }, Row { Access::lfoSyncButton (e), "lfoSync" } })
    {
        SCOPED_TRACE (row.id);
        const float before = plain (*processor, row.id);
        // A toggle is on when its plain value is above 0.5.
        EXPECT_EQ (row.button.getToggleState(), before > 0.5f);

        row.button.triggerClick();
        // The click is delivered through the message queue, so the queue is run before the
        // parameter is read.
        runPendingMessages();
        EXPECT_EQ (plain (*processor, row.id), before > 0.5f ? 0.0f : 1.0f);
        EXPECT_EQ (row.button.getToggleState(), before <= 0.5f);

        row.button.triggerClick();
        runPendingMessages();
        EXPECT_EQ (plain (*processor, row.id), before);

        // Setting the parameter directly must flip the button with no click at all.
        setPlain (*processor, row.id, before > 0.5f ? 0.0f : 1.0f);
        EXPECT_EQ (row.button.getToggleState(), before <= 0.5f);
    }
}

TEST_F (EditorBindingsTest, ClickingACardSelectsItsModelAsOneGestureAndTheCurrentCardSendsNothing)
{
    auto& e = openEditor();
    const char* const names[] = { "PRISM", "AMBER", "VELVET", "KELVO" };
    const char* const descriptions[] = { "Spectral Brilliance", "Warm / Free-Run", "Creamy / Focused",
        "Dense / Aggressive" };
    // The name and text arrays must match the number of cards at compile time, so adding a card
    // without an entry here breaks the build.
    static_assert (std::size (names) == std::tuple_size_v<std::remove_reference_t<decltype (Access::typeCards (e))>>
            && std::size (descriptions) == std::size (names),
        "a name and a text for every card");
    for (size_t k = 0; k < std::size (names); ++k)
    {
        EXPECT_EQ (Access::typeCards (e)[k]->name, names[k]);
        EXPECT_EQ (Access::typeCards (e)[k]->description, descriptions[k]);
    }

    HostEar ear;
    ear.watched = parameter (*processor, "oscModel").getParameterIndex();
    processor->addListener (&ear);

    // Card 2 must set oscModel to 2 with exactly one begin, one value change and one end.
    clickCard (*Access::typeCards (e)[2]);
    EXPECT_EQ (plain (*processor, "oscModel"), 2.0f);
    EXPECT_EQ (ear.begins, 1);
    EXPECT_EQ (ear.ends, 1);
    EXPECT_EQ (ear.changes, 1);
    for (size_t k = 0; k < Access::typeCards (e).size(); ++k)
        EXPECT_EQ (Access::typeCards (e)[k]->isSelected(), k == 2) << "card " << k;

    // Clicking the card that is already selected must leave all three counters where they were.
    clickCard (*Access::typeCards (e)[2]);
    EXPECT_EQ (ear.begins, 1) << "the current card starts no gesture";
    EXPECT_EQ (ear.ends, 1);
    EXPECT_EQ (ear.changes, 1);

    processor->removeListener (&ear);
}

TEST_F (EditorBindingsTest, AmberByAnyRouteDimsTightWithItsTooltipAndAnyOtherModelRestoresIt)
{
    auto& e = openEditor();
    auto& model = parameter (*processor, "oscModel");

    // A full saved state from a separate processor with oscModel at 1. The restore route therefore
    // brings AMBER in through a whole state, not a single value.
    const auto amberState = []
    {
        SuperSawZQ7Processor other;
        setPlain (other, "oscModel", 1.0f);
        juce::MemoryBlock state;
        other.getStateInformation (state);
        return state;
    }();

    // The first factory preset that sets oscModel to 1 is used. If there is none, the route falls
    // back to applying that single value.
    int amberPreset = -1;
    const auto& presets = getFactoryPresets();
    for (size_t i = 0; i < presets.size() && amberPreset < 0; ++i)
        for (const auto& [id, value] : presets[i].values)
            if (id == "oscModel" && value == 1.0f)
                amberPreset = static_cast<int> (i);

    struct Route
    {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Route> routes = {
        { "card click", [&] { clickCard (*Access::typeCards (e)[1]); } },
        { "host on the message thread", [&] { model.setValueNotifyingHost (model.convertTo0to1 (1.0f)); } },
        { "host automation from another thread",
            [&]
            {
                std::thread host ([&] { model.setValueNotifyingHost (model.convertTo0to1 (1.0f)); });
                host.join();
            } },
        { "state restore", [&] { processor->setStateInformation (amberState.getData(), (int)amberState.getSize()); } },
        { "factory preset",
            [&]
            {
                if (amberPreset >= 0)
                    processor->presetStore.loadFactoryPreset (amberPreset);
                else
                    processor->presetStore.applyPresetValues ({ { "oscModel", 1.0f } });
            } },
    };

    const auto expectDimmed = [&] (bool dimmed)
    {
        // The tolerance is half of 1/255, which allows for an alpha held at 8-bit resolution.
        const float alpha = dimmed ? 0.35f : 1.0f;
        EXPECT_NEAR (Access::tightSlider (e).getAlpha(), alpha, 0.5f / 255.0f);
        EXPECT_NEAR (Access::tightLabel (e).getAlpha(), alpha, 0.5f / 255.0f);
        EXPECT_EQ (Access::tightSlider (e).getTooltip(),
            dimmed ? "TIGHT has no effect on AMBER (full low-end by design)" : "");
        EXPECT_EQ (Access::typeCards (e)[1]->isSelected(), dimmed);
    };

    for (const auto& route : routes)
    {
        SCOPED_TRACE (route.name);
        // Each route is applied from each of the other three models in turn. The starting state is
        // checked as undimmed every time, so a dimming left over from the previous pass cannot
        // hide a failure.
        for (float other : { 0.0f, 2.0f, 3.0f })
        {
            model.setValueNotifyingHost (model.convertTo0to1 (other));
            runPendingMessages();
            expectDimmed (false);

            route.apply();
            runPendingMessages();
            EXPECT_EQ (plain (*processor, "oscModel"), 1.0f);
            expectDimmed (true);
        }
    }
    // Leaving AMBER must undo the dimming even after the last route. DRIFT is checked so that
    // dimming too much is caught as well.
    model.setValueNotifyingHost (model.convertTo0to1 (3.0f));
    expectDimmed (false);
    EXPECT_FLOAT_EQ (Access::driftSlider (e).getAlpha(), 1.0f) << "only TIGHT dims";
}

TEST_F (EditorBindingsTest, ADoubleClickReturnsAKnobOrFaderToItsDefault)
{
    auto& e = openEditor();

    struct Row
    {
        const char* id;
        float defaultValue;
    };
    const Row rows[] = { { "cutoff", 8000.0f }, { "resonance", 0.25f }, { "voiceCount", 13.0f }, { "attack", 0.005f },
        { "fSustain", 0.3f }, { "gain", 0.7f }, { "chorusRate", 0.6f }, { "lfoRate", 5.0f } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto& slider = *Access::slidersById (e).at (row.id);
        auto& param = parameter (*processor, row.id);
        // 0.9 normalised moves the parameter away from its default. The assert that follows
        // requires a distance of more than 1%, so a double click that does nothing cannot pass.
        param.setValueNotifyingHost (0.9f);
        ASSERT_GT (std::abs (plain (*processor, row.id) - row.defaultValue), row.defaultValue * 0.01f);

        slider.mouseDoubleClick (mouseEventOn (slider, slider.getLocalBounds().getCentre().toFloat(), 2));
        // The tolerance is relative to each default, which range from 0.005 to 8000.
        EXPECT_NEAR (plain (*processor, row.id), row.defaultValue, row.defaultValue * 1e-4f);
    }
}

// Values that change while no pointer is over a control report nothing; a choice box
// reports every change of its selection once the quiet period is over.
TEST_F (EditorBindingsTest, StatusTextComesFromChoiceChangesButNotFromUntouchedKnobs)
{
    auto& e = openEditor();
    // The quiet period is set to zero so that status text may appear at once.
    Access::quietTicks (e) = 0;

    setPlain (*processor, "resonance", 0.5f);
    EXPECT_TRUE (Access::presetStatusLabel (e).getText().isEmpty()) << "no pointer rests on RES";

    // Plain 2 is the third SHAPE choice, Saw.
    setPlain (*processor, "lfoShape", 2.0f);
    EXPECT_EQ (Access::presetStatusLabel (e).getText(), "SHAPE: Saw");

    // Id 4 is index 3 of PATTERN, Stutter.
    Access::gatePatternBox (e).setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (Access::presetStatusLabel (e).getText(), "PATTERN: Stutter");
}

// The pointer as the window's peer delivers it, so the framework itself decides which control is
// under it and which one a press reaches.
class EditorPointerTest : public EditorBindingsTest
{
protected:
    void SetUp() override
    {
        // Without a display no peer can be made, and every test here needs one.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            GTEST_SKIP() << "needs a display";

        auto& e = openEditor();
        // Putting the editor on the desktop gives it the peer that send() delivers events through.
        e.addToDesktop (0);
        e.setVisible (true);
        runPendingMessages();
        Access::quietTicks (e) = 0;
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        runPendingMessages();
        // If SetUp skipped, the editor was never put on the desktop, so removal only happens when
        // it is there.
        if (editor != nullptr && editor->isOnDesktop())
            editor->removeFromDesktop();
    }

    void send (juce::Component& target, juce::ModifierKeys mods)
    {
        auto* peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);
        // The peer takes positions relative to the editor, so the target's centre is converted
        // into editor coordinates.
        const auto where = editor->getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, mods,
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
            juce::Time::currentTimeMillis());
        runPendingMessages();
    }

    // Moves the pointer onto the target and returns once the framework has it there. The display's
    // own pointer reaches the window too: a crossing that the display reports late (on a loaded
    // machine, long after the window appeared) moves the framework's pointer to wherever the display's
    // pointer rests, so the move is delivered again until it holds. Nothing is dispatched between the
    // return and the caller's next step, so it still holds there.
    void pointAt (juce::Component& target)
    {
        // A ten-second limit on repeating the move. The do-while sends the move at least once.
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;
        do
            send (target, juce::ModifierKeys());
        while (!target.isMouseOverOrDragging (true) && juce::Time::getMillisecondCounter() < deadline);
        ASSERT_TRUE (target.isMouseOverOrDragging (true)) << "the pointer never stayed on the " << target.getName();
    }

    // The open popup menu's window, or null.
    static juce::Component* openMenu()
    {
        auto& desktop = juce::Desktop::getInstance();
        // The open menu is found as the visible desktop window named "menu".
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c->getName() == "menu" && c->isVisible())
                return c;
        return nullptr;
    }

    // Right-presses the control and picks the menu's first item, which is "Learn MIDI CC..." while
    // nothing is mapped; the learn target then names the id the control handed to the menu.
    juce::String idLearnedByRightClick (juce::Component& target)
    {
        // Clearing learning before the right-click stops a target left over from a previous call
        // from being read as this control's.
        processor->midiLearnManager.cancelLearning();
        send (target, juce::ModifierKeys::rightButtonModifier);

        // This sentinel shows up in the failure message when the right-click opened no menu.
        juce::String learned = "(no menu)";
        if (auto* menu = openMenu())
        {
            // Down highlights the first item and Return picks it.
            menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
            menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            runPendingMessages();
            learned = processor->midiLearnManager.getLearnTargetId();
        }

        // A move with no buttons pressed releases the right button before the next control is
        // tried.
        send (target, juce::ModifierKeys());
        processor->midiLearnManager.cancelLearning();
        return learned;
    }

    juce::String status() { return Access::presetStatusLabel (*editor).getText(); }
};

TEST_F (EditorPointerTest, AKnobUnderThePointerReportsItsTitleAndValueText)
{
    auto& e = *editor;

    // Plain values in, the parameter's own text for them out.
    struct Row
    {
        const char* id;
        float value;
        const char* expected;
    };
    // The rows cover both sides of CUTOFF's Hz and kHz forms and the ms and s forms of the
    // envelope times.
    const Row rows[] = {
        { "cutoff", 1500.0f, "CUTOFF: 1.50 kHz" },
        { "cutoff", 440.0f, "CUTOFF: 440 Hz" },
        { "resonance", 0.5f, "RES: 50 %" },
        { "voiceCount", 5.0f, "VOICES: 5" },
        { "attack", 0.25f, "A: 250 ms" },
        { "fAttack", 2.5f, "A: 2.50 s" },
        { "gain", 0.5f, "GAIN: -12.0 dB" },
        { "lfoRate", 2.0f, "RATE: 2.00 Hz" },
        { "chorusMix", 0.3f, "MIX: 30 %" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.expected);
        pointAt (*Access::slidersById (e).at (row.id));
        setPlain (*processor, row.id, row.value);
        EXPECT_EQ (status(), row.expected);
    }

    // With the pointer on another control, automation of this one says nothing.
    Access::presetStatusLabel (e).setText ({}, juce::dontSendNotification);
    // With the pointer on RES, a change to CUTOFF must leave the status empty.
    pointAt (Access::resonanceSlider (e));
    setPlain (*processor, "cutoff", 3000.0f);
    EXPECT_EQ (status(), "");
    // The pointer on CUTOFF's title label must not count as pointing at the knob.
    pointAt (Access::cutoffLabel (e));
    setPlain (*processor, "cutoff", 2000.0f);
    EXPECT_EQ (status(), "") << "the title label is not the knob";

    // A parameter that cannot give a text leaves the knob's own value with one decimal.
    setPlain (*processor, "cutoff", 1234.5f);
    pointAt (Access::cutoffSlider (e));
    // An id that names no parameter makes the editor fall back to the slider's own value, shown
    // with one decimal, as in 1234.5.
    Access::sliderValueChanged (e, Access::cutoffSlider (e), "noSuchParameter", "CUTOFF");
    EXPECT_EQ (status(), "CUTOFF: 1234.5");
}

TEST_F (EditorPointerTest, ARightClickOpensTheMenuOfTheControlsOwnParameter)
{
    auto& e = *editor;

    // Each member's menu must name that member's own id, so a slider handing another parameter's
    // id to its menu fails here.
    for (const auto& member : sliderMembers (e))
        EXPECT_EQ (idLearnedByRightClick (member.slider), member.id) << "the " << member.id << " member";

    // Every model card must open the menu for oscModel.
    for (const auto& card : Access::typeCards (e))
        EXPECT_EQ (idLearnedByRightClick (*card), "oscModel") << "card " << card->name;
}

TEST_F (EditorPointerTest, ARightClickOnABoxAToggleOrALabelOpensNoMenu)
{
    auto& e = *editor;

    std::vector<std::pair<const char*, juce::Component*>> targets = {
        { "filterSlope box", &Access::filterSlopeBox (e) },
        { "gatePattern box", &Access::gatePatternBox (e) },
        { "gateRate box", &Access::gateRateBox (e) },
        { "lfoShape box", &Access::lfoShapeBox (e) },
        { "lfoDivision box", &Access::lfoDivisionBox (e) },
        { "category box", &Access::categoryBox (e) },
        { "preset box", &Access::presetBox (e) },
        { "GATE", &Access::gateButton (e) },
        { "SYNC", &Access::lfoSyncButton (e) },
        { "SLOPE label", &Access::filterSlopeLabel (e) },
        { "PATTERN label", &Access::gatePatternLabel (e) },
        { "DIVISION label", &Access::lfoDivisionLabel (e) },
        { "status label", &Access::midiLearnStatusLabel (e) },
    };
    // Each knob's title label is added to the targets as well.
    for (const auto& member : sliderMembers (e))
        targets.emplace_back (member.id, &member.label);

    for (const auto& [name, target] : targets)
    {
        SCOPED_TRACE (name);
        send (*target, juce::ModifierKeys::rightButtonModifier);
        EXPECT_EQ (openMenu(), nullptr);
        // dismissAllActiveMenus returns false when there was no menu to close.
        EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
        send (*target, juce::ModifierKeys());
        runPendingMessages();
        // No right-click on these targets may start learning.
        EXPECT_EQ (processor->midiLearnManager.getLearnTargetId(), "");
    }
}

} // namespace
