// The card's memory: 400 rows interleaved over four 16 KB banks, 160 bytes a
// row, four 2-bit pixels a byte with the leftmost in bits 7 and 6. The tables
// here make every address a lookup; nothing is multiplied per pixel or row.
#pragma once

#include <stdint.h>

#include "platform/platform.h"
#include "state/driver_state.h"

namespace ncr {

constexpr int16_t kScreenWidth = 640;
constexpr int16_t kScreenHeight = 400;
constexpr uint16_t kRowBytes = 160;
constexpr uint16_t kBankBytes = 16384;

constexpr uint16_t BankSegmentTable[4] = {0xB800, 0xBC00, 0xA800, 0xAC00};

struct RowOffsets {
    uint16_t entry[400];
    constexpr uint16_t operator[](int y) const { return entry[y]; }
};

constexpr RowOffsets MakeRowOffsets() {
    RowOffsets t{};
    for (int y = 0; y < 400; ++y) t.entry[y] = uint16_t((y / 4) * kRowBytes);
    return t;
}

constexpr RowOffsets RowOffsetTable = MakeRowOffsets();

constexpr uint8_t PixelMaskTable[4] = {0xC0, 0x30, 0x0C, 0x03};
constexpr uint8_t LeftEdgeMaskTable[4] = {0xFF, 0x3F, 0x0F, 0x03};
constexpr uint8_t RightEdgeMaskTable[4] = {0xC0, 0xF0, 0xFC, 0xFF};
constexpr uint8_t NibbleExpandTable[16] = {0x00, 0x03, 0x0C, 0x0F, 0x30, 0x33, 0x3C, 0x3F,
                                           0xC0, 0xC3, 0xCC, 0xCF, 0xF0, 0xF3, 0xFC, 0xFF};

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
    return ScreenAddress{RowBank(y), uint16_t(RowOffsetTable[y] + (x >> 2)), uint8_t(y & 3)};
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
