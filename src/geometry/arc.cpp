// Thick arcs: the part of a ring between two rays from the centre, lying
// wholly on one side of the centre's vertical line, so that every row of it
// is one span. The outline (two straight end caps, two circle pieces) is
// traced into the EdgeList in host units, then each row is drawn as a line.
#include "geometry/arc_math.h"

#include "frame/operations.h"
#include "geometry/scan_fill.h"
#include "state/mapping.h"
#include "state/wrap16.h"

namespace ncr {
namespace {

inline uint32_t Square(int16_t v) { return uint32_t(int32_t(v) * int32_t(v)); }

// The traced outline: offsets from the centre go into the list as host points.
struct ArcTrace {
    const EdgeList& list;
    int16_t cx, cy;
    bool right;

    void addPoint(int16_t x, int16_t y) const { AddEdgePoint(list, add16(cx, x), add16(cy, y)); }

    // The x offset of the circle of radius rho on row y, on the arc's side.
    int16_t circleX(uint32_t rhoSquared, int16_t y) const {
        uint16_t x = ArcSquareRoot(rhoSquared - Square(y));
        return right ? int16_t(x) : int16_t(uint16_t(0u - x));
    }

    // T(n, d) of the interpolation: truncated toward zero, d > 0. The product
    // wraps rather than overflows for ends beyond the value limits.
    static int16_t Interpolate(int32_t steps, int32_t delta, int32_t d) {
        int32_t n = int32_t(uint32_t(steps) * uint32_t(delta) + uint32_t(d >> 1));
        return int16_t(n / d);
    }

    void edge(int16_t xa, int16_t ya, int16_t xb, int16_t yb) const {
        int32_t lx = int32_t(xb) - xa, ly = int32_t(yb) - ya;
        if ((lx < 0 ? -lx : lx) <= (ly < 0 ? -ly : ly)) {
            if (yb < ya) {
                Swap(xa, xb);
                Swap(ya, yb);
            }
            int32_t dx = int32_t(xb) - xa, dy = int32_t(yb) - ya;
            if (dy == 0) dy = 1;
            for (int32_t y = ya; y <= yb; ++y)
                addPoint(add16(xa, Interpolate(y - ya, dx, dy)), int16_t(y));
            return;
        }
        if (xb < xa) {
            Swap(xa, xb);
            Swap(ya, yb);
        }
        int32_t dx = int32_t(xb) - xa, dy = int32_t(yb) - ya;
        for (int32_t x = xa; x <= xb; ++x)
            addPoint(int16_t(x), add16(ya, Interpolate(x - xa, dy, dx)));
    }

    void circle(int16_t ya, int16_t yb, int16_t rho) const {
        if (yb < ya) {
            Swap(ya, yb);
        }
        uint32_t rhoSquared = uint32_t(rho) * uint32_t(rho);
        for (int32_t y = ya; y <= yb; ++y) addPoint(circleX(rhoSquared, int16_t(y)), int16_t(y));
    }
};

struct ArcEnd {
    int16_t x, y;
};

// Where the ray of vector (ux, uy), of length len, meets the circle of radius rho.
ArcEnd EndOnCircle(const ArcTrace& t, int16_t uy, uint16_t len, int16_t rho) {
    int16_t y = RoundedScale(uy, uint16_t(rho), len);
    return ArcEnd{t.circleX(uint32_t(rho) * uint32_t(rho), y), y};
}

}  // namespace

uint16_t ArcSquareRoot(uint32_t n) {
    uint16_t g;
    if (n >= 65536u) {
        g = 32768;
    } else {
        int16_t v = int16_t(uint16_t(n));
        g = v >= 16384 ? 128 : v >= 1024 ? 32 : v >= 64 ? 8 : 2;
    }
    uint16_t next = g;
    for (int round = 0; round < 14; ++round) {
        // A 16-bit quotient; the sum keeps its carry through the shift.
        uint16_t q = uint16_t(n / g);
        next = uint16_t((uint32_t(q) + g + 1) >> 1);
        if (next == 0) next = 1;
        if (next == g) break;
        g = next;
    }
    return next;
}

int16_t RoundedScale(int16_t a, uint16_t b, uint16_t c) {
    bool negative = a < 0;
    uint32_t m = negative ? uint32_t(-int32_t(a)) : uint32_t(a);
    uint16_t q = uint16_t(2u * m * b / c);
    uint16_t result = uint16_t((uint32_t(q) + 1) >> 1);
    return negative ? int16_t(uint16_t(0u - result)) : int16_t(result);
}

void DrawArc(int16_t cx, int16_t cy, int16_t sx, int16_t sy, int16_t ex, int16_t ey, int16_t r,
             int16_t w) {
    w = int16_t(w | 1);
    if (r <= 0) return;
    const int16_t outer = add16(r, sub16(w, 1));
    if (outer <= 0) return;
    if (sub16(cx, outer) > state.clipX2 || add16(cx, outer) < state.clipX1 ||
        sub16(cy, outer) > state.clipY2 || add16(cy, outer) < state.clipY1)
        return;
    const int16_t u1x = sub16(sx, cx), u1y = sub16(sy, cy);
    const int16_t u2x = sub16(ex, cx), u2y = sub16(ey, cy);
    bool right;
    if (u1x > 0) {
        if (u2x < 0) return;
        right = true;
    } else if (u1x < 0) {
        if (u2x > 0) return;
        right = false;
    } else if (u2x != 0) {
        right = u2x > 0;
    } else {
        right = !(u1y > u2y);
    }

    const EdgeList list = PlanEdgeList();
    const ArcTrace trace{list, cx, cy, right};
    const uint16_t len1 = ArcSquareRoot(Square(u1x) + Square(u1y));
    const uint16_t len2 = ArcSquareRoot(Square(u2x) + Square(u2y));
    const ArcEnd innerStart = EndOnCircle(trace, u1y, len1, r);
    const ArcEnd innerEnd = EndOnCircle(trace, u2y, len2, r);
    const ArcEnd outerStart = EndOnCircle(trace, u1y, len1, outer);
    const ArcEnd outerEnd = EndOnCircle(trace, u2y, len2, outer);

    if (!ClearEdgeList(list)) return;
    trace.edge(innerStart.x, innerStart.y, outerStart.x, outerStart.y);
    trace.edge(innerEnd.x, innerEnd.y, outerEnd.x, outerEnd.y);
    trace.circle(innerStart.y, innerEnd.y, r);
    trace.circle(outerStart.y, outerEnd.y, outer);

    // Entry k is drawn on the first host row of its device row: one line per
    // device row, whatever the zoom factor.
    const int32_t z = NonZeroZoom();
    int32_t row = FirstHostRow(list.rowBase);
    for (int16_t k = 0; k < list.count && row <= state.clipY2; ++k, row += z) {
        EdgeSpan s = ReadEdgeEntry(k);
        if (s.min > state.clipX2 || s.max < state.clipX1) continue;
        Line(s.min, int16_t(row), s.max, int16_t(row));
    }
}

}  // namespace ncr
