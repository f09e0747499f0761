// Wide lines: a segment with a width, drawn as the rectangle around it,
// outlined, filled, or filled with round caps. Axis-parallel fills are host
// rectangles, 45-degree fills a set of parallel lines, all other slopes a
// scan fill through the EdgeList.
#include "geometry/wide_line.h"

#include "frame/operations.h"
#include "geometry/scan_fill.h"
#include "raster/line_raster.h"
#include "state/mapping.h"
#include "state/wrap16.h"

namespace ncr {
namespace {

// q(d) of the offset vector: w * d / s rounded to nearest (halves up), then
// halved by a shift. The remainder is compared exactly in 32 bits.
int16_t HalfWidthShare(uint16_t w, uint16_t d, uint16_t s) {
    uint32_t product = uint32_t(w) * d;
    uint32_t q = product / s;
    if (2 * (product % s) >= s) ++q;
    return int16_t(uint16_t(q) >> 1);
}

// The rectangle's sides as pairs of corners (A, B, C, D = 0 to 3), a nibble
// each, the first pair in the lowest byte: the outline draws A-B, A-C, D-B,
// D-C, the scan fill traces A-C, A-B, B-D, C-D.
constexpr uint32_t kOutlineSides = 0x2313'2010;
constexpr uint32_t kTracedSides = 0x3231'1020;

// The diagonal fill: pairs of parallel lines stepping in from the offset
// lines to the centre, then the centre line itself.
void DiagonalFill(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t ox, int16_t oy) {
    int16_t sx = int16_t(ox > 0 ? -1 : ox < 0 ? 1 : 0);
    int16_t sy = int16_t(oy > 0 ? -1 : oy < 0 ? 1 : 0);
    int16_t u = ox, v = oy;
    do {
        Line(sub16(x1, u), sub16(sub16(y1, v), sy), sub16(sub16(x2, u), sx), sub16(y2, v));
        Line(sub16(x1, u), sub16(y1, v), sub16(x2, u), sub16(y2, v));
        Line(add16(add16(x1, u), sx), add16(y1, v), add16(x2, u), add16(add16(y2, v), sy));
        Line(add16(x1, u), add16(y1, v), add16(x2, u), add16(y2, v));
        u = add16(u, sx);
        v = add16(v, sy);
    } while (v != 0);
    Line(x1, y1, x2, y2);
}

}  // namespace

uint16_t WideLineLength(int16_t dx, int16_t dy) {
    uint32_t a = uint32_t(Abs32(dx)), b = uint32_t(Abs32(dy));
    if (a > b) {
        uint32_t t = a; a = b; b = t;
    }
    uint32_t v = a * a + b * b;
    uint32_t g = b;
    for (int round = 0; round < 8; ++round) {
        if (g == 0) g = 1;
        uint32_t q = v / g;
        if (2 * (v % g) >= g) ++q;
        uint32_t next = ((g + q) >> 1) & 0xFFFF;
        if (next == g) break;
        g = next;
    }
    return uint16_t(g == 0 ? 1 : g);
}

void WideLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t width, uint16_t mode) {
    const int16_t w = int16_t(width | 1);
    const uint8_t how = uint8_t(mode);
    const int16_t h = int16_t(w >> 1);
    const int16_t dx = sub16(x2, x1), dy = sub16(y2, y1);
    // The offset (ox, oy) from each end to the corners: A = P1 + o, B = P1 - o,
    // C = P2 + o, D = P2 - o. A horizontal or vertical segment takes the
    // half-width across it.
    int16_t ox = 0, oy = h;
    const bool axisParallel = dy == 0 || dx == 0;
    const bool diagonal = !axisParallel && Abs32(dx) == Abs32(dy);
    const EdgeList list = PlanEdgeList();
    // A negative width has no rectangle; only the pen moves.
    if (w < 0) goto done;
    if (dy != 0 && dx == 0) {
        ox = int16_t(-h);
        oy = 0;
    } else if (diagonal) {
        uint16_t k = uint16_t((uint32_t(uint16_t(w)) * 7071u + 5000u) / 10000u);
        int16_t o = int16_t(k >> 1);
        ox = dy > 0 ? o : int16_t(-o);
        oy = dx >= 0 ? int16_t(-o) : o;
    } else if (!axisParallel) {
        uint16_t s = WideLineLength(dx, dy);
        int16_t qy = HalfWidthShare(uint16_t(w), uint16_t(Abs32(dy)), s);
        int16_t qx = HalfWidthShare(uint16_t(w), uint16_t(Abs32(dx)), s);
        ox = dy > 0 ? qy : int16_t(-qy);
        oy = dx > 0 ? int16_t(-qx) : qx;
    }
    {
        const int16_t cx[4] = {add16(x1, ox), sub16(x1, ox), add16(x2, ox), sub16(x2, ox)};
        const int16_t cy[4] = {add16(y1, oy), sub16(y1, oy), add16(y2, oy), sub16(y2, oy)};
        if (!axisParallel) {
            int16_t minX = cx[0], maxX = cx[0], minY = cy[0], maxY = cy[0];
            for (int i = 1; i < 4; ++i) {
                if (cx[i] < minX) minX = cx[i];
                if (cx[i] > maxX) maxX = cx[i];
                if (cy[i] < minY) minY = cy[i];
                if (cy[i] > maxY) maxY = cy[i];
            }
            if (minX > state.clipX2 || maxX < state.clipX1 || minY > list.lastRow || maxY < state.clipY1)
                goto done;
        }
        if (how == 0) {
            for (uint32_t sides = kOutlineSides; sides != 0; sides >>= 8)
                Line(cx[sides & 3], cy[sides & 3], cx[sides >> 4 & 3], cy[sides >> 4 & 3]);
            goto done;
        }
        if (axisParallel) {
            FillRect(cx[0] < cx[3] ? cx[0] : cx[3], cy[0] < cy[3] ? cy[0] : cy[3],
                     cx[0] < cx[3] ? cx[3] : cx[0], cy[0] < cy[3] ? cy[3] : cy[0]);
        } else if (diagonal) {
            DiagonalFill(x1, y1, x2, y2, ox, oy);
        } else if (ClearEdgeList(list)) {
            for (uint32_t sides = kTracedSides; sides != 0; sides >>= 8)
                TraceEdge(list, cx[sides & 3], cy[sides & 3], cx[sides >> 4 & 3], cy[sides >> 4 & 3]);
            FillEdgeRows(list);
        }
    }
    // Round caps: filled circles whose radius Ellipse counts in device pixels.
    if (how == 2 && h >= 2) {
        Ellipse(x2, y2, h, h, 1);
        Ellipse(x1, y1, h, h, 1);
    }
done:
    state.penX = x2;
    state.penY = y2;
}

void WideLineBy(int16_t dx, int16_t dy, int16_t width, uint16_t mode) {
    int16_t x = state.penX, y = state.penY;
    WideLine(x, y, add16(x, dx), add16(y, dy), width, mode);
}

}  // namespace ncr
