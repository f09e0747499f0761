// The host's cursor: a crosshair of two inverted one-pixel bars, or an
// 8 by 15 arrow sprite drawn over a save-under of the bytes it covers.
// Every move erases the cursor on the screen before drawing the new one.
#include "frame/operations.h"
#include "raster/frame_buffer.h"
#include "state/mapping.h"

namespace ncr {
namespace {

constexpr int kArrowRows = 15;

// A pixel under the arrow becomes (pixel AND and-mask) OR or-mask; pixels 0
// to 3 of a row in the first byte, 4 to 7 in the second.
constexpr uint8_t ArrowAndMask[kArrowRows][2] = {
    {0x0F, 0xFF}, {0x03, 0xFF}, {0x00, 0xFF}, {0x00, 0x3F}, {0x00, 0x0F},
    {0x00, 0x03}, {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x0F}, {0x00, 0x0F},
    {0x3C, 0x03}, {0xFC, 0x03}, {0xFF, 0x00}, {0xFF, 0x00}, {0xFF, 0x00}};
constexpr uint8_t ArrowOrMask[kArrowRows][2] = {
    {0xC0, 0x00}, {0xF0, 0x00}, {0xFC, 0x00}, {0xFF, 0x00}, {0xFF, 0xC0},
    {0xFF, 0xF0}, {0xFF, 0xFC}, {0xFF, 0x00}, {0xF3, 0xC0}, {0xC3, 0xC0},
    {0x00, 0xF0}, {0x00, 0xF0}, {0x00, 0x3C}, {0x00, 0x3C}, {0x00, 0x00}};

// Where the binding has loops of its own, covering and putting back the
// arrow's bytes are the binding's.
constexpr bool kBindingCover = platform::kRasterLoops == platform::RasterLoops::Binding;

void DrawCrosshair(int16_t x, int16_t y, int16_t size) {
    if (size == 0) return;
    InvertRect(x, sub16(y, size), x, add16(y, size));
    InvertRect(sub16(x, size), y, add16(x, size), y);
}

// The arrow's bytes on `rows` rows from a: each byte is saved to `saved`,
// then becomes (byte AND and-mask) OR or-mask.
template <int Width>
void CoverRows(ScreenAddress a, int rows, const uint8_t (&andMask)[kArrowRows][Width],
               const uint8_t (&orMask)[kArrowRows][Width], uint8_t* saved) {
    for (int r = 0; r < rows; ++r) {
        for (int k = 0; k < Width; ++k) {
            uint16_t off = uint16_t(a.offset + k);
            uint8_t b = platform::videoRead8(a.video, off);
            saved[k] = b;
            platform::videoWrite8(a.video, off, uint8_t((b & andMask[r][k]) | orMask[r][k]));
        }
        saved += Width;
        StepRowDown(a);
    }
}

// rows 1 to 15 at device (X, Y), with X + 7 <= 639 and Y + rows <= 399.
void DrawArrow(int rows, int16_t X, int16_t Y) {
    ArrowSaveUnder& save = state.arrowSaveUnder;
    ScreenAddress a = PixelAddress(uint16_t(X), uint16_t(Y));
    save.offset = a.offset;
    save.segment = BankSegmentTable[a.bank];
    save.bank = a.bank;
    save.rows = uint8_t(rows);
    int s = X & 3;
    if constexpr (kBindingCover) {
        save.bytesPerRow = s == 0 ? 2 : 3;
        platform::videoCover(save.segment, a.bank, a.offset, uint8_t(s), uint8_t(rows), save.bytes, ArrowAndMask[0],
                             ArrowOrMask[0]);
        return;
    }
    if (s == 0) {
        save.bytesPerRow = 2;
        CoverRows(a, rows, ArrowAndMask, ArrowOrMask, save.bytes);
        return;
    }
    // The masks shifted right by s pixels, the vacated AND bits set to keep
    // the pixels beside the arrow.
    save.bytesPerRow = 3;
    int t = 2 * s;
    uint8_t shiftedAnd[kArrowRows][3];
    uint8_t shiftedOr[kArrowRows][3];
    for (int r = 0; r < rows; ++r) {
        uint16_t a16 = uint16_t(ArrowAndMask[r][0] << 8 | ArrowAndMask[r][1]);
        uint16_t o16 = uint16_t(ArrowOrMask[r][0] << 8 | ArrowOrMask[r][1]);
        shiftedAnd[r][0] = uint8_t((ArrowAndMask[r][0] >> t) | (0xFF << (8 - t)));
        shiftedAnd[r][1] = uint8_t(a16 >> t);
        shiftedAnd[r][2] = uint8_t((ArrowAndMask[r][1] << (8 - t)) | (0xFF >> t));
        shiftedOr[r][0] = uint8_t(ArrowOrMask[r][0] >> t);
        shiftedOr[r][1] = uint8_t(o16 >> t);
        shiftedOr[r][2] = uint8_t(ArrowOrMask[r][1] << (8 - t));
    }
    CoverRows(a, rows, shiftedAnd, shiftedOr, save.bytes);
}

void RestoreArrow() {
    const ArrowSaveUnder& save = state.arrowSaveUnder;
    if constexpr (kBindingCover) {
        platform::videoUncover(save.segment, uint8_t(save.bank & 3), save.offset, save.bytesPerRow, save.rows,
                               save.bytes);
        return;
    }
    ScreenAddress a{platform::videoBank(save.segment), save.offset, uint8_t(save.bank & 3)};
    const uint8_t* saved = save.bytes;
    for (int r = 0; r < save.rows; ++r) {
        for (int k = 0; k < save.bytesPerRow; ++k)
            platform::videoWrite8(a.video, uint16_t(a.offset + k), saved[k]);
        saved += save.bytesPerRow;
        StepRowDown(a);
    }
}

// The arrow's hot spot in device pixels and its row count; false when the
// arrow cannot be shown there.
bool PlaceArrow(int16_t x, int16_t y, int16_t& X, int16_t& Y, int& rows) {
    int16_t ox = sub16(x, state.clipX1);
    int16_t oy = sub16(y, state.clipY1);
    if (ox < 0 || oy < 0) return false;
    if (state.zoom != 1) {
        // Offsets the table does not hold have no device position.
        if (uint16_t(ox) >= state.zoomTableEntries || uint16_t(oy) >= state.zoomTableEntries) return false;
        ox = int16_t(ZoomLookup(uint16_t(ox)));
        oy = int16_t(ZoomLookup(uint16_t(oy)));
    }
    int32_t dx = int32_t(ox) + state.originX;
    int32_t dy = int32_t(oy) + state.originY;
    if (dx < 0 || dy < 0) return false;
    if (dx + 7 > deviceInfo.maxX || dy >= deviceInfo.maxY) return false;
    X = int16_t(dx);
    Y = int16_t(dy);
    // The bottom screen row is never covered.
    rows = Y > deviceInfo.maxY - kArrowRows ? deviceInfo.maxY - Y : kArrowRows;
    return true;
}

}  // namespace

void DrawCursor(uint16_t show, int16_t x, int16_t y) {
    bool on = uint8_t(show) != 0;
    if (state.cursorType != 0) {
        if (state.cursorShown) {
            DrawCrosshair(state.cursorX, state.cursorY, state.cursorSize);
            state.cursorShown = 0;
        }
        if (on) {
            state.cursorX = x;
            state.cursorY = y;
            DrawCrosshair(x, y, state.cursorSize);
            state.cursorShown = 1;
        }
        return;
    }
    if (state.cursorShown) {
        RestoreArrow();
        state.cursorShown = 0;
    }
    if (!on) return;
    int16_t X, Y;
    int rows;
    if (!PlaceArrow(x, y, X, Y, rows)) return;
    DrawArrow(rows, X, Y);
    state.cursorShown = 1;
}

void SetCursorShape(uint16_t type, int16_t size) {
    DrawCursor(0, 0, 0);
    state.cursorType = uint8_t(type);
    state.cursorSize = size;
}

}  // namespace ncr
