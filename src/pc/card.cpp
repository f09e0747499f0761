/*
 * Routes port accesses through a small table of member functions and turns packed video memory
 * into pixel values. Card::out and Card::in both look the port up with handler; the controller's
 * data port acts on whichever register the last index write chose, so the index must be written
 * first. PixelDecoder holds just pointers to the banks and works out the place of a pixel at each
 * request.
 */
#include "pc/card.h"

#include <stdexcept>
#include <string>

namespace ncr::pc {

// ---- Ports ------------------------------------------------------------------

const Card::PortHandler Card::kPortHandlers[] = {
    {kCrtcIndexPort, nullptr, &Card::writeCrtcIndex},
    {kCrtcDataPort, &Card::readCrtcData, &Card::writeCrtcData},
    {kModeControlPort, nullptr, &Card::writeModeControl},
    {kColorSelectPort, nullptr, &Card::writeColorSelect},
};

const Card::PortHandler* Card::handler(uint16_t port) {
    for (const PortHandler& h : kPortHandlers)
        if (h.port == port) return &h;
    return nullptr;
}

void Card::out(uint16_t port, uint8_t value) {
    if (const PortHandler* h = handler(port)) (this->*h->write)(value);
}

uint8_t Card::in(uint16_t port) const {
    const PortHandler* h = handler(port);
    return h && h->read ? (this->*h->read)() : 0xFF;
}

// The index selects one of 32; only the first 18 exist, the rest float.
void Card::writeCrtcData(uint8_t value) {
    // With index 4 the mask is 0x7F, so a write of 0xFF is kept, and read back, as 0x7F.
    if (crtcIndex_ < kCrtcRegisterCount) crtc_[crtcIndex_] = value & kCrtcWriteMask[crtcIndex_];
}

uint8_t Card::readCrtcData() const { return crtcIndex_ < kCrtcRegisterCount ? crtc_[crtcIndex_] : 0xFF; }

// ---- Video memory as pixels -----------------------------------------------------

PixelDecoder PixelDecoder::ofDump(std::span<const uint8_t> dump) {
    if (dump.size() != card::kBankDumpBytes)
        throw std::invalid_argument("a bank dump is " + std::to_string(card::kBankDumpBytes) +
                                    " bytes, not " + std::to_string(dump.size()));
    Banks banks;
    // The decoder keeps these pointers and copies no bytes, so the dump must outlive it.
    for (uint16_t b = 0; b < card::kBankCount; ++b) banks[b] = dump.data() + uint32_t(b) * card::kBankBytes;
    return PixelDecoder(banks);
}

const uint8_t* PixelDecoder::row(int y) const {
    // Checked before the cast to uint16_t, which would turn -65536 into row 0.
    if (y < 0 || y >= card::kScreenHeight) throw std::out_of_range("row " + std::to_string(y) + " is off the screen");
    return banks_[card::bankOfRow(uint16_t(y))] + card::rowOffset(uint16_t(y));
}

int PixelDecoder::pixel(int x, int y) const {
    if (x < 0 || x >= card::kScreenWidth)
        throw std::out_of_range("column " + std::to_string(x) + " is off the screen");
    return (row(y)[card::byteInRow(uint16_t(x))] >> card::pixelShift(uint16_t(x))) & card::kPixelMask;
}

}  // namespace ncr::pc
