/*
 * Walks both bank dumps pixel by pixel, building a mark dump in the same layout along with the
 * count and bounding box, then compares the bytes past the rows raw.
 */
#include "host/diff.h"

#include <algorithm>

#include "card/layout.h"
#include "pc/card.h"

namespace ncr::host {

ScreenDifference compareScreens(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    const pc::PixelDecoder left = pc::PixelDecoder::ofDump(a), right = pc::PixelDecoder::ofDump(b);
    ScreenDifference d;
    d.marks.assign(card::kBankDumpBytes, 0);
    // The box starts inside out, so the first differing pixel sets all four sides.
    d.x1 = card::kScreenWidth;
    d.y1 = card::kScreenHeight;
    d.x2 = d.y2 = -1;
    for (uint16_t y = 0; y < uint16_t(card::kScreenHeight); ++y) {
        for (uint16_t x = 0; x < uint16_t(card::kScreenWidth); ++x) {
            const int p = left.pixel(x, y), q = right.pixel(x, y);
            const uint8_t mark = p != q ? kMarkDiffers : p != 0 ? kMarkSame : kMarkSame0;
            // ORed into zeroed bytes to keep neighbouring marks: kMarkDiffers at shift 4 adds
            // 0x20.
            d.marks[card::bankDumpOffset(x, y)] |= uint8_t(mark << card::pixelShift(x));
            if (p == q) continue;
            ++d.pixels;
            d.x1 = std::min<int>(d.x1, x);
            d.x2 = std::max<int>(d.x2, x);
            d.y1 = std::min<int>(d.y1, y);
            d.y2 = std::max<int>(d.y2, y);
        }
    }
    // The bytes after each bank's rows belong to no pixel.
    for (uint32_t bank = 0; bank < card::kBankCount; ++bank)
        for (uint32_t i = uint32_t(card::kRowsPerBank) * card::kRowBytes; i < card::kBankBytes; ++i)
            d.offScreenBytes += a[bank * card::kBankBytes + i] != b[bank * card::kBankBytes + i];
    // Replaces the inside-out box; a lone difference at (0, 0) gives the same zeros, so only
    // pixels tells them apart.
    if (d.pixels == 0) d.x1 = d.y1 = d.x2 = d.y2 = 0;
    return d;
}

}  // namespace ncr::host
