// The window driven as a user drives it in a DAW: real pointer clicks and key presses on the
// display reach the plug-in's own window; what they did is read back from the screen, the
// plug-in's state and the user's preset folder.

#include "tests/host/BuiltBundle.h"
#include "tests/host/X11Input.h"
#include "tools/hostkit/EditorWindow.h"
#include "tools/hostkit/HostedPlugin.h"
#include "tools/render/PluginStateChunk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace
{
// The user's home (and so the application-data folder) in a fresh temporary folder while the
// plug-in runs; it builds its preset folder path when it is created.
class TemporaryHomeFolder
{
public:
    TemporaryHomeFolder()
    {
        home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("kelvo-editor-host-" + juce::Uuid().toString());
        home.createDirectory();

        if (const char* old = std::getenv ("HOME"))
            oldHome = std::string (old);

        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHomeFolder()
    {
        if (oldHome.has_value())
            ::setenv ("HOME", oldHome->c_str(), 1);
        else
            ::unsetenv ("HOME");

        home.deleteRecursively();
    }

    juce::File home;

private:
    std::optional<std::string> oldHome;
};

class EditorInputHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!EditorWindow::displayAvailable() || !X11Input::available())
            GTEST_SKIP() << "needs an X display with the XTEST extension: make test runs these under xvfb-run";

        juce::String error;
        plugin = HostedPlugin::load (builtBundle(), error);
        ASSERT_NE (plugin, nullptr) << error;
        ASSERT_TRUE (plugin->prepare (48000.0, 256));

        window = EditorWindow::open (plugin->getInstance(), error);
        ASSERT_NE (window, nullptr) << error;
        ASSERT_TRUE (window->waitUntilShown (10000));

        const auto topLevel = (unsigned long)(juce::pointer_sized_uint)window->getTopLevel().getWindowHandle();
        ASSERT_TRUE (X11Input::originOnScreen (topLevel, originX, originY));
    }

    void TearDown() override
    {
        window.reset();
        plugin.reset();
    }

    // A point of the plug-in's window (its editor coordinates) under the pointer.
    void pointAt (int x, int y)
    {
        X11Input::moveTo (originX + x, originY + y);
        EditorWindow::runMessages (150);
    }

    // As a hand clicks: the plug-in runs its message loop between press and release.
    static void click (int button = 1)
    {
        X11Input::press (button);
        EditorWindow::runMessages (120);
        X11Input::release (button);
        EditorWindow::runMessages (400);
    }

    void clickAt (int x, int y, int button = 1)
    {
        pointAt (x, y);
        click (button);
    }

    // Pixels around the CUTOFF knob (54 by 54 at (274, 223)) that are markedly more yellow in `to`
    // than in `from`: where the learn halo came or went.
    static int pixelsMoreYellowAroundCutoff (const juce::Image& from, const juce::Image& to)
    {
        const auto yellowness = [] (juce::Colour c) { return (c.getRed() + c.getGreen()) / 2 - c.getBlue(); };
        int count = 0;

        for (int y = 215; y < 285; ++y)
            for (int x = 266; x < 336; ++x)
                count += yellowness (to.getPixelAt (x, y)) > yellowness (from.getPixelAt (x, y)) + 40;

        return count;
    }

    // Pixels whose colour differs markedly: an edge blended once more by a neighbour's repaint
    // may move by a step or two, a different text by far more.
    static int pixelsThatDiffer (const juce::Image& a, const juce::Image& b)
    {
        const auto apart = [] (juce::uint8 p, juce::uint8 q) { return std::abs ((int)p - (int)q) > 16; };
        int count = 0;

        for (int y = 0; y < a.getHeight(); ++y)
        {
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                count += apart (p.getRed(), q.getRed()) || apart (p.getGreen(), q.getGreen())
                    || apart (p.getBlue(), q.getBlue());
            }
        }

        return count;
    }

    juce::String stateAttribute (const juce::String& name)
    {
        const auto xml = PluginStateChunk::pluginXmlOf (plugin->getState());
        return xml != nullptr ? xml->getStringAttribute (name) : juce::String ("<no state>");
    }

    TemporaryHomeFolder home;
    std::unique_ptr<HostedPlugin> plugin;
    std::unique_ptr<EditorWindow> window;
    int originX = 0, originY = 0;
};

