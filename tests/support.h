// Test support: a freshly loaded and linked driver in its own emulated PC,
// script replay, and screen regions as small text pictures ('.' for pixel
// value 0, '1' to '3' for the others), rows separated by newlines.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "card/layout.h"
#include "host/host.h"
#include "host/operations.h"
#include "host/script.h"
#include "state/driver_state.h"
#include "testing/memory_guard.h"

namespace ncr::test {

using host::slotOf;

class Driver {
public:
    explicit Driver(uint16_t linkMagic = 0xA55A) { host.link(linkMagic); }

    // Replays script lines; returns what the calls printed.
    std::string run(std::string_view script) {
        std::ostringstream out;
        host::runScript(host, host::parseScript(script, "test"), out, "test");
        return out.str();
    }

    // Calls an operation by name with word or far-pointer arguments.
    host::CallResult call(std::string_view name, std::initializer_list<host::Arg> args = {}) {
        return host.call(slotOf(name), args);
    }

    int pixel(int x, int y) { return host.machine().pixel(x, y); }

    // The w by h pixels at (x, y) as text rows.
    std::string region(int x, int y, int w, int h) {
        const pc::PixelDecoder screen = host.machine().screen();
        std::string out;
        for (int row = y; row < y + h; ++row) {
            for (int col = x; col < x + w; ++col) {
                int v = screen.pixel(col, row);
                out += v ? char('0' + v) : '.';
            }
            out += '\n';
        }
        return out;
    }

    // How many pixels of the whole screen are not 0.
    int litPixels() {
        const pc::PixelDecoder screen = host.machine().screen();
        int n = 0;
        for (int y = 0; y < card::kScreenHeight; ++y)
            for (int x = 0; x < card::kScreenWidth; ++x) n += screen.pixel(x, y) != 0;
        return n;
    }

    std::vector<uint8_t> banks() { return host.machine().banks(); }

    // Replays script lines that may write only the visible frame buffer, the
    // host stack the calls push on and, when edgeList is set, the EdgeList's
    // at most 1600 bytes at the start of the ScratchBuffer; returns the
    // guard's account of everything else that changed.
    pc::GuardReport runWritingOnlyTheScreen(std::string_view script, bool edgeList = false) {
        pc::MemoryGuard guard(host.machine());
        guard.allowBanks(pc::MemoryGuard::kVisibleBankBytes);
        guard.allow(host.dataSegment(), 0xFF00, 0x100, "host stack");
        if (edgeList && deviceInfo.scratchBuffer.segment != 0)
            guard.allow(deviceInfo.scratchBuffer.segment, 0, 1600, "EdgeList");
        run(script);
        return guard.check();
    }

    host::Host host;
};

// Joins picture rows given one per argument, so that expectations read as pictures.
inline std::string picture(std::initializer_list<std::string_view> rows) {
    std::string out;
    for (std::string_view r : rows) {
        out += r;
        out += '\n';
    }
    return out;
}

// A minimal MZ image: a two-paragraph header without fix-ups, its entry at
// offset 0 of `module`, which follows the header.
inline std::vector<uint8_t> tinyImage(const std::vector<uint8_t>& module) {
    std::vector<uint8_t> image(32 + module.size(), 0);
    auto put = [&](size_t at, uint16_t v) {
        image[at] = uint8_t(v);
        image[at + 1] = uint8_t(v >> 8);
    };
    const uint32_t size = uint32_t(image.size());
    image[0] = 'M';
    image[1] = 'Z';
    put(2, uint16_t(size % 512));
    put(4, uint16_t((size + 511) / 512));
    put(8, 2);        // header paragraphs
    put(24, 0x1C);    // relocation table, empty
    std::copy(module.begin(), module.end(), image.begin() + 32);
    return image;
}

}  // namespace ncr::test
