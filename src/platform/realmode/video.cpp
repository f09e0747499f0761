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
    uint8_t dash;         // bit i (mod 8) set: pixel i is drawn
    uint8_t bits;         // the first pixel's mask and the pattern
    uint8_t mask;         // the first pixel's mask
    uint16_t count;       // pixels
    int16_t decision;     // the decision less twice the minor length
    uint16_t minorTwice;  // twice the minor length
    uint16_t majorTwice;  // twice the major length
};
static_assert(offsetof(VideoLine, entry) == 2 && offsetof(VideoLine, bits) == 4 &&
              offsetof(VideoLine, count) == 6 && offsetof(VideoLine, majorTwice) == 12);

extern "C" __attribute__((regparm(3))) void ncr_video_line(const VideoLine* line);

// The loops' shapes: x-major going down or up, y-major going right or left.
enum : uint8_t { kXDown, kXUp, kYRight, kYLeft };

}  // namespace

void drawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t pattern, uint8_t loop) {
    int16_t dx = int16_t(x2 - x1), dy = int16_t(y2 - y1);
    const int16_t adx = dx < 0 ? int16_t(-dx) : dx, ady = dy < 0 ? int16_t(-dy) : dy;
    const bool xMajor = adx >= ady;
    // From the left end (x-major) or the upper end (y-major).
    if (xMajor ? dx < 0 : dy < 0) {
        x1 = x2;
        y1 = y2;
        dx = int16_t(-dx);
        dy = int16_t(-dy);
    }
    const uint8_t shape = xMajor ? (dy < 0 ? kXUp : kXDown) : (dx < 0 ? kYLeft : kYRight);
    const int16_t major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
    VideoLine line;
    line.offset = uint16_t(card::rowOffset(uint16_t(y1)) + (uint16_t(x1) >> 2));
    line.entry = uint8_t(4 * (4 * shape + loop) + (y1 & 3));
    line.dash = 0x33;
    line.mask = uint8_t(0xC0 >> 2 * (x1 & 3));
    line.bits = uint8_t(line.mask & pattern);
    line.count = uint16_t(major + 1);
    line.decision = int16_t(-major);
    line.minorTwice = uint16_t(2 * minor);
    line.majorTwice = uint16_t(2 * major);
    ncr_video_line(&line);
}

}  // namespace ncr::platform
