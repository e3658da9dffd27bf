#pragma once

// The vector instructions the reverb's per-line arithmetic runs on.
enum class ReverbSimdPath
{
    generic,
    avx2,
    avx512
};
