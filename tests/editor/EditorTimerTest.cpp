/*
 * Tests what the editor's timer tick does: the footer text and log line written when a diagnostic
 * counter changes, the log's size limit and failure handling, the footer's double-click reset, the
 * level and voice meters, the dimming of gate and LFO controls, and how long value status text is
 * shown. Each test sets state on the processor directly, calls tick() from EditorFixture, and
 * reads the result through Access. The tick is what reads counters and peaks, so they must be set
 * before it. Log lines are read back as raw bytes and split on CR LF, so both line endings and
 * whole-line writes are checked.
 */
#include "tests/editor/EditorBehaviourFixture.h"
#include "tests/support/FileSizeLimit.h"

#include <regex>

namespace
{
using namespace EditorTesting;

// The footer for FX 2, OVER 1 and a peak of 1.63: the footer shows the peak as 1.6, one decimal,
// while the log line shows 1.63.
const juce::String footerExample = "DIAG  NaN 0 | FX 2 | VOICE 0 | OVER 1 | PEAK 1.6   (doble clic = reset)";

// Every parameter "Q7 Init" sets, as the log line shows it.
const std::string initParameters = " | preset=Q7 Init model=0 voices=7 cutoff=8000.0 res=0.25 drive=0.10 slope=1 "
                                   "keytrack=0.50 envAmt=0.35 gain=0.70 chorus=0.00 reverb=0.00 lfoPitch=0.00 "
                                   "lfoFilter=0.00";

// Reads the raw bytes with no text decoding of line endings, so a cut line or a bare LF stays
// visible to linesIn.
std::string readBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data.toString().toStdString();
}

// Splits only on CR LF, so a bare LF stays inside a line. Bytes after the last CR LF fail the test
// and are left out of the result. For "a\r\nb", start ends at 3 against a size of 4.
std::vector<std::string> linesIn (const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;

    for (auto end = text.find ("\r\n"); end != std::string::npos; end = text.find ("\r\n", start))
    {
        lines.push_back (text.substr (start, end - start));
        start = end + 2;
    }

    // Empty text gives no lines and passes, which is how a log of one whole line is told apart
    // from a cut one.
    EXPECT_EQ (start, text.size()) << "text after the last CR LF";
    return lines;
}

// Day, three-letter month, year, 12-hour time with seconds and am/pm, as in "14 Dec 2026 3:07:09pm".
const std::string timePattern
    = "([1-9]|[12][0-9]|3[01]) [A-Z][a-z]{2} [0-9]{4} ([1-9]|1[0-2]):[0-5][0-9]:[0-5][0-9][ap]m";

class EditorTimerTest : public EditorFixture
{
protected:
    DiagnosticCounters& counters() { return processor.diagnostics; }
    juce::File logFile() { return Access::logFile (*editor); }
    const juce::String& footer() { return Access::diagnosticText (*editor); }
    std::vector<std::string> logLines() { return linesIn (readBytes (logFile())); }

    // Calls mouseDoubleClick directly with a click count of 2, so the editor's own footer-band
    // check decides, not component hit testing.
    void doubleClickAt (int x, int y)
    {
        editor->mouseDoubleClick (
            mouseEvent (*editor, { (float)x, (float)y }, juce::ModifierKeys::leftButtonModifier, 2));
    }

    // Stores the peak where the audio side would. The tick must consume it back to zero and pick
    // the meter frame that is returned.
    int frameAfterTickWithPeak (float peak)
    {
        processor.outputPeak.store (peak);
        tick();
        EXPECT_EQ (processor.outputPeak.load(), 0.0f) << "the tick takes the peak";
        return Access::vuMeter (*editor).frameIndex;
    }

    // Sends a normalized 1 or 0 the way host automation does, not through a click on a button.
    void setToggle (const char* id, bool on) { parameter (id).setValueNotifyingHost (on ? 1.0f : 0.0f); }

