// Runs every kept input (the seed corpus and the inputs that once broke an
// invariant) through its fuzz target, so each build checks them without libFuzzer.
#include "fuzz/FuzzTargets.h"

#include <gtest/gtest.h>

namespace
{
juce::File inputFolder (const char* kind, const char* target)
{
    // Inputs live under <fuzz source dir>/<kind>/<target name>.
    return juce::File (KELVO_FUZZ_SOURCE_DIR).getChildFile (kind).getChildFile (target);
}

class FuzzReplay : public ::testing::TestWithParam<FuzzTarget>
{
};

void replay (const FuzzTarget& target, const char* kind, int& count)
{
    // Only files directly in the folder are read, with no recursion. A missing folder yields no
    // files.
    for (const auto& file : inputFolder (kind, target.name).findChildFiles (juce::File::findFiles, false))
    {
        juce::MemoryBlock bytes;
        // An unreadable file ends this replay for the kind at once, while the other kind still
        // runs.
        ASSERT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
        const auto problem = target.run (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
        EXPECT_TRUE (problem.isEmpty()) << kind << "/" << target.name << "/" << file.getFileName() << ": " << problem;
        ++count;
    }
}

TEST_P (FuzzReplay, KeptInputsHoldEveryInvariant)
{
    int seeds = 0;
    int regressions = 0;
    // Regression inputs may be absent, but each target must have at least one seed.
    replay (GetParam(), "corpus", seeds);
    replay (GetParam(), "regressions", regressions);
    EXPECT_GT (seeds, 0) << "no seed inputs for " << GetParam().name;
}

std::vector<FuzzTarget> allTargets()
{
    size_t count = 0;
    const auto* targets = getFuzzTargets (count);
    return { targets, targets + count };
}

// One test case per table entry, each named after its target.
INSTANTIATE_TEST_SUITE_P (Targets, FuzzReplay, ::testing::ValuesIn (allTargets()),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
