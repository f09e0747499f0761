// 16-bit wrap-around arithmetic, written out where the driver relies on it.
#pragma once

#include <stdint.h>

namespace ncr {

constexpr int16_t add16(int16_t a, int16_t b) { return int16_t(uint16_t(uint16_t(a) + uint16_t(b))); }
constexpr int16_t sub16(int16_t a, int16_t b) { return int16_t(uint16_t(uint16_t(a) - uint16_t(b))); }
constexpr uint16_t word(int16_t v) { return uint16_t(v); }

// Differences of 16-bit coordinates are formed in 32 bits where they may not fit.
constexpr int32_t Abs32(int32_t v) { return v < 0 ? -v : v; }
constexpr int32_t Min32(int32_t a, int32_t b) { return a < b ? a : b; }
constexpr int32_t Max32(int32_t a, int32_t b) { return a > b ? a : b; }

}  // namespace ncr
