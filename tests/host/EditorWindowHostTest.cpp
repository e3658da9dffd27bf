// The plug-in's window as a DAW opens it: through the framework's VST3 hosting, the host's
// view in a real top-level window on the (virtual) display, the plug-in drawing into its own
// window inside it.

#include "tests/host/BuiltBundle.h"
#include "tools/hostkit/EditorWindow.h"
#include "tools/hostkit/HeldChord.h"
#include "tools/hostkit/HostedPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
class EditorWindowHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!EditorWindow::displayAvailable())
            GTEST_SKIP() << "no X display: make test runs these under xvfb-run";

        juce::String error;
        plugin = HostedPlugin::load (builtBundle(), error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    std::unique_ptr<EditorWindow> openWindow()
    {
        juce::String error;
        auto window = EditorWindow::open (plugin->getInstance(), error);
        EXPECT_NE (window, nullptr) << error;
        return window;
    }

    bool hasPluginWindowOfEditorSize (EditorWindow& window)
    {
        for (const auto& w : window.getPluginWindows())
            if (w.getWidth() == 1140 && w.getHeight() == 700)
                return true;
        return false;
    }

    static float brightness (juce::Colour c) { return (c.getFloatRed() + c.getFloatGreen() + c.getFloatBlue()) / 3.0f; }

    // Pixels of amber light (a lit LED or voice segment, the meter's amber caption) in an area of a picture.
    static int litPixels (const juce::Image& picture, juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = picture.getPixelAt (x, y);
                if (c.getRed() >= 0x50 && c.getBlue() * 4 < c.getRed())
                    ++count;
            }
        return count;
    }

    std::unique_ptr<HostedPlugin> plugin;
};

TEST_F (EditorWindowHostTest, OpensInARealWindowAtItsFixedSizeAndPaintsThere)
{
    ASSERT_TRUE (plugin->getInstance().hasEditor());
    auto window = openWindow();
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (window->waitUntilShown (10000)) << "the plug-in's view never showed in the window";

    EXPECT_EQ (window->getEditor().getWidth(), 1140);
    EXPECT_EQ (window->getEditor().getHeight(), 700);
    EXPECT_TRUE (window->getTopLevel().isOnDesktop());
    EXPECT_TRUE (hasPluginWindowOfEditorSize (*window)) << "the view is attached inside the top-level window";

    // Tests share one virtual display; a window of another test on top must not end up in the picture.
    struct Cover : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::magenta); }
    } cover;
    cover.setBounds (0, 0, 1140, 700);
    cover.addToDesktop (0);
    cover.setVisible (true);
    cover.toFront (false);
    EditorWindow::runMessages (300);

    const auto picture = window->capture();
    cover.removeFromDesktop();
    ASSERT_TRUE (picture.isValid());
    EXPECT_NE (picture.getPixelAt (570, 350), juce::Colours::magenta) << "the covering window was captured";
    ASSERT_EQ (picture.getWidth(), 1140);
    ASSERT_EQ (picture.getHeight(), 700);

    // What the screen shows comes from the plug-in: an amber OSCILLATOR title over its panel,
    // and the panel's edge lighter than the window beside it.
    juce::Colour amber;
    for (int y = 188; y < 214; ++y)
        for (int x = 24; x < 232; ++x)
        {
            const auto c = picture.getPixelAt (x, y);
            if (c.getRed() - c.getBlue() > amber.getRed() - amber.getBlue())
                amber = c;
        }
    EXPECT_GE (amber.getRed(), 0xCC);
    EXPECT_NEAR (amber.getFloatGreen() / amber.getFloatRed(), 0xB7 / (float)0xF2, 0.08f);
    EXPECT_LT (amber.getBlue(), 0x40);
    EXPECT_GT (brightness (picture.getPixelAt (24, 300)), brightness (picture.getPixelAt (20, 300)) + 0.02f);
}

// The view says it cannot be resized, so a host's resize leaves the plug-in's window at its size.
TEST_F (EditorWindowHostTest, AHostResizeLeavesThePluginWindowAtItsSize)
{
    auto window = openWindow();
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (window->waitUntilShown (10000));

    window->getEditor().setSize (800, 500);
    EditorWindow::runMessages (300);
    EXPECT_TRUE (hasPluginWindowOfEditorSize (*window));
    for (const auto& w : window->getPluginWindows())
        EXPECT_FALSE (w.getWidth() == 800 && w.getHeight() == 500) << "the plug-in followed the host's resize";
}

// The meters follow what the host plays, through the plug-in's own timer: dark while the host is silent, the
// output ring and one voice segment per note lit while it holds a chord.
TEST_F (EditorWindowHostTest, MetersLightUpWhileTheHostPlaysAChord)
{
    ASSERT_TRUE (plugin->prepare (48000.0, 512));
    auto window = openWindow();
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (window->waitUntilShown (10000));
    const auto silent = window->capture();

    juce::Image sounding;
    {
        const HeldChord chord (*plugin, 512, { 57, 60, 64, 69 });
        EditorWindow::runMessages (1000);
        sounding = window->capture();
    }

    ASSERT_TRUE (silent.isValid());
    ASSERT_TRUE (sounding.isValid());
    const juce::Rectangle<int> outputMeter { 935, 225, 150, 140 }, voiceMeter { 85, 586, 135, 22 };
    // the resting ring shows only its caption in amber; a chord near -12 dB lights about 1300 pixels of LEDs
    EXPECT_LT (litPixels (silent, outputMeter), 200) << "the output meter is lit before anything played";
    EXPECT_GT (litPixels (sounding, outputMeter), 600) << "the output meter stayed dark while a chord played";
    // a lit voice segment has about 90 amber pixels, and the chord holds four voices
    EXPECT_LT (litPixels (silent, voiceMeter), 20) << "voices are lit before anything played";
    EXPECT_GT (litPixels (sounding, voiceMeter), 250) << "the voice meter shows fewer than the chord's voices";
}

TEST_F (EditorWindowHostTest, OpensAndClosesRepeatedlyWhileTheHostPlaysAndAutomates)
{
    ASSERT_TRUE (plugin->prepare (48000.0, 256));
    std::atomic<bool> playing { true };
    std::atomic<int> blocks { 0 };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            for (int n = 0; playing.load(); ++n)
            {
                midi.clear();
                if (n % 16 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 45 + n % 12, 0.9f), 0);
                buffer.clear();
                plugin->processBlock (buffer, midi);
                // host automation from the audio thread, which the window's controls follow
                plugin->setParameter (n % 2 == 0 ? "oscModel" : "cutoff", (float)(n % 10) / 9.0f);
                blocks.fetch_add (1);
                juce::Thread::sleep (1);
            }
        });

    for (int round = 0; round < 4; ++round)
    {
        auto window = openWindow();
        ASSERT_NE (window, nullptr);
        EXPECT_TRUE (window->waitUntilShown (10000)) << "round " << round;
        EXPECT_TRUE (hasPluginWindowOfEditorSize (*window));
        window.reset();
        EXPECT_EQ (plugin->getInstance().getActiveEditor(), nullptr);
    }

    playing = false;
    audio.join();
    EXPECT_GT (blocks.load(), 0);

    // still a working plug-in after the windows went
    const auto state = plugin->getState();
    EXPECT_GT (state.getSize(), 0u);
}
} // namespace
