// SetZoom: the ZoomTable turns every zoomed coordinate's division into one
// word read; it is rebuilt only when the factor changes.
#include "frame/operations.h"
#include "state/driver_state.h"
#include "state/mapping.h"

namespace ncr {

void SetZoom(uint16_t factor) {
    if (factor == 1) {
        state.zoom = 1;
        return;
    }
    // Factor 0 divides by nothing, and without a table there is nothing to fill.
    if (factor == 0 || state.zoomTableSegment == 0) return;
    if (factor == state.zoomTableFactor) {
        state.zoom = factor;
        return;
    }
    // Refuse a factor whose build would run past the table's block.
    if (ZoomTableSpan(factor) > state.zoomTableEntries) return;
    const uint16_t groups = ZoomTableGroups(factor);
    FarPtr entry{0, state.zoomTableSegment};
    for (uint16_t v = 0; v < groups; ++v) {
        for (uint16_t k = 0; k < factor; ++k) {
            platform::farWrite16(entry, v);
            entry.offset = uint16_t(entry.offset + 2);
        }
    }
    state.zoomTableFactor = factor;
    state.zoom = factor;
}

}  // namespace ncr
