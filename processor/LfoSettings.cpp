#include "processor/LfoSettings.h"

#include <cmath>

namespace
{
// Ties to even under the default rounding mode; a value that is not a number
// reads as 0 and huge values stay inside int so the conversion is defined.
int roundChoice (float value) noexcept
{
    if (!(value == value))
        return 0;
    const float limited = value < -1.0e9f ? -1.0e9f : (value > 1.0e9f ? 1.0e9f : value);
    return static_cast<int> (std::nearbyint (limited));
}
} // namespace

LfoSettings LfoSettings::fromParameters (float lfoSync, float lfoRate, float lfoDivision, float lfoShape) noexcept
{
    LfoSettings settings;
    settings.sync = lfoSync > 0.5f;
    settings.rateHz = lfoRate;
    settings.division = roundChoice (lfoDivision);
    settings.shape = roundChoice (lfoShape);
    return settings;
}
