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

void SaveState() {
    SavedDrawingState& s = state.saved;
    s.savedColorCode = state.colorCode;
    s.savedZoom = state.zoom;
    s.savedPenX = state.penX;
    s.savedPenY = state.penY;
    s.savedClipX1 = state.clipX1;
    s.savedClipY1 = state.clipY1;
    s.savedClipX2 = state.clipX2;
    s.savedClipY2 = state.clipY2;
    s.savedOriginX = state.originX;
    s.savedOriginY = state.originY;
}

void RestoreState() {
    const SavedDrawingState& s = state.saved;
    state.colorCode = s.savedColorCode;
    SetColor(s.savedColorCode);
    // Through SetZoom, so that the table holds the restored factor's divisions.
    SetZoom(s.savedZoom);
    state.penX = s.savedPenX;
    state.penY = s.savedPenY;
    state.clipX1 = s.savedClipX1;
    state.clipY1 = s.savedClipY1;
    state.clipX2 = s.savedClipX2;
    state.clipY2 = s.savedClipY2;
    state.originX = s.savedOriginX;
    state.originY = s.savedOriginY;
}

}  // namespace ncr
