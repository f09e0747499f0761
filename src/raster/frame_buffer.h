// The card's memory (card/layout.h): 400 rows interleaved over four 16 KB
// banks, 160 bytes a row, four 2-bit pixels a byte with the leftmost in bits
// 7 and 6. The tables here make every address a lookup; nothing is
// multiplied per pixel or row.
#pragma once

#include <stdint.h>

#include "card/layout.h"
#include "platform/platform.h"
#include "state/driver_state.h"

namespace ncr {

using card::kScreenWidth;
using card::kScreenHeight;
using card::kRowBytes;

inline constexpr auto& BankSegmentTable = card::kBankSegments;

// A table filled at compile time, read by index.
template <class T, int N>
struct LookupTable {
    T entry[N];
    constexpr T operator[](int i) const { return entry[i]; }
};

using RowOffsets = LookupTable<uint16_t, card::kScreenHeight>;

constexpr RowOffsets MakeRowOffsets() {
    RowOffsets t{};
    for (int y = 0; y < card::kScreenHeight; ++y) t.entry[y] = card::rowOffset(uint16_t(y));
    return t;
}

inline constexpr RowOffsets RowOffsetTable = MakeRowOffsets();

// Row y's offset in its bank (0 <= y < 400): read from the table where the
// binding asks for it (platform::kRowOffsetTable), otherwise worked out, as
// in the image, where the table's 800 bytes would cost more than the
// multiply.
inline uint16_t RowOffset(int y) {
    if constexpr (platform::kRowOffsetTable) return RowOffsetTable[y];
    else return card::rowOffset(uint16_t(y));
}

using PixelMasks = LookupTable<uint8_t, card::kPixelsPerByte>;

// Pixels first to last of a byte (0 is the leftmost) set to value 3.
constexpr uint8_t PixelRunMask(int first, int last) {
    uint8_t bits = 0;
    for (int p = first; p <= last; ++p) bits = uint8_t(bits | card::kPixelMask << card::pixelShift(uint16_t(p)));
    return bits;
}

constexpr PixelMasks MakePixelMasks(bool fromLeftEdge, bool toRightEdge) {
    PixelMasks t{};
    for (int p = 0; p < card::kPixelsPerByte; ++p)
        t.entry[p] = PixelRunMask(fromLeftEdge ? 0 : p, toRightEdge ? card::kPixelsPerByte - 1 : p);
    return t;
}

// One pixel; pixel p to the byte's right end; the byte's left end to pixel p.
inline constexpr PixelMasks PixelMaskTable = MakePixelMasks(false, false);
inline constexpr PixelMasks LeftEdgeMaskTable = MakePixelMasks(false, true);
inline constexpr PixelMasks RightEdgeMaskTable = MakePixelMasks(true, false);

// Four bits of a mono source (the highest the leftmost) as four pixels of value 3.
constexpr LookupTable<uint8_t, 16> MakeNibbleExpand() {
    LookupTable<uint8_t, 16> t{};
    for (int n = 0; n < 16; ++n)
        for (int p = 0; p < card::kPixelsPerByte; ++p)
            if (n & (8 >> p)) t.entry[n] = uint8_t(t.entry[n] | PixelRunMask(p, p));
    return t;
}

inline constexpr LookupTable<uint8_t, 16> NibbleExpandTable = MakeNibbleExpand();

static_assert(PixelMaskTable[0] == 0xC0 && PixelMaskTable[3] == 0x03);
static_assert(LeftEdgeMaskTable[1] == 0x3F && RightEdgeMaskTable[1] == 0xF0);
static_assert(NibbleExpandTable[0x9] == 0xC3 && NibbleExpandTable[0xF] == 0xFF);

// The binding's video memory access, as the raster routines use it.
using platform::VideoBank;
using platform::VideoOp;
using platform::videoPut8;
using platform::videoRun8;

// The byte of one pixel: its bank's handle, its offset in the bank, and
// which of the four banks holds its row.
struct ScreenAddress {
    VideoBank video;
    uint16_t offset;
    uint8_t bank;
};

inline bool OnScreen(int16_t x, int16_t y) {
    return uint16_t(x) < uint16_t(kScreenWidth) && uint16_t(y) < uint16_t(kScreenHeight);
}

// The handle of the bank that holds row y.
inline VideoBank RowBank(int y) { return platform::videoBank(BankSegmentTable[y & 3]); }

inline ScreenAddress PixelAddress(uint16_t x, uint16_t y) {
    return ScreenAddress{RowBank(y), uint16_t(RowOffset(y) + (x >> 2)), uint8_t(y & 3)};
}

inline void StepRowDown(ScreenAddress& a) {
    a.bank = uint8_t((a.bank + 1) & 3);
    if (a.bank == 0) a.offset = uint16_t(a.offset + kRowBytes);
    a.video = RowBank(a.bank);
}

// The four banks' handles, obtained once for loops that reach them many times.
struct VideoBanks {
    VideoBank bank[4];
    VideoBanks() : bank{RowBank(0), RowBank(1), RowBank(2), RowBank(3)} {}
    VideoBank operator[](int i) const { return bank[i]; }
};

// Calls f.template operator()<Op>() with the VideoOp of the current
// CombineOp: routines are instantiated per operation, so the choice is made
// once per call, never per pixel.
template <class F>
inline void WithCombine(F&& f) {
    if (color.combineOp == CombineOp::Xor) f.template operator()<VideoOp::Xor>();
    else f.template operator()<VideoOp::Or>();
}

}  // namespace ncr