    float alphaOf (const char* which) { return Access::component (*editor, which).getAlpha(); }
};

TEST_F (EditorTimerTest, LogLivesInTheProductFolderOfTheApplicationData)
{
    EXPECT_EQ (logFile(), home.home.getChildFile (".config/ZunoQ7/Kelvo Trance Synth/diagnostic.log"));
    // The folder is created only when the first line is written.
    EXPECT_FALSE (logFile().getParentDirectory().exists()) << "nothing is created before the first line";
}

TEST_F (EditorTimerTest, OneFooterTextAndLogLinePerChangeOfTheCounterSum)
{
    tick (3);
    EXPECT_EQ (footer(), "");
    EXPECT_FALSE (logFile().exists());

    counters().effectResets = 2;
    counters().overloadBlocks = 1;
    counters().maxPeak = 1.63f;
    tick();

    EXPECT_EQ (footer(), footerExample);
    auto lines = logLines();
    ASSERT_EQ (lines.size(), 1u);
    // Escapes every '|' and '.' in initParameters with a backslash ("$&" is the matched
    // character), so the regex matches them literally.
    EXPECT_TRUE (std::regex_match (lines[0],
        std::regex (timePattern + "  NaN=0 FX=2 VOICE=0 OVER=1 PEAK=1.63"
            + std::regex_replace (initParameters, std::regex ("[|.]"), "\\$&"))))
        << lines[0];

    // A steady state, or a new peak alone, writes nothing and keeps the footer.
    counters().maxPeak = 2.5f;
    // Only maxPeak changed, so the counter sum is unchanged and nothing is written.
    tick (5);
    EXPECT_EQ (footer(), footerExample);
    EXPECT_EQ (logLines().size(), 1u);

    counters().nonFiniteBlocks = 1;
    tick();
    // Once the NaN count changes, the newer peak shows: 2.5 in the footer and 2.50 in the log.
    EXPECT_EQ (footer(), "DIAG  NaN 1 | FX 2 | VOICE 0 | OVER 1 | PEAK 2.5   (doble clic = reset)");
    lines = logLines();
    ASSERT_EQ (lines.size(), 2u);
    EXPECT_NE (lines[1].find ("  NaN=1 FX=2 VOICE=0 OVER=1 PEAK=2.50 | preset=Q7 Init "), std::string::npos)
        << lines[1];
}

TEST_F (EditorTimerTest, LogLineShowsTheCurrentPresetAndParameters)
{
    processor.presetStore.loadFactoryPreset (22);
    counters().voiceResets = 1;
    tick();

    const auto lines = logLines();
    ASSERT_EQ (lines.size(), 1u);
    // Cuts off the timestamp so the rest can be compared exactly.
    const auto tail = lines[0].substr (lines[0].find ("  NaN="));
    EXPECT_EQ (tail,
        "  NaN=0 FX=0 VOICE=1 OVER=0 PEAK=0.00 | preset=Q7 Noise Sweep model=1 voices=11 cutoff=2000.0 "
        "res=0.60 drive=0.35 slope=1 keytrack=0.30 envAmt=0.95 gain=0.45 chorus=0.30 reverb=0.50 "
        "lfoPitch=0.00 lfoFilter=0.50");
}

