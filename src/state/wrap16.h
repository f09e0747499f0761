// 16-bit wrap-around arithmetic, written out where the driver relies on it.
#pragma once

#include <stdint.h>

namespace ncr {

constexpr int16_t add16(int16_t a, int16_t b) { return int16_t(uint16_t(uint16_t(a) + uint16_t(b))); }
constexpr int16_t sub16(int16_t a, int16_t b) { return int16_t(uint16_t(uint16_t(a) - uint16_t(b))); }
constexpr uint16_t word(int16_t v) { return uint16_t(v); }

}  // namespace ncr
