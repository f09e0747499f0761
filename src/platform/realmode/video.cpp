// The real-mode binding's line set-up: a line on the screen described as
// the loops of video.S step it.
#include <stddef.h>

#include "card/layout.h"
#include "platform/platform.h"

namespace ncr::platform {
namespace {

// What ncr_video_line reads, field by field at these offsets.
struct VideoLine {
    uint16_t offset;      // the first pixel's byte in its bank
    uint8_t entry;        // 4 * loop + the bank of the first pixel's row
    uint8_t unused;
    uint8_t bits;         // the first pixel's mask and the pattern
    uint8_t mask;         // the first pixel's mask
    uint16_t count;       // pixels
    int32_t decision;     // the decision less twice the minor length
    int32_t minorTwice;   // twice the minor length
    int32_t majorTwice;   // twice the major length
    uint8_t keep;         // dashed: ANDed before the bits are XORed
    uint8_t dash;         // dashed: bit i (mod 8) set: pixel i is drawn
};
static_assert(offsetof(VideoLine, entry) == 2 && offsetof(VideoLine, bits) == 4 &&
              offsetof(VideoLine, count) == 6 && offsetof(VideoLine, decision) == 8 &&
              offsetof(VideoLine, majorTwice) == 16 && offsetof(VideoLine, keep) == 20);

extern "C" __attribute__((regparm(3))) void ncr_video_line(const VideoLine* line);

// The loops' shapes: x-major going down or up, y-major going right or left.
enum : uint8_t { kXDown, kXUp, kYRight, kYLeft };

}  // namespace

void drawLine(const LineSteps& s, uint8_t pattern, uint8_t loop) {
    const uint8_t shape = s.xMajor ? (s.minorBack ? kXUp : kXDown) : (s.minorBack ? kYLeft : kYRight);
    VideoLine line;
    line.offset = uint16_t(card::rowOffset(uint16_t(s.y)) + (uint16_t(s.x) >> 2));
    line.entry = uint8_t(4 * (4 * shape + loop) + (s.y & 3));
    // Two on, two off from the first pixel's place in the dash.
    line.dash = uint8_t(0x33 >> s.dashPhase | 0x33 << (8 - s.dashPhase));
    line.mask = uint8_t(0xC0 >> 2 * (s.x & 3));
    line.bits = uint8_t(line.mask & pattern);
    // ORed, the bits are cleared first so that the XOR sets them.
    line.keep = loop & 1 ? 0xFF : uint8_t(~line.bits);
    line.count = s.count;
    line.decision = s.decision - s.minorTwice;
    line.minorTwice = s.minorTwice;
    line.majorTwice = s.majorTwice;
    ncr_video_line(&line);
}

}  // namespace ncr::platform
