// Mono bitmap and glyph blits. Source bits are expanded to 2-bit pixels
// through NibbleExpandTable, four pixels per lookup; x mod 4 = 0 maps source
// bytes onto whole screen bytes, the other positions shift them across.
// Each call decides once whether the whole shape lies on the screen; if not,
// it takes a checked path that leaves out rows and bytes off the screen.
#include "raster/blit.h"

#include "raster/frame_buffer.h"

namespace ncr {
namespace {

template <VideoOp Op, bool Checked>
inline void PutByte(VideoBank bank, uint16_t rowOffset, int16_t column, uint8_t bits) {
    if (Checked && uint16_t(column) >= kRowBytes) return;
    if (bits) videoPut8<Op>(bank, uint16_t(rowOffset + uint16_t(column)), bits);
}

// One source row from `src` (advanced past it) onto the row at
// rowOffset in `bank`, starting at byte `column`, shifted right by s pixels.
template <VideoOp Op, bool Checked, bool Shifted>
void MonoRow(FarPtr& src, uint8_t widthBytes, uint8_t s, VideoBank bank, uint16_t rowOffset,
             int16_t column) {
    const uint8_t pattern = color.colorPattern;
    uint8_t carry = 0;
    for (uint8_t k = 0; k < widthBytes; ++k) {
        uint8_t b = platform::farRead8(src);
        src.offset = uint16_t(src.offset + 1);
        uint8_t v = b;
        if (Shifted) {
            v = uint8_t(uint16_t((uint16_t(carry) << 8) | b) >> s);
            carry = b;
        }
        PutByte<Op, Checked>(bank, rowOffset, column,
                                  uint8_t(NibbleExpandTable[v >> 4] & pattern));
        PutByte<Op, Checked>(bank, rowOffset, int16_t(column + 1),
                                  uint8_t(NibbleExpandTable[v & 15] & pattern));
        column = int16_t(column + 2);
    }
    if (Shifted) {
        uint8_t v = uint8_t((uint16_t(carry) << 8) >> s);
        PutByte<Op, Checked>(bank, rowOffset, column,
                                  uint8_t(NibbleExpandTable[v >> 4] & pattern));
    }
}

template <VideoOp Op, bool Shifted>
void MonoFast(FarPtr src, uint16_t height, uint8_t widthBytes, int16_t x, int16_t y) {
    ScreenAddress a = PixelAddress(uint16_t(x), uint16_t(y));
    uint16_t rowStart = uint16_t(a.offset - (uint16_t(x) >> 2));
    int16_t column = int16_t(uint16_t(x) >> 2);
    uint8_t s = uint8_t(x & 3);
    for (uint16_t r = 0; r < height; ++r) {
        MonoRow<Op, false, Shifted>(src, widthBytes, s, a.video, rowStart, column);
        a.offset = rowStart;
        StepRowDown(a);
        rowStart = a.offset;
    }
}

template <VideoOp Op, bool Shifted>
void MonoChecked(FarPtr src, uint16_t height, uint8_t widthBytes, int16_t x, int16_t y) {
    int16_t column = int16_t(x >> 2);  // arithmetic: byte -1 holds pixels -4 to -1
    uint8_t s = uint8_t(x & 3);
    int32_t row = y;
    for (uint16_t r = 0; r < height; ++r, ++row) {
        if (row >= kScreenHeight) return;  // rows only go down from here
        if (row < 0) {
            src.offset = uint16_t(src.offset + widthBytes);
            continue;
        }
        MonoRow<Op, true, Shifted>(src, widthBytes, s, RowBank(row), RowOffsetTable[int(row)], column);
    }
}

// The three bytes a glyph row or bar covers at pixel shift s (two when s = 0).
template <VideoOp Op, bool Checked>
void GlyphRow(int16_t row, int16_t column, uint8_t s, uint8_t b0, uint8_t b1) {
    if (Checked && uint16_t(row) >= uint16_t(kScreenHeight)) return;
    const uint8_t pattern = color.colorPattern;
    VideoBank bank = RowBank(row);
    uint16_t rowOffset = RowOffsetTable[row];
    if (s == 0) {
        PutByte<Op, Checked>(bank, rowOffset, column, uint8_t(b0 & pattern));
        PutByte<Op, Checked>(bank, rowOffset, int16_t(column + 1), uint8_t(b1 & pattern));
        return;
    }
    uint8_t t = uint8_t(2 * s);
    PutByte<Op, Checked>(bank, rowOffset, column, uint8_t((b0 >> t) & pattern));
    PutByte<Op, Checked>(bank, rowOffset, int16_t(column + 1),
                              uint8_t(uint8_t(((uint16_t(b0) << 8) | b1) >> t) & pattern));
    PutByte<Op, Checked>(bank, rowOffset, int16_t(column + 2),
                              uint8_t(uint8_t(b1 << (8 - t)) & pattern));
}

template <VideoOp Op, bool Checked>
void GlyphBlit(const uint8_t* glyph, bool bar, int16_t x, int16_t y) {
    int16_t column = int16_t(x >> 2);
    uint8_t s = uint8_t(x & 3);
    for (int16_t r = 0; r < 8; ++r)
        GlyphRow<Op, Checked>(int16_t(y - r), column, s, glyph[2 * r], glyph[2 * r + 1]);
    if (!bar) return;
    // The aligned walk ends one row higher than the shifted one, so its bar
    // lies one row further up.
    int16_t barRow = int16_t(s == 0 ? y - 10 : y - 9);
    if (uint16_t(barRow) >= uint16_t(kScreenHeight)) return;  // a bar off the screen is left out
    VideoBank bank = RowBank(barRow);
    uint16_t rowOffset = RowOffsetTable[barRow];
    const uint8_t pattern = color.colorPattern;
    if (s == 0) {
        PutByte<Op, Checked>(bank, rowOffset, column, pattern);
        PutByte<Op, Checked>(bank, rowOffset, int16_t(column + 1), pattern);
        return;
    }
    PutByte<Op, Checked>(bank, rowOffset, column, uint8_t(LeftEdgeMaskTable[s] & pattern));
    PutByte<Op, Checked>(bank, rowOffset, int16_t(column + 1), pattern);
    PutByte<Op, Checked>(bank, rowOffset, int16_t(column + 2),
                              uint8_t(RightEdgeMaskTable[s - 1] & pattern));
}

}  // namespace

void BlitMonoBitmap(FarPtr source, uint16_t height, uint8_t widthBytes, int16_t x, int16_t y) {
    if (height == 0 || widthBytes == 0) return;
    bool shifted = (x & 3) != 0;
    int32_t lastColumnByte = int32_t(x >> 2) + 2 * int32_t(widthBytes) - (shifted ? 0 : 1);
    bool inside = x >= 0 && y >= 0 && int32_t(y) + int32_t(height) <= kScreenHeight &&
                  lastColumnByte < int32_t(kRowBytes);
    WithCombine([&]<VideoOp Op>() {
        if constexpr (platform::kRasterLoops == platform::RasterLoops::Binding) {
            platform::videoMono<Op>(source, height, widthBytes, x, y, color.colorPattern, NibbleExpandTable.entry);
        } else if (inside) {
            if (shifted) MonoFast<Op, true>(source, height, widthBytes, x, y);
            else MonoFast<Op, false>(source, height, widthBytes, x, y);
        } else {
            if (shifted) MonoChecked<Op, true>(source, height, widthBytes, x, y);
            else MonoChecked<Op, false>(source, height, widthBytes, x, y);
        }
    });
}

void BlitGlyph(const uint8_t* glyph, bool bar, int16_t x, int16_t y) {
    int16_t lastByte = int16_t((x >> 2) + ((x & 3) ? 2 : 1));
    bool inside = x >= 0 && lastByte < int16_t(kRowBytes) && y >= 7 && y < kScreenHeight;
    WithCombine([&]<VideoOp Op>() {
        // A binding with loops of its own leaves out what lies off the screen.
        if constexpr (platform::kRasterLoops == platform::RasterLoops::Binding)
            platform::videoGlyph<Op>(glyph, bar, x, y, color.colorPattern);
        else if (inside) GlyphBlit<Op, false>(glyph, bar, x, y);
        else GlyphBlit<Op, true>(glyph, bar, x, y);
    });
}

}  // namespace ncr
