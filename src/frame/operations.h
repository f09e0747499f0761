// The driver's operations, one C++ routine per slot of the OperationTable
// (but slot 18, which does nothing: the table holds it). Arguments are in
// declaration order; a far pointer is a FarPtr.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

namespace ncr {

// Driver frame.
uint16_t LinkEntry(FarPtr record);
uint16_t Open(FarPtr scratchSegmentOut, uint16_t zoomLimit, FarPtr status);
void Close();
uint16_t AllocateBuffers(FarPtr scratchSegmentOut, uint16_t zoomLimit, FarPtr status);
void ReleaseBuffers();

// Drawing state.
FarPtr GetScratchBuffer();
void GetScreenExtent(FarPtr maxXOut, FarPtr maxYOut);
uint8_t GetColor();
void SetColor(uint16_t index);
uint16_t GetZoom();
void SetZoom(uint16_t factor);
void SetClipWindow(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void SetOrigin(int16_t x, int16_t y);
void SaveState();
void RestoreState();
void MoveTo(int16_t x, int16_t y);
void MoveBy(int16_t dx, int16_t dy);
void SetHighlightMode();
void SetNormalMode();
void SetXorMode();

// Geometry.
void DashedLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void DashedLineBy(int16_t dx, int16_t dy);
// Leaves the pen on (x2, y2) whether or not anything is drawn, so a following LineBy continues
// from there even after a fully clipped segment.
void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void LineBy(int16_t dx, int16_t dy);
// Puts the pen on the centre before any rejection test, and an outline leaves it there; filling
// can move it, since its rows may be drawn with Line. Only the low byte of fill is tested, so 256
// gives an outline. A zero smaller radius draws nothing.
void Ellipse(int16_t cx, int16_t cy, uint16_t rx, uint16_t ry, uint16_t fill);
void EllipseBy(int16_t dx, int16_t dy, uint16_t rx, uint16_t ry, uint16_t fill);
// Ellipse fills oblongs with mode 2: radii 30 and 10 become width 21 between cx - 20 and cx + 20.
void WideLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t width, uint16_t mode);
void WideLineBy(int16_t dx, int16_t dy, int16_t width, uint16_t mode);
// r is the inner radius and w is forced odd: r = 10, w = 4 gives w = 5 and outer radius 14. Needs
// the ScratchBuffer, whose start it overwrites, and its row lines move the pen.
void DrawArc(int16_t cx, int16_t cy, int16_t sx, int16_t sy, int16_t ex, int16_t ey, int16_t r,
             int16_t w);
void DrawGrid(uint16_t spacing);
// Offsets shorten the counted extent: a window 100 across with spacing 10 and offsetX 5 gives 95 /
// 10 + 1 = 10 columns.
void DrawGridOffset(uint16_t spacing, uint16_t offsetX, uint16_t offsetY);
// count includes the start point, which is plotted even when count is 0. The caller's pen is
// restored.
void DrawDotList(int16_t count, FarPtr list);
void ThickLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void ThickLineBy(int16_t dx, int16_t dy);

// Rectangles.
void ClearRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void FillRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void InvertRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void SaveRect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);
void RestoreRect();
void ReadRows(uint16_t y, uint16_t count, FarPtr record);

// Cursor.
void DrawCursor(uint16_t show, int16_t x, int16_t y);
void SetCursorShape(uint16_t type, int16_t size);

// Text and bitmap images.
void ShowBanner();
void DrawBitmap(FarPtr image, uint16_t h, uint16_t w, int16_t dx, int16_t dy, uint16_t a,
                uint16_t c, uint16_t orientation);
void TextAt(int16_t limit, FarPtr text, int16_t x, int16_t y);
void TextBy(int16_t limit, FarPtr text, int16_t dx, int16_t dy);
void ScaledTextAt(int16_t limit, FarPtr text, int16_t x, int16_t y, int16_t size);
void ScaledTextBy(int16_t limit, FarPtr text, int16_t dx, int16_t dy, int16_t size);
void GlyphStringAt(FarPtr string, int16_t x, int16_t y);
void GlyphStringBy(FarPtr string, int16_t dx, int16_t dy);
void StrokeStringAt(FarPtr string, int16_t x, int16_t y, int16_t size);
void StrokeStringBy(FarPtr string, int16_t dx, int16_t dy, int16_t size);

}  // namespace ncr
