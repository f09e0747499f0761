// The driver's only door to the machine: video memory, far memory, DOS,
// the video BIOS, the card's ports and the interrupt flag. The binding is
// chosen at compile time, so a pixel write is an inline memory access and
// never a virtual call.
#pragma once

#include <stdint.h>

namespace ncr {

// A real-mode far pointer as it lies in memory: offset word, then segment.
struct FarPtr {
    uint16_t offset;
    uint16_t segment;
};

// p moved by `bytes` inside its segment: the offset wraps as in real mode.
constexpr FarPtr FarOffset(FarPtr p, uint16_t bytes) {
    return FarPtr{uint16_t(p.offset + bytes), p.segment};
}

constexpr bool operator==(FarPtr a, FarPtr b) {
    return a.offset == b.offset && a.segment == b.segment;
}

// Outcome of a DOS memory request: on success `value` is the new block's
// segment, on failure the DOS error code, with `largest` the size of the
// largest free block when the error is 8.
struct DosResult {
    bool ok;
    uint16_t value;
    uint16_t largest;
};

struct VideoState {
    uint8_t mode;
    uint8_t page;
};

namespace platform {
// How a byte goes into video memory: stored, or combined with the byte there.
enum class VideoOp : uint8_t { Store, Or, Xor, And };

// The raster loops a build carries; each binding names its own in
// kRasterLoops. OneStep: the raster code's plain loops, the one-step line
// loops among them; Tuned: besides them, solid lines on the screen go to
// loops chosen by the line's shape (DrawScreenLine in raster/line_raster.cpp,
// the binding's direct lines where it has direct shapes); Binding: the binding's own loops, declared
// below, draw lines, rectangles, glyphs and bitmaps, copy rows and cover
// the cursor, and the raster code hands them whole shapes.
enum class RasterLoops : uint8_t { OneStep, Tuned, Binding };

// Where kRasterLoops is Binding, the binding's videoLine draws the pixels of
// the one-step loop's line from (x1, y1) to (x2, y2) that lie on the screen
// (from the left end when x-major, else from the upper end; the minor
// coordinate steps where the decision is above 0), combining each with the
// pattern (Or or Xor; dashed: two pixels on, two off, counted from that end).
template <VideoOp Op, bool Dashed>
void videoLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t pattern);

// Where kRasterLoops is Binding, the binding's videoRows combines pixels x1
// to x2 (x1 <= x2) of `rows` rows from row y down, all on the screen, with
// a pattern: Or, Xor, or And with a pattern of 0, which clears them.
template <VideoOp Op>
void videoRows(int16_t x1, int16_t x2, int16_t y, uint16_t rows, uint8_t pattern);

// Where kRasterLoops is Binding, the binding's videoGlyph combines an 8x8
// glyph (BlitGlyph's, raster/blit.h) and with `bar` its bar with a pattern
// (Or or Xor); every byte of it off the screen is left out.
template <VideoOp Op>
void videoGlyph(const uint8_t* glyph, bool bar, int16_t x, int16_t y, uint8_t pattern);

// Where kRasterLoops is Binding, the binding's videoMono combines a mono
// bitmap (one bit a pixel, bit 7 the leftmost; `height` rows of
// `widthBytes` bytes, going down) at pixel (x, y) with a pattern (Or or
// Xor) where its bits are on, four bits to a byte through `nibbles`
// (NibbleExpandTable); rows and bytes off the screen are left out.
template <VideoOp Op>
void videoMono(FarPtr source, uint16_t height, uint8_t widthBytes, int16_t x, int16_t y, uint8_t pattern,
               const uint8_t* nibbles);

// Where kRasterLoops is Binding: `rows` rows of `bytes` screen bytes from
// offset in the bank segment `segment` (bank `bank`; the rows after it
// follow bank by bank down the screen), copied to far memory one after the
// other (videoSaveRows) or back from it (videoRestoreRows); and `rows`
// screen rows from row y as one bit a pixel (set where the pixel is not 0),
// 80 bytes a row, followed by `zeroRows` rows of zeros (videoReadRows).
void videoSaveRows(uint16_t segment, uint8_t bank, uint16_t offset, uint16_t bytes, uint16_t rows, FarPtr to);
void videoRestoreRows(uint16_t segment, uint8_t bank, uint16_t offset, uint16_t bytes, uint16_t rows, FarPtr from);
void videoReadRows(uint16_t y, uint16_t rows, uint16_t zeroRows, FarPtr to);

// Where kRasterLoops is Binding: `rows` rows of the screen from offset in the
// bank segment `segment` (bank `bank`; the rows after it follow bank by bank
// down the screen), each byte saved to `saved` and replaced by (byte AND
// and-mask) OR or-mask, the masks two bytes a row, one row after the other,
// shifted right by `shift` pixels into three bytes when it is not 0, the
// AND bits they vacate set (videoCover); or the saved bytes, `width` a row,
// put back (videoUncover).
void videoCover(uint16_t segment, uint8_t bank, uint16_t offset, uint8_t shift, uint8_t rows, uint8_t* saved,
                const uint8_t* ands, const uint8_t* ors);
void videoUncover(uint16_t segment, uint8_t bank, uint16_t offset, uint8_t width, uint8_t rows, const uint8_t* saved);

// Where kRasterLoops is Binding: where the box of the circle of radius r
// (r >= 1) around the pen, its halves moved out by mx and my (>= 0, both 0
// when filled), lies inside the clip window and, mapped at zoom 1, on the
// screen, with no 16-bit value on the way wrapping, the binding's
// videoCircle draws it as the geometry draws it and gives true: an
// outline's points each of a step's eight once, a filled circle's rows each
// row pair's lower row first, the pen then left where its last row pair
// leaves it. Otherwise it draws nothing and gives false. `penWindow` holds
// the pen's x and y, the window's x1, y1, x2 and y2 and the origin's x and
// y, in this order; `patternXor` the pattern, then 1 to XOR or 0 to OR.
bool videoCircle(int16_t* penWindow, const uint8_t* patternXor, int16_t r, int16_t mx, int16_t my, bool filled);

// Where kRasterLoops is Binding: videoStrokesBegin takes, once a string
// at zoom 1, the scale, what the strokes share (penWindow and patternXor
// as for videoCircle), the string (its length byte, then its characters)
// and the pen's step from one glyph to the next. videoStrokes then takes
// the stroke font's words from `words` on (text/stroke_font.h), those of
// glyph `glyph`, each scaled in 16-bit products and moving the pen, drawn
// as LineBy draws them at zoom 1, and goes on into the string's next
// glyphs while they are below 0x80, up to the last glyph's word of 0 or to
// the first stroke whose two ends do not both lie in the clip window and,
// mapped, on the screen; that word is given back, undone, and `glyph` set
// to the glyph it belongs to.
void videoStrokesBegin(uint16_t scale, int16_t* penWindow, const uint8_t* patternXor, FarPtr text, uint8_t count,
                       int16_t stepX, int16_t stepY);
const uint16_t* videoStrokes(const uint16_t* words, uint16_t& glyph);

// Where kRasterLoops is Binding: at zoom 1, the host rectangle cut to the
// clip window, mapped and cut to the screen as the raster code's rectangle
// entry does it, then cleared (kind 0), inverted (1) or filled with the
// pattern (2), each pixel once. penWindow and patternXor as for
// videoCircle.
void videoRect(const int16_t* penWindow, const uint8_t* patternXor, uint8_t kind, int16_t x1, int16_t y1, int16_t x2,
               int16_t y2);

}  // namespace platform

}  // namespace ncr

#if defined(NCR640_REALMODE)
#include "platform/realmode/binding.h"
#else
#include "platform/native/binding.h"
#endif
