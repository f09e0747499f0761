// The EdgeList: planned for the current window, origin and zoom, cleared,
// filled by tracing outlines row by row, and read back row by row.
#include "geometry/scan_fill.h"

#include "raster/frame_buffer.h"
#include "raster/line_raster.h"
#include "state/mapping.h"
#include "state/wrap16.h"

namespace ncr {
namespace {

// Holds a value computed in 32 bits inside the 16-bit range.
inline int16_t Saturate16(int32_t v) {
    return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

// Entry k, four bytes from the buffer's start (offset 0): the list is far
// below the offset's wrap, so each field is one word access.
inline FarPtr EntryAddress(int16_t k) {
    return FarPtr{uint16_t(uint16_t(k) << 2), deviceInfo.scratchBuffer.segment};
}
inline EdgeSpan ReadEntry(int16_t k) {
    FarPtr p = EntryAddress(k);
    return EdgeSpan{int16_t(platform::farRead16(p)), int16_t(platform::farRead16(FarOffset(p, 2)))};
}

// Takes x from lo to hi into the entry at p.
inline void Widen(FarPtr p, int16_t lo, int16_t hi) {
    if (lo < int16_t(platform::farRead16(p))) platform::farWrite16(p, uint16_t(lo));
    p = FarOffset(p, 2);
    if (hi > int16_t(platform::farRead16(p))) platform::farWrite16(p, uint16_t(hi));
}

// Where a traced edge puts its rows. At zoom 1 host row y is entry
// y - first, where first = clipY1 + rowBase (rowBase >= 0) is the host row
// of entry 0, and `rows` entries from there take points (none past
// lastRow); at other factors each row goes through AddEdgeSpan.
struct RowSink {
    explicit RowSink(const EdgeList& l) : list(l) {
        if (state.zoom != 1) return;
        first = int32_t(state.clipY1) + l.rowBase;
        rows = uint32_t(Max32(0, Min32(int32_t(l.lastRow) - first + 1, l.count)));
        direct = true;
    }
    void operator()(int16_t lo, int16_t hi, int16_t y) const {
        if (!direct) return AddEdgeSpan(list, lo, hi, y);
        uint32_t k = uint32_t(int32_t(y) - first);
        if (k < rows) Widen(EntryAddress(int16_t(k)), lo, hi);
    }
    const EdgeList& list;
    int32_t first = 0;
    uint32_t rows = 0;
    bool direct = false;
};

// One device run of the scan fill, on the screen already: the image hands it
// straight to the binding's row loop.
inline void FillRow(int16_t left, int16_t row, int16_t right) {
    if constexpr (platform::kRasterLoops == platform::RasterLoops::Binding) {
        const uint8_t pattern = color.colorPattern;
        WithCombine([&]<platform::VideoOp Op>() { platform::videoRows<Op>(left, right, row, 1, pattern); });
    } else {
        DrawDeviceLine(left, row, right, row);
    }
}

}  // namespace

EdgeList PlanEdgeList() {
    const uint16_t z = NonZeroZoom();
    const int32_t clipY1 = state.clipY1, clipY2 = state.clipY2;
    // Device offset from the origin of the screen's last row.
    const int32_t lastOffset = int32_t(deviceInfo.maxY) - state.originY;
    int32_t rows = Max32(Min32(lastOffset + 1, 32767), -32767);
    int32_t last = Min32(clipY2, FirstHostRow(rows) - 1);

    EdgeList list{Saturate16(last), 0, 0};
    if (clipY2 < clipY1) return list;
    int32_t deviceLast = Min32(QuotientTowardZero(clipY2 - clipY1, z), lastOffset);
    int32_t base = Max32(0, -int32_t(state.originY));
    int32_t count = deviceLast - base + 1;
    if (count <= 0) return list;
    list.rowBase = int16_t(base);
    list.count = int16_t(count);
    return list;
}

bool ClearEdgeList(const EdgeList& list) {
    if (list.count <= 0 || deviceInfo.scratchBuffer.segment == 0) return false;
    uint16_t emptyMin = uint16_t(Saturate16(int32_t(state.clipX2) + 2));
    uint16_t emptyMax = uint16_t(Saturate16(int32_t(state.clipX1) - 2));
    const uint16_t end = uint16_t(uint16_t(list.count) << 2);
    for (FarPtr p = EntryAddress(0); p.offset != end; p.offset = uint16_t(p.offset + 4)) {
        platform::farWrite16(p, emptyMin);
        platform::farWrite16(FarOffset(p, 2), emptyMax);
    }
    return true;
}

void AddEdgeSpan(const EdgeList& list, int16_t lo, int16_t hi, int16_t y) {
    if (y > list.lastRow || y < state.clipY1) return;
    uint16_t d = uint16_t(int32_t(y) - state.clipY1);
    int32_t k = int32_t(UncheckedTableOffset(d)) - list.rowBase;
    if (k < 0 || k >= list.count) return;
    Widen(EntryAddress(int16_t(k)), lo, hi);
}

EdgeSpan ReadEdgeEntry(int16_t k) { return ReadEntry(k); }

// The points of an edge are the one-step line's, from the left end when it
// is x-major, else from the upper end (45-degree edges and single points
// are y-major ones whose minor axis steps every time). A row takes the run
// of them that falls on it at once, which widens its entry as the points
// one by one would: an x-major edge steps along the row while the decision
// is not above 0 (a y-major one never does), then both kinds step to the
// next row the same way. The walk ends on (xb, yb), as the one-step line
// does.
void TraceEdge(const EdgeList& list, int16_t xa, int16_t ya, int16_t xb, int16_t yb) {
    const RowSink widen(list);
    int32_t major = Abs32(int32_t(xb) - xa), minor = Abs32(int32_t(yb) - ya);
    const bool xMajor = major > minor;
    if (xMajor ? xa > xb : ya > yb) {
        Swap(xa, xb);
        Swap(ya, yb);
    }
    if (!xMajor) Swap(major, minor);
    const int16_t xStep = xa <= xb ? 1 : -1, yStep = ya <= yb ? 1 : -1;
    // Along the row only while the decision is at most this.
    const int32_t alongRow = xMajor ? 0 : INT32_MIN;
    int32_t e = 2 * minor - major;
    int16_t x = xa, y = ya;
    for (;;) {
        const int16_t from = x;
        while (e <= alongRow && x != xb) {
            ++x;
            e += 2 * minor;
        }
        widen(from, x, y);
        if (x == xb && y == yb) return;
        y = int16_t(y + yStep);
        if (e > 0) {
            x = int16_t(x + xStep);
            e += 2 * minor - 2 * major;
        } else {
            e += 2 * minor;
        }
    }
}

// At zoom 1 the columns are the host columns moved by the origin and cut at
// the screen's edges; at higher factors the span is cut to the clip window
// and mapped through the ZoomTable, so it lands inside the window's device
// image. The list's rows are all on the screen (PlanEdgeList). A window
// wider than the table's build maps past it, where a run may come out
// reversed: it is drawn from its lower column, as a device line would be.
void FillEdgeRows(const EdgeList& list) {
    const int32_t maxX = deviceInfo.maxX;
    const int32_t shift = int32_t(state.originX) - state.clipX1;
    const bool zoomed = NonZeroZoom() != 1;
    int32_t row = int32_t(state.originY) + list.rowBase;
    for (int16_t k = 0; k < list.count; ++k, ++row) {
        EdgeSpan s = ReadEntry(k);
        int32_t left = s.min + shift, right = s.max + shift;
        if (zoomed) {
            int16_t lo = s.min < state.clipX1 ? state.clipX1 : s.min;
            int16_t hi = s.max > state.clipX2 ? state.clipX2 : s.max;
            if (lo > hi) continue;
            left = int32_t(state.originX) + ZoomLookup(uint16_t(int32_t(lo) - state.clipX1));
            right = int32_t(state.originX) + ZoomLookup(uint16_t(int32_t(hi) - state.clipX1));
        } else if (s.min > s.max) {
            continue;
        }
        if (left > maxX || right < 0) continue;
        int16_t from = int16_t(Max32(left, 0)), to = int16_t(Min32(right, maxX));
        if (from > to) Swap(from, to);
        FillRow(from, int16_t(row), to);
    }
}

}  // namespace ncr
