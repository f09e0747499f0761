// DrawGrid, DrawGridOffset and DrawDotList: single pixels in bulk. The grid
// is counted in host units and stepped in device pixels from the origin;
// every dot of a dot list goes through the clip window and the mapping.
#include "frame/operations.h"
#include "raster/frame_buffer.h"
#include "raster/line_raster.h"
#include "state/mapping.h"

namespace ncr {
namespace {

// Dots count, first index on the screen and last index on the screen of one
// axis: dots at start + i * step for i < count, cut to 0..limit. False when
// none of them is on the screen.
bool CutDots(int32_t start, int32_t step, int32_t count, int32_t limit, int32_t& first, int32_t& last) {
    first = 0;
    last = count - 1;
    if (start < 0) first = (-start + step - 1) / step;
    if (start + last * step > limit) last = limit < start ? -1 : (limit - start) / step;
    return first <= last;
}

}  // namespace

void DrawGridOffset(uint16_t spacing, uint16_t offsetX, uint16_t offsetY) {
    // A spacing of 0 has no dot counts.
    if (spacing == 0) return;
    int16_t w = sub16(sub16(state.clipX2, state.clipX1), int16_t(offsetX));
    int16_t h = sub16(sub16(state.clipY2, state.clipY1), int16_t(offsetY));
    if (w < 0 || h < 0) return;
    int32_t nx = int32_t(uint16_t(w) / spacing) + 1;
    int32_t ny = int32_t(uint16_t(h) / spacing) + 1;
    uint16_t z = state.zoom;
    int32_t step = spacing / z;
    int32_t x0 = add16(int16_t(offsetX / z), state.originX);
    int32_t y0 = add16(int16_t(offsetY / z), state.originY);
    if (step == 0) {
        // Every dot falls on the start pixel: once in OR mode, and in XOR
        // mode inverted when the number of dots is odd.
        if (color.combineOp == CombineOp::Xor && ((nx & ny & 1) == 0)) return;
        PlotPixel(int16_t(x0), int16_t(y0));
        return;
    }
    // Only the dots on the screen are visited: the window may map partly off it.
    int32_t i1, i2, j1, j2;
    if (!CutDots(x0, step, nx, kScreenWidth - 1, i1, i2)) return;
    if (!CutDots(y0, step, ny, kScreenHeight - 1, j1, j2)) return;
    PlotDotGrid(int16_t(x0 + i1 * step), int16_t(y0 + j1 * step), int16_t(step), int16_t(i2 - i1 + 1),
                int16_t(j2 - j1 + 1));
}

void DrawGrid(uint16_t spacing) { DrawGridOffset(spacing, 0, 0); }

void DrawDotList(int16_t count, FarPtr list) {
    int16_t penX = state.penX, penY = state.penY;
    state.penX = int16_t(platform::farRead16(list));
    state.penY = int16_t(platform::farRead16(FarOffset(list, 2)));
    PlotPenOffset(0, 0);
    // Entries are offsets from the start point; (0, 0) ends the list.
    FarPtr entry = list;
    for (int16_t k = 1; k < count; ++k) {
        entry.offset = uint16_t(entry.offset + 4);
        int16_t dx = int16_t(platform::farRead16(entry));
        int16_t dy = int16_t(platform::farRead16(FarOffset(entry, 2)));
        if (dx == 0 && dy == 0) break;
        PlotPenOffset(dx, dy);
    }
    state.penX = penX;
    state.penY = penY;
}

}  // namespace ncr