TEST_F (EditorInputHostTest, LearnFromTheKnobMenuMapsTheControllerTheHostSends)
{
    const auto before = window->capture();

    const auto windowsBefore = X11Input::topLevelWindows();
    clickAt (301, 250, 3);

    // The menu is a window of its own at the pointer: header, "Learn MIDI CC...", separator,
    // "Clear ALL mappings"; the learn item is the second row.
    std::optional<X11Input::ScreenWindow> menu;

    for (const auto& w : X11Input::topLevelWindows())
    {
        bool existed = false;

        for (const auto& old : windowsBefore)
            existed = existed || old.id == w.id;

        if (!existed)
            menu = w;
    }

    ASSERT_TRUE (menu.has_value()) << "no menu opened on the right-click";
    X11Input::moveTo (menu->x + menu->width / 2, menu->y + menu->height * 43 / 100);
    EditorWindow::runMessages (200);
    click();

    const auto whileLearning = window->capture();
    EXPECT_GT (pixelsMoreYellowAroundCutoff (before, whileLearning), 50) << "no learn halo on the CUTOFF knob";

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (3, 74, 127), 10);
    plugin->processBlock (buffer, midi);
    EditorWindow::runMessages (500);

    EXPECT_EQ (stateAttribute ("midiLearnMap"), "74=cutoff;");
    EXPECT_FLOAT_EQ (plugin->findParameter ("cutoff")->getValue(), 1.0f);
    EXPECT_GT (pixelsMoreYellowAroundCutoff (window->capture(), whileLearning), 50)
        << "the halo stayed after the learn";
}

// VELVET's card at (570, 120, 273, 52). A right-click opens the learn menu over the card and leaves
// the sound alone; a left click selects the model.
TEST_F (EditorInputHostTest, RightClickOnAModelCardOpensTheMenuAndKeepsTheModel)
{
    auto* model = plugin->findParameter ("oscModel");
    ASSERT_NE (model, nullptr);
    const float before = model->getValue();
    ASSERT_FLOAT_EQ (before, 0.0f) << "PRISM is the default";

    const auto windowsBefore = X11Input::topLevelWindows();
    clickAt (706, 146, 3);
    EXPECT_GT (X11Input::topLevelWindows().size(), windowsBefore.size()) << "no menu opened on the right-click";
    EXPECT_FLOAT_EQ (model->getValue(), before) << "the right-click changed the model";

    // A click on the header closes the menu; the next one on the card selects VELVET.
    clickAt (570, 36);
    EXPECT_EQ (X11Input::topLevelWindows().size(), windowsBefore.size()) << "the menu stayed open";
    EXPECT_FLOAT_EQ (model->getValue(), before);
    clickAt (706, 146);
    EXPECT_NEAR (model->getValue(), 2.0f / static_cast<float> (model->getNumSteps() - 1), 1.0e-6f);
}

TEST_F (EditorInputHostTest, SaveTypesANameAndWritesTheUserPresetFile)
{
    // SAVE at (734, 82, 72, 30): the name field opens over the preset box with its text selected.
    clickAt (770, 97);
    X11Input::typeText ("host saved");
    EditorWindow::runMessages (200);
    X11Input::pressKey ("Return");
    EditorWindow::runMessages (500);

    const auto file = home.home.getChildFile (".config/ZunoQ7/Dunovek/host saved.q7ss");
    EXPECT_TRUE (file.existsAsFile()) << "no preset file written";
    EXPECT_EQ (stateAttribute ("presetName"), "host saved");

    // A second preset through the OK button instead of the Return key.
    clickAt (770, 97);
    X11Input::typeText ("by click");
    EditorWindow::runMessages (200);
    clickAt (770, 97);

    EXPECT_TRUE (home.home.getChildFile (".config/ZunoQ7/Dunovek/by click.q7ss").existsAsFile());
    EXPECT_EQ (stateAttribute ("presetName"), "by click");
}

TEST_F (EditorInputHostTest, AHostRestoreMovesThePresetBoxAndDeleteRemovesTheShownPreset)
{
    // The preset box at (180, 82, 502, 30), SAVE at (734, 82, 72, 30), DELETE at (812, 82, 92, 30).
    const juce::Rectangle<int> presetBox (180, 82, 502, 30);
    const auto saveTyping = [this] (const char* name)
    {
        clickAt (770, 97);
        X11Input::typeText (name);
        EditorWindow::runMessages (200);
        X11Input::pressKey ("Return");
        EditorWindow::runMessages (500);
    };

    saveTyping ("first");
    const auto firstState = plugin->getState();
    const auto showingFirst = window->capture().getClippedImage (presetBox);
    saveTyping ("second");
    ASSERT_GT (pixelsThatDiffer (showingFirst, window->capture().getClippedImage (presetBox)), 50);

    // As an undo in the host would: the window stays open.
    plugin->setState (firstState);
    EditorWindow::runMessages (500);
    EXPECT_EQ (pixelsThatDiffer (showingFirst, window->capture().getClippedImage (presetBox)), 0)
        << "the box does not show the restored preset";

    clickAt (858, 97);
    clickAt (858, 97);

    const auto folder = home.home.getChildFile (".config/ZunoQ7/Dunovek");
    EXPECT_FALSE (folder.getChildFile ("first.q7ss").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("second.q7ss").existsAsFile());
}
} // namespace
