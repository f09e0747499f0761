// Solid and dashed segments in host units: the pen moves to the second end,
// the segment is clipped to the window (axis-parallel solid ones by clamping,
// the rest by outcodes), mapped, and handed to the device line routines.
#include "frame/operations.h"
#include "raster/frame_buffer.h"
#include "raster/line_raster.h"
#include "state/mapping.h"
#include "state/wrap16.h"

namespace ncr {
namespace {

constexpr uint8_t kBelow = 8, kAbove = 4, kRight = 2, kLeft = 1;

uint8_t Outcode(int16_t x, int16_t y) {
    uint8_t code = 0;
    if (y > state.clipY2) code = kBelow;
    else if (y < state.clipY1) code = kAbove;
    if (x > state.clipX2) code |= kRight;
    else if (x < state.clipX1) code |= kLeft;
    return code;
}

// a + (b * c) / d with 16-bit operands, a 32-bit product and a quotient
// truncated toward zero, as the clipper's intersections are defined.
int16_t Intersect(int16_t a, int16_t b, int16_t c, int16_t d) {
    int32_t q = (int32_t(b) * int32_t(c)) / int32_t(d);
    return add16(a, int16_t(q));
}

struct Segment {
    int16_t x1, y1, x2, y2;
};

// Cuts s to the clip window. The ends come out in clipper order: exchanged
// when the first end was inside and the second was not.
bool ClipSegment(Segment& s) {
    uint8_t outcode2 = Outcode(s.x2, s.y2);
    // An exact clip needs at most a handful of passes; the bound only ends
    // segments whose ends lie too far apart for 16-bit differences.
    for (int pass = 0; pass < 16; ++pass) {
        uint8_t outcode1 = Outcode(s.x1, s.y1);
        if (outcode1 & outcode2) return false;
        if ((outcode1 | outcode2) == 0) return true;
        if (outcode1 == 0) {
            Segment t{s.x2, s.y2, s.x1, s.y1};
            s = t;
            outcode1 = outcode2;
            outcode2 = 0;
        }
        if (outcode1 & kBelow) {
            s.x1 = Intersect(s.x1, sub16(s.x2, s.x1), sub16(state.clipY2, s.y1), sub16(s.y2, s.y1));
            s.y1 = state.clipY2;
        } else if (outcode1 & kAbove) {
            s.x1 = Intersect(s.x1, sub16(s.x2, s.x1), sub16(state.clipY1, s.y1), sub16(s.y2, s.y1));
            s.y1 = state.clipY1;
        } else if (outcode1 & kRight) {
            s.y1 = Intersect(s.y1, sub16(s.y2, s.y1), sub16(state.clipX2, s.x1), sub16(s.x2, s.x1));
            s.x1 = state.clipX2;
        } else {
            s.y1 = Intersect(s.y1, sub16(s.y2, s.y1), sub16(state.clipX1, s.x1), sub16(s.x2, s.x1));
            s.x1 = state.clipX1;
        }
    }
    return false;
}

// Clamps an axis-parallel run [lo, hi] of fixed coordinate `at` to the window.
bool ClampRun(int16_t at, int16_t atMin, int16_t atMax, int16_t& lo, int16_t& hi, int16_t min,
              int16_t max) {
    if (at < atMin || at > atMax) return false;
    if (lo > hi) Swap(lo, hi);
    if (lo > max || hi < min) return false;
    if (lo < min) lo = min;
    if (hi > max) hi = max;
    return lo <= hi;  // false only for an empty window (min > max)
}

void HandOffSolid(const Segment& s) {
    DevicePoint a = MapPoint(s.x1, s.y1);
    DevicePoint b = MapPoint(s.x2, s.y2);
    if (a.x == b.x && a.y == b.y) {
        PlotPixel(a.x, a.y);
        return;
    }
    if (a.x == b.x && a.y > b.y) Swap(a.y, b.y);
    if (a.y == b.y && a.x > b.x) Swap(a.x, b.x);
    DrawDeviceLine(a.x, a.y, b.x, b.y);
}

}  // namespace

void LineBy(int16_t dx, int16_t dy) {
    Segment s{state.penX, state.penY, add16(state.penX, dx), add16(state.penY, dy)};
    state.penX = s.x2;
    state.penY = s.y2;
    if (dx == 0) {
        if (!ClampRun(s.x1, state.clipX1, state.clipX2, s.y1, s.y2, state.clipY1, state.clipY2)) return;
    } else if (dy == 0) {
        if (!ClampRun(s.y1, state.clipY1, state.clipY2, s.x1, s.x2, state.clipX1, state.clipX2)) return;
    } else if (!ClipSegment(s)) {
        return;
    }
    HandOffSolid(s);
}

// Whether host point (x, y) lies in the clip window.
inline bool InWindow(int16_t x, int16_t y) {
    return x >= state.clipX1 && x <= state.clipX2 && y >= state.clipY1 && y <= state.clipY2;
}

void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    // Natively, a line at zoom 1 with both ends in the window goes to the
    // device at once: nothing of it is clipped, and its ends need no
    // ordering (the device routine orders axis-parallel ones itself).
    if constexpr (platform::kDirectShapes) {
        if (state.zoom == 1 && InWindow(x1, y1) && InWindow(x2, y2)) {
            state.penX = x2;
            state.penY = y2;
            const DevicePoint a = MapPoint(x1, y1), b = MapPoint(x2, y2);
            if (a.x == b.x && a.y == b.y) PlotPixel(a.x, a.y);
            else if (OnScreen(a.x, a.y) && OnScreen(b.x, b.y)) DrawScreenLine(a.x, a.y, b.x, b.y);
            else DrawDeviceLine(a.x, a.y, b.x, b.y);
            return;
        }
    }
    state.penX = x1;
    state.penY = y1;
    LineBy(sub16(x2, x1), sub16(y2, y1));
}

void DashedLineBy(int16_t dx, int16_t dy) {
    Segment s{state.penX, state.penY, add16(state.penX, dx), add16(state.penY, dy)};
    state.penX = s.x2;
    state.penY = s.y2;
    if (!ClipSegment(s)) return;
    DevicePoint a = MapPoint(s.x1, s.y1);
    DevicePoint b = MapPoint(s.x2, s.y2);
    if (a.x == b.x && a.y == b.y) PlotPixel(a.x, a.y);
    else DrawDashedDeviceLine(a.x, a.y, b.x, b.y);
}

void DashedLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    state.penX = x1;
    state.penY = y1;
    DashedLineBy(sub16(x2, x1), sub16(y2, y1));
}

}  // namespace ncr
