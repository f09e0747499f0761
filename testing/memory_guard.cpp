/*
 * Detects stray writes and lost memory blocks by comparing the machine's memory with a full
 * snapshot taken earlier. MemoryGuard holds the snapshot, the regions that may change and the
 * blocks that may be freed; its check() reports differing bytes outside those regions and
 * allocated blocks that have vanished from the control block chain. CallGuard applies this to one
 * driver call: constructing it takes the snapshot and grants the regions a call may write, the
 * call then runs, and check() adds the regions that came up during the call before comparing. It
 * also looks through the events logged since construction for refused DOS memory requests.
 */
#include "testing/memory_guard.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/operations.h"
#include "pc/hex.h"
#include "host/native_image.h"
#include "state/driver_state.h"

namespace ncr::pc {
namespace {

// The far return address the host pushes under the arguments.
constexpr uint16_t kReturnAddressBytes = 4;

// One snapshot buffer kept from the last guard: a fuzzer makes a guard per
// input, and a fresh 1 MB block each time costs more than the comparison.
std::unique_ptr<uint8_t[]>& spareSnapshot() {
    // Null until a guard has been destroyed, and null again while a living guard holds the buffer.
    static std::unique_ptr<uint8_t[]> spare;
    return spare;
}

}  // namespace

// Turns segment:offset into a linear range clipped to the end of memory: FFFF:0000 with size 0x20
// starts at 0xFFFF0 and keeps 0x10 bytes. A start past the end gives size 0, which allow() drops.
GuardRegion farRegion(uint16_t segment, uint16_t offset, uint32_t size, std::string name) {
    uint32_t start = (uint32_t(segment) << 4) + offset;  // no wrap: a region runs upwards
    if (start >= kMemorySize) return GuardRegion{0, 0, std::move(name)};
    return GuardRegion{start, std::min(size, kMemorySize - start), std::move(name)};
}

std::string GuardReport::describe() const {
    if (ok()) return "ok";
    std::string out;
    if (changedBytes) {
        out += std::to_string(changedBytes) + " byte(s) changed outside the writable regions:";
        for (const MemoryChange& c : changes)
            out += " " + hex(c.address, 5) + " " + hex(c.before, 2) + "->" + hex(c.after, 2) + ";";
        // The list stops at kListed entries while changedBytes counts on, so the dots mark a
        // shortened list.
        if (changedBytes > changes.size()) out += " ...";
        out += "\n";
    }
    for (const std::string& p : chainProblems) out += p + "\n";
    return out;
}

MemoryGuard::MemoryGuard(const Machine& machine) : machine_(machine) {
    // Moving the spare out leaves it null, so a second guard alive at the same time allocates its
    // own buffer. The new block is uninitialised until reset() fills it.
    snapshot_ = spareSnapshot() ? std::move(spareSnapshot()) : std::unique_ptr<uint8_t[]>(new uint8_t[kMemorySize]);
    reset();
}

MemoryGuard::~MemoryGuard() {
    // With a spare already in place, this guard's buffer is simply freed with its member.
    if (!spareSnapshot()) spareSnapshot() = std::move(snapshot_);
}

// Makes the present memory the new reference and forgets every permission, so regions and
// releasable blocks must be granted again afterwards.
void MemoryGuard::reset() {
    std::memcpy(snapshot_.get(), machine_.data(), kMemorySize);
    auto chain = machine_.chain();
    chainWasIntact_ = chain.has_value();
    chainBefore_ = chain ? *chain : std::vector<McbInfo>{};
    regions_.clear();
    releasable_.clear();
}

void MemoryGuard::allow(GuardRegion region) {
    if (region.size) regions_.push_back(std::move(region));
}

void MemoryGuard::allowBanks(uint32_t bytes) {
    for (int bank = 0; bank < card::kBankCount; ++bank)
        allow(card::kBankSegments[bank], 0, std::min<uint32_t>(bytes, card::kBankBytes),
              "bank " + std::to_string(bank));
}

// Covers the headers as the chain stands at this moment; blocks created later need another call. A
// damaged chain adds nothing.
void MemoryGuard::allowChainHeaders() {
    if (auto chain = machine_.chain())
        for (const McbInfo& b : *chain) allow(b.segment, 0, 16, "control block " + hex(b.segment, 4));
}

void MemoryGuard::allowBlock(uint16_t segment, std::string name) {
    if (segment == 0) return;
    // A block's size lies in its control block, one paragraph below it.
    uint16_t paragraphs = machine_.read16(uint16_t(segment - 1), 3);
    // Widened before multiplying, since 0x1000 paragraphs are already 65536 bytes and would not
    // fit in 16 bits.
    allow(segment, 0, uint32_t(paragraphs) * 16, std::move(name));
}

// Takes the segment of the block's contents, one above its control block, which is the form
// check() compares against.
void MemoryGuard::mayRelease(uint16_t segment) {
    if (segment) releasable_.push_back(segment);
}

GuardReport MemoryGuard::check() const {
    GuardReport report;
    const uint8_t* now = machine_.data();
    const uint8_t* before = snapshot_.get();

    // The writable regions as sorted, merged runs; compare the gaps between them.
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    // Runs are half-open, so [0x100, 0x200) and [0x200, 0x280) touch and merge into [0x100,
    // 0x280). Sorting by start lets one pass over the last merged run suffice.
    for (const GuardRegion& r : regions_) runs.emplace_back(r.start, r.start + r.size);
    std::sort(runs.begin(), runs.end());
    std::vector<std::pair<uint32_t, uint32_t>> merged;
    for (const auto& r : runs) {
        if (!merged.empty() && r.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    auto compareGap = [&](uint32_t from, uint32_t to) {
        // Most gaps should be unchanged, so one memcmp settles them and the byte loop runs only
        // where something differs.
        if (from >= to || std::memcmp(now + from, before + from, to - from) == 0) return;
        for (uint32_t a = from; a < to; ++a) {
            if (now[a] == before[a]) continue;
            ++report.changedBytes;
            if (report.changes.size() < GuardReport::kListed)
                report.changes.push_back(MemoryChange{a, before[a], now[a]});
        }
    };
    uint32_t at = 0;
    for (const auto& r : merged) {
        compareGap(at, r.first);
        at = std::max(at, r.second);
    }
    compareGap(at, kMemorySize);

    auto chain = machine_.chain();
    // Damage is reported even if the chain was already damaged at the snapshot; the block
    // comparison below needs both chains intact.
    if (!chain) {
        report.chainProblems.push_back("the chain of memory control blocks is damaged");
    } else if (chainWasIntact_) {
        for (const McbInfo& b : chainBefore_) {
            if (b.owner == 0) continue;
            uint16_t block = uint16_t(b.segment + 1);
            if (std::find(releasable_.begin(), releasable_.end(), block) != releasable_.end()) continue;
            // Matched by position and by having an owner at all, so a block that was resized in
            // place or changed owner still counts as kept.
            bool kept = std::any_of(chain->begin(), chain->end(), [&](const McbInfo& a) {
                return a.segment == b.segment && a.owner != 0;
            });
            if (!kept)
                report.chainProblems.push_back("the block at " + hex(block, 4) + " (owner " +
                                               hex(b.owner, 4) + ") is no longer allocated");
        }
    }
    return report;
}

// ---- One driver call --------------------------------------------------------

bool CallGuard::writesWholeBanks(int slot) {
    static const int open = host::findOperation("Open")->slot;
    static const int close = host::findOperation("Close")->slot;
    return slot == open || slot == close;
}

CallGuard::CallGuard(host::Host& host, uint16_t stackBytes, std::initializer_list<HostCell> cells,
                     bool wholeBanks)
    : CallGuard(host, stackBytes, std::vector<HostCell>(cells), wholeBanks) {}

CallGuard::CallGuard(host::Host& host, uint16_t stackBytes, const std::vector<HostCell>& cells,
                     bool wholeBanks)
    : host_(host), owned_(new MemoryGuard(host.machine())), guard_(owned_.get()) {
    setUp(stackBytes, cells, wholeBanks);
}

CallGuard::CallGuard(host::Host& host, MemoryGuard& guard, uint16_t stackBytes,
                     const std::vector<HostCell>& cells, bool wholeBanks)
    : host_(host), guard_(&guard) {
    // Discards whatever the caller had granted on the borrowed guard, which must outlive this
    // object.
    guard_->reset();
    setUp(stackBytes, cells, wholeBanks);
}

void CallGuard::setUp(uint16_t stackBytes, const std::vector<HostCell>& cells, bool wholeBanks) {
    host::Host& host = host_;
    const Machine& m = host.machine();
    // Marks where the call's own events begin, so that check() ignores earlier ones.
    eventsBefore_ = m.events().size();
    guard_->allowBanks(wholeBanks ? card::kBankBytes : MemoryGuard::kVisibleBankBytes);
    // The driver's data segment follows its code paragraphs in the loaded image.
    host::NativeImageLayout layout = host::nativeImageLayout();
    guard_->allow(uint16_t(host.image().loadSegment + layout.codeParagraphs), 0, layout.dataBytes,
                 "driver data");
    guard_->allowChainHeaders();
    allowDriverBlocks();
    // The call may free or replace its own two buffers without this counting as a lost block.
    guard_->mayRelease(ncr::state.zoomTableSegment);
    guard_->mayRelease(ncr::deviceInfo.scratchBuffer.segment);
    // The far call pushes the arguments and the return address below SP.
    uint16_t pushed = uint16_t(stackBytes + kReturnAddressBytes);
    // SP is read before the call pushes anything. With SP 0x0100 and 10 argument bytes, pushed is
    // 14 and the region runs from 0x00F2 up to 0x0100.
    uint16_t sp = m.regs.sp;
    guard_->allow(m.regs.ss, uint16_t(sp - pushed), pushed, "host stack");
    for (const HostCell& c : cells)
        guard_->allow(host.dataSegment(), c.offset, c.size, "host record " + hex(c.offset, 4));
}

// Runs before and after the call, because the call can change these segments; the old and the new
// blocks are then both writable.
void CallGuard::allowDriverBlocks() {
    guard_->allowBlock(ncr::state.zoomTableSegment, "ZoomTable");
    guard_->allowBlock(ncr::deviceInfo.scratchBuffer.segment, "ScratchBuffer");
}

GuardReport CallGuard::check() {
    // Headers DOS wrote during the call and blocks the call allocated.
    guard_->allowChainHeaders();
    allowDriverBlocks();
    GuardReport report = guard_->check();
    const std::vector<Event>& events = host_.machine().events();
    for (size_t i = eventsBefore_; i < events.size(); ++i) {
        const std::string& t = events[i].text;
        // Functions 49h and 4Ah free and resize a block; rfind from position 0 tests for a prefix
        // only.
        bool freeOrResize = t.rfind("int21 49 ", 0) == 0 || t.rfind("int21 4A ", 0) == 0;
        if (freeOrResize && t.find("error") != std::string::npos)
            report.chainProblems.push_back("DOS refused a request: " + t);
    }
    // A damaged chain was already reported by guard_->check(), so ownership is tested only on an
    // intact one.
    if (auto chain = host_.machine().chain()) {
        auto owned = [&](uint16_t segment) {
            return std::any_of(chain->begin(), chain->end(), [&](const McbInfo& b) {
                return b.segment == uint16_t(segment - 1) && b.owner != 0;
            });
        };
        if (ncr::state.zoomTableSegment && !owned(ncr::state.zoomTableSegment))
            report.chainProblems.push_back("the ZoomTable segment " + hex(ncr::state.zoomTableSegment, 4) +
                                           " is not an allocated block");
        uint16_t scratch = ncr::deviceInfo.scratchBuffer.segment;
        if (scratch && !owned(scratch))
            report.chainProblems.push_back("the ScratchBuffer segment " + hex(scratch, 4) +
                                           " is not an allocated block");
    }
    return report;
}

}  // namespace ncr::pc
