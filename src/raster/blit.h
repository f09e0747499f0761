// Mono bitmap and 8x8 glyph blits at device coordinates, in the current
// colour pattern and CombineOp. Only "on" source pixels are touched.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

namespace ncr {

// `height` rows of `widthBytes` bytes from `source` (top row first, bit 7 the
// leftmost pixel), top-left pixel at (x, y), going down the screen.
void BlitMonoBitmap(FarPtr source, uint16_t height, uint8_t widthBytes, int16_t x, int16_t y);

// An 8x8 glyph with its bottom-left pixel at (x, y), going up the screen:
// `glyph` holds 8 rows of 2 bytes, bottom row first, each byte 4 pixels in
// the frame buffer's own order. `bar` adds a bar above the cell.
void BlitGlyph(const uint8_t* glyph, bool bar, int16_t x, int16_t y);

}  // namespace ncr
