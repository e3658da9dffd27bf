/*
 * Claims every note on every channel.
 */
#include "engine/SuperSawSound.h"

SuperSawSound::~SuperSawSound() = default;

bool SuperSawSound::appliesToNote (int)
{
    return true;
}

bool SuperSawSound::appliesToChannel (int)
{
    return true;
}
