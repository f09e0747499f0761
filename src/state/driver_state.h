// The driver's data: the drawing state block, the device facts, the colour
// state. Everything starts with the values the image carries; loading the
// image (resetDriverData) is the only thing that sets them wholesale.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

namespace ncr {

struct SavedDrawingState {
    uint8_t savedColorCode = 15;
    uint16_t savedZoom = 1;
    int16_t savedPenX = 0, savedPenY = 0;
    int16_t savedClipX1 = 0, savedClipY1 = 0, savedClipX2 = 0, savedClipY2 = 0;
    int16_t savedOriginX = 0, savedOriginY = 0;
};

// The bytes the arrow cursor covers, kept to put back when it is removed.
struct ArrowSaveUnder {
    uint16_t offset = 0;
    uint16_t segment = 0;
    uint16_t bank = 0;
    uint8_t bytesPerRow = 0;
    uint8_t rows = 0;
    uint8_t bytes[45] = {};
};

// Where the rectangle SaveRect copied to the ScratchBuffer came from.
struct SavedRect {
    uint16_t offset = 0;
    uint16_t segment = 0;
    uint16_t bank = 0;
    uint16_t bytesPerRow = 0;
    uint16_t rows = 0;
};

struct DriverState {
    int16_t cursorX = 0, cursorY = 0;
    uint8_t cursorShown = 0;
    uint8_t cursorType = 0;
    int16_t cursorSize = 10;
    uint8_t colorCode = 15;
    uint16_t zoom = 1;
    uint16_t zoomTableFactor = 0xFFFF;
    int16_t penX = 0, penY = 0;
    int16_t clipX1 = 0, clipY1 = 0, clipX2 = 0, clipY2 = 0;
    int16_t originX = 0, originY = 0;
    SavedDrawingState saved{};
    uint16_t zoomTableSegment = 0;
    // Entries the ZoomTable block can hold (at most 32768); SetZoom refuses
    // a build that would run past them.
    uint16_t zoomTableEntries = 0;
    uint8_t graphicsActive = 0;
    uint8_t alternateGlyph = 0;
    uint8_t savedVideoMode = 0;
    uint8_t savedVideoPage = 0;
    uint8_t rectSaved = 0;
    // Cursor save-under and the saved rectangle: they persist between calls.
    ArrowSaveUnder arrowSaveUnder{};
    SavedRect savedRect{};
};

constexpr int kCardNameLength = 34;

struct DeviceInfo {
    int16_t maxX = 639;
    int16_t maxY = 399;
    int16_t screenWidth = 640;
    int16_t colorCount = 4;
    FarPtr scratchBuffer{0, 0};
    FarPtr scratchUpperHalf{0x2000, 0};
    char cardName[kCardNameLength + 1] = "NCR Graphics Card 640x400  4 Color";
};

enum class CombineOp : uint8_t { Or, Xor };

struct ColorState {
    uint8_t colorMap[16] = {0x00, 0x02, 0x02, 0x02, 0x04, 0x04, 0x06, 0x06,
                            0x06, 0x02, 0x02, 0x02, 0x04, 0x04, 0x06, 0x06};
    uint8_t colorPattern = 0xFF;
    CombineOp combineOp = CombineOp::Or;
};

struct DriverData {
    DriverState state;
    DeviceInfo deviceInfo;
    ColorState color;
};

extern constinit DriverData driverData;

inline constexpr DriverState& state = driverData.state;
inline constexpr DeviceInfo& deviceInfo = driverData.deviceInfo;
inline constexpr ColorState& color = driverData.color;

// Gives every field the value the image carries, as a fresh load does.
void resetDriverData();

}  // namespace ncr
