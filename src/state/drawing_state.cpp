// The position and window operations, the saved copy of the drawing state,
// and the driver's data block itself.
#include "frame/operations.h"
#include "state/driver_state.h"
#include "state/wrap16.h"

namespace ncr {

constinit DriverData driverData{};

void resetDriverData() { driverData = DriverData{}; }

void MoveTo(int16_t x, int16_t y) {
    state.penX = x;
    state.penY = y;
}

void MoveBy(int16_t dx, int16_t dy) {
    state.penX = add16(state.penX, dx);
    state.penY = add16(state.penY, dy);
}

void SetClipWindow(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    state.clipX1 = x1;
    state.clipY1 = y1;
    state.clipX2 = x2;
    state.clipY2 = y2;
}

void SetOrigin(int16_t x, int16_t y) {
    state.originX = x;
    state.originY = y;
}

uint16_t GetZoom() { return state.zoom; }

void GetScreenExtent(FarPtr maxXOut, FarPtr maxYOut) {
    platform::farWrite16(maxXOut, uint16_t(deviceInfo.maxX));
    platform::farWrite16(maxYOut, uint16_t(deviceInfo.maxY));
}

FarPtr GetScratchBuffer() { return deviceInfo.scratchBuffer; }

namespace {

// The pen, clip window and origin beside their saved copies, one list for
// both directions so that they cannot drift apart.
template <class Copy>
void EachPlacementField(SavedDrawingState& s, Copy copy) {
    copy(s.savedPenX, state.penX);
    copy(s.savedPenY, state.penY);
    copy(s.savedClipX1, state.clipX1);
    copy(s.savedClipY1, state.clipY1);
    copy(s.savedClipX2, state.clipX2);
    copy(s.savedClipY2, state.clipY2);
    copy(s.savedOriginX, state.originX);
    copy(s.savedOriginY, state.originY);
}

}  // namespace

void SaveState() {
    SavedDrawingState& s = state.saved;
    s.savedColorCode = state.colorCode;
    s.savedZoom = state.zoom;
    EachPlacementField(s, [](int16_t& saved, int16_t live) { saved = live; });
}

void RestoreState() {
    SavedDrawingState& s = state.saved;
    state.colorCode = s.savedColorCode;
    SetColor(s.savedColorCode);
    // Through SetZoom, so that the table holds the restored factor's divisions.
    SetZoom(s.savedZoom);
    EachPlacementField(s, [](int16_t saved, int16_t& live) { live = saved; });
}

}  // namespace ncr
