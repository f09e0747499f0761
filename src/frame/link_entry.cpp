// LinkEntry: fills in the host's LinkRecord with the OperationTable's far
// address, optionally trims the driver's block and prints the banner, and
// returns the driver's resident size in paragraphs.
#include "frame/image_header.h"
#include "frame/operations.h"
#include "state/driver_state.h"

namespace ncr {

uint16_t LinkEntry(FarPtr record) {
    auto field = [&](uint16_t offset) { return FarOffset(record, offset); };
    uint16_t magic = platform::farRead16(field(kLinkMagic));
    if (magic == kMagicQuiet || magic == kMagicLoud)
        platform::farWrite16(field(kLinkColorCount), uint16_t(deviceInfo.colorCount));
    // Whole code paragraphs, the data segment up to its last byte, one spare.
    uint16_t paragraphs =
        uint16_t(platform::imageCodeParagraphs() + platform::imageDataLastOffset() / 16 + 2);
    uint16_t code = platform::codeSegment();
    if (magic != kMagicQuiet) {
        platform::dosResize(code, paragraphs);
        platform::dosPrint(FarPtr{kHeaderBanner, code});
    }
    platform::farWrite16(field(kLinkCode), 13);
    platform::farWrite16(field(kLinkTableSegment), code);
    platform::farWrite16(field(kLinkTableOffset), kOperationTableOffset);
    return paragraphs;
}

}  // namespace ncr