TEST_F (EditorTimerTest, OversizedLogIsStartedAfreshAndAFullOneGrows)
{
    struct Case
    {
        size_t existingBytes;
        bool keepsOldContent;
    };

    // 262144 bytes is kept and grows by one line; a file one byte larger (262145) or more is
    // replaced by the new line alone.
    for (const auto& c : { Case { 300000, false }, Case { 262145, false }, Case { 262144, true } })
    {
        SCOPED_TRACE (c.existingBytes);
        // Resetting and then ticking lets the tick take in the zero sum, so setting overloadBlocks
        // to 1 afterwards is a change.
        counters().resetAll();
        tick();

        ASSERT_TRUE (logFile().getParentDirectory().createDirectory());
        const std::string old (c.existingBytes, 'x');
        ASSERT_TRUE (logFile().replaceWithData (old.data(), old.size()));

        counters().overloadBlocks = 1;
        tick();

        const auto text = readBytes (logFile());
        // A kept file must begin with the old bytes and hold exactly one new line after them.
        const auto newLine = c.keepsOldContent ? text.substr (old.size()) : text;
        EXPECT_EQ (c.keepsOldContent, text.compare (0, old.size(), old) == 0);
        ASSERT_EQ (linesIn (newLine).size(), 1u) << newLine.substr (0, 80);
        EXPECT_TRUE (std::regex_search (newLine, std::regex ("^" + timePattern + "  NaN=0 FX=0 VOICE=0 OVER=1 ")));
    }
}

#if !JUCE_WINDOWS
// On a full disk a line is written whole or not at all: no cut line is left for the next one to join once
// there is room again, and no earlier line is lost.
TEST_F (EditorTimerTest, ALineThatDoesNotFitLeavesTheLogAsItWas)
{
    ASSERT_TRUE (logFile().getParentDirectory().createDirectory());
    const std::string old = "14 Dec 2026 3:07:09pm  NaN=1 earlier line\r\n";

    // Each room size, up to 200 bytes, is smaller than a full line, because the parameter list
    // alone is longer than that.
    for (const size_t room : { (size_t)0, (size_t)1, (size_t)40, (size_t)200 })
    {
        SCOPED_TRACE (room);
        ASSERT_TRUE (logFile().replaceWithData (old.data(), old.size()));
        counters().resetAll();
        tick();

        counters().overloadBlocks = 1;
        {
            FileSizeLimit full (old.size() + room);
            ASSERT_TRUE (full.isInPlace());
            tick();
        }
        // The log must be byte-for-byte the old content, with no part of the new line added.
        EXPECT_EQ (readBytes (logFile()), old);

        counters().effectResets = 1;
        tick();
        const auto lines = logLines();
        ASSERT_EQ (lines.size(), 2u);
        EXPECT_EQ (lines[0] + "\r\n", old);
        // OVER=1 from the failed write still shows, because the counters stay as they were.
        EXPECT_TRUE (std::regex_match (lines[1], std::regex (timePattern + "  NaN=0 FX=1 VOICE=0 OVER=1 .*")))
            << lines[1];
    }
}
#endif

