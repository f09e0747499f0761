// Mono bitmap and 8x8 glyph blits at device coordinates, in the current
// colour pattern and CombineOp. Only "on" source pixels are touched.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

namespace ncr {

// `height` rows of `widthBytes` bytes from `source` (top row first, bit 7 the
// leftmost pixel), top-left pixel at (x, y), going down the screen.
void BlitMonoBitmap(FarPtr source, uint16_t height, uint8_t widthBytes, int16_t x, int16_t y);

// The glyph of (code & 0x7F) with its bottom-left pixel at (x, y), going up
// the screen; bit 7 of the low byte adds a bar above the cell.
void BlitGlyph(uint16_t code, int16_t x, int16_t y);

}  // namespace ncr
