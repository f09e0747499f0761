// The stroke font: StrokeIndex designates one list of stroke words per
// character code (0 to 127) and per alternate glyph (128 + 0 to 31).
#pragma once

#include <stdint.h>

namespace ncr {

constexpr int kStrokeIndexEntries = 160;
constexpr int kAlternateBase = 128;

extern const uint16_t* const StrokeIndex[kStrokeIndexEntries];

// Fields of a stroke word; a word of 0 ends a list.
constexpr bool StrokeDraws(uint16_t w) { return (w & 0x8000) != 0; }
constexpr int16_t StrokeDx(uint16_t w) { return int16_t(int8_t(uint8_t(w & 0xFF))); }
constexpr int16_t StrokeDy(uint16_t w) { return int16_t(int16_t(((w >> 8) & 0x7F) ^ 0x40) - 0x40); }

}  // namespace ncr
