/*
 * Checks ParameterText's conversions between values and display text for the percent, time,
 * frequency, rate and gain formats, using shared tables plus direct cases for the number filter
 * and fixed-decimal rounding. Table cases name their format by string, and formatNamed turns that
 * name into the matching pair of functions so one loop can drive every format.
 */
#include "processor/ParameterText.h"
#include "tests/support/ParameterExpectations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using ParameterExpectations::textToValueCases;
using ParameterExpectations::valueToTextCases;

// Pairs a value-to-text function, which takes the value and a maximum length, with its
// text-to-value inverse as plain function pointers.
struct Format
{
    juce::String (*toText) (float, int);
    float (*fromText) (const juce::String&);
};

Format formatNamed (const std::string& name)
{
    if (name == "percent")
        return { ParameterText::percentToText, ParameterText::textToPercent };
    if (name == "time")
        return { ParameterText::timeToText, ParameterText::textToTime };
    if (name == "frequency")
        return { ParameterText::frequencyToText, ParameterText::textToFrequency };
    if (name == "rate")
        return { ParameterText::rateToText, ParameterText::textToRate };
    if (name == "gain")
        return { ParameterText::gainToText, ParameterText::textToGain };
    // An unknown name records a non-fatal failure but still returns a callable pair, so the
    // caller's call stays defined and the loop moves on to the next case.
    ADD_FAILURE() << "unknown format " << name;
    return { ParameterText::percentToText, ParameterText::textToPercent };
}
} // namespace

TEST (ParameterText, ValueToTextTable)
{
    for (const auto& c : valueToTextCases())
    {
        SCOPED_TRACE (std::string (c.format) + " " + std::to_string (c.value));
        // 1024 is a generous maximum length, so the table checks the formatting alone.
        EXPECT_EQ (formatNamed (c.format).toText (c.value, 1024).toStdString(), c.text);
    }
}

TEST (ParameterText, MaximumLengthIsIgnored)
{
    // Lengths of 2 and 0 are shorter than the results, yet the full text comes back.
    EXPECT_EQ (ParameterText::frequencyToText (8000.0f, 2), "8.00 kHz");
    EXPECT_EQ (ParameterText::gainToText (0.7f, 0), "-6.2 dB");
}

TEST (ParameterText, TextToValueTable)
{
    for (const auto& c : textToValueCases())
    {
        SCOPED_TRACE (std::string (c.format) + " \"" + c.text + "\"");
        const float parsed = formatNamed (c.format).fromText (c.text);
        // A tolerance of zero in a case demands an exact match; any other tolerance allows
        // rounding in the conversion.
        if (c.tolerance == 0.0f)
            EXPECT_EQ (parsed, c.value);
        else
            EXPECT_NEAR (parsed, c.value, c.tolerance);
    }
}

TEST (ParameterText, NegativeValuesKeepTheirSign)
{
    EXPECT_EQ (ParameterText::percentToText (-0.25f, 0), "-25 %");
    EXPECT_EQ (ParameterText::textToPercent ("-50 %"), -0.5f);
    EXPECT_EQ (ParameterText::textToTime ("-5 ms"), -0.005f);
    // -0.0001 rounds to zero at one decimal but keeps its minus sign.
    EXPECT_EQ (ParameterText::toFixed (-0.0001, 1), "-0.0");
}

TEST (ParameterText, ParsedValuesStayFiniteWhateverTheText)
{
    // These texts overflow a float (400 nines, 1e999), spell out non-numbers, or hold only signs
    // and points; every format's parser must still return a finite value.
    const std::string manyNines (400, '9');
    const juce::String texts[]
        = { juce::String (manyNines), juce::String (manyNines) + " kHz", "-" + juce::String (manyNines), "nan",
              "inf Hz", "1e999", "--", ".", "-.", juce::String::fromUTF8 ("\xe2\x88\x9e dB") };
    for (const auto& format : { "percent", "time", "frequency", "rate", "gain" })
    {
        for (const auto& text : texts)
        {
            // The trace is cut to 20 characters so the 400-digit texts do not flood the message.
            SCOPED_TRACE (std::string (format) + " \"" + text.toStdString().substr (0, 20) + "\"");
            EXPECT_TRUE (std::isfinite (formatNamed (format).fromText (text)));
        }
    }
}

TEST (ParameterText, OnlyTheNumberFilterDecidesTheNumber)
{
    struct Case
    {
        const char* text;
        float value;
    };
    // As the expected values show, letters and commas between digits are dropped ("1e3" reads 13,
    // "1,000" reads 1000), a second point or a minus after digits ends the number, a leading plus
    // is ignored, and empty text, letters alone or two leading minus signs give 0.
    const Case cases[] = {
        { "", 0.0f },
        { "abc", 0.0f },
        { "12.5", 12.5f },
        { " 7 ", 7.0f },
        { "+3", 3.0f },
        { "3-5", 3.0f },
        { "1.2.3", 1.2f },
        { "-2", -2.0f },
        { "1e3", 13.0f },
        { "1,000", 1000.0f },
        { "--4", 0.0f },
        { "x-1y", -1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (ParameterText::parseNumber (c.text), c.value);
    }
}

TEST (ParameterText, FixedFormattingRoundsTheExactBinaryValue)
{
    struct Case
    {
        double value;
        int decimals;
        const char* text;
    };
    // Exact halves go to the even digit: 0.125 and 0.375 are exact in binary and give 0.12 and
    // 0.38, while 2.675 is stored slightly below itself and gives 2.67.
    const Case cases[] = {
        { 5.0, 2, "5.00" },
        { 0.125, 2, "0.12" },
        { 0.375, 2, "0.38" },
        { 2.675, 2, "2.67" },
        { 1.0 / 3.0, 1, "0.3" },
        { 12.0, 2, "12.00" },
        { -0.04, 1, "-0.0" },
        { 0.0, 1, "0.0" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (ParameterText::toFixed (c.value, c.decimals), c.text);
    }
}
