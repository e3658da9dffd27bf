#include "processor/ParameterText.h"

#include <gtest/gtest.h>

TEST (ParameterText, Smoke)
{
    EXPECT_EQ (ParameterText::percentToText (0.45f, 0), "45 %");
}
