// Text in the stroke font. Every glyph is a list of relative moves and
// strokes scaled by |size| and drawn through LineBy, so stroke text is
// clipped, zoom-mapped and coloured like any line. A negative size stacks
// the characters downwards; size 1 at zoom 1 goes to the bitmap font. A
// selector string (length 0, then 0xFF) picks an alternate glyph for the
// first character of the next stroke-text call.
#include "frame/operations.h"
#include "state/driver_state.h"
#include "state/wrap16.h"
#include "text/stroke_font.h"
#include "text/text.h"

namespace ncr {
namespace {

template <class Text>
void DrawStrokeString(Text s, int16_t size) {
    const int16_t startX = state.penX, startY = state.penY;
    uint8_t n = s.at(0);
    if (n != 0 && size != 0) {
        uint16_t a = size < 0 ? uint16_t(-uint16_t(size)) : uint16_t(size);
        int16_t stepX = 0, stepY = 0;
        if (size < 0) {
            stepX = mul16(-8, a);
            stepY = mul16(10, a);
        }
        // The binding's loop takes the words up to a stroke that reaches out
        // of the window or off the screen, going on into the later glyphs
        // below 0x80 itself; i follows it.
        if constexpr (platform::kRasterLoops == platform::RasterLoops::Binding) {
            if (state.zoom == 1)
                platform::videoStrokesBegin(a, &state.penX, &color.colorPattern, s.p, n, stepX, stepY);
        }
        for (uint16_t i = 0; i < n; ++i) {
            uint8_t c = s.at(uint16_t(i + 1));
            if (i != 0) {
                state.penX = add16(state.penX, stepX);
                state.penY = add16(state.penY, stepY);
            }
            if (c & 0x80) {
                int16_t x = state.penX, y = state.penY;
                state.penY = sub16(y, mul16(8, a));
                LineBy(mul16(8, a), 0);
                state.penX = x;
                state.penY = y;
            }
            uint8_t g = uint8_t(c & 0x7F);
            uint8_t entry = g;
            if (state.alternateGlyph) {
                state.alternateGlyph = 0;
                if (g < 32) entry = uint8_t(kAlternateBase + g);
            }
            for (const uint16_t* w = StrokeIndex[entry]; *w != 0; ++w) {
                if constexpr (platform::kRasterLoops == platform::RasterLoops::Binding) {
                    if (state.zoom == 1) {
                        w = platform::videoStrokes(w, i);
                        if (*w == 0) break;
                    }
                }
                int16_t dx = mul16(StrokeDx(*w), a), dy = mul16(StrokeDy(*w), a);
                if (StrokeDraws(*w)) {
                    LineBy(dx, dy);
                } else {
                    state.penX = add16(state.penX, dx);
                    state.penY = add16(state.penY, dy);
                }
            }
        }
    }
    state.penX = startX;
    state.penY = startY;
    state.alternateGlyph = 0;
}

// Size 1 at zoom 1 draws in the bitmap font, except a lone code of 0x20 or
// below: the symbols live only in the stroke font.
template <class Text>
bool TakesBitmapFont(Text s, int16_t size) {
    return size == 1 && state.zoom == 1 && !(s.at(0) == 1 && s.at(1) <= 0x20);
}

// Everything after the selector test, with the pen already at the start.
template <class Text>
void StrokeAtPen(Text s, int16_t size) {
    if (TakesBitmapFont(s, size)) {
        GlyphTextAt(s, state.penX, state.penY);
        state.alternateGlyph = 0;
        return;
    }
    DrawStrokeString(s, size);
}

}  // namespace

void StrokeStringAt(FarPtr string, int16_t x, int16_t y, int16_t size) {
    FarText s{string};
    if (s.at(0) == 0 && s.at(1) == 0xFF) {
        state.alternateGlyph = 1;
        return;
    }
    state.penX = x;
    state.penY = y;
    StrokeAtPen(s, size);
}

void StrokeStringBy(FarPtr string, int16_t dx, int16_t dy, int16_t size) {
    state.penX = add16(state.penX, dx);
    state.penY = add16(state.penY, dy);
    StrokeAtPen(FarText{string}, size);
}

// The converted text is never taken as a selector: its length byte is 0
// only for empty text, and the byte after it is whatever an earlier call
// left in TextBuffer.
void ScaledTextAt(int16_t limit, FarPtr text, int16_t x, int16_t y, int16_t size) {
    state.penX = x;
    state.penY = y;
    CopyTextToBuffer(limit, text);
    StrokeAtPen(TextBufferString(), size);
}

void ScaledTextBy(int16_t limit, FarPtr text, int16_t dx, int16_t dy, int16_t size) {
    state.penX = add16(state.penX, dx);
    state.penY = add16(state.penY, dy);
    CopyTextToBuffer(limit, text);
    StrokeAtPen(TextBufferString(), size);
}

}  // namespace ncr
