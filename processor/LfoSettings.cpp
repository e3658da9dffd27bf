/*
 * Builds one block's LfoSettings from four plain parameter values; the rate passes through
 * untouched, with no clamping or range check here.
 */
#include "processor/LfoSettings.h"

#include "engine/AudioMath.h"

#include <cmath>

LfoSettings LfoSettings::fromParameters (float lfoSync, float lfoRate, float lfoDivision, float lfoShape) noexcept
{
    LfoSettings settings;
    settings.sync = lfoSync > 0.5f;
    settings.rateHz = lfoRate;
    settings.division = AudioMath::roundChoice (lfoDivision);
    settings.shape = AudioMath::roundChoice (lfoShape);
    return settings;
}
