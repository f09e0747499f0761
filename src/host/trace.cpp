/*
 * Formats the native driver's current pen, clip window, origin, zoom, colour and write mode as one
 * line, without changing them.
 */
#include "host/trace.h"

#include "card/layout.h"
#include "state/driver_state.h"

namespace ncr::host {

std::string nativeStateLine() {
    auto pair = [](int16_t a, int16_t b) { return std::to_string(a) + "," + std::to_string(b); };
    // Or is tested first, so equal colour map entries 1 and 15 read as highlight only under
    // another combine operation.
    const char* mode = color.combineOp == CombineOp::Or ? "OR"
                       // Highlight mode is XOR with every non-zero index on the highlight code.
                       : color.colorMap[1] == color.colorMap[15] ? "highlight"
                                                                 : "XOR";
    // Only the pattern bits under kPixelMask are shown as the pixel.
    return "pen " + pair(state.penX, state.penY) + "  clip " + pair(state.clipX1, state.clipY1) + ".." +
           pair(state.clipX2, state.clipY2) + "  origin " + pair(state.originX, state.originY) + "  zoom " +
           std::to_string(state.zoom) + "  colour code " + std::to_string(state.colorCode) + " (pixel " +
           std::to_string(color.colorPattern & card::kPixelMask) + ")  mode " + mode;
}

}  // namespace ncr::host
