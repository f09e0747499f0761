// DrawBitmap: a one-bit-per-pixel image from the host's memory, drawn one
// bit per device pixel at any zoom, its top-left corner at the pen moved by
// an offset, optionally turned and mirrored first (TransformBitmap, in the
// ScratchBuffer). Zoom only converts the position and the overhangs: an
// image that fits the window's width is cut at the top and bottom and drawn
// in one piece, otherwise row by row with whole bytes left out at the sides.
#include "frame/operations.h"
#include "raster/blit.h"
#include "state/driver_state.h"
#include "state/mapping.h"
#include "state/wrap16.h"

namespace ncr {
namespace {

constexpr uint32_t kScratchHalfBytes = 0x2000;
constexpr uint32_t kTurnAreaLimit = 65527;  // (A + 9)(C + 9): the clear stays in the lower half

// The bottom overhang in device pixels, ceil((y + h * zoom - 1 - clipY2) / zoom)
// or 0, formed without y + h * zoom: at the largest zoom that sum passes 32 bits.
int32_t BottomOverhang(int32_t y, uint16_t h) {
    const uint32_t z = state.zoom;
    const uint32_t hz = uint32_t(h) * z;
    const int32_t base = y - 1 - state.clipY2;
    uint32_t v;
    if (base >= 0) v = hz + uint32_t(base);
    else if (hz > uint32_t(-base)) v = hz - uint32_t(-base);
    else return 0;
    return int32_t(QuotientUp(v, state.zoom));  // v >= 1: h and the zoom are at least 1
}

// Sets bit `mask` of the byte at `offset` from `p`.
inline void SetBit(FarPtr p, uint16_t offset, uint8_t mask) {
    FarPtr q = FarOffset(p, offset);
    platform::farWrite8(q, uint8_t(platform::farRead8(q) | mask));
}

// Turns the image at src (s bytes per row, pixels (0..A, 0..C)) into the
// cleared area at dst, one turn per instantiation so that the pixel loop
// does not branch on it. Each x step moves the destination by one row
// (quarter turns) or one pixel to the left (half turn).
template <int Turn>
void TurnInto(FarPtr src, FarPtr dst, uint16_t a, uint16_t c, uint16_t s) {
    const uint16_t t = uint16_t((c >> 3) + 1);  // bytes per row of a quarter turn
    uint16_t srcRow = 0;
    for (uint32_t y = 0; y <= c; ++y, srcRow = uint16_t(srcRow + s)) {
        uint16_t srcByte = srcRow;
        uint8_t srcMask = 0x80;
        uint16_t dstOffset;  // where pixel (0, y) goes
        uint8_t dstMask;
        if (Turn == 1) {  // (y, A - x)
            dstOffset = uint16_t(a * t + (y >> 3));
            dstMask = uint8_t(0x80 >> (y & 7));
        } else if (Turn == 3) {  // (C - y, x)
            dstOffset = uint16_t((c - y) >> 3);
            dstMask = uint8_t(0x80 >> ((c - y) & 7));
        } else {  // (A - x, C - y)
            dstOffset = uint16_t((c - y) * s + (a >> 3));
            dstMask = uint8_t(0x80 >> (a & 7));
        }
        for (uint32_t x = 0; x <= a; ++x) {
            if (platform::farRead8(FarOffset(src, srcByte)) & srcMask) SetBit(dst, dstOffset, dstMask);
            srcMask = uint8_t(srcMask >> 1);
            if (srcMask == 0) {
                srcMask = 0x80;
                srcByte = uint16_t(srcByte + 1);
            }
            if (Turn == 1) {
                dstOffset = uint16_t(dstOffset - t);
            } else if (Turn == 3) {
                dstOffset = uint16_t(dstOffset + t);
            } else {
                dstMask = uint8_t(dstMask << 1);
                if (dstMask == 0) {
                    dstMask = 0x01;
                    dstOffset = uint16_t(dstOffset - 1);
                }
            }
        }
    }
}

// Builds the drawn image of orientation code o (not 0) in the ScratchBuffer
// and returns where it starts. The caller has checked the size limits.
FarPtr TransformBitmap(FarPtr image, uint16_t a, uint16_t c, uint8_t o) {
    const uint16_t s = uint16_t((a >> 3) + 1);  // bytes per stored row
    FarPtr src = image;
    if (o & 4) {
        // Top-bottom mirror into the upper half; with the turn adjusted this
        // is the left-right mirror followed by the turn the code asks for.
        FarPtr upper = deviceInfo.scratchUpperHalf;
        uint16_t from = uint16_t(c * s), to = 0;
        for (uint32_t row = 0; row <= c; ++row) {
            for (uint16_t k = 0; k < s; ++k)
                platform::farWrite8(FarOffset(upper, uint16_t(to + k)),
                                    platform::farRead8(FarOffset(image, uint16_t(from + k))));
            from = uint16_t(from - s);
            to = uint16_t(to + s);
        }
        src = upper;
        o = uint8_t((o ^ 2) & 3);
        if (o == 0) return upper;
    }
    // The product fits 16 bits under the size limits; the clear covers the
    // result of every turn.
    FarPtr dst = deviceInfo.scratchBuffer;
    uint16_t area = uint16_t(uint16_t(a + 9) * uint16_t(c + 9));
    uint16_t words = uint16_t(((((area >> 3) + 1) >> 1) + 1));
    for (uint16_t i = 0; i < words; ++i) platform::farWrite16(FarOffset(dst, uint16_t(2 * i)), 0);
    if (o == 1) TurnInto<1>(src, dst, a, c, s);
    else if (o == 3) TurnInto<3>(src, dst, a, c, s);
    else TurnInto<2>(src, dst, a, c, s);
    return dst;
}

// Whether TransformBitmap may build this image: a ScratchBuffer exists and
// nothing it writes leaves its half of the buffer.
bool FitsScratch(uint16_t h, uint16_t w, uint16_t a, uint16_t c) {
    if (deviceInfo.scratchBuffer.segment == 0) return false;
    uint32_t stored = (uint32_t(a >> 3) + 1) * (uint32_t(c) + 1);
    uint32_t drawn = uint32_t(w) * uint32_t(h);
    uint32_t area = (uint32_t(a) + 9) * (uint32_t(c) + 9);
    return stored <= kScratchHalfBytes && drawn <= kScratchHalfBytes && area <= kTurnAreaLimit;
}

}  // namespace

void DrawBitmap(FarPtr image, uint16_t h, uint16_t w, int16_t dx, int16_t dy, uint16_t a,
                uint16_t c, uint16_t orientation) {
    state.penX = add16(state.penX, dx);
    state.penY = add16(state.penY, dy);
    const uint8_t code = uint8_t(orientation & 0xFF);
    // Rows are counted in 8 bits of bytes by the blitter; larger or empty
    // rows, and transforms the ScratchBuffer cannot hold, are refused.
    if (w == 0 || w > 255 || h == 0) return;
    if (code != 0 && !FitsScratch(h, w, a, c)) return;

    // Extents in 32 bits so that no far-off image wraps into the window.
    const int32_t z = state.zoom;
    const int32_t x = state.penX, y = state.penY;
    const int32_t xe = x + 8 * int32_t(w) * z;
    const bool endsAbove = y < state.clipY1 && uint32_t(h) * uint32_t(z) < uint32_t(state.clipY1 - y);
    if (x > state.clipX2 || y > state.clipY2 || xe < state.clipX1 || endsAbove) return;

    const int32_t bottom = BottomOverhang(y, h);
    const int32_t top = OverhangQuotientUp(state.clipY1 - y, state.zoom);
    const int32_t right = OverhangQuotientUp(xe - 1 - state.clipX2, state.zoom);
    const int32_t left = OverhangQuotientUp(state.clipX1 - x, state.zoom);
    const int16_t deviceX = int16_t(state.originX + QuotientTowardZero(x - state.clipX1, state.zoom));
    int16_t deviceY = int16_t(state.originY + QuotientTowardZero(y - state.clipY1, state.zoom) + top);

    if (left == 0 && right == 0) {
        int32_t rows = int32_t(h) - bottom - top;
        if (rows <= 0) return;
        if (code != 0) image = TransformBitmap(image, a, c, code);
        BlitMonoBitmap(FarOffset(image, uint16_t(w * uint16_t(top))), uint16_t(rows), uint8_t(w), deviceX,
                       deviceY);
        return;
    }
    const int32_t lb = (left + 7) >> 3, rb = (right + 7) >> 3;
    const int32_t n = int32_t(w) - lb - rb;
    if (n <= 0) return;
    int32_t rows = int32_t(h) - bottom;
    if (rows <= 0) return;
    rows -= top;
    if (rows <= 0) return;
    if (code != 0) image = TransformBitmap(image, a, c, code);
    FarPtr row = FarOffset(image, uint16_t(uint16_t(lb) + w * uint16_t(top)));
    const int16_t rowX = int16_t(deviceX + 8 * lb);
    for (int32_t r = 0; r < rows; ++r) {
        BlitMonoBitmap(row, 1, uint8_t(n), rowX, deviceY);
        deviceY = int16_t(deviceY + 1);
        row = FarOffset(row, w);
    }
}

}  // namespace ncr
