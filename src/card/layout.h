// The card's video memory layout, written down once for everything that
// addresses or decodes it: the driver's tables, the emulated card, the PNG
// writer and the tests. 400 rows of 640 pixels, interleaved over four 16 KB
// banks (row y in bank y mod 4), 160 bytes a row, four 2-bit pixels a byte
// with the leftmost in bits 7 and 6.
//
// Freestanding: stdint only and constexpr throughout, so that the driver
// core and the real-mode image can use it as well as the host.
#pragma once

#include <stdint.h>

namespace ncr::card {

inline constexpr int16_t kScreenWidth = 640;
inline constexpr int16_t kScreenHeight = 400;

inline constexpr uint16_t kBankCount = 4;
inline constexpr uint16_t kBankBytes = 0x4000;
// Segment of each bank, in bank order: rows 0, 4, 8, ... lie in bank 0.
inline constexpr uint16_t kBankSegments[kBankCount] = {0xB800, 0xBC00, 0xA800, 0xAC00};

inline constexpr uint16_t kBitsPerPixel = 2;
inline constexpr uint16_t kPixelsPerByte = 8 / kBitsPerPixel;
inline constexpr uint8_t kPixelMask = uint8_t((1u << kBitsPerPixel) - 1);  // a pixel value, 0 to 3

inline constexpr uint16_t kRowBytes = uint16_t(kScreenWidth / kPixelsPerByte);
inline constexpr uint16_t kRowsPerBank = uint16_t(kScreenHeight / kBankCount);

// A bank dump: the four banks one after the other, in bank order.
inline constexpr uint32_t kBankDumpBytes = uint32_t(kBankCount) * kBankBytes;

// The bank row y lies in, and the row's offset inside that bank.
constexpr uint16_t bankOfRow(uint16_t y) { return uint16_t(y & (kBankCount - 1)); }
constexpr uint16_t rowOffset(uint16_t y) { return uint16_t((y / kBankCount) * kRowBytes); }

// The byte of row y's bytes that holds pixel x, and where in it the pixel's
// bits lie: (byte >> pixelShift(x)) & kPixelMask is the pixel value.
constexpr uint16_t byteInRow(uint16_t x) { return uint16_t(x / kPixelsPerByte); }
constexpr uint16_t pixelShift(uint16_t x) {
    return uint16_t((kPixelsPerByte - 1 - x % kPixelsPerByte) * kBitsPerPixel);
}

// Offset in a bank dump of the byte holding pixel (x, y).
constexpr uint32_t bankDumpOffset(uint16_t x, uint16_t y) {
    return uint32_t(bankOfRow(y)) * kBankBytes + rowOffset(y) + byteInRow(x);
}

static_assert((kBankCount & (kBankCount - 1)) == 0, "rows are dealt out to the banks by a mask");
static_assert(kScreenWidth % kPixelsPerByte == 0 && kScreenHeight % kBankCount == 0);
static_assert(uint32_t(kRowsPerBank) * kRowBytes <= kBankBytes, "a bank holds its rows");
static_assert(pixelShift(0) == 6 && pixelShift(3) == 0, "the leftmost pixel is in bits 7-6");

}  // namespace ncr::card
