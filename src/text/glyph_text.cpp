// Text in the 8x8 bitmap font: counted strings (GlyphStringAt/By),
// NUL-terminated text through TextBuffer (TextAt/By) and the banner. The
// font does not scale, so nothing but the banner is drawn unless zoom is 1.
#include "frame/operations.h"
#include "raster/blit.h"
#include "raster/direct.h"
#include "raster/frame_buffer.h"
#include "state/driver_state.h"
#include "state/mapping.h"
#include "state/wrap16.h"
#include "text/glyph_font.h"
#include "text/text.h"

namespace ncr {

constinit uint8_t TextBuffer[kTextBufferBytes] = {};

namespace {

// The glyph of (code & 0x7F) at device (x, y); bit 7 adds the bar above the
// cell. Codes below the font's first draw nothing, not even their bar.
void DrawGlyph(uint16_t code, int16_t x, int16_t y) {
    uint8_t c = uint8_t(code & 0x7F);
    if (c < kFirstGlyph) return;
    BlitGlyph(&GlyphFont.bytes[(c - kFirstGlyph) * kGlyphBytes], (code & 0x80) != 0, x, y);
}

template <class Text>
void DrawGlyphs(Text s) {
    uint8_t n = s.at(0);
    if (state.zoom != 1 || n == 0) return;
    // Whole-string tests in 32 bits so that no far-off pen wraps into view.
    int32_t x = state.penX, y = state.penY;
    if (x + 8 * int32_t(n) < state.clipX1 || x > state.clipX2 || y > state.clipY2 ||
        y - 7 < state.clipY1)
        return;
    // At zoom 1 the mapping only moves the pen.
    const DevicePoint at = MapPoint(state.penX, state.penY);
    const int16_t deviceX = at.x, deviceY = at.y;
    if constexpr (platform::kDirectShapes) {
        // The glyphs the loop below draws, from the first inside the window
        // to the last before its right edge, as one string when all of them
        // lie on the screen.
        uint16_t first = 0;
        while (first < n && x + 8 * int32_t(first) < state.clipX1) ++first;
        uint16_t end = first;
        while (end < n && x + 8 * int32_t(end) + 8 <= state.clipX2) ++end;
        if (first == end) return;
        const int32_t left = int32_t(deviceX) + 8 * int32_t(first);
        const int32_t lastByte = ((left + 8 * int32_t(end - first - 1)) >> 2) + ((left & 3) ? 2 : 1);
        if (left >= 0 && lastByte < int32_t(kRowBytes) && deviceY >= 7 && deviceY < kScreenHeight) {
            uint8_t codes[255];
            for (uint16_t i = first; i < end; ++i) codes[i - first] = s.at(uint16_t(i + 1));
            direct::GlyphString(codes, int16_t(end - first), int16_t(left), deviceY);
            return;
        }
    }
    for (uint16_t i = 0; i < n; ++i) {
        int32_t xi = x + 8 * int32_t(i);
        if (xi < state.clipX1) continue;        // left out, later ones keep their place
        if (xi + 8 > state.clipX2) return;      // this one and all after it
        DrawGlyph(s.at(uint16_t(i + 1)), int16_t(deviceX + 8 * int16_t(i)), deviceY);
    }
}

template <class Text>
void GlyphAt(Text s, int16_t x, int16_t y) {
    state.penX = x;
    state.penY = y;
    DrawGlyphs(s);
}

template <class Text>
void GlyphBy(Text s, int16_t dx, int16_t dy) {
    state.penX = add16(state.penX, dx);
    state.penY = add16(state.penY, dy);
    DrawGlyphs(s);
}

// Bytes of a NUL-terminated text in the banner: low 7 bits, controls are
// empty cells, and the position advances for both.
int16_t BannerText(const char* text, int16_t x) {
    for (uint16_t i = 0;; ++i) {
        uint8_t c = uint8_t(uint8_t(text[i]) & 0x7F);
        if (c == 0) return x;
        DrawGlyph(c, x, 28);
        x = int16_t(x + 8);
    }
}

}  // namespace

void GlyphTextAt(FarText s, int16_t x, int16_t y) { GlyphAt(s, x, y); }
void GlyphTextAt(BufferText s, int16_t x, int16_t y) { GlyphAt(s, x, y); }

void CopyTextToBuffer(int16_t limit, FarPtr text) {
    // Worked out before adding 1 so that a limit of 32767 cannot wrap.
    uint16_t m = limit < 0 ? 0 : limit >= 254 ? 255 : uint16_t(limit + 1);
    uint16_t k = 0;
    while (k < m) {
        uint8_t c = platform::farRead8(FarOffset(text, uint16_t(k)));
        if (c == 0) break;
        TextBuffer[k + 1] = c;
        ++k;
    }
    TextBuffer[0] = uint8_t(k);
}

void GlyphStringAt(FarPtr string, int16_t x, int16_t y) { GlyphAt(FarText{string}, x, y); }
void GlyphStringBy(FarPtr string, int16_t dx, int16_t dy) { GlyphBy(FarText{string}, dx, dy); }

void TextAt(int16_t limit, FarPtr text, int16_t x, int16_t y) {
    state.penX = x;
    state.penY = y;
    if (state.zoom != 1) return;
    CopyTextToBuffer(limit, text);
    DrawGlyphs(TextBufferString());
}

void TextBy(int16_t limit, FarPtr text, int16_t dx, int16_t dy) {
    state.penX = add16(state.penX, dx);
    state.penY = add16(state.penY, dy);
    if (state.zoom != 1) return;
    CopyTextToBuffer(limit, text);
    DrawGlyphs(TextBufferString());
}

void ShowBanner() {
    int16_t x = BannerText(deviceInfo.cardName, 0);
    BannerText(VersionText, x);
}

}  // namespace ncr
