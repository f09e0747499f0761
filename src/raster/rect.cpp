// ClearRect, FillRect and InvertRect: one entry cuts the host rectangle to
// the clip window, maps it to the device and hands it to one of three
// byte-wise device routines (masked edge bytes, whole bytes between).
#include "raster/rect.h"

#include "frame/operations.h"
#include "raster/direct.h"
#include "raster/frame_buffer.h"
#include "raster/line_raster.h"
#include "state/mapping.h"

namespace ncr {
namespace {

// Each routine is a policy: what an edge byte under mask m and a whole byte get.
struct ClearBytes {
    static void edge(VideoBank bank, uint16_t off, uint8_t m) { videoPut8<VideoOp::And>(bank, off, uint8_t(~m)); }
    // Whole bytes are stored without being read.
    static void whole(VideoBank bank, uint16_t off, uint16_t count) {
        videoRun8<VideoOp::Store>(bank, off, 0, count);
    }
};

struct InvertBytes {
    static void edge(VideoBank bank, uint16_t off, uint8_t m) { videoPut8<VideoOp::Xor>(bank, off, m); }
    static void whole(VideoBank bank, uint16_t off, uint16_t count) {
        videoRun8<VideoOp::Xor>(bank, off, 0xFF, count);
    }
};

template <VideoOp Op>
struct FillBytes {
    uint8_t pattern;
    void edge(VideoBank bank, uint16_t off, uint8_t m) const { videoPut8<Op>(bank, off, uint8_t(m & pattern)); }
    void whole(VideoBank bank, uint16_t off, uint16_t count) const { videoRun8<Op>(bank, off, pattern, count); }
};

// Rows y1 to y2 of columns x1 < x2, the row start stepping down bank by bank.
template <class Bytes>
void Rows(const Bytes& bytes, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    // Whole rows: the rows of a bank lie back to back, so each bank's share
    // of the rectangle is one run of whole bytes.
    if (x1 == 0 && x2 == kScreenWidth - 1) {
        for (int b = 0; b < 4; ++b) {
            int first = y1 + ((b - y1) & 3);
            int last = y2 - ((y2 - b) & 3);
            if (first > last) continue;
            bytes.whole(RowBank(b), RowOffsetTable[first],
                        uint16_t(RowOffsetTable[last] - RowOffsetTable[first] + kRowBytes));
        }
        return;
    }
    ScreenAddress a = PixelAddress(uint16_t(x1), uint16_t(y1));
    int p = x1 & 3;
    int n = x2 - x1;
    // The row's shape is the same on every row: work it out once.
    bool single = p != 0 && p + n <= 3;
    uint8_t first = single ? uint8_t(LeftEdgeMaskTable[p] & RightEdgeMaskTable[p + n]) : LeftEdgeMaskTable[p];
    int rest = p != 0 ? x2 - (x1 - p + 4) : n;
    uint16_t wholeBytes = uint16_t(rest >> 2);
    uint8_t last = RightEdgeMaskTable[rest & 3];
    for (int rows = y2 - y1 + 1; rows > 0; --rows) {
        uint16_t off = a.offset;
        if (p != 0) {
            bytes.edge(a.video, off, first);
            off = uint16_t(off + 1);
        }
        if (!single) {
            bytes.whole(a.video, off, wholeBytes);
            bytes.edge(a.video, uint16_t(off + wholeBytes), last);
        }
        StepRowDown(a);
    }
}

// One column: the pixel's byte masked on every row.
template <class Bytes>
void OneColumn(const Bytes& bytes, int16_t x, int16_t y1, int16_t y2) {

    ScreenAddress a = PixelAddress(uint16_t(x), uint16_t(y1));
    uint8_t m = PixelMaskTable[x & 3];
    for (int rows = y2 - y1 + 1; rows > 0; --rows) {
        bytes.edge(a.video, a.offset, m);
        StepRowDown(a);
    }
}

// Where the binding has row loops of its own, every rectangle goes to
// videoRows; a clear is Op And with a pattern of 0, an inversion Xor with
// all pixels.
template <VideoOp Op>
void BindingRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t pattern) {
    platform::videoRows<Op>(x1, x2, y1, uint16_t(y2 - y1 + 1), pattern);
}

constexpr bool kBindingRows = platform::kRasterLoops == platform::RasterLoops::Binding;

constexpr DeviceRectRoutine RectRoutineTable[3] = {&ClearDeviceRect, &InvertDeviceRect, &FillDeviceRect};

enum : uint8_t { kClear = 0, kInvert = 1, kFill = 2 };

// The clip window's cut of one axis as device offsets; false when nothing remains.
bool CutAxis(int16_t a1, int16_t a2, int16_t clip1, int16_t clip2, int16_t& o1, int16_t& o2) {
    if (a1 > a2 || a1 > clip2 || a2 < clip1) return false;
    o1 = sub16(a1, clip1);
    if (o1 <= 0) o1 = 0;
    o2 = sub16(a2 < clip2 ? a2 : clip2, clip1);
    // A clip window wider than 16 bits leaves a negative offset: nothing is inside.
    if (o2 < o1) return false;
    o1 = ClampedTableOffset(o1);
    o2 = ClampedTableOffset(o2);
    return true;
}

// Device corners cut to the screen; the clip window, origin and zoom may map
// a rectangle partly or wholly off it, and nothing outside is ever written.
bool CutToScreen(int16_t& lo, int16_t& hi, int16_t limit) {
    if (hi < lo || hi < 0 || lo > limit) return false;
    if (lo < 0) lo = 0;
    if (hi > limit) hi = limit;
    return true;
}

void RectEntry(uint8_t rectSelector, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    // Where the binding has row loops of its own, it cuts and draws the
    // rectangles of zoom 1 itself.
    if constexpr (kBindingRows) {
        if (state.zoom == 1) return platform::videoRect(&state.penX, &color.colorPattern, rectSelector, x1, y1, x2, y2);
    }
    int16_t ox1, ox2, oy1, oy2;
    if (!CutAxis(x1, x2, state.clipX1, state.clipX2, ox1, ox2)) return;
    if (!CutAxis(y1, y2, state.clipY1, state.clipY2, oy1, oy2)) return;
    int16_t X1 = add16(ox1, state.originX), X2 = add16(ox2, state.originX);
    int16_t Y1 = add16(oy1, state.originY), Y2 = add16(oy2, state.originY);
    if (!CutToScreen(X1, X2, int16_t(kScreenWidth - 1))) return;
    if (!CutToScreen(Y1, Y2, int16_t(kScreenHeight - 1))) return;
    RectRoutineTable[rectSelector](X1, Y1, X2, Y2);
}

}  // namespace

void ClearDeviceRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if constexpr (platform::kDirectShapes) return direct::ClearRect(x1, y1, x2, y2);
    if constexpr (kBindingRows) BindingRect<VideoOp::And>(x1, y1, x2, y2, 0);
    else if (x1 == x2) OneColumn(ClearBytes{}, x1, y1, y2);
    else Rows(ClearBytes{}, x1, y1, x2, y2);
}

void InvertDeviceRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if constexpr (platform::kDirectShapes) return direct::InvertRect(x1, y1, x2, y2);
    if constexpr (kBindingRows) BindingRect<VideoOp::Xor>(x1, y1, x2, y2, 0xFF);
    else if (x1 == x2) OneColumn(InvertBytes{}, x1, y1, y2);
    else Rows(InvertBytes{}, x1, y1, x2, y2);
}

void FillDeviceRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if constexpr (platform::kDirectShapes) return direct::FillRect(x1, y1, x2, y2);
    if (x1 == x2) {
        DrawDeviceLine(x1, y1, x2, y2);
        return;
    }
    uint8_t pattern = color.colorPattern;
    WithCombine([&]<VideoOp Op>() {
        if constexpr (kBindingRows) BindingRect<Op>(x1, y1, x2, y2, pattern);
        else Rows(FillBytes<Op>{pattern}, x1, y1, x2, y2);
    });
}

void ClearRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { RectEntry(kClear, x1, y1, x2, y2); }
void InvertRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { RectEntry(kInvert, x1, y1, x2, y2); }
void FillRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { RectEntry(kFill, x1, y1, x2, y2); }

}  // namespace ncr
