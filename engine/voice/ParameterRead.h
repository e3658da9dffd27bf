#pragma once

#include <atomic>
#include <cmath>

// A host may hand over a parameter that is not a number; read it as 0 so it cannot poison the smoothers and
// filters for the rest of the note.
inline float readParameter (const std::atomic<float>* parameter) noexcept
{
    const float value = parameter->load (std::memory_order_relaxed);
    return std::isfinite (value) ? value : 0.0f;
}
