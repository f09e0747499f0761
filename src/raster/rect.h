// Device-level rectangles: columns x1 to x2 and rows y1 to y2, inclusive,
// already on the screen (0 <= x1 <= x2 <= 639, 0 <= y1 <= y2 <= 399).
#pragma once

#include <stdint.h>

namespace ncr {

void ClearDeviceRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void InvertDeviceRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void FillDeviceRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

using DeviceRectRoutine = void (*)(int16_t, int16_t, int16_t, int16_t);

}  // namespace ncr
