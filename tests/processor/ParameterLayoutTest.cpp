/*
 * Checks the processor's published parameters against the table in ParameterExpectations. The
 * checks cover order, ids, names, defaults, ranges and the concrete JUCE parameter class of each
 * entry. They also check that every float parameter formats and parses text with the ParameterText
 * pair its format names. formatNamed maps that name to the two functions plus a sample string the
 * parser must accept, and the fixture gives each test its own LayoutProcessor.
 */
#include "processor/ParameterText.h"
#include "processor/SuperSawZQ7Processor.h"
#include "tests/support/LayoutProcessor.h"
#include "tests/support/ParameterExpectations.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using ParameterExpectations::Kind;

// Pairs a formatter, taking a plain value and a maximum length, with its parser, plus a sample
// text to feed the parser.
struct Format
{
    juce::String (*toText) (float, int);
    float (*fromText) (const juce::String&);
    const char* sampleText;
};

Format formatNamed (const std::string& name)
{
    if (name == "percent")
        return { ParameterText::percentToText, ParameterText::textToPercent, "33 %" };
    if (name == "time")
        return { ParameterText::timeToText, ParameterText::textToTime, "120 ms" };
    if (name == "frequency")
        return { ParameterText::frequencyToText, ParameterText::textToFrequency, "2.5 kHz" };
    if (name == "rate")
        return { ParameterText::rateToText, ParameterText::textToRate, "1.25 Hz" };
    if (name == "gain")
        return { ParameterText::gainToText, ParameterText::textToGain, "-3 dB" };
    // An unknown name fails the test but still returns real functions, so the caller's loop can go
    // on.
    ADD_FAILURE() << "unknown format " << name;
    return { ParameterText::percentToText, ParameterText::textToPercent, "" };
}

class ParameterLayout : public ::testing::Test
{
protected:
    LayoutProcessor processor;
};
} // namespace

TEST_F (ParameterLayout, HoldsTheParametersInHostOrder)
{
    const auto& expected = ParameterExpectations::parameters();
    const auto& actual = processor.getParameters();
    ASSERT_EQ (actual.size(), static_cast<int> (expected.size()));

    for (int i = 0; i < actual.size(); ++i)
    {
        const auto& e = expected[static_cast<size_t> (i)];
        SCOPED_TRACE (std::to_string (i) + " " + e.id);
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (actual[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), e.id);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getName (1024), e.name);
        EXPECT_EQ (p->getParameterIndex(), i);
        // Comparing the default's text checks the default and the formatter together, through
        // getText on the normalised default.
        EXPECT_EQ (p->getText (p->getDefaultValue(), 1024), e.defaultText);
        // The state derives its raw value from the normalised default, so skewed ranges may be off by an ulp.
        EXPECT_FLOAT_EQ (processor.state.getRawParameterValue (e.id)->load(), e.defaultValue);

        EXPECT_EQ (p->getLabel(), "");
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_FALSE (p->isOrientationInverted());

        switch (e.kind)
        {
            case Kind::floating:
            {
                auto* f = dynamic_cast<juce::AudioParameterFloat*> (p);
                ASSERT_NE (f, nullptr);
                EXPECT_EQ (f->range.start, e.start);
                EXPECT_EQ (f->range.end, e.end);
                EXPECT_EQ (f->range.skew, e.skew);
                // A zero interval means the float ranges are continuous. The skew is compared
                // exactly, so the table must hold the very same float.
                EXPECT_EQ (f->range.interval, 0.0f);
                EXPECT_FALSE (f->range.symmetricSkew);
                EXPECT_EQ (f->get(), e.defaultValue);
                break;
            }
            case Kind::integer:
            {
                auto* n = dynamic_cast<juce::AudioParameterInt*> (p);
                ASSERT_NE (n, nullptr);
                EXPECT_EQ (n->getRange().getStart(), static_cast<int> (e.start));
                EXPECT_EQ (n->getRange().getEnd(), static_cast<int> (e.end));
                EXPECT_EQ (n->get(), static_cast<int> (e.defaultValue));
                break;
            }
            case Kind::choice:
            {
                auto* c = dynamic_cast<juce::AudioParameterChoice*> (p);
                ASSERT_NE (c, nullptr);
                ASSERT_EQ (c->choices.size(), static_cast<int> (e.choices.size()));
                for (int k = 0; k < c->choices.size(); ++k)
                    EXPECT_EQ (c->choices[k], e.choices[static_cast<size_t> (k)]);
                EXPECT_EQ (c->getIndex(), static_cast<int> (e.defaultValue));
                break;
            }
            case Kind::boolean:
            {
                auto* b = dynamic_cast<juce::AudioParameterBool*> (p);
                ASSERT_NE (b, nullptr);
                // The table stores every default as a float, and for booleans anything above 0.5
                // means on.
                EXPECT_EQ (b->get(), e.defaultValue > 0.5f);
                break;
            }
        }
    }
}

