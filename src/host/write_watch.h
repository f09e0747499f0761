// What one driver call may write, kept as a permission map over the 1 MB
// address space for a processor backend that sees every write as it happens:
// the four video banks (whole for Open and Close, which clear them, and
// otherwise the part the screen shows), the driver's own data (its image
// block past the code) and the blocks it took from DOS (its ZoomTable and
// ScratchBuffer), the header paragraph of every memory control block, the
// host stack below the call's arguments and the host cells the call's
// pointer arguments name. These are the regions the test suite's call guard
// allows after the fact (testing/memory_guard.h).
//
// Everything but the stack and the cells lies on paragraph boundaries, so a
// write is checked with one bit per paragraph (8 KB, which stays in the
// processor's nearest cache); only a write the map refuses is looked at
// byte by byte against the few byte ranges.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "host/loader.h"
#include "pc/machine.h"

namespace ncr::host {

// Linear addresses [start, end).
struct WriteRange {
    uint32_t start = 0;
    uint32_t end = 0;
};

// What the host tells the backend about one far call besides its words.
struct CallScope {
    const LoadedImage* image = nullptr;  // the driver the call goes to
    std::span<const WriteRange> cells;   // host cells the call's pointers name
    bool wholeBanks = false;             // Open and Close clear whole banks
};

class WriteWatch {
public:
    // Stack the driver may use on the host's stack below the words and the
    // far return address the host pushes: the real-mode entry path saves
    // the caller's registers there before it moves to its own stack.
    static constexpr uint16_t kCallerStackBytes = 256;

    WriteWatch();

    // Before a call: its scope, and the host's SS:SP before it pushed
    // `pushed` bytes of words and return address.
    void begin(const pc::Machine& m, const CallScope& scope, uint16_t ss, uint16_t sp, uint16_t pushed);
    // After a DOS memory service the driver asked for: the blocks it owns
    // and the chain may have changed (refresh), a block was granted to it
    // (allocated) or given back (freed).
    void refresh(const pc::Machine& m);
    void allocated(const pc::Machine& m, uint16_t segment);
    void freed(const pc::Machine& m, uint16_t segment);

    bool allows(uint32_t address, uint32_t size) const {
        const uint32_t last = address + size - 1;
        if (size - 1 < 16 && last < pc::kMemorySize && writable(address >> 4) && writable(last >> 4))
            return true;
        return allowsBytes(address, size);
    }

private:
    struct Run {
        uint32_t first;  // paragraph
        uint32_t count;
        bool operator==(const Run&) const = default;
    };

    bool writable(uint32_t paragraph) const { return writable_[paragraph >> 6] >> (paragraph & 63) & 1; }
    void mark(const Run& run, bool on);
    bool allowsBytes(uint32_t address, uint32_t size) const;
    void addRun(uint32_t first, uint32_t count);
    // Paragraphs of the allocated block at `segment`, or 0 when there is none.
    static uint32_t blockParagraphs(const pc::Machine& m, uint16_t segment);

    std::unique_ptr<uint64_t[]> writable_;  // one bit per paragraph: 1 = writable
    std::vector<Run> marked_, next_;
    std::vector<WriteRange> bytes_;        // the host stack and the cells
    std::vector<uint16_t> driverBlocks_;   // blocks the driver took from DOS
    LoadedImage image_{};
    bool haveImage_ = false;
    bool wholeBanks_ = false;
};

}  // namespace ncr::host
