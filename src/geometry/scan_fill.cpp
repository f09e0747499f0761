// The EdgeList: planned for the current window, origin and zoom, cleared,
// filled by tracing outlines point by point, and read back row by row.
#include "geometry/scan_fill.h"

#include "state/mapping.h"
#include "state/wrap16.h"

namespace ncr {
namespace {

// Holds a value computed in 32 bits inside the 16-bit range.
inline int16_t Saturate16(int32_t v) {
    return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

// Entry k: its minimum and maximum x, four bytes from the buffer's start.
inline FarPtr EntryAddress(int32_t k) {
    FarPtr base = deviceInfo.scratchBuffer;
    return FarOffset(base, uint16_t(k << 2));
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
    FarPtr p = EntryAddress(0);
    for (int16_t k = 0; k < list.count; ++k) {
        platform::farWrite16(p, emptyMin);
        platform::farWrite16(FarOffset(p, 2), emptyMax);
        p.offset = uint16_t(p.offset + 4);
    }
    return true;
}

void AddEdgePoint(const EdgeList& list, int16_t x, int16_t y) {
    if (y > list.lastRow || y < state.clipY1) return;
    uint16_t d = uint16_t(int32_t(y) - state.clipY1);
    int32_t k = int32_t(UncheckedTableOffset(d)) - list.rowBase;
    if (k < 0 || k >= list.count) return;
    FarPtr minAt = EntryAddress(k);
    FarPtr maxAt{uint16_t(minAt.offset + 2), minAt.segment};
    if (x < int16_t(platform::farRead16(minAt))) platform::farWrite16(minAt, uint16_t(x));
    if (x > int16_t(platform::farRead16(maxAt))) platform::farWrite16(maxAt, uint16_t(x));
}

EdgeSpan ReadEdgeEntry(int16_t k) {
    FarPtr p = EntryAddress(k);
    return EdgeSpan{int16_t(platform::farRead16(p)),
                    int16_t(platform::farRead16(FarOffset(p, 2)))};
}

void TraceEdge(const EdgeList& list, int16_t xa, int16_t ya, int16_t xb, int16_t yb) {
    int32_t lx = Abs32(int32_t(xb) - xa);
    int32_t ly = Abs32(int32_t(yb) - ya);
    if (lx == ly) {
        int32_t step = int32_t(xb) - xa == int32_t(yb) - ya ? 1 : -1;
        if (yb < ya) {
            xa = xb;
            ya = yb;
        }
        for (int32_t i = 0; i <= ly; ++i) AddEdgePoint(list, int16_t(xa + i * step), int16_t(ya + i));
        return;
    }
    if (lx > ly) {
        if (xa > xb) {
            Swap(xa, xb);
            Swap(ya, yb);
        }
        int32_t step = ya <= yb ? 1 : -1;
        int32_t e = 2 * ly - lx;
        int32_t x = xa, y = ya;
        AddEdgePoint(list, int16_t(x), int16_t(y));
        while (x < xb) {
            ++x;
            if (e > 0) {
                y += step;
                e += 2 * ly - 2 * lx;
            } else {
                e += 2 * ly;
            }
            AddEdgePoint(list, int16_t(x), int16_t(y));
        }
        return;
    }
    if (ya > yb) {
        Swap(xa, xb);
        Swap(ya, yb);
    }
    int32_t step = xa <= xb ? 1 : -1;
    int32_t e = 2 * lx - ly;
    int32_t x = xa, y = ya;
    AddEdgePoint(list, int16_t(x), int16_t(y));
    while (y < yb) {
        ++y;
        if (e > 0) {
            x += step;
            e += 2 * lx - 2 * ly;
        } else {
            e += 2 * lx;
        }
        AddEdgePoint(list, int16_t(x), int16_t(y));
    }
}

}  // namespace ncr