// The four counts add up to 41, the parameter count the manager tests expect.
TEST_F (ParameterLayout, KindsAreCountedAsThePluginPublishesThem)
{
    int floats = 0, choices = 0, bools = 0, ints = 0;
    for (auto* p : processor.getParameters())
    {
        floats += dynamic_cast<juce::AudioParameterFloat*> (p) != nullptr;
        choices += dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr;
        bools += dynamic_cast<juce::AudioParameterBool*> (p) != nullptr;
        ints += dynamic_cast<juce::AudioParameterInt*> (p) != nullptr;
    }
    EXPECT_EQ (floats, 32);
    EXPECT_EQ (choices, 6);
    EXPECT_EQ (bools, 2);
    EXPECT_EQ (ints, 1);
}

TEST_F (ParameterLayout, EachFloatParameterUsesItsOwnTextFormat)
{
    const float points[] = { 0.0f, 0.05f, 0.2f, 0.5f, 0.73f, 0.999f, 1.0f };
    for (const auto& e : ParameterExpectations::parameters())
    {
        if (e.kind != Kind::floating)
            continue;
        SCOPED_TRACE (e.id);
        auto* f = dynamic_cast<juce::AudioParameterFloat*> (processor.state.getParameter (e.id));
        ASSERT_NE (f, nullptr);
        const juce::AudioProcessorParameter& asHostSees = *f;
        const auto format = formatNamed (e.format);

        for (float p : points)
            EXPECT_EQ (asHostSees.getText (p, 1024), format.toText (f->range.convertFrom0to1 (p), 1024)) << "at " << p;

        // The parser can return values outside the range, so the expected normalised value is
        // built from the clamped plain value.
        const float plain = juce::jlimit (e.start, e.end, format.fromText (format.sampleText));
        EXPECT_FLOAT_EQ (asHostSees.getValueForText (format.sampleText), f->range.convertTo0to1 (plain));
    }
}

// Each text goes through the parameter's own parser and back to a plain value. For cutoff, '20k'
// ends at 12000 and '5 Hz' at 20. For attack, '19' ends at 5 and 'abc' at 0.001.
TEST_F (ParameterLayout, ParsedTextIsClampedIntoTheRange)
{
    struct Case
    {
        const char* id;
        const char* text;
        float plain;
    };
    const Case cases[] = {
        { "attack", "19", 5.0f },
        { "attack", "abc", 0.001f },
        { "gain", "+6 dB", 1.0f },
        { "cutoff", "20k", 12000.0f },
        { "cutoff", "5 Hz", 20.0f },
        { "spread", "250 %", 1.0f },
        { "lfoRate", "-3", 0.05f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " \"" + c.text + "\"");
        auto* p = processor.state.getParameter (c.id);
        ASSERT_NE (p, nullptr);
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getValueForText (c.text)), c.plain);
    }
}
