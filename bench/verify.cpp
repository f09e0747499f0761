// Verified pixels: a fast driver that draws the wrong pixels proves
// nothing. Each workload is drawn once by a fresh driver on a clear screen,
// in normal and in XOR mode, through Host::call (the path ncr640 run takes),
// and the CRC-32 of the four banks, in bank order, is compared with the
// check values the workloads' definition gives.
#include <zlib.h>

#include <cstdio>
#include <sstream>

#include "bench_host.h"
#include "card/layout.h"
#include "host/script.h"
#include "workloads.h"

namespace ncr::bench {
namespace {

struct Check {
    const char* workload;
    uint32_t normal, xorMode;
};

constexpr Check kChecks[] = {
    {"W1", 0x55ebde16u, 0xcb557fb0u}, {"W2", 0x000e9938u, 0x6d9247a1u}, {"W3", 0xb0be7960u, 0xa3915bb4u},
    {"W4", 0x2753077au, 0xbbc6317eu}, {"W5", 0x3c815604u, 0x4c50bb47u},
};

// One pass of the workload by a freshly loaded driver; the CRC of its banks.
uint32_t DrawnCrc(const char* workload, bool xorMode) {
    const Workloads& w = TheWorkloads();
    host::Host h;
    h.link();
    std::ostringstream out;
    host::runScript(h,
                    host::parseScript(std::string("Open 1\nSetClipWindow 0 0 639 399\nSetColor 15\n") +
                                          (xorMode ? "SetXorMode\n" : ""),
                                      "verify"),
                    out, "verify");
    const std::string_view name = workload;
    if (name == "W1" || name == "W2") {
        const int line = host::slotOf("Line");
        for (const LineItem& l : name == "W1" ? w.w1 : w.w2)
            h.call(line, {uint16_t(l.x0), uint16_t(l.y0), uint16_t(l.x1), uint16_t(l.y1)});
    } else if (name == "W3") {
        const int fill = host::slotOf("FillRect");
        for (const RectItem& r : w.w3)
            h.call(fill, {uint16_t(r.x0), uint16_t(r.y0), uint16_t(r.x1), uint16_t(r.y1)});
    } else {
        const int ellipse = host::slotOf("Ellipse");
        const uint16_t filled = name == "W5" ? 1 : 0;
        for (const CircleItem& c : w.w4)
            h.call(ellipse, {uint16_t(c.cx), uint16_t(c.cy), uint16_t(c.r), uint16_t(c.r), filled});
    }
    std::vector<uint8_t> banks = h.machine().banks();
    return uint32_t(crc32(0, banks.data(), uInt(banks.size())));
}

}  // namespace

bool VerifyDrawnPixels() {
    bool ok = true;
    std::string line = "pixels:";
    for (const Check& c : kChecks) {
        for (bool xorMode : {false, true}) {
            uint32_t got = DrawnCrc(c.workload, xorMode);
            uint32_t want = xorMode ? c.xorMode : c.normal;
            char buffer[96];
            if (got == want) {
                std::snprintf(buffer, sizeof buffer, " %s %s %08x", c.workload, xorMode ? "XOR" : "OR", got);
            } else {
                std::snprintf(buffer, sizeof buffer, " %s %s %08x (expected %08x: WRONG PIXELS)", c.workload,
                              xorMode ? "XOR" : "OR", got, want);
                ok = false;
            }
            line += buffer;
        }
    }
    std::fprintf(stderr, "%s%s\n", line.c_str(), ok ? "; all match" : "");
    return ok;
}

}  // namespace ncr::bench
