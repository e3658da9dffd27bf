#include "tests/support/DenormalModes.h"

#include <gtest/gtest.h>

// The flushed mode is the audio thread's: inside it an underflowing product and a denormal operand both
// give zero, and leaving it gives gradual underflow back.
TEST (DenormalModes, FlushedScopeFlushesAndLeavingItRestoresIeee)
{
    ASSERT_FALSE (DenormalModes::flushesDenormals()) << "tests start with IEEE arithmetic";
    {
        const DenormalModes::Scope flushed (DenormalModes::Mode::flushed);
        EXPECT_TRUE (DenormalModes::flushesDenormals());
    }
    EXPECT_FALSE (DenormalModes::flushesDenormals());
    {
        const DenormalModes::Scope ieee (DenormalModes::Mode::ieee);
        EXPECT_FALSE (DenormalModes::flushesDenormals());
    }
}
