// Circles and oblongs. The circle is stepped by the integer midpoint rule in
// host units; an ellipse whose radii differ is the circle of the smaller
// radius cut in half across the longer axis, its halves moved apart to reach
// the larger radius and joined by straight sides. Outlines are plotted point
// by point, filled circles row by row, filled oblongs are wide lines with
// round caps (whose caps come back here as filled circles, one level deep).
#include <stddef.h>

#include "frame/operations.h"
#include "raster/direct.h"
#include "raster/frame_buffer.h"
#include "raster/line_raster.h"
#include "state/driver_state.h"
#include "state/wrap16.h"

namespace ncr {
namespace {

// The midpoint circle of radius r: offsets (a, b) and decision value e.
struct MidpointCircle {
    int16_t a, b, e, ix, iy;

    explicit MidpointCircle(int16_t r)
        : a(0), b(r), e(sub16(1, r)), ix(1), iy(sub16(1, add16(r, r))) {}

    void step() {
        ix = add16(ix, 2);
        if (e < 0) {
            iy = add16(iy, 2);
            e = add16(e, ix);
        } else {
            iy = add16(iy, 4);
            e = add16(e, iy);
            b = sub16(b, 1);
        }
        a = add16(a, 1);
    }
};

// The eight points of (a, b) around the pen, with the halves moved out by
// (mx, my): mx = d for a wide shape, my = d for a tall one.
void PlotEight(int16_t a, int16_t b, int16_t mx, int16_t my) {
    const int16_t na = int16_t(-a), nb = int16_t(-b);
    PlotPenOffset(add16(a, mx), add16(b, my));
    PlotPenOffset(add16(b, mx), add16(a, my));
    PlotPenOffset(add16(b, mx), sub16(na, my));
    PlotPenOffset(sub16(nb, mx), sub16(na, my));
    PlotPenOffset(sub16(nb, mx), add16(a, my));
    PlotPenOffset(add16(a, mx), sub16(nb, my));
    PlotPenOffset(sub16(na, mx), sub16(nb, my));
    PlotPenOffset(sub16(na, mx), add16(b, my));
}

void RowPair(int16_t cx, int16_t cy, int16_t s, int16_t t) {
    Line(sub16(cx, s), add16(cy, t), add16(cx, s), add16(cy, t));
    Line(sub16(cx, s), sub16(cy, t), add16(cx, s), sub16(cy, t));
}

// The outline points go through the pen, which the caller puts on the centre.
void OutlineShape(int16_t r, int16_t mx, int16_t my) {
    MidpointCircle c(r);
    do {
        PlotEight(c.a, c.b, mx, my);
        c.step();
    } while (c.a < c.b);
    if (c.a == c.b) PlotEight(c.a, c.b, mx, my);
}

// The pen and the window as the binding's shape loops read them: the pen,
// the window's corners, the origin; the pattern, then the write mode.
static_assert(offsetof(DriverState, clipX1) - offsetof(DriverState, penX) == 4 &&
              offsetof(DriverState, originY) - offsetof(DriverState, penX) == 14);
static_assert(offsetof(ColorState, combineOp) == offsetof(ColorState, colorPattern) + 1 &&
              uint8_t(CombineOp::Xor) == 1 && uint8_t(CombineOp::Or) == 0);

// Where the binding draws circles (the image), an outline or a filled
// circle around the pen wholly inside the window and the screen at zoom 1
// takes its loop, none of whose points or rows the clip, the map or the
// screen test would cut.
[[gnu::always_inline]] inline bool BindingCircle(int16_t r, int16_t mx, int16_t my, bool filled) {
    return state.zoom == 1 && platform::videoCircle(&state.penX, &color.colorPattern, r, mx, my, filled);
}

// Row lines z times the stepped offsets apart: r device pixels in radius.
void FilledCircle(int16_t cx, int16_t cy, int16_t r) {
    const uint16_t z = state.zoom;
    MidpointCircle c(r);
    do {
        RowPair(cx, cy, mul16(c.b, z), mul16(c.a, z));
        if (c.e >= 0) RowPair(cx, cy, mul16(c.a, z), mul16(c.b, z));
        c.step();
    } while (c.a < c.b);
    if (c.a == c.b) RowPair(cx, cy, mul16(c.b, z), mul16(c.a, z));
}

}  // namespace

void Ellipse(int16_t cx, int16_t cy, uint16_t rx, uint16_t ry, uint16_t fill) {
    state.penX = cx;
    state.penY = cy;
    // Radii of 32768 or more describe no shape in 16-bit offsets.
    if (rx >= 0x8000u || ry >= 0x8000u) return;
    const int16_t srx = int16_t(rx), sry = int16_t(ry);
    if (sub16(cx, srx) > state.clipX2 || add16(cx, srx) < state.clipX1 ||
        sub16(cy, sry) > state.clipY2 || add16(cy, sry) < state.clipY1)
        return;
    const bool wide = rx > ry, tall = rx < ry;
    const int16_t r = wide ? sry : srx;
    const int16_t d = wide ? sub16(srx, sry) : sub16(sry, srx);
    if (r == 0) return;

    if (uint8_t(fill) == 0) {
        if (wide) {
            Line(sub16(cx, d), add16(cy, r), add16(cx, d), add16(cy, r));
            Line(sub16(cx, d), sub16(cy, r), add16(cx, d), sub16(cy, r));
        } else if (tall) {
            Line(add16(cx, r), sub16(cy, d), add16(cx, r), add16(cy, d));
            Line(sub16(cx, r), sub16(cy, d), sub16(cx, r), add16(cy, d));
        }
        state.penX = cx;
        state.penY = cy;
        if constexpr (platform::kDirectShapes) {
            if (direct::CircleOutline(cx, cy, r, wide ? d : int16_t(0), tall ? d : int16_t(0))) return;
        } else if constexpr (platform::kRasterLoops == platform::RasterLoops::Binding) {
            if (BindingCircle(r, wide ? d : int16_t(0), tall ? d : int16_t(0), false)) return;
        }
        OutlineShape(r, wide ? d : int16_t(0), tall ? d : int16_t(0));
        return;
    }
    // 2r + 1 of a radius from 16384 up is no width; WideLine then draws nothing.
    const int16_t width = add16(add16(r, r), 1);
    if (wide) {
        WideLine(sub16(cx, d), cy, add16(cx, d), cy, width, 2);
    } else if (tall) {
        WideLine(cx, sub16(cy, d), cx, add16(cy, d), width, 2);
    } else {
        if constexpr (platform::kDirectShapes) {
            if (direct::FilledCircle(cx, cy, r)) return;
        } else if constexpr (platform::kRasterLoops == platform::RasterLoops::Binding) {
            if (BindingCircle(r, 0, 0, true)) return;
        }
        FilledCircle(cx, cy, r);
    }
}

void EllipseBy(int16_t dx, int16_t dy, uint16_t rx, uint16_t ry, uint16_t fill) {
    Ellipse(add16(state.penX, dx), add16(state.penY, dy), rx, ry, fill);
}

}  // namespace ncr
