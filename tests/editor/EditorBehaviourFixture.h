#pragma once

#include "editor/SuperSawZQ7ProcessorEditor.h"
#include "processor/SuperSawZQ7Processor.h"
#include "tests/presets/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <memory>
#include <string>
#include <vector>

namespace juce
{
// The framework's own Linux message pump; tests with JUCE_MODAL_LOOPS_PERMITTED=0 have no other.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// Reaches the editor's private widgets and state, as the user and the timer see them.
struct EditorBehaviourTestAccess
{
    using Editor = SuperSawZQ7ProcessorEditor;

    static void tick (Editor& e) { e.timerCallback(); }
    static void stopTimer (Editor& e) { e.stopTimer(); }
    static void showValueStatus (Editor& e, const juce::String& title, const juce::String& text)
    {
        e.showValueStatus (title, text);
    }

    static juce::ComboBox& presetBox (Editor& e) { return e.presetBox; }
    static juce::ComboBox& categoryBox (Editor& e) { return e.categoryBox; }
    static juce::TextButton& prevButton (Editor& e) { return e.prevPresetButton; }
    static juce::TextButton& nextButton (Editor& e) { return e.nextPresetButton; }
    static juce::TextButton& saveButton (Editor& e) { return e.savePresetButton; }
    static juce::TextButton& deleteButton (Editor& e) { return e.deletePresetButton; }
    static juce::TextEditor& nameEditor (Editor& e) { return e.presetNameEditor; }
    static juce::Label& presetStatus (Editor& e) { return e.presetStatusLabel; }

    static juce::TextButton& midiLearnButton (Editor& e) { return e.midiLearnButton; }
    static juce::Label& midiStatus (Editor& e) { return e.midiLearnStatusLabel; }
    static const std::map<juce::String, SliderWithRightClick*>& sliders (Editor& e) { return e.slidersById; }
    static TypeCard& card (Editor& e, int index) { return *e.typeCards[(size_t)index]; }
    static juce::PopupMenu menuFor (Editor& e, const juce::String& paramId) { return e.buildMidiLearnMenu (paramId); }
    static void menuResult (Editor* e, int result, const juce::String& paramId)
    {
        Editor::handleMidiLearnMenuResult (result, juce::Component::SafePointer<Editor> (e), paramId);
    }

    static const juce::String& diagnosticText (Editor& e) { return e.diagnosticText; }
    static juce::File logFile (Editor& e) { return e.diagnosticLogFile; }
    static juce::Rectangle<int> footerArea (Editor& e) { return e.footerArea; }
    static VUMeter& vuMeter (Editor& e) { return e.vuMeter; }
    static VoiceMeter& voiceMeter (Editor& e) { return e.voiceMeter; }

    static juce::Component& component (Editor& e, const juce::String& which)
    {
        if (which == "gatePatternBox")
            return e.gatePatternBox;
        if (which == "gateRateBox")
            return e.gateRateBox;
        if (which == "gatePatternLabel")
            return e.gatePatternLabel;
        if (which == "gateRateLabel")
            return e.gateRateLabel;
        if (which == "gateDepthSlider")
            return e.gateDepthSlider;
        if (which == "gateDepthLabel")
            return e.gateDepthLabel;
        if (which == "gateSmoothSlider")
            return e.gateSmoothSlider;
        if (which == "gateSmoothLabel")
            return e.gateSmoothLabel;
        if (which == "gateButton")
            return e.gateButton;
        if (which == "lfoRateSlider")
            return e.lfoRateSlider;
        if (which == "lfoRateLabel")
            return e.lfoRateLabel;
        if (which == "lfoDivisionBox")
            return e.lfoDivisionBox;
        if (which == "lfoDivisionLabel")
            return e.lfoDivisionLabel;
        ADD_FAILURE() << "no component " << which;
        return e;
    }
};

namespace EditorTesting
{
inline juce::MouseEvent mouseEvent (
    juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
        juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
        juce::MouseInputSource::defaultTiltY, &target, &target, now, position, now, clicks, false);
}

// A menu (or a combo box's list) as lines: "# heading", "---" for a separator, "id text" for an item.
inline std::vector<std::string> linesOf (const juce::PopupMenu& menu)
{
    std::vector<std::string> lines;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSectionHeader)
            lines.push_back ("# " + item.text.toStdString());
        else if (item.isSeparator)
            lines.push_back ("---");
        else
            lines.push_back (std::to_string (item.itemID) + " " + item.text.toStdString()
                + (item.isEnabled ? "" : " (disabled)") + (item.isTicked ? " (ticked)" : ""));
    }

    return lines;
}

// Runs whatever the message queue holds now (posted messages, async updates, modal callbacks).
inline void dispatchPendingMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// A plug-in inside a host relies on the host's X error handler; without one (and without a window
// manager, as under Xvfb) Xlib's default handler ends the process on the first harmless error,
// such as a window-type property whose atom no window manager has created.
inline void ignoreXErrorsLikeAHost()
{
    static const bool installed = []
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
            if (auto* setHandler = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
                setHandler ([] (void*, void*) { return 0; });

        return true;
    }();
    juce::ignoreUnused (installed);
}

inline bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// An editor over a real processor, its files in a temporary home. The editor's own timer is
// stopped: tests tick it themselves, so every countdown is exact.
class EditorFixture : public ::testing::Test
{
protected:
    using Access = EditorBehaviourTestAccess;

    EditorFixture()
    {
        ignoreXErrorsLikeAHost();
        openEditor();
    }

    ~EditorFixture() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        editor.reset();
        dispatchPendingMessages();
    }

    void openEditor()
    {
        editor = std::make_unique<SuperSawZQ7ProcessorEditor> (processor);
        Access::stopTimer (*editor);
    }

    void tick (int times = 1)
    {
        for (int i = 0; i < times; ++i)
            Access::tick (*editor);
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = processor.valueTreeState.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    float plain (const juce::String& id) { return processor.valueTreeState.getRawParameterValue (id)->load(); }

    juce::File presetFolder() const { return home.presetFolder(); }

    PresetTesting::TemporaryHome home;
    SuperSawZQ7Processor processor;
    std::unique_ptr<SuperSawZQ7ProcessorEditor> editor;
};
} // namespace EditorTesting