// A log that cannot be written loses its lines and nothing else: the footer still tells the user,
// and a folder that happens to carry the log's name keeps what is in it.
TEST_F (EditorTimerTest, ALogThatCannotBeWrittenStillShowsTheFooter)
{
    // Making the log path a directory makes every write fail.
    ASSERT_TRUE (logFile().createDirectory());
    const auto inside = logFile().getChildFile ("kept.txt");
    ASSERT_TRUE (inside.replaceWithText ("mine"));

    counters().effectResets = 2;
    counters().overloadBlocks = 1;
    counters().maxPeak = 1.63f;
    EXPECT_NO_THROW (tick());
    EXPECT_EQ (footer(), footerExample);

    counters().nonFiniteBlocks = 1;
    EXPECT_NO_THROW (tick());
    EXPECT_EQ (footer(), "DIAG  NaN 1 | FX 2 | VOICE 0 | OVER 1 | PEAK 1.6   (doble clic = reset)");

    EXPECT_TRUE (logFile().isDirectory());
    EXPECT_EQ (inside.loadFileAsString(), "mine");
    EXPECT_EQ (logFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (EditorTimerTest, DoubleClickInTheFooterBandResetsTheCounters)
{
    const auto band = Access::footerArea (*editor);
    // The band covers x 0 to 1139 and y 664 to 699, so x 1140 and y 700 fall outside it.
    ASSERT_EQ (band, juce::Rectangle<int> (0, 664, 1140, 36));

    counters().effectResets = 3;
    counters().maxPeak = 1.8f;
    tick();
    ASSERT_EQ (logLines().size(), 1u);

    // Just outside the band: above it and past its right and bottom edges.
    for (const auto& p : { juce::Point<int> (500, 663), juce::Point<int> (1140, 680), juce::Point<int> (10, 700) })
    {
        doubleClickAt (p.x, p.y);
        EXPECT_EQ (counters().effectResets.load(), 3) << p.toString();
    }

    EXPECT_NE (footer(), "");

    // The band's top-left pixel is inside it: counters and footer are cleared.
    doubleClickAt (0, 664);
    EXPECT_EQ (footer(), "");
    EXPECT_EQ (counters().effectResets.load(), 0);
    EXPECT_EQ (counters().maxPeak.load(), 0.0f);

    tick (3);
    // A reset brings the sum back to zero, but no line is written for it.
    EXPECT_EQ (logLines().size(), 1u) << "a reset writes no line";

    counters().voiceResets = 1;
    tick();
    const auto lines = logLines();
    ASSERT_EQ (lines.size(), 2u);
    EXPECT_NE (lines[1].find ("  NaN=0 FX=0 VOICE=1 OVER=0 PEAK=0.00 |"), std::string::npos) << lines[1];
    EXPECT_EQ (footer(), "DIAG  NaN 0 | FX 0 | VOICE 1 | OVER 0 | PEAK 0.0   (doble clic = reset)");

    // The band's bottom-right pixel is inside it as well.
    doubleClickAt (1139, 699);
    EXPECT_EQ (counters().voiceResets.load(), 0);
}

TEST_F (EditorTimerTest, CountersAlreadySetShowOnANewEditorsFirstTick)
{
    counters().nonFiniteBlocks = 4;
    tick();
    // The first editor has already logged NaN 4. A new editor starts with an empty footer, and its
    // first tick logs again, so the last sum seen is not carried from one editor to the next.
    editor.reset();
    openEditor();

    EXPECT_EQ (footer(), "");
    tick();
    EXPECT_EQ (footer(), "DIAG  NaN 4 | FX 0 | VOICE 0 | OVER 0 | PEAK 0.0   (doble clic = reset)");
    EXPECT_EQ (logLines().size(), 2u);
}

TEST_F (EditorTimerTest, MeterRisesFastToTheTopFrameAndFallsSlowly)
{
    // Levels 0.7, 0.91, 0.973, 0.9919: -3.10, -0.82, -0.24 and -0.07 dBFS on a -40 to 0 dB strip.
    std::vector<int> frames;

    for (int i = 0; i < 6; ++i)
        frames.push_back (frameAfterTickWithPeak (1.0f));

    // The shown level moves 0.7 of the way to the peak on each tick: 0 to 0.7, then 0.7 + 0.3 ×
    // 0.7 = 0.91, and so on up to the top frame.
    EXPECT_EQ (frames, (std::vector<int> { 117, 124, 126, 127, 127, 127 }));

    auto& meter = Access::vuMeter (*editor);

    for (int i = 0; i < 5; ++i)
    {
        const float before = meter.shownLevel;
        frameAfterTickWithPeak (0.0f);
        // With no peak, the shown level falls by a factor of 0.85 on each tick.
        EXPECT_NEAR (meter.shownLevel, before * 0.85f, 1e-6f);
    }
}

TEST_F (EditorTimerTest, MeterStaysAtTheBottomForSilenceAndQuietSignals)
{
    // A peak of 0.01 is -40 dBFS, the bottom of the strip, so it and anything quieter stay on
    // frame 0.
    for (const float peak : { 0.0f, 0.01f, 0.005f })
    {
        SCOPED_TRACE (peak);
        editor.reset();
        openEditor();

        for (int i = 0; i < 40; ++i)
            EXPECT_EQ (frameAfterTickWithPeak (peak), 0);
    }

    // The level still moves toward 0.005, though the frame stays at 0.
    EXPECT_NEAR (Access::vuMeter (*editor).shownLevel, 0.005f, 1e-5f);
}

TEST_F (EditorTimerTest, VoiceMeterShowsTheClampedCount)
{
    // The count is clamped to 0 to 16: 20 lights 16, and -2 lights 0.
    for (const auto& [count, lit] : { std::pair { 3, 3 }, { 20, 16 }, { 16, 16 }, { -2, 0 }, { 0, 0 } })
    {
        processor.activeVoiceCount = count;
        tick();
        EXPECT_EQ (Access::voiceMeter (*editor).activeVoices, lit) << count;
    }
}

TEST_F (EditorTimerTest, GateAndSyncTogglesDimTheirControlsOnTheNextTick)
{
    const std::vector<const char*> gateControls { "gatePatternBox", "gateRateBox", "gatePatternLabel", "gateRateLabel",
        "gateDepthSlider", "gateDepthLabel", "gateSmoothSlider", "gateSmoothLabel" };
    // Alpha is stored in a byte, so the tolerance is one byte step.
    constexpr float byteStep = 1.0f / 255.0f;

    // "Q7 Init" leaves the gate off and syncs the LFO.
    for (auto* c : gateControls)
        EXPECT_NEAR (alphaOf (c), 0.45f, byteStep) << c;

    // With sync on, the free rate is dimmed to 0.35 and the division is at full alpha; turning
    // sync off swaps the two.
    EXPECT_NEAR (alphaOf ("lfoRateSlider"), 0.35f, byteStep);
    EXPECT_NEAR (alphaOf ("lfoRateLabel"), 0.35f, byteStep);
    EXPECT_NEAR (alphaOf ("lfoDivisionBox"), 1.0f, byteStep);
    EXPECT_NEAR (alphaOf ("lfoDivisionLabel"), 1.0f, byteStep);

    // As host automation would: no click in the editor.
    setToggle ("gateOn", true);
    setToggle ("lfoSync", false);
    tick();

    for (auto* c : gateControls)
        EXPECT_NEAR (alphaOf (c), 1.0f, byteStep) << c;

    // The gate's own button stays at full alpha, so the gate can always be switched back on.
    EXPECT_NEAR (alphaOf ("gateButton"), 1.0f, byteStep);
    EXPECT_NEAR (alphaOf ("lfoRateSlider"), 1.0f, byteStep);
    EXPECT_NEAR (alphaOf ("lfoRateLabel"), 1.0f, byteStep);
    EXPECT_NEAR (alphaOf ("lfoDivisionBox"), 0.35f, byteStep);
    EXPECT_NEAR (alphaOf ("lfoDivisionLabel"), 0.35f, byteStep);

    setToggle ("gateOn", false);
    tick();
    for (auto* c : gateControls)
        EXPECT_NEAR (alphaOf (c), 0.45f, byteStep) << c;
    EXPECT_NEAR (alphaOf ("gateButton"), 1.0f, byteStep);
}

TEST_F (EditorTimerTest, ValueStatusWaitsForTheQuietPeriodThenLastsFortyFiveTicks)
{
    auto& label = Access::presetStatus (*editor);

    // A status sent during the first 19 ticks is dropped. From tick 20 on it shows, stays through
    // 44 more ticks, and is cleared on the 45th.
    tick (19);
    Access::showValueStatus (*editor, "CUTOFF", "2.5 kHz");
    EXPECT_EQ (label.getText(), "");

    tick();
    Access::showValueStatus (*editor, "CUTOFF", "2.5 kHz");
    EXPECT_EQ (label.getText(), "CUTOFF: 2.5 kHz");
    tick (44);
    EXPECT_EQ (label.getText(), "CUTOFF: 2.5 kHz");
    tick();
    EXPECT_EQ (label.getText(), "");
}
} // namespace
