#pragma once

// The global LFO's settings for one block, filled from the four LFO host
// parameters just before the LFO renders. Division and shape are kept as
// rounded but unclamped indices; the LFO absorbs values out of range.
struct LfoSettings
{
    bool sync = true;
    float rateHz = 5.0f;
    int division = 3;
    int shape = 0;

    // Plain parameter values as stored: a boolean is on above 0.5, choice
    // indices round to the nearest integer with halves to the even neighbour.
    static LfoSettings fromParameters (float lfoSync, float lfoRate, float lfoDivision, float lfoShape) noexcept;
};
