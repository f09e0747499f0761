// SaveRect, RestoreRect and ReadRows: one screen rectangle copied whole
// bytes at a time to the ScratchBuffer and back, and screen rows delivered
// to the host as one bit per pixel. All three work in device pixels.
#include "frame/operations.h"
#include "raster/frame_buffer.h"

namespace ncr {
namespace {

constexpr uint16_t kScratchBytes = 16384;
constexpr uint16_t kReadRowBytes = 80;

// A screen byte's four pixels as a nibble, leftmost pixel in bit 3; a bit
// is set when its pixel is not 0.
struct NibbleTable {
    uint8_t entry[256];
};

constexpr NibbleTable MakeNibbleTable() {
    NibbleTable t{};
    for (int b = 0; b < 256; ++b) {
        uint8_t n = 0;
        for (int p = 0; p < 4; ++p)
            if (b & (0xC0 >> (2 * p))) n = uint8_t(n | (8 >> p));
        t.entry[b] = n;
    }
    return t;
}

constexpr NibbleTable PixelNibbleTable = MakeNibbleTable();

inline bool HaveScratch() { return deviceInfo.scratchBuffer.segment != 0; }

// Where the binding has loops of its own, the copies and the conversion to
// one bit a pixel are the binding's.
constexpr bool kBindingCopies = platform::kRasterLoops == platform::RasterLoops::Binding;

}  // namespace

void SaveRect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
    // Refused, with nothing written: no buffer, a reversed or off-screen
    // rectangle, or one larger than the buffer.
    if (!HaveScratch()) return;
    if (x2 < x1 || y2 < y1 || x2 >= uint16_t(kScreenWidth) || y2 >= uint16_t(kScreenHeight)) return;
    x1 = uint16_t(x1 & ~3u);
    uint16_t bytesPerRow = uint16_t(((x2 - x1) >> 2) + 1);
    uint16_t rows = uint16_t(y2 - y1 + 1);
    if (uint32_t(bytesPerRow) * rows > kScratchBytes) return;
    state.rectSaved = 0xFF;
    ScreenAddress a = PixelAddress(x1, y1);
    SavedRect& saved = state.savedRect;
    saved.offset = a.offset;
    saved.segment = BankSegmentTable[a.bank];
    saved.bank = a.bank;
    saved.bytesPerRow = bytesPerRow;
    saved.rows = rows;
    FarPtr dest = deviceInfo.scratchBuffer;
    if constexpr (kBindingCopies) {
        platform::videoSaveRows(saved.segment, a.bank, a.offset, bytesPerRow, rows, dest);
        return;
    }
    for (uint16_t r = 0; r < rows; ++r) {
        for (uint16_t k = 0; k < bytesPerRow; ++k) {
            platform::farWrite8(dest, platform::videoRead8(a.video, uint16_t(a.offset + k)));
            dest.offset = uint16_t(dest.offset + 1);
        }
        StepRowDown(a);
    }
}

void RestoreRect() {
    if (state.rectSaved == 0) return;
    state.rectSaved = 0;
    // Released with the buffer, the saved bytes are gone.
    if (!HaveScratch()) return;
    const SavedRect& saved = state.savedRect;
    if constexpr (kBindingCopies) {
        platform::videoRestoreRows(saved.segment, uint8_t(saved.bank & 3), saved.offset, saved.bytesPerRow, saved.rows,
                                   deviceInfo.scratchBuffer);
        return;
    }
    ScreenAddress a{platform::videoBank(saved.segment), saved.offset, uint8_t(saved.bank & 3)};
    FarPtr src = deviceInfo.scratchBuffer;
    for (uint16_t r = 0; r < saved.rows; ++r) {
        for (uint16_t k = 0; k < saved.bytesPerRow; ++k) {
            platform::videoWrite8(a.video, uint16_t(a.offset + k), platform::farRead8(src));
            src.offset = uint16_t(src.offset + 1);
        }
        StepRowDown(a);
    }
}

void ReadRows(uint16_t y, uint16_t count, FarPtr record) {
    // Refused, with neither the record nor the buffer written.
    if (!HaveScratch() || count == 0 || y > uint16_t(deviceInfo.maxY)) return;
    if (uint32_t(count) * kReadRowBytes > kScratchBytes) return;
    platform::farWrite16(record, deviceInfo.scratchBuffer.offset);
    platform::farWrite16(FarOffset(record, 2), deviceInfo.scratchBuffer.segment);
    platform::farWrite16(FarOffset(record, 4), kReadRowBytes);
    uint16_t onScreen = uint16_t(deviceInfo.maxY + 1 - y);
    uint16_t converted = count < onScreen ? count : onScreen;
    FarPtr dest = deviceInfo.scratchBuffer;
    if constexpr (kBindingCopies) {
        platform::videoReadRows(y, converted, uint16_t(count - converted), dest);
        return;
    }
    ScreenAddress a = PixelAddress(0, y);
    for (uint16_t r = 0; r < converted; ++r) {
        uint16_t off = a.offset;
        for (uint16_t k = 0; k < kReadRowBytes; ++k) {
            uint8_t hi = PixelNibbleTable.entry[platform::videoRead8(a.video, off)];
            uint8_t lo = PixelNibbleTable.entry[platform::videoRead8(a.video, uint16_t(off + 1))];
            platform::farWrite8(dest, uint8_t(hi << 4 | lo));
            off = uint16_t(off + 2);
            dest.offset = uint16_t(dest.offset + 1);
        }
        StepRowDown(a);
    }
    // Rows asked for below the screen come as zeros.
    for (uint16_t r = converted; r < count; ++r)
        for (uint16_t k = 0; k < kReadRowBytes; ++k) {
            platform::farWrite8(dest, 0);
            dest.offset = uint16_t(dest.offset + 1);
        }
}

}  // namespace ncr
