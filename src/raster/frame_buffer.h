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

// The byte of one pixel and the bank its row lies in.
struct ScreenAddress {
    uint16_t segment;
    uint16_t offset;
    uint8_t bank;
};

inline bool OnScreen(int16_t x, int16_t y) {
    return uint16_t(x) < uint16_t(kScreenWidth) && uint16_t(y) < uint16_t(kScreenHeight);
}

inline ScreenAddress PixelAddress(uint16_t x, uint16_t y) {
    uint8_t bank = uint8_t(y & 3);
    return ScreenAddress{BankSegmentTable[bank], uint16_t(RowOffsetTable[y] + (x >> 2)), bank};
}

inline void StepRowDown(ScreenAddress& a) {
    a.bank = uint8_t((a.bank + 1) & 3);
    if (a.bank == 0) a.offset = uint16_t(a.offset + kRowBytes);
    a.segment = BankSegmentTable[a.bank];
}

inline void StepRowUp(ScreenAddress& a) {
    if (a.bank == 0) a.offset = uint16_t(a.offset - kRowBytes);
    a.bank = uint8_t((a.bank + 3) & 3);
    a.segment = BankSegmentTable[a.bank];
}

// How a masked colour goes into a screen byte; routines are instantiated per
// operation so the choice is made once per call, never per pixel.
struct CombineOr {
    static void put(uint16_t segment, uint16_t offset, uint8_t bits) {
        platform::videoOr8(segment, offset, bits);
    }
    static void put(platform::VideoBank bank, uint16_t offset, uint8_t bits) {
        platform::videoOr8(bank, offset, bits);
    }
    static void run(uint16_t segment, uint16_t offset, uint8_t bits, uint16_t count) {
        platform::videoOrRun8(segment, offset, bits, count);
    }
};
struct CombineXor {
    static void put(uint16_t segment, uint16_t offset, uint8_t bits) {
        platform::videoXor8(segment, offset, bits);
    }
    static void put(platform::VideoBank bank, uint16_t offset, uint8_t bits) {
        platform::videoXor8(bank, offset, bits);
    }
    static void run(uint16_t segment, uint16_t offset, uint8_t bits, uint16_t count) {
        platform::videoXorRun8(segment, offset, bits, count);
    }
};

// Calls f.template operator()<Combine>() with the current CombineOp.
template <class F>
inline void WithCombine(F&& f) {
    if (color.combineOp == CombineOp::Xor) f.template operator()<CombineXor>();
    else f.template operator()<CombineOr>();
}

}  // namespace ncr
