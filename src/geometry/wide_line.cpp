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

struct Corners {
    int16_t ax, ay, bx, by, cx, cy, dx, dy;
};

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
    const EdgeList list = PlanEdgeList();
    const int16_t w = int16_t(width | 1);
    // A negative width has no rectangle; only the pen moves.
    if (w < 0) {
        state.penX = x2;
        state.penY = y2;
        return;
    }
    const int16_t h = int16_t(w >> 1);
    const uint8_t how = uint8_t(mode);
    const int16_t dx = sub16(x2, x1), dy = sub16(y2, y1);
    const bool axisParallel = dy == 0 || dx == 0;
    bool diagonal = false;
    int16_t ox = 0, oy = 0;
    Corners c;
    if (dy == 0) {
        c = Corners{x1, add16(y1, h), x1, sub16(y1, h), x2, add16(y1, h), x2, sub16(y1, h)};
    } else if (dx == 0) {
        c = Corners{sub16(x1, h), y1, add16(x1, h), y1, sub16(x1, h), y2, add16(x1, h), y2};
    } else {
        uint16_t adx = uint16_t(Abs32(dx)), ady = uint16_t(Abs32(dy));
        if (adx == ady) {
            diagonal = true;
            uint16_t k = uint16_t((uint32_t(uint16_t(w)) * 7071u + 5000u) / 10000u);
            int16_t o = int16_t(k >> 1);
            ox = dy > 0 ? o : int16_t(-o);
            oy = dx >= 0 ? int16_t(-o) : o;
        } else {
            uint16_t s = WideLineLength(dx, dy);
            int16_t qy = HalfWidthShare(uint16_t(w), ady, s);
            int16_t qx = HalfWidthShare(uint16_t(w), adx, s);
            ox = dy > 0 ? qy : int16_t(-qy);
            oy = dx > 0 ? int16_t(-qx) : qx;
        }
        c = Corners{add16(x1, ox), add16(y1, oy), sub16(x1, ox), sub16(y1, oy),
                    add16(x2, ox), add16(y2, oy), sub16(x2, ox), sub16(y2, oy)};
        int16_t minX = c.ax, maxX = c.ax, minY = c.ay, maxY = c.ay;
        const int16_t xs[3] = {c.bx, c.cx, c.dx}, ys[3] = {c.by, c.cy, c.dy};
        for (int i = 0; i < 3; ++i) {
            if (xs[i] < minX) minX = xs[i];
            if (xs[i] > maxX) maxX = xs[i];
            if (ys[i] < minY) minY = ys[i];
            if (ys[i] > maxY) maxY = ys[i];
        }
        if (minX > state.clipX2 || maxX < state.clipX1 || minY > list.lastRow ||
            maxY < state.clipY1) {
            state.penX = x2;
            state.penY = y2;
            return;
        }
    }

    if (how == 0) {
        Line(c.ax, c.ay, c.bx, c.by);
        Line(c.ax, c.ay, c.cx, c.cy);
        Line(c.dx, c.dy, c.bx, c.by);
        Line(c.dx, c.dy, c.cx, c.cy);
    } else {
        if (axisParallel) {
            FillRect(c.ax < c.dx ? c.ax : c.dx, c.ay < c.dy ? c.ay : c.dy,
                     c.ax < c.dx ? c.dx : c.ax, c.ay < c.dy ? c.dy : c.ay);
        } else if (diagonal) {
            DiagonalFill(x1, y1, x2, y2, ox, oy);
        } else if (ClearEdgeList(list)) {
            TraceEdge(list, c.ax, c.ay, c.cx, c.cy);
            TraceEdge(list, c.ax, c.ay, c.bx, c.by);
            TraceEdge(list, c.bx, c.by, c.dx, c.dy);
            TraceEdge(list, c.cx, c.cy, c.dx, c.dy);
            FillEdgeRows(list);
        }
        // Round caps: filled circles whose radius Ellipse counts in device pixels.
        int16_t r = int16_t(uint16_t(w) >> 1);
        if (how == 2 && r >= 2) {
            Ellipse(x2, y2, r, r, 1);
            Ellipse(x1, y1, r, r, 1);
        }
    }
    state.penX = x2;
    state.penY = y2;
}

void WideLineBy(int16_t dx, int16_t dy, int16_t width, uint16_t mode) {
    int16_t x = state.penX, y = state.penY;
    WideLine(x, y, add16(x, dx), add16(y, dy), width, mode);
}

}  // namespace ncr
