// Points and one-pixel lines at device coordinates, in the current colour
// pattern and CombineOp. Pixels off the screen are never written.
#pragma once

#include <stdint.h>

namespace ncr {

void PlotPixel(int16_t x, int16_t y);
// Dots at (x0 + i * step, y0 + j * step) for i < columns and j < rows, every
// one of them on the screen.
void PlotDotGrid(int16_t x0, int16_t y0, int16_t step, int16_t columns, int16_t rows);
// Plots pen + (dx, dy) if it lies in the clip window, mapped to the device.
void PlotPenOffset(int16_t dx, int16_t dy);
// Every pixel from (x1, y1) to (x2, y2), both ends included, each once.
void DrawDeviceLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// The same for a line with both ends on the screen.
void DrawScreenLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// Two pixels on, two off, counted from the left (x-major) or upper end.
void DrawDashedDeviceLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

}  // namespace ncr
