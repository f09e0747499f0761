// The memory guard: a test-facing check that a call into the driver wrote
// only where it may. It snapshots the emulated PC's 1 MB address space, is
// told which regions the call may write, and afterwards reports every other
// byte that changed and whether the chain of memory control blocks is still
// whole (and still holds every block the driver does not own).
//
// CallGuard sets up the regions one driver call may write: the four video
// banks, the driver's data segment, the ZoomTable and ScratchBuffer blocks
// (as they are before and after the call, so Open and Close are covered),
// the control-block headers DOS rewrites, the host stack the far call uses
// and the host record cells the call names.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "card/layout.h"
#include "host/host.h"
#include "pc/machine.h"

namespace ncr::pc {

// A run of linear addresses a call may write.
struct GuardRegion {
    uint32_t start = 0;  // linear address
    uint32_t size = 0;
    std::string name;
};

// A region by segment:offset, of `size` bytes (clamped to the 1 MB space).
GuardRegion farRegion(uint16_t segment, uint16_t offset, uint32_t size, std::string name);

struct MemoryChange {
    uint32_t address;  // linear
    uint8_t before;
    uint8_t after;
};

struct GuardReport {
    static constexpr size_t kListed = 16;

    // The first kListed changed bytes outside every region, and how many there were.
    std::vector<MemoryChange> changes;
    uint32_t changedBytes = 0;
    // Problems with the memory control blocks, empty when all is well.
    std::vector<std::string> chainProblems;

    bool ok() const { return changedBytes == 0 && chainProblems.empty(); }
    // A readable account for a failed check; "ok" otherwise.
    std::string describe() const;
};

class MemoryGuard {
public:
    // Snapshots the machine's memory and its control-block chain now.
    explicit MemoryGuard(const Machine& machine);
    ~MemoryGuard();
    MemoryGuard(const MemoryGuard&) = delete;
    MemoryGuard& operator=(const MemoryGuard&) = delete;

    // Takes a fresh snapshot and forgets every region.
    void reset();

    void allow(GuardRegion region);
    void allow(uint16_t segment, uint16_t offset, uint32_t size, std::string name) {
        allow(farRegion(segment, offset, size, std::move(name)));
    }
    // The first `bytes` of each of the four video banks.
    static constexpr uint32_t kVisibleBankBytes = uint32_t(card::kRowsPerBank) * card::kRowBytes;
    void allowBanks(uint32_t bytes = card::kBankBytes);
    // The header paragraph of every control block in the chain as it is now.
    void allowChainHeaders();
    // The DOS block starting at `segment` (its size read from its control
    // block now); a segment of 0 is no block.
    void allowBlock(uint16_t segment, std::string name);
    // A block that may be given back during the call without it counting as
    // a lost block (the driver's own ZoomTable and ScratchBuffer).
    void mayRelease(uint16_t segment);

    // Compares memory outside the regions against the snapshot, and checks
    // that the chain is whole and still holds, at the same segment, every
    // block that was owned at the snapshot and not marked mayRelease.
    GuardReport check() const;

    const std::vector<GuardRegion>& regions() const { return regions_; }

private:
    const Machine& machine_;
    std::unique_ptr<uint8_t[]> snapshot_;
    std::vector<McbInfo> chainBefore_;
    bool chainWasIntact_ = false;
    std::vector<GuardRegion> regions_;
    std::vector<uint16_t> releasable_;
};

// A host record cell a call names, by offset in the host's data block.
struct HostCell {
    uint16_t offset;
    uint16_t size;
};

// The guard of one driver call made through `host`. Only Open and Close
// clear or fill whole banks (wholeBanks); for any other call the 384 bytes
// past the 100 rows of each bank count as outside the frame buffer. Besides
// the memory, it
// reports a free or resize that DOS refused during the call (a block freed
// twice, or one that is not the driver's). Construct it after the
// arguments are in place (literals copied, output cells cleared) and right
// before the call; `stackBytes` is what the call pushes (its argument bytes,
// the far return address is added here).
class CallGuard {
public:
    CallGuard(host::Host& host, uint16_t stackBytes, std::initializer_list<HostCell> cells = {},
              bool wholeBanks = false);
    CallGuard(host::Host& host, uint16_t stackBytes, const std::vector<HostCell>& cells,
              bool wholeBanks = false);
    // Reuses `guard` (reset here), which saves a 1 MB allocation per call in
    // a fuzzer; `guard` must watch host's machine and outlive this.
    CallGuard(host::Host& host, MemoryGuard& guard, uint16_t stackBytes,
              const std::vector<HostCell>& cells, bool wholeBanks = false);
    // The slots that may write whole banks: Open and Close.
    static bool writesWholeBanks(int slot);

    // Adds the driver's blocks as they are after the call, then checks.
    GuardReport check();
    MemoryGuard& guard() { return *guard_; }

private:
    void setUp(uint16_t stackBytes, const std::vector<HostCell>& cells, bool wholeBanks);
    void allowDriverBlocks();

    host::Host& host_;
    size_t eventsBefore_ = 0;
    std::unique_ptr<MemoryGuard> owned_;
    MemoryGuard* guard_;
};

}  // namespace ncr::pc
