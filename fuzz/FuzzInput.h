#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Reads a fuzzer's bytes as a stream of small decisions. Past the end every
// read yields zero, so any input, however short, decodes to a valid sequence.
class FuzzInput
{
public:
    FuzzInput (const uint8_t* bytes, size_t size) noexcept
        : data (bytes)
        , remaining (size)
    {
    }

    bool isExhausted() const noexcept { return remaining == 0; }

    uint8_t byte() noexcept
    {
        if (remaining == 0)
            return 0;
        --remaining;
        return *data++;
    }

    uint16_t word() noexcept { return (uint16_t)(byte() | (byte() << 8)); }

    uint32_t u32() noexcept { return (uint32_t)word() | ((uint32_t)word() << 16); }

    // 0 .. 1 inclusive in 65536 steps.
    float unit() noexcept { return (float)word() / 65535.0f; }

    // Any bit pattern, NaNs and infinities included.
    float anyFloat() noexcept
    {
        const uint32_t bits = u32();
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    bool flag() noexcept { return (byte() & 1) != 0; }

private:
    const uint8_t* data;
    size_t remaining;
};
