#pragma once

// The x87 floating-point control word: exception masks, precision and rounding of the FPU that
// long double arithmetic runs on. $133F masks all six exceptions with 64-bit mantissa precision
// and rounding to nearest. On processors without an x87 unit both calls do nothing (Get answers 0).

#include <cstdint>

namespace rtl {

inline constexpr std::uint16_t Default8087CW = 0x133F;

void Set8087CW(std::uint16_t controlWord);
std::uint16_t Get8087CW();

} // namespace rtl
