// The window as a host opens and closes it: size, children, the state it opens with, and
// what it leaves behind when it goes.

#include "presets/FactoryPreset.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/host/X11Input.h"

#include <atomic>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

namespace
{
using namespace EditorWindowTesting;
using Editor = SuperSawZQ7ProcessorEditor;

// Extends EditorWindowFixture, whose processor, openEditor and closeEditor the tests use, with two
// helpers for the tests that put the window on a real display.
class EditorWindowTest : public EditorWindowFixture
{
protected:
    // Runs the message loop, the display's events and the timers included, for a while.
    static void runMessagesFor (int milliseconds)
    {
        // The end time is fixed once, and the do-while makes at least one pass even for 0 ms. Each
        // pass sleeps 5 ms, so runMessagesFor (20) dispatches pending messages about four times.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds;
        do
        {
            runPendingMessages();
            // The sleep lets display events and timer callbacks come due between passes instead of
            // spinning on an empty queue.
            juce::Thread::sleep (5);
        } while (juce::Time::getMillisecondCounter() < end);
    }

    // The display's own pointer, so the window receives the motion as it would from a hand.
    static void movePointerTo (juce::Point<int> screenPosition)
    {
        // X11Input::moveTo takes screen coordinates, which is why every caller first converts with
        // localPointToGlobal.
        X11Input::moveTo (screenPosition.x, screenPosition.y);
    }
};

TEST_F (EditorWindowTest, OpensAtItsFixedSizeAndCannotBeResized)
{
    ASSERT_TRUE (processor->hasEditor());
    auto& e = openEditor();

    // Opening must register this window as the processor's active editor; the audio test checks
    // that the same slot reads nullptr after each close.
    EXPECT_EQ (processor->getActiveEditor(), &e);
    // 1140 by 700 is the fixed size; the audio test checks the same pair again on every round.
    EXPECT_EQ (e.getWidth(), 1140);
    EXPECT_EQ (e.getHeight(), 700);
    EXPECT_FALSE (e.isResizable()) << "the host may not resize the window";

    // A corner or border resizer among the children would let a drag change the size even with
    // isResizable false, so each child's type is checked.
    for (auto* child : e.getChildren())
    {
        EXPECT_EQ (dynamic_cast<juce::ResizableCornerComponent*> (child), nullptr) << "no corner resizer";
        EXPECT_EQ (dynamic_cast<juce::ResizableBorderComponent*> (child), nullptr);
    }
}

// Later children lie above earlier ones, so the order is part of what the user sees:
// the name field must cover the preset box, and a tip lies over everything.
TEST_F (EditorWindowTest, AddsItsChildrenInConstructionOrder)
{
    auto& e = openEditor();

    // expected lists the children in the order the editor must add them: type cards, then each
    // control followed by its label, then the unlabelled buttons where they fall, then the preset
    // row, the name field and finally the tooltip window.
    std::vector<juce::Component*> expected;
    for (const auto& card : Access::typeCards (e))
        expected.push_back (card.get());

    // Each control is pushed before its label, so each label lies directly above its own control.
    const auto knob = [&] (juce::Component& slider, juce::Component& label)
    {
        expected.push_back (&slider);
        expected.push_back (&label);
    };
    knob (Access::voiceCountSlider (e), Access::voiceCountLabel (e));
    knob (Access::spreadSlider (e), Access::spreadLabel (e));
    knob (Access::mixSlider (e), Access::mixLabel (e));
    knob (Access::widthSlider (e), Access::widthLabel (e));
    knob (Access::subLevelSlider (e), Access::subLevelLabel (e));
    knob (Access::noiseLevelSlider (e), Access::noiseLevelLabel (e));
    knob (Access::cutoffSlider (e), Access::cutoffLabel (e));
    knob (Access::resonanceSlider (e), Access::resonanceLabel (e));
    knob (Access::driveSlider (e), Access::driveLabel (e));
    knob (Access::keytrackSlider (e), Access::keytrackLabel (e));
    knob (Access::envAmountSlider (e), Access::envAmountLabel (e));
    knob (Access::filterSlopeBox (e), Access::filterSlopeLabel (e));
    knob (Access::fAttackSlider (e), Access::fAttackLabel (e));
    knob (Access::fDecaySlider (e), Access::fDecayLabel (e));
    knob (Access::fSustainSlider (e), Access::fSustainLabel (e));
    knob (Access::fReleaseSlider (e), Access::fReleaseLabel (e));
    knob (Access::attackSlider (e), Access::attackLabel (e));
    knob (Access::decaySlider (e), Access::decayLabel (e));
    knob (Access::sustainSlider (e), Access::sustainLabel (e));
    knob (Access::releaseSlider (e), Access::releaseLabel (e));
    knob (Access::gainSlider (e), Access::gainLabel (e));
    knob (Access::tightSlider (e), Access::tightLabel (e));
    knob (Access::driftSlider (e), Access::driftLabel (e));
    // The gate button has no label, so it is pushed alone between the drift pair and the
    // gate-pattern pair.
    expected.push_back (&Access::gateButton (e));
    knob (Access::gatePatternBox (e), Access::gatePatternLabel (e));
    knob (Access::gateRateBox (e), Access::gateRateLabel (e));
    knob (Access::gateDepthSlider (e), Access::gateDepthLabel (e));
    knob (Access::gateSmoothSlider (e), Access::gateSmoothLabel (e));
    knob (Access::chorusMixSlider (e), Access::chorusMixLabel (e));
    knob (Access::chorusRateSlider (e), Access::chorusRateLabel (e));
    knob (Access::chorusDepthSlider (e), Access::chorusDepthLabel (e));
    knob (Access::reverbMixSlider (e), Access::reverbMixLabel (e));
    knob (Access::reverbSizeSlider (e), Access::reverbSizeLabel (e));
    knob (Access::lfoRateSlider (e), Access::lfoRateLabel (e));
    knob (Access::lfoShapeBox (e), Access::lfoShapeLabel (e));
    knob (Access::lfoDivisionBox (e), Access::lfoDivisionLabel (e));
    knob (Access::lfoPitchSlider (e), Access::lfoPitchLabel (e));
    knob (Access::lfoFilterSlider (e), Access::lfoFilterLabel (e));
    knob (Access::lfoAmpSlider (e), Access::lfoAmpLabel (e));
    expected.push_back (&Access::lfoSyncButton (e));
    // The last two entries, the name field and the tooltip window, are the two the visibility loop
    // below leaves out.
    for (juce::Component* c : std::initializer_list<juce::Component*> { &Access::presetStatusLabel (e),
             &Access::voiceMeter (e), &Access::vuMeter (e), &Access::midiLearnButton (e),
             &Access::midiLearnStatusLabel (e), &Access::presetBox (e), &Access::categoryBox (e),
             &Access::prevPresetButton (e), &Access::nextPresetButton (e), &Access::savePresetButton (e),
             &Access::deletePresetButton (e), &Access::presetNameEditor (e), &Access::tooltipWindow (e) })
        expected.push_back (c);

    // ASSERT stops the test on a count mismatch, before the loop could index expected past its
    // end.
    ASSERT_EQ (e.getNumChildComponents(), (int)expected.size());
    for (int i = 0; i < e.getNumChildComponents(); ++i)
        EXPECT_EQ (e.getChildComponent (i), expected[(size_t)i]) << "child " << i;

    // i + 2 < count checks every child except the last two. With N children, indices 0 to N-3 must
    // be visible; the name field and the tip are checked hidden just below.
    for (int i = 0; i + 2 < e.getNumChildComponents(); ++i)
        EXPECT_TRUE (e.getChildComponent (i)->isVisible()) << "child " << i;
    EXPECT_FALSE (Access::presetNameEditor (e).isVisible()) << "the name field opens hidden";
    EXPECT_FALSE (Access::tooltipWindow (e).isVisible()) << "no tip before the pointer rests on a control";
}

TEST_F (EditorWindowTest, OpensWithTheModelCardAndTheRestingTextsOfThePreset)
{
    // oscModel is set before the editor exists, so the card selection below proves that the editor
    // reads the model from the processor while it is being built.
    setPlain (*processor, "oscModel", 1.0f);
    auto& e = openEditor();

    for (size_t k = 0; k < Access::typeCards (e).size(); ++k)
        EXPECT_EQ (Access::typeCards (e)[k]->isSelected(), k == 1) << "card " << k;
    // The tolerance is half of one 8-bit step. 0.35 × 255 = 89.25 is stored as 89, and 89 / 255 ≈
    // 0.3490 is off by about 0.001, inside 0.5 / 255 ≈ 0.00196.
    EXPECT_NEAR (Access::tightSlider (e).getAlpha(), 0.35f, 0.5f / 255.0f) << "alpha is kept in 8 bits";

    EXPECT_EQ (Access::categoryBox (e).getText(), "All");
    EXPECT_EQ (Access::categoryBox (e).getSelectedId(), 1);
    EXPECT_TRUE (Access::presetStatusLabel (e).getText().isEmpty());
    EXPECT_TRUE (Access::midiLearnStatusLabel (e).getText().isEmpty());
    EXPECT_EQ (Access::presetBox (e).getTextWhenNothingSelected(), "Custom");
    EXPECT_EQ (Access::quietTicks (e), 20);
    // The timer runs from construction at 33 ms, about 30 ticks a second, with no call from the
    // host needed to start it.
    EXPECT_TRUE (e.isTimerRunning());
    EXPECT_EQ (e.getTimerInterval(), 33);
}

TEST_F (EditorWindowTest, WidgetsOutsideTheParametersCarryTheirTextsAndTooltips)
{
    auto& e = openEditor();

    struct Row
    {
        juce::Button& button;
        const char* text;
        const char* tooltip;
    };
    // Texts and tooltips are compared exactly, so any change of wording in the editor must be
    // copied here.
    const Row rows[] = {
        { Access::prevPresetButton (e), "<", "Previous preset" },
        { Access::nextPresetButton (e), ">", "Next preset" },
        { Access::savePresetButton (e), "SAVE", "Save preset" },
        { Access::deletePresetButton (e), "DELETE", "Delete preset" },
        { Access::midiLearnButton (e), "MIDI LEARN",
            "Click: cancels current MIDI Learn. Right-click any knob to map it." },
        { Access::gateButton (e), "GATE", "Trance gate on/off (sync al host)" },
        { Access::lfoSyncButton (e), "SYNC",
            "Sync ON: the LFO follows the host tempo (DIVISION). OFF: free rate in Hz (RATE)" },
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ (row.button.getButtonText(), row.text);
        EXPECT_EQ (row.button.getTooltip(), row.tooltip) << row.text;
    }
    // MIDI LEARN acts on each click without keeping a state, while GATE and SYNC flip their toggle
    // state on each click.
    EXPECT_FALSE (Access::midiLearnButton (e).getClickingTogglesState());
    EXPECT_TRUE (Access::gateButton (e).getClickingTogglesState());
    EXPECT_TRUE (Access::lfoSyncButton (e).getClickingTogglesState());

    EXPECT_EQ (Access::presetBox (e).getTooltip(), "Factory and user presets");
    EXPECT_EQ (Access::categoryBox (e).getTooltip(), "Filter factory presets by category");

    auto& category = Access::categoryBox (e);
    const auto categories = getFactoryPresetCategories();
    // The box holds one item more than there are factory categories. "All" comes first with id 1,
    // and category k sits at index k + 1 with id k + 2, because a ComboBox item id may not be 0.
    // For example, categories[0] is at index 1 with id 2.
    ASSERT_EQ (category.getNumItems(), categories.size() + 1);
    EXPECT_EQ (category.getItemText (0), "All");
    EXPECT_EQ (category.getItemId (0), 1);
    for (int k = 0; k < categories.size(); ++k)
    {
        EXPECT_EQ (category.getItemText (k + 1), categories[k]);
        EXPECT_EQ (category.getItemId (k + 1), k + 2);
    }

    auto& name = Access::presetNameEditor (e);
    EXPECT_EQ (name.getTextToShowWhenEmpty(), "Preset name...");
    EXPECT_EQ (name.getJustificationType(), juce::Justification (juce::Justification::centredLeft));
    // setText and then clear make the field start empty. The 60 characters inserted at the caret,
    // as typing would insert them, pass through the field's input limit, which keeps 40.
    name.setText (juce::String::repeatedString ("x", 60), false);
    name.clear();
    name.insertTextAtCaret (juce::String::repeatedString ("y", 60));
    EXPECT_EQ (name.getText().length(), 40) << "at most 40 characters";

    EXPECT_EQ (
        Access::presetStatusLabel (e).getJustificationType(), juce::Justification (juce::Justification::centredRight));
    // Both status labels use 0xFFFFE600, the same value as Palette::highlight in the look-and-feel
    // tests.
    EXPECT_EQ (Access::presetStatusLabel (e).findColour (juce::Label::textColourId), juce::Colour (0xFFFFE600));
    EXPECT_EQ (
        Access::midiLearnStatusLabel (e).getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_EQ (Access::midiLearnStatusLabel (e).findColour (juce::Label::textColourId), juce::Colour (0xFFFFE600));

    EXPECT_EQ (Access::vuMeter (e).getCaption(), "OUT");
    EXPECT_TRUE (Access::vuMeter (e).getImage().isValid());
    EXPECT_EQ (Access::vuMeter (e).getImage().getWidth(), 220);
    // 28160 = 220 × 128: the meter strip is 128 square frames of 220 px stacked vertically.
    EXPECT_EQ (Access::vuMeter (e).getImage().getHeight(), 28160);
    // The look-and-feel reads this property to draw the gain knob from the output strip; the
    // knob-strip test below depends on it.
    EXPECT_EQ (Access::gainSlider (e).getProperties()["isOutput"], juce::var (true));
    EXPECT_EQ (&e.getLookAndFeel(), &Access::lookAndFeel (e));
}

// A real window on the display and the pointer moved onto a control and left there, as a user
// rests it: the window's own tip appears over the control, drawn in the window's look.
TEST_F (EditorWindowTest, TipAppearsWhenThePointerRestsOnAControl)
{
    // The test is skipped rather than failed, because real pointer motion needs both an X display
    // and the XTEST extension.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr || !X11Input::available())
        GTEST_SKIP() << "needs an X display with the XTEST extension: run under xvfb-run";

    setPlain (*processor, "oscModel", 1.0f);
    auto& e = openEditor();
    // At (0, 0) on the desktop, window points map onto screen points the X pointer can reach.
    // toFront and the 200 ms of messages let the window map and come forward before the pointer
    // moves.
    e.setTopLeftPosition (0, 0);
    e.addToDesktop (0);
    e.setVisible (true);
    e.toFront (true);
    runMessagesFor (200);

    auto& tip = Access::tooltipWindow (e);
    const struct
    {
        juce::Component& control;
        const char* text;
    } cases[] = {
        { Access::gateButton (e), "Trance gate on/off (sync al host)" },
        { Access::tightSlider (e), "TIGHT has no effect on AMBER (full low-end by design)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Away from every control first, so that each tip has to wait for the pointer to rest.
        movePointerTo (e.localPointToGlobal (juce::Point<int> (570, 36)));
        runMessagesFor (800);
        // If a tip were already showing, the wait below would end at once and prove nothing about
        // resting.
        ASSERT_FALSE (tip.isVisible());

        // The control's centre in window coordinates is both where the pointer goes and the point
        // getTooltipBounds places the tip against below.
        const auto centre = e.getLocalPoint (&c.control, c.control.getLocalBounds().getCentre());
        movePointerTo (e.localPointToGlobal (centre));
        // Polls in 20 ms steps for up to 3000 ms and stops as soon as the tip is visible, so a
        // quick tip does not cost the full wait.
        for (int waited = 0; waited < 3000 && !tip.isVisible(); waited += 20)
            runMessagesFor (20);

        ASSERT_TRUE (tip.isVisible()) << "no tip after the pointer rested 3 s";
        // The tip is a child of the editor, not a separate desktop window, and draws with the
        // editor's look-and-feel.
        EXPECT_EQ (tip.getParentComponent(), &e);
        EXPECT_EQ (&tip.getLookAndFeel(), &Access::lookAndFeel (e));

        // What the window shows is the look-and-feel's tip for exactly this text, by the pointer.
        const auto bounds = Access::lookAndFeel (e).getTooltipBounds (c.text, centre, e.getLocalBounds());
        // Matching bounds first makes both images the same size for the pixel comparison.
        ASSERT_EQ (tip.getBounds(), bounds);
        // Both images start cleared to transparent. The tip painted as a whole component must
        // match drawTooltip for the same text pixel for pixel, so a different text, font, colour
        // or size shows as a nonzero count.
        juce::Image shown (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
        juce::Image expected (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
        {
            juce::Graphics g (shown);
            tip.paintEntireComponent (g, false);
        }
        {
            juce::Graphics g (expected);
            Access::lookAndFeel (e).drawTooltip (g, c.text, bounds.getWidth(), bounds.getHeight());
        }
        int differing = 0;
        for (int y = 0; y < bounds.getHeight(); ++y)
            for (int x = 0; x < bounds.getWidth(); ++x)
                differing += shown.getPixelAt (x, y) != expected.getPixelAt (x, y);
        EXPECT_EQ (differing, 0) << "the tip does not show its text";
    }

    // Takes the window off the desktop before the fixture tears the editor down.
    e.removeFromDesktop();
}

// A host may close the window on a thread of its own. The timer must be stopped before the
// first control goes, or a tick on the message thread can meet a window half torn down.
TEST_F (EditorWindowTest, StopsItsTimerBeforeItsControlsGoOnEveryThread)
{
    // Records, when a watched component starts being deleted, whether the given timer was still
    // running: -1 means the callback never ran, 0 means stopped and 1 means running.
    struct TimerWatch : juce::ComponentListener
    {
        juce::Timer* timer = nullptr;
        int runningWhenDeleted = -1;
        void componentBeingDeleted (juce::Component&) override
        {
            runningWhenDeleted = timer->isTimerRunning() ? 1 : 0;
        }
    };

    for (const bool onAnotherThread : { false, true })
    {
        SCOPED_TRACE (onAnotherThread ? "closed on another thread" : "closed on the message thread");
        auto& e = openEditor();
        ASSERT_TRUE (e.isTimerRunning());

        TimerWatch watch;
        watch.timer = &e;
        // The MIDI learn status label stands for the controls: by the time its deletion begins,
        // the timer must already read stopped.
        Access::midiLearnStatusLabel (e).addComponentListener (&watch);

        // join makes the close on the other thread finish before the check, so both variants are
        // checked at the same point.
        if (onAnotherThread)
            std::thread ([this] { closeEditor(); }).join();
        else
            closeEditor();

        // A value of 0 proves both that the callback ran and that the timer was off. -1 would mean
        // the label was never deleted while it was watched.
        EXPECT_EQ (watch.runningWhenDeleted, 0);
        // Drains anything the close posted before the next round opens a fresh editor.
        runPendingMessages();
    }
}

// The look-and-feel draws knobs from the strips the editor hands it; the strips are filled here
// with one colour each, so every knob's pixels tell which strip it came from.
TEST_F (EditorWindowTest, GainIsDrawnFromTheOutputStripAndTheOtherKnobsFromTheKnobStrip)
{
    auto& e = openEditor();
    // The two opaque colours differ by 0xFF in both red and green, far beyond count's 0x20
    // tolerance, so no pixel can match both.
    const juce::Colour knobColour { 0xFF00FFFF }, outputColour { 0xFFFF00FF };
    {
        // Filling through these images changes the pixels the look-and-feel draws from, because
        // juce::Image copies share their pixel data. The Graphics objects end with the block
        // before any knob is drawn.
        juce::Graphics knob (Access::knobStripImage (e));
        knob.fillAll (knobColour);
        juce::Graphics output (Access::outputKnobStripImage (e));
        output.fillAll (outputColour);
    }

    // Counts pixels whose red, green and blue each lie within 0x20 of the wanted colour; alpha is
    // ignored.
    const auto count = [] (const juce::Image& image, juce::Colour wanted)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                n += std::abs (c.getRed() - wanted.getRed()) < 0x20
                        && std::abs (c.getGreen() - wanted.getGreen()) < 0x20
                        && std::abs (c.getBlue() - wanted.getBlue()) < 0x20
                    ? 1
                    : 0;
            }
        return n;
    };

    int knobs = 0;
    for (const auto& [id, slider] : Access::slidersById (e))
    {
        // Only rotary sliders are drawn from a strip; the others are neither checked nor counted.
        if (slider->getSliderStyle() != juce::Slider::RotaryHorizontalVerticalDrag)
            continue;

        SCOPED_TRACE (id);
        ++knobs;
        // A snapshot of the slider alone must hold more than 200 pixels of its own strip's colour
        // and none of the other strip's.
        const auto picture = slider->createComponentSnapshot (slider->getLocalBounds());
        const bool isGain = id == "gain";
        EXPECT_GT (count (picture, isGain ? outputColour : knobColour), 200);
        EXPECT_EQ (count (picture, isGain ? knobColour : outputColour), 0);
    }
    // Guards against the loop passing vacuously: exactly 25 rotary sliders must have been checked.
    EXPECT_EQ (knobs, 25) << "every knob looked at";
}

// A closed window holds no picture: whatever else still has one is the only owner left.
TEST_F (EditorWindowTest, ClosingTheWindowReleasesEveryImage)
{
    auto& e = openEditor();
    // Each copy here raises the image's reference count. While the window is open, each count must
    // be above 1 (this copy plus the window's); after closing, it must be exactly 1.
    const std::pair<const char*, juce::Image> images[] = {
        { "background", Access::backgroundImage (e) },
        { "knob strip", Access::knobStripImage (e) },
        { "output knob strip", Access::outputKnobStripImage (e) },
        { "meter strip", Access::vuStripImage (e) },
        { "logo", Access::logoImage (e) },
        { "footer", Access::footerImage (e) },
    };
    for (const auto& [name, image] : images)
    {
        ASSERT_TRUE (image.isValid()) << name;
        EXPECT_GT (image.getReferenceCount(), 1) << name << " is held by the open window";
    }

    closeEditor();
    // Lets anything the close deferred run and drop its copies before the counts are read.
    runPendingMessages();

    for (const auto& [name, image] : images)
        EXPECT_EQ (image.getReferenceCount(), 1) << name;
}

// Builds the editor in memory the test keeps, destroys it, overwrites that memory and then
// moves every parameter from the message thread and from another one. Anything the editor
// left registered (a parameter listener, an async update, a timer) reaches garbage and crashes.
TEST_F (EditorWindowTest, LeavesNothingRegisteredWhenItGoes)
{
    // Aligned raw storage sized for Editor keeps the memory allocated after the destructor runs. A
    // listener, timer or async callback left behind then reads the 0xA5 pattern instead of memory
    // the allocator may have reused.
    auto* storage
        = static_cast<unsigned char*> (::operator new (sizeof (Editor), std::align_val_t { alignof (Editor) }));

    // Three rounds construct into the same storage, so registrations left over from one round meet
    // both overwritten bytes and a later editor.
    for (int round = 0; round < 3; ++round)
    {
        // Placement new builds the editor in the kept storage; the following runPendingMessages
        // lets whatever construction posted run while the editor still exists.
        auto* e = new (storage) Editor (*processor);
        runPendingMessages();
        // Only the destructor runs; the storage stays allocated until the end of the test.
        e->~Editor();
        std::memset (storage, 0xA5, sizeof (Editor));

        auto& parameters = processor->getParameters();
        // Every parameter is moved across 0.5 from wherever it is: above 0.5 goes to 0.1,
        // otherwise to 0.9. Each one therefore changes and notifies. The second thread uses 0.2
        // and 0.8, so values change again from off the message thread.
        for (auto* p : parameters)
            p->setValueNotifyingHost (p->getValue() > 0.5f ? 0.1f : 0.9f);
        std::thread automation (
            [&parameters]
            {
                for (auto* p : parameters)
                    p->setValueNotifyingHost (p->getValue() > 0.5f ? 0.2f : 0.8f);
            });
        automation.join();
        // Dispatches the async updates both passes may have posted, which would reach the
        // overwritten editor if it were still registered.
        runPendingMessages();
    }

    ::operator delete (storage, std::align_val_t { alignof (Editor) });
    // The outcome is that nothing crashed; this records a pass once all three rounds are done.
    SUCCEED();
}

// The host opens and closes the window while its audio thread plays and automates.
TEST_F (EditorWindowTest, OpensAndClosesRepeatedlyWhileAudioRuns)
{
    // prepareToPlay comes before the audio thread starts, and releaseResources only after that
    // thread is joined, so processBlock never runs unprepared.
    processor->prepareToPlay (48000.0, 256);
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            auto& vts = processor->valueTreeState;
            const char* automated[] = { "cutoff", "oscModel", "gateOn", "lfoShape", "lfoSync", "filterSlope" };
            // A note-on every 8th block at pitch 48 + n % 24 (48 to 71), then all notes off four
            // blocks later. For example, n = 8 plays note 56 and n = 12 ends it.
            for (int n = 0; running.load(); ++n)
            {
                midi.clear();
                if (n % 8 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 48 + n % 24, 0.8f), 0);
                if (n % 8 == 4)
                    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
                buffer.clear();
                processor->processBlock (buffer, midi);
                // One of six parameters per block, in turn, set to ((n × 37) % 100) / 99, which
                // lies between 0 and 1. For example, n = 3 sets lfoShape to 11 / 99 ≈ 0.111.
                auto* p = vts.getParameter (automated[n % 6]);
                p->setValueNotifyingHost (static_cast<float> ((n * 37) % 100) / 99.0f);
                blocks.fetch_add (1);
            }
        });

    // Twelve rounds of open, dispatch, close while the audio thread keeps playing and changing
    // parameters.
    for (int round = 0; round < 12; ++round)
    {
        auto& e = openEditor();
        EXPECT_EQ (e.getWidth(), 1140);
        EXPECT_EQ (e.getHeight(), 700);
        for (int i = 0; i < 5; ++i)
        {
            runPendingMessages();
            std::this_thread::yield();
        }
        closeEditor();
        EXPECT_EQ (processor->getActiveEditor(), nullptr);
        runPendingMessages();
    }

    // The flag stops the loop after its current block; join waits for it before the final dispatch
    // and releaseResources.
    running = false;
    audio.join();
    runPendingMessages();
    // At least one block must have run, or the opens and closes were never concurrent with audio.
    EXPECT_GT (blocks.load(), 0);
    processor->releaseResources();
}
} // namespace
