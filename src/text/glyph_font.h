// The 8x8 bitmap font: 96 glyphs for the codes 0x20 to 0x7F, 16 bytes each.
// A glyph is 8 rows of 2 bytes, bottom row first; each byte holds 4 pixels
// in the frame buffer's own order (pixel 0 in bits 7 and 6), 0 or 3 each.
#pragma once

#include <stdint.h>

namespace ncr {

constexpr uint16_t kGlyphBytes = 16;
constexpr uint8_t kFirstGlyph = 0x20;

struct GlyphFontData {
    uint8_t bytes[96 * 16];
    constexpr uint8_t operator[](int i) const { return bytes[i]; }
};

extern const GlyphFontData GlyphFont;

}  // namespace ncr
