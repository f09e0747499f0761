// Shapes drawn straight into the frame buffer, with the pixels the general
// routines draw but without their call, clip, map and bounds test per
// point or row: rows of a shape are combined many bytes at a time, and a
// shape that lies wholly on the screen is drawn without any test. A binding
// that carries them says so with platform::kDirectShapes; the callers
// choose them with `if constexpr`, so that a build without them (the
// real-mode image) does not carry them; its binding has smaller loops of
// its own for some of these shapes (platform.h). Declared for every build,
// defined by the native binding (platform/native/direct.cpp).
#pragma once

#include <stdint.h>

namespace ncr::direct {

// Device rectangles (0 <= x1 <= x2 <= 639, 0 <= y1 <= y2 <= 399): the
// colour pattern in the current mode, zeros, and every bit inverted.
void FillRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void ClearRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void InvertRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// Circle outlines (radius r, the halves moved out by mx and my) and filled
// circles around host (cx, cy), the pen on the centre, in the current
// colour and mode, with every point and row the general routines draw, each
// combined as often as they combine it, and the pen left where they leave
// it. At zoom 1 they draw and give true; otherwise they give false, and
// the general routines are to draw the shape.
bool CircleOutline(int16_t cx, int16_t cy, int16_t r, int16_t mx, int16_t my);
bool FilledCircle(int16_t cx, int16_t cy, int16_t r);

// Solid x-major lines from device (x1, y1) to (x2, y2), both ends on the
// screen, dy not 0: the pixels of the one-step loop, one row at a time.
// A row's run is at most ceil(|dx| / |dy|) pixels; RowWordLine takes
// lines with |dx| < kLongestWordRun |dy| (and |dx| >= |dy|: 45 degrees
// too), ShallowLine any other.
inline constexpr int kLongestWordRun = 28;
void RowWordLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void ShallowLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// A solid y-major line (|dx| < |dy|, dx not 0), both ends on the screen:
// the pixels of the one-step loop, four rows at a time.
void SteepLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// `count` (1 to 255) glyphs of the 8x8 font, codes[k] at device x + 8k,
// their bottom row at y, all of them and their cells on the screen
// (0 <= x, the last one's last byte inside its row, 7 <= y <= 399); bars
// above the cell, as the glyph blit draws them.
void GlyphString(const uint8_t* codes, int16_t count, int16_t x, int16_t y);

// The largest radius drawn here: a larger one's midpoint steps no longer
// fit 16 bits as they are.
inline constexpr int16_t kLargestCutRadius = 4096;

}  // namespace ncr::direct
