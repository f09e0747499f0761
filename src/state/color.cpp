// Colour selection and the three write modes. The mode decides CombineOp
// once; the raster routines pick their OR or XOR variant from it per call.
#include "frame/operations.h"
#include "state/driver_state.h"

namespace ncr {
namespace {

constexpr uint8_t ColorMapBackup[16] = {0x00, 0x02, 0x02, 0x02, 0x04, 0x04, 0x06, 0x06,
                                        0x06, 0x02, 0x02, 0x02, 0x04, 0x04, 0x06, 0x06};
constexpr uint8_t ColorPatternTable[7] = {0x00, 0x55, 0x55, 0xAA, 0xAA, 0xFF, 0xFF};
constexpr uint8_t kHighlightCode = ColorMapBackup[15];

void SelectMode(CombineOp op) {
    platform::disableInterrupts();
    for (int i = 0; i < 16; ++i) color.colorMap[i] = ColorMapBackup[i];
    color.combineOp = op;
    platform::enableInterrupts();
}

}  // namespace

uint8_t GetColor() { return state.colorCode; }

void SetColor(uint16_t index) {
    uint8_t i = uint8_t(index);
    if (i > 15) return;
    state.colorCode = color.colorMap[i];
    // The maps hold only codes 0 to 6; guard the table all the same.
    color.colorPattern = state.colorCode < 7 ? ColorPatternTable[state.colorCode] : 0xFF;
}

void SetNormalMode() { SelectMode(CombineOp::Or); }

void SetXorMode() { SelectMode(CombineOp::Xor); }

void SetHighlightMode() {
    platform::disableInterrupts();
    for (int i = 1; i < 16; ++i) color.colorMap[i] = kHighlightCode;
    color.colorPattern = ColorPatternTable[kHighlightCode];
    color.combineOp = CombineOp::Xor;
    platform::enableInterrupts();
}

}  // namespace ncr
