// Two screens compared pixel by pixel: how many pixels differ, where, and a
// picture that marks them (`ncr640 diff`).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/png.h"

namespace ncr::host {

struct ScreenDifference {
    uint32_t pixels = 0;              // pixels whose values differ
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // their bounding box, inclusive, when there are any
    uint32_t offScreenBytes = 0;      // differing bank bytes that hold no pixel
    // A bank dump of marks: kMarkSame0, kMarkSame or kMarkDiffers per pixel.
    std::vector<uint8_t> marks;
};

inline constexpr uint8_t kMarkSame0 = 0;     // equal, value 0
inline constexpr uint8_t kMarkSame = 1;      // equal, another value
inline constexpr uint8_t kMarkDiffers = 2;
// How the marks are shown: black, dark grey, red (and white, unused).
inline constexpr Palette kMarkPalette{{{0x00, 0x00, 0x00}, {0x50, 0x50, 0x50}, {0xFF, 0x20, 0x20}, {0xFF, 0xFF, 0xFF}}};

// Compares two bank dumps (card::kBankDumpBytes each). Throws
// std::invalid_argument for a dump of another size.
ScreenDifference compareScreens(std::span<const uint8_t> a, std::span<const uint8_t> b);

}  // namespace ncr::host
