// The fixed header at the start of the driver image, which the host reads
// directly: a near jump to LinkEntry, a far pointer to the card name, the
// banner, ten far-return stubs and the OperationTable.
#pragma once

#include <stdint.h>

namespace ncr {

constexpr uint16_t kHeaderJump = 0x0000;         // 3-byte near jump to LinkEntry
constexpr uint16_t kHeaderCardName = 0x0003;     // offset word, then segment word (fixed up)
constexpr uint16_t kHeaderBanner = 0x0007;       // 80 bytes ending CR LF '$'
constexpr uint16_t kHeaderStubs = 0x0057;        // ten far returns
constexpr uint16_t kOperationTableOffset = 0x0073;
constexpr uint16_t kLinkEntryOffset = 0x00DB;
constexpr int kSlotCount = 52;
constexpr int kBannerLength = 80;

// The banner: the notice the driver prints when it links.
constexpr char kBanner[kBannerLength + 1] =
    "ncr640 display driver for 640x400 4-colour graphics, version 1.00            \r\n$";
static_assert(kBanner[kBannerLength - 1] == '$' && kBanner[kBannerLength] == 0,
              "the banner fills its 80 bytes exactly");

// Far returns discarding 0, 2, 4, ..., 18 bytes: RETF at 0x57, then RETF n.
constexpr uint16_t StubOffset(int argumentBytes) {
    return argumentBytes == 0 ? kHeaderStubs : uint16_t(kHeaderStubs + 1 + 3 * (argumentBytes / 2 - 1));
}
static_assert(StubOffset(18) + 3 == kOperationTableOffset);
static_assert(kOperationTableOffset + 2 * kSlotCount == kLinkEntryOffset);

// LinkRecord fields.
constexpr uint16_t kLinkCode = 0;
constexpr uint16_t kLinkTableOffset = 2;
constexpr uint16_t kLinkTableSegment = 4;
constexpr uint16_t kLinkMagic = 6;
constexpr uint16_t kLinkColorCount = 8;

constexpr uint16_t kMagicQuiet = 0xA55A;  // no resize, no banner
constexpr uint16_t kMagicLoud = 0xA55B;

}  // namespace ncr
