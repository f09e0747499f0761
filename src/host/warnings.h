// The host's own checks of a script: calls the driver accepts that are most
// likely not what the writer meant (drawing before a clip window is set, a
// colour index the driver ignores, a SetZoom beyond the zoom limit, ...).
// The checker follows the state the script sets, as the driver would keep
// it (the clip window, the zoom limit and zoom, the buffers), from the
// calls alone, so every warning is known before anything is called. The
// driver is neither asked nor changed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/operations.h"
#include "host/script.h"

namespace ncr::host {

class ScriptChecker {
public:
    ScriptChecker();

    // The warnings of one call, in the order the calls come; empty for
    // almost every call (and then nothing is allocated).
    std::vector<std::string> check(const ScriptCall& call);

private:
    struct Window {
        int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        bool set = false;  // by the script; the driver's own start is a single point
    };

    void allocateBuffers(const Operation& op, uint16_t zoomLimit);
    void releaseBuffers();
    bool setZoom(uint16_t factor, std::string* why);

    std::array<uint8_t, kOperationCount> role_{};
    std::array<uint8_t, kOperationCount> flags_{};

    Window clip_, savedClip_;
    uint16_t zoom_ = 1, savedZoom_ = 1;
    uint16_t tableFactor_ = 0xFFFF;
    uint32_t tableEntries_ = 0;  // 0: no ZoomTable
    uint16_t zoomLimit_ = 1;
    std::string_view limitFrom_;  // the operation that gave the zoom limit
    std::string noTable_ = "no Open or AllocateBuffers has given a zoom limit above 1";
    bool scratch_ = false;
    bool everReleased_ = false;

    // Warnings about the state are given once until it changes.
    bool clipWarned_ = false, zoomTextWarned_ = false, scratchWarned_ = false;
};

}  // namespace ncr::host
