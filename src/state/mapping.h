// Host units to device pixels: offset from the clip window's corner, divided
// by the zoom factor through the ZoomTable, moved to the origin.
#pragma once

#include "state/driver_state.h"
#include "state/wrap16.h"

namespace ncr {

struct DevicePoint {
    int16_t x;
    int16_t y;
};

// ZoomTable entry d: the device offset of host offset d.
inline uint16_t ZoomLookup(uint16_t d) {
    return platform::farRead16(FarPtr{uint16_t(d << 1), state.zoomTableSegment});
}

// The device offset of a host offset from the window's corner.
inline int16_t ZoomOffset(int16_t d) {
    return state.zoom == 1 ? d : int16_t(ZoomLookup(uint16_t(d)));
}

inline DevicePoint MapPoint(int16_t x, int16_t y) {
    int16_t dx = sub16(x, state.clipX1);
    int16_t dy = sub16(y, state.clipY1);
    if (state.zoom != 1) {
        dx = int16_t(ZoomLookup(uint16_t(dx)));
        dy = int16_t(ZoomLookup(uint16_t(dy)));
    }
    return DevicePoint{add16(state.originX, dx), add16(state.originY, dy)};
}

inline bool InsideClipWindow(int16_t x, int16_t y) {
    return x >= state.clipX1 && x <= state.clipX2 && y >= state.clipY1 && y <= state.clipY2;
}

}  // namespace ncr
