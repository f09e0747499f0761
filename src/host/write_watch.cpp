/*
 * Keeps the set of paragraphs one driver call may write as a bitmap, with a short list of byte
 * ranges beside it for what does not fall on paragraph boundaries. begin takes the scope of a call
 * and sets up both; allocated and freed change the list of driver blocks, and refresh then works
 * out the bitmap again from memory as it stands. Each refresh collects its runs in next_ and
 * compares them with marked_, so the bitmap is touched only when the runs differ.
 */
#include "host/write_watch.h"

#include <algorithm>

#include "card/layout.h"

namespace ncr::host {
namespace {

constexpr uint32_t kParagraphs = pc::kMemorySize / 16;
static_assert(kParagraphs % 64 == 0, "the map is whole 64-bit words");
// Of each bank, the rows the screen shows; the rest only Open and Close clear.
constexpr uint32_t kVisibleBankParagraphs = uint32_t(card::kRowsPerBank) * card::kRowBytes / 16;
static_assert(uint32_t(card::kRowsPerBank) * card::kRowBytes % 16 == 0);

}  // namespace

WriteWatch::WriteWatch() : writable_(new uint64_t[kParagraphs / 64]()) {}

void WriteWatch::mark(const Run& run, bool on) {
    for (uint32_t p = run.first; p < run.first + run.count;) {
        // A whole word at a time where the run covers it.
        const uint32_t bit = p & 63, n = std::min(64 - bit, run.first + run.count - p);
        // A shift by 64 is undefined in C++, so a full word gets its mask apart. A run of 10 from
        // paragraph 60 takes n = 4 and bits 60 to 63 first, then p = 64, n = 6 and bits 0 to 5 of
        // the next word.
        const uint64_t bits = (n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1) << bit;
        if (on) writable_[p >> 6] |= bits;
        else writable_[p >> 6] &= ~bits;
        p += n;
    }
}

uint32_t WriteWatch::blockParagraphs(const pc::Machine& m, uint16_t segment) {
    const uint16_t mcb = uint16_t(segment - 1);
    const uint8_t signature = m.read8(mcb, 0);
    if ((signature != 'M' && signature != 'Z') || m.read16(mcb, 1) == 0) return 0;
    return m.read16(mcb, 3);
}

void WriteWatch::addRun(uint32_t first, uint32_t count) {
    if (first >= kParagraphs) return;
    count = std::min(count, kParagraphs - first);
    if (count) next_.push_back(Run{first, count});
}

void WriteWatch::begin(const pc::Machine& m, const CallScope& scope, uint16_t ss, uint16_t sp,
                       uint16_t pushed) {
    haveImage_ = scope.image != nullptr;
    if (haveImage_) image_ = *scope.image;
    wholeBanks_ = scope.wholeBanks;
    bytes_.assign(scope.cells.begin(), scope.cells.end());
    // The stack below SP, wrapping inside its segment as the processor does.
    const uint32_t depth = uint32_t(pushed) + kCallerStackBytes;
    const uint32_t base = uint32_t(ss) * 16;
    const uint32_t top = sp == 0 ? 0x10000 : sp;
    // With pushed = 10 the depth is 266. At sp = 0x0100 only 256 bytes lie below, so the other 10
    // come from the top of the segment, offsets 0xFFF6 to 0xFFFF.
    if (top >= depth) {
        bytes_.push_back(WriteRange{base + top - depth, base + top});
    } else {
        bytes_.push_back(WriteRange{base, base + top});
        bytes_.push_back(WriteRange{base + 0x10000 - (depth - top), base + 0x10000});
    }
    refresh(m);
}

void WriteWatch::allocated(const pc::Machine& m, uint16_t segment) {
    driverBlocks_.push_back(segment);
    refresh(m);
}

void WriteWatch::freed(const pc::Machine& m, uint16_t segment) {
    driverBlocks_.erase(std::remove(driverBlocks_.begin(), driverBlocks_.end(), segment), driverBlocks_.end());
    refresh(m);
}

void WriteWatch::refresh(const pc::Machine& m) {
    next_.clear();
    const uint32_t bank = wholeBanks_ ? card::kBankBytes / 16 : kVisibleBankParagraphs;
    for (uint16_t segment : card::kBankSegments) addRun(segment, bank);
    if (haveImage_) {
        // The image's block past its code: the data segment, and what the
        // block holds beyond the load module.
        const uint32_t dataStart = (image_.codeEnd() + 15) / 16;
        // dataStart is rounded up, so this run leaves out a paragraph that code and data share.
        const uint32_t blockEnd = image_.blockSegment + blockParagraphs(m, image_.blockSegment);
        if (blockEnd > dataStart) addRun(dataStart, blockEnd - dataStart);
    }
    // A block no longer allocated is the driver's no more.
    std::erase_if(driverBlocks_, [&](uint16_t s) { return blockParagraphs(m, s) == 0; });
    for (uint16_t s : driverBlocks_) addRun(s, blockParagraphs(m, s));
    if (auto chain = m.chain())
        for (const pc::McbInfo& b : *chain) addRun(b.segment, 1);
    if (next_ == marked_) return;
    // Old runs are cleared before the new ones are set: the two lists may overlap, and the other
    // order would close paragraphs still in use.
    for (const Run& r : marked_) mark(r, false);
    for (const Run& r : next_) mark(r, true);
    std::swap(marked_, next_);
}

bool WriteWatch::allowsBytes(uint32_t address, uint32_t size) const {
    for (uint32_t a = address; a - address < size; ++a) {
        if (a >= pc::kMemorySize) return false;
        if (writable(a >> 4)) continue;
        // Tried for each byte apart, so a write may begin in a writable paragraph and end in one
        // of the ranges.
        bool inRange = std::any_of(bytes_.begin(), bytes_.end(),
                                   [&](const WriteRange& r) { return a >= r.start && a < r.end; });
        if (!inRange) return false;
    }
    return true;
}

}  // namespace ncr::host
