// The EdgeList scan fill shared by filled wide lines and thick arcs: a
// (minimum x, maximum x) pair per device row of the clip window, at the start
// of the ScratchBuffer. An outline is traced into it, then each row's span
// is drawn once.
//
// Entry k belongs to device row originY + rowBase + k; a host row y lands
// in entry UncheckedTableOffset(y - clipY1) - rowBase. At zoom 1 with the
// origin on the screen that is entry y - clipY1, one per host row. At higher
// zoom factors all host rows that fall on one device row share its entry,
// so every device pixel of the shape is combined exactly once. The list never
// holds more than 400 entries (1600 bytes, inside the buffer's lower half).
#pragma once

#include <stdint.h>

namespace ncr {

struct EdgeList {
    int16_t lastRow;  // last host row that maps onto the list (L)
    int16_t rowBase;  // device offset from originY of entry 0
    int16_t count;    // entries (N); 0 when there is nothing to fill
};

// The rows the list covers for the current window, origin and zoom. `lastRow`
// is set even when there are no entries (the rejection tests use it).
EdgeList PlanEdgeList();
// Sets every entry empty: (clipX2 + 2, clipX1 - 2), held within 16 bits.
// False (and nothing written) when the list has no entries or there is no
// ScratchBuffer.
bool ClearEdgeList(const EdgeList& list);
// Widens the entry of host row y to take x from lo to hi (lo <= hi); rows
// outside the list are ignored.
void AddEdgeSpan(const EdgeList& list, int16_t lo, int16_t hi, int16_t y);
inline void AddEdgePoint(const EdgeList& list, int16_t x, int16_t y) { AddEdgeSpan(list, x, x, y); }
// Walks the edge from (xa, ya) to (xb, yb), one point per major-axis step,
// and widens each row once by the points that fell on it.
void TraceEdge(const EdgeList& list, int16_t xa, int16_t ya, int16_t xb, int16_t yb);

// Draws every non-empty entry as one device run, in the current colour and
// write mode: the wide line's fill.
void FillEdgeRows(const EdgeList& list);

struct EdgeSpan {
    int16_t min;
    int16_t max;
};

EdgeSpan ReadEdgeEntry(int16_t k);

}  // namespace ncr
