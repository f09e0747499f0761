// The driver's operations, one C++ routine per slot of the OperationTable.
// Arguments are in declaration order; a far pointer is a FarPtr.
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
void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void LineBy(int16_t dx, int16_t dy);

}  // namespace ncr
