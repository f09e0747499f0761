// The card as the PC sees it: its I/O ports (mode control, colour select and
// the index and data ports of a 6845-style CRT controller), and a decoder
// that reads pixel values out of its four video-memory banks. Where the
// banks lie and how a row is packed is card/layout.h.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "card/layout.h"

namespace ncr::pc {

// The card's ports.
inline constexpr uint16_t kCrtcIndexPort = 0x3D4;
inline constexpr uint16_t kCrtcDataPort = 0x3D5;
inline constexpr uint16_t kModeControlPort = 0x3D8;
inline constexpr uint16_t kColorSelectPort = 0x3D9;

// The CRT controller's registers, by index.
enum class Crtc : uint8_t {
    HorizontalTotal,
    HorizontalDisplayed,
    HorizontalSyncPosition,
    SyncWidths,
    VerticalTotal,
    VerticalTotalAdjust,
    VerticalDisplayed,
    VerticalSyncPosition,
    InterlaceMode,
    MaxScanLine,
    CursorStart,
    CursorEnd,
    StartAddressHigh,
    StartAddressLow,
    CursorAddressHigh,
    CursorAddressLow,
    LightPenHigh,
    LightPenLow,
};
inline constexpr int kCrtcRegisterCount = 18;

// The bits each register keeps of a write; the others are not built and
// read as 0.
inline constexpr uint8_t kModeControlMask = 0x7F;  // bit 6 selects the 640x400 mode
inline constexpr uint8_t kColorSelectMask = 0x3F;
inline constexpr uint8_t kCrtcIndexMask = 0x1F;
inline constexpr std::array<uint8_t, kCrtcRegisterCount> kCrtcWriteMask{
    0xFF, 0xFF, 0xFF, 0xFF,  // horizontal total, displayed, sync position; sync widths
    0x7F, 0x1F, 0x7F, 0x7F,  // vertical total, total adjust, displayed, sync position
    0x03, 0x1F, 0x7F, 0x1F,  // interlace mode, maximum scan line, cursor start and end
    0x3F, 0xFF, 0x3F, 0xFF,  // start address, cursor address (high, low)
    0x00, 0x00,              // the light pen latch is not written through the port
};

class Card {
public:
    // The state after power-on: the 80-column text mode.
    Card() = default;

    // A write to a port the card does not decode goes nowhere; a read of
    // one, or of a write-only register, sees the bus float: 0xFF.
    void out(uint16_t port, uint8_t value);
    uint8_t in(uint16_t port) const;

    uint8_t modeControl() const { return modeControl_; }
    uint8_t colorSelect() const { return colorSelect_; }
    uint8_t crtcIndex() const { return crtcIndex_; }
    uint8_t crtc(Crtc r) const { return crtc_[size_t(r)]; }

private:
    struct PortHandler {
        uint16_t port;
        uint8_t (Card::*read)() const;  // nullptr: write-only
        void (Card::*write)(uint8_t value);
    };
    static const PortHandler* handler(uint16_t port);
    static const PortHandler kPortHandlers[];

    void writeCrtcIndex(uint8_t value) { crtcIndex_ = value & kCrtcIndexMask; }
    void writeCrtcData(uint8_t value);
    uint8_t readCrtcData() const;
    void writeModeControl(uint8_t value) { modeControl_ = value & kModeControlMask; }
    void writeColorSelect(uint8_t value) { colorSelect_ = value & kColorSelectMask; }

    uint8_t modeControl_ = 0x29;
    uint8_t colorSelect_ = 0x00;
    uint8_t crtcIndex_ = 0;
    std::array<uint8_t, kCrtcRegisterCount> crtc_{0x71, 0x50, 0x5A, 0x0A, 0x1F, 0x06, 0x19, 0x1C, 0x02,
                                                  0x07, 0x06, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
};

// Pixel values from the card's four banks, wherever their bytes lie: in
// the PC's memory (Machine::screen()) or in a bank dump.
class PixelDecoder {
public:
    // The first byte of each bank, in bank order.
    using Banks = std::array<const uint8_t*, card::kBankCount>;
    explicit PixelDecoder(const Banks& banks) : banks_(banks) {}
    // Over a bank dump of card::kBankDumpBytes bytes; throws
    // std::invalid_argument for one of another size.
    static PixelDecoder ofDump(std::span<const uint8_t> dump);

    // The card::kRowBytes bytes of row y as the card packs them. Both throw
    // std::out_of_range for a place off the screen.
    const uint8_t* row(int y) const;
    // Pixel value (0 to 3) of (x, y).
    int pixel(int x, int y) const;

private:
    Banks banks_;
};

}  // namespace ncr::pc
