// ThickLine and ThickLineBy: a segment three device pixels thick, drawn as
// the line itself and its two neighbours one device pixel to either side;
// a plain line above zoom 2.
#include "frame/operations.h"
#include "state/driver_state.h"
#include "state/wrap16.h"

namespace ncr {
namespace {

// End offsets of the two displaced lines, host units: line a from
// P1 + (sa x, sa y) to P2 + (ea x, ea y), line b likewise.
struct ThickOffsets {
    int16_t sax, say, eax, eay, sbx, sby, ebx, eby;
};

constexpr ThickOffsets ThickLineOffsets[8] = {
    {0, -1, 0, -1, 0, 1, 0, 1},   // shallow, zoom 1
    {-1, 0, -1, 0, 1, 0, 1, 0},   // steep
    {-1, 0, 0, -1, 0, 1, 1, 0},   // 45 degrees, opposite signs
    {0, -1, 1, 0, -1, 0, 0, 1},   // 45 degrees, same sign
    {0, -2, 0, -2, 0, 2, 0, 2},   // the same at zoom 2
    {-2, 0, -2, 0, 2, 0, 2, 0},
    {-2, 0, 0, -2, 0, 2, 2, 0},
    {0, -2, 2, 0, -2, 0, 0, 2},
};

}  // namespace

void ThickLineBy(int16_t dx, int16_t dy) {
    uint16_t zoom = state.zoom;
    if (zoom > 2) {
        LineBy(dx, dy);
        return;
    }
    int16_t z = int16_t(zoom);
    int16_t x = state.penX, y = state.penY;
    if (dx == 0) {
        MoveTo(sub16(x, z), y);
        LineBy(0, dy);
        MoveTo(add16(x, z), add16(y, dy));
        LineBy(0, sub16(0, dy));
        MoveTo(x, y);
        LineBy(0, dy);
        return;
    }
    if (dy == 0) {
        MoveTo(x, sub16(y, z));
        LineBy(dx, 0);
        MoveTo(add16(x, dx), add16(y, z));
        LineBy(sub16(0, dx), 0);
        MoveTo(x, y);
        LineBy(dx, 0);
        return;
    }
    int32_t ax = Abs32(dx), ay = Abs32(dy);
    int row = ax > ay ? 0 : ax < ay ? 1 : ((dx < 0) != (dy < 0)) ? 2 : 3;
    if (zoom != 1) row += 4;
    const ThickOffsets& o = ThickLineOffsets[row];
    int16_t x2 = add16(x, dx), y2 = add16(y, dy);
    Line(add16(x, o.sax), add16(y, o.say), add16(x2, o.eax), add16(y2, o.eay));
    Line(add16(x, o.sbx), add16(y, o.sby), add16(x2, o.ebx), add16(y2, o.eby));
    Line(x, y, x2, y2);
}

void ThickLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    MoveTo(x1, y1);
    ThickLineBy(sub16(x2, x1), sub16(y2, y1));
}

}  // namespace ncr
