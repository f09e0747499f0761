// Host units to device pixels: offset from the clip window's corner, divided
// by the zoom factor z, moved to the origin. Every rule for crossing between
// host units and device pixels is here, named after how it rounds and what
// it does at the ZoomTable's end, so that no caller writes one again.
#pragma once

#include "state/driver_state.h"
#include "state/wrap16.h"

namespace ncr {

struct DevicePoint {
    int16_t x;
    int16_t y;
};

// The groups of z entries SetZoom writes into the ZoomTable (group v holds
// v z times): one per screen column, or as many as stay below 32768 entries.
inline uint16_t ZoomTableGroups(uint16_t z) {
    return uint32_t(z) * uint32_t(deviceInfo.screenWidth) < 32768u ? uint16_t(deviceInfo.screenWidth)
                                                                 : uint16_t(32767u / z);
}

// The entries a build for z writes: host offsets below this have their
// quotient d div z in the table.
inline uint32_t ZoomTableSpan(uint16_t z) { return uint32_t(ZoomTableGroups(z)) * z; }

// ZoomTable entry d as it stands; the index wraps inside the table's segment.
inline uint16_t ZoomLookup(uint16_t d) {
    return platform::farRead16(FarPtr{uint16_t(d << 1), state.zoomTableSegment});
}

// The device offset of host offset d, identity at zoom 1, otherwise the
// table's entry unchecked: past the build it reads whatever lies there.
inline uint16_t UncheckedTableOffset(uint16_t d) { return state.zoom == 1 ? d : ZoomLookup(d); }

// The device offset of host offset d >= 0, identity at zoom 1. An offset at
// or past the build (which a wide clip window allows; a negative d counts as
// one) would read past the table, so it takes the first value past it, the
// group count, which is what d div z gives there.
inline int16_t ClampedTableOffset(int16_t d) {
    if (state.zoom == 1) return d;
    uint16_t z = state.zoom;
    if (uint32_t(uint16_t(d)) >= ZoomTableSpan(z)) return int16_t(ZoomTableGroups(z));
    return int16_t(ZoomLookup(uint16_t(d)));
}

// A host point through the window, the table and the origin, all in 16-bit
// wrap-around arithmetic.
inline DevicePoint MapPoint(int16_t x, int16_t y) {
    int16_t dx = int16_t(UncheckedTableOffset(uint16_t(sub16(x, state.clipX1))));
    int16_t dy = int16_t(UncheckedTableOffset(uint16_t(sub16(y, state.clipY1))));
    return DevicePoint{add16(state.originX, dx), add16(state.originY, dy)};
}

// Without the table, in 32 bits, for offsets that may lie far outside it.
// v / z truncated toward zero, for either sign (z not 0).
inline int32_t QuotientTowardZero(int32_t v, uint16_t z) { return v / int32_t(z); }

// v / z rounded up, for v >= 1 (z not 0): the device pixels that v host
// units reach into. Formed as (v - 1) / z + 1, which cannot overflow.
inline uint32_t QuotientUp(uint32_t v, uint16_t z) { return (v - 1) / z + 1; }

// The same for an overhang that may be none: 0 when v <= 0.
inline int32_t OverhangQuotientUp(int32_t v, uint16_t z) {
    return v <= 0 ? 0 : int32_t(QuotientUp(uint32_t(v), z));
}

// The scan fill's factor: the zoom with 0 taken as 1, so that it always divides.
inline uint16_t NonZeroZoom() { return state.zoom == 0 ? 1 : state.zoom; }

// The first host row that lands on device offset n below the window's top
// (the scan fill's factor), in 32 bits.
inline int32_t FirstHostRow(int32_t n) { return int32_t(state.clipY1) + n * int32_t(NonZeroZoom()); }

}  // namespace ncr
