/*
 * Emulates the parts of a PC that a driver touches: memory, DOS memory blocks, a few video BIOS
 * calls, the card's ports and the interrupt flag. The DOS blocks have no table of their own: their
 * headers lie in the emulated memory, where a driver can overwrite them, so allocate, free and
 * resize check the chain with walkChain before they change it. allocate and resize also merge free
 * neighbours through coalesce before they search. The DOS and BIOS services, port writes, cli and
 * sti add a text to events_ in the order they are called, and eventTexts picks from that list by
 * kind.
 */
#include "pc/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "card/layout.h"
#include "pc/address.h"
#include "pc/hex.h"

namespace ncr::pc {
namespace {

Machine* g_attached = nullptr;

// Memory control block fields.
constexpr uint16_t kMcbSignature = 0;
constexpr uint16_t kMcbOwner = 1;
constexpr uint16_t kMcbSize = 3;
constexpr uint8_t kMiddle = 'M';
constexpr uint8_t kLast = 'Z';

constexpr uint16_t kErrorDestroyed = 7;
constexpr uint16_t kErrorNoMemory = 8;
constexpr uint16_t kErrorBadBlock = 9;

}  // namespace

Machine::Machine() : memory_(new uint8_t[kMemorySize]()) {
    // One free block spanning all of conventional memory above the first MCB.
    write8(kFirstMcb, kMcbSignature, kLast);
    write16(kFirstMcb, kMcbOwner, 0);
    // The header takes one paragraph itself, so the size is one less than the span; walkChain
    // needs this sum to end exactly at kConventionalEnd.
    write16(kFirstMcb, kMcbSize, uint16_t(kConventionalEnd - kFirstMcb - 1));
}

Machine::~Machine() {
    // Pointers are cleared only if they are this machine's, so destroying one machine leaves
    // another that was attached later in place.
    if (g_attached == this) g_attached = nullptr;
    if (ncr::platform::memory == memory_.get()) ncr::platform::memory = nullptr;
}

void Machine::attach() {
    g_attached = this;
    ncr::platform::memory = memory_.get();
}

Machine* Machine::attached() { return g_attached; }

uint8_t Machine::read8(uint16_t segment, uint16_t offset) const {
    return memory_[linear(segment, offset)];
}
uint16_t Machine::read16(uint16_t segment, uint16_t offset) const {
    // The high byte's offset wraps inside the segment: a word at offset 0xFFFF takes its high byte
    // from offset 0 of the same segment.
    return uint16_t(read8(segment, offset) | (read8(segment, uint16_t(offset + 1)) << 8));
}
void Machine::write8(uint16_t segment, uint16_t offset, uint8_t value) {
    memory_[linear(segment, offset)] = value;
}
void Machine::write16(uint16_t segment, uint16_t offset, uint16_t value) {
    write8(segment, offset, uint8_t(value));
    write8(segment, uint16_t(offset + 1), uint8_t(value >> 8));
}
void Machine::writeBytes(uint16_t segment, uint16_t offset, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) write8(segment, uint16_t(offset + i), bytes[i]);
}

std::vector<uint8_t> Machine::banks() const {
    std::vector<uint8_t> out;
    out.reserve(card::kBankDumpBytes);
    for (uint16_t segment : card::kBankSegments) {
        const uint8_t* bank = memory_.get() + linear(segment, 0);
        // Copied in bank order and without gaps, the layout PixelDecoder::ofDump expects.
        out.insert(out.end(), bank, bank + card::kBankBytes);
    }
    return out;
}

PixelDecoder Machine::screen() const {
    PixelDecoder::Banks banks;
    for (uint16_t b = 0; b < card::kBankCount; ++b) banks[b] = memory_.get() + linear(card::kBankSegments[b], 0);
    // The decoder points into live memory: it shows later writes too and must not outlive this
    // machine.
    return PixelDecoder(banks);
}

void Machine::record(Event::Kind kind, std::string text) {
    events_.push_back(Event{kind, std::move(text)});
}

std::vector<std::string> Machine::eventTexts(std::initializer_list<Event::Kind> kinds) const {
    std::vector<std::string> out;
    for (const Event& e : events_)
        if (std::find(kinds.begin(), kinds.end(), e.kind) != kinds.end()) out.push_back(e.text);
    return out;
}

// ---- DOS memory control blocks ------------------------------------------

bool Machine::validMcb(uint16_t segment) const {
    uint8_t signature = read8(segment, kMcbSignature);
    return signature == kMiddle || signature == kLast;
}

McbInfo Machine::mcbAt(uint16_t segment) const {
    return McbInfo{segment, read16(segment, kMcbOwner), read16(segment, kMcbSize),
                   read8(segment, kMcbSignature) == kLast};
}

// The walk keeps one block at a time: a hostile driver may build a chain of
// tens of thousands of blocks. Every block lies above the one before, so the
// walk ends after at most as many blocks as there are paragraphs between the
// first control block and the end of conventional memory.
template <class Visit>
bool Machine::walkChain(Visit&& visit) const {
    uint32_t segment = kFirstMcb;
    while (true) {
        if (segment >= kConventionalEnd || !validMcb(uint16_t(segment))) return false;
        const McbInfo info = mcbAt(uint16_t(segment));
        // A visitor that stops early gets true although the rest of the chain was not looked at,
        // so only a walk to the end proves the chain whole.
        if (!visit(info)) return true;
        // Kept in 32 bits, so that a size of 0xFFFF cannot wrap next round to a block already
        // visited.
        uint32_t next = segment + info.size + 1;
        if (info.last) return next == kConventionalEnd;
        segment = next;
    }
}

std::optional<std::vector<McbInfo>> Machine::chain() const {
    std::vector<McbInfo> blocks;
    if (!walkChain([&](const McbInfo& b) {
            blocks.push_back(b);
            return true;
        }))
        return std::nullopt;
    return blocks;
}

bool Machine::coalesce() {
    // Checked whole first, so that a damaged chain is left as it was.
    if (!walkChain([](const McbInfo&) { return true; })) return false;
    uint32_t segment = kFirstMcb;
    while (true) {
        McbInfo head = mcbAt(uint16_t(segment));
        if (head.owner == 0 && !head.last) {
            uint32_t size = head.size;
            bool last = false;
            uint32_t next = segment + size + 1;
            while (!last) {
                const McbInfo b = mcbAt(uint16_t(next));
                if (b.owner != 0) break;
                // The header paragraph of the block taken in becomes free space as well: sizes
                // 0x10 and 0x20 merge to 0x31.
                size += b.size + 1u;
                last = b.last;
                next = segment + size + 1;
            }
            if (size != head.size) {
                write16(uint16_t(segment), kMcbSize, uint16_t(size));
                // The merged block takes over the end mark if it took in the last block; otherwise
                // a later walk would run past the end.
                write8(uint16_t(segment), kMcbSignature, last ? kLast : kMiddle);
            }
            head = mcbAt(uint16_t(segment));
        }
        if (head.last) return true;
        segment += head.size + 1u;
    }
}

uint16_t Machine::largestFree() const {
    uint32_t best = 0, run = 0;
    bool inRun = false;  // a run may start with an empty block
    if (!walkChain([&](const McbInfo& b) {
            if (b.owner == 0) {
                // Counts adjoining free blocks as one, as coalesce would leave them, but without
                // writing to memory.
                run = inRun ? run + b.size + 1 : b.size;
                inRun = true;
                best = std::max(best, run);
            } else {
                inRun = false;
            }
            return true;
        }))
        return 0;
    return uint16_t(std::min<uint32_t>(best, 0xFFFF));
}

DosResult Machine::allocate(uint16_t paragraphs) {
    DosResult result{false, kErrorDestroyed, 0};
    if (coalesce()) {
        // First fit; on failure DOS reports the largest free block.
        std::optional<McbInfo> fit;
        uint16_t largest = 0;
        walkChain([&](const McbInfo& b) {
            if (b.owner != 0) return true;
            // The walk stops at the first fit, so largest covers the whole chain only when nothing
            // fits, which is the one case that reports it.
            largest = std::max(largest, b.size);
            if (b.size >= paragraphs) fit = b;
            return !fit;
        });
        if (fit) {
            const McbInfo& b = *fit;
            if (b.size > paragraphs) {
                // Split: the rest becomes a free block of its own.
                uint16_t rest = uint16_t(b.segment + 1 + paragraphs);
                write8(rest, kMcbSignature, b.last ? kLast : kMiddle);
                write16(rest, kMcbOwner, 0);
                // With the header at 0x1000, a size of 0x100 and a request for 0x40, the rest has
                // its header at 0x1041 and size 0xBF; 0x1041 + 0xBF + 1 is 0x1101, where the old
                // block ended. If just one paragraph is left over, it becomes a header with size
                // 0.
                write16(rest, kMcbSize, uint16_t(b.size - paragraphs - 1));
                write8(b.segment, kMcbSignature, kMiddle);
                write16(b.segment, kMcbSize, paragraphs);
            }
            write16(b.segment, kMcbOwner, kHostPsp);
            result = DosResult{true, uint16_t(b.segment + 1), 0};
        } else {
            result = DosResult{false, kErrorNoMemory, largest};
        }
    }
    std::string text = "int21 48 " + hex(paragraphs, 4) + " -> ";
    text += result.ok ? hex(result.value, 4)
                      : "error " + std::to_string(result.value) + " largest " + hex(result.largest, 4);
    record(Event::Kind::Dos, text);
    return result;
}

DosResult Machine::free(uint16_t segment) {
    DosResult result{true, 0, 0};
    uint16_t mcb = uint16_t(segment - 1);
    bool inChain = false;
    // The visitor never stops the walk, so damage beyond the block is found too, and then nothing
    // is freed.
    if (walkChain([&](const McbInfo& b) {
            inChain |= b.segment == mcb && b.owner != 0;
            return true;
        })) {
        // Only the owner is cleared; merging with free neighbours waits for the next allocate or
        // resize. A second free of the same block finds no owned block there and gives error 9.
        if (inChain) write16(mcb, kMcbOwner, 0);
        else result = DosResult{false, kErrorBadBlock, 0};
    } else {
        result = DosResult{false, kErrorDestroyed, 0};
    }
    record(Event::Kind::Dos, "int21 49 " + hex(segment, 4) +
                                 (result.ok ? "" : " -> error " + std::to_string(result.value)));
    return result;
}

DosResult Machine::resize(uint16_t segment, uint16_t paragraphs) {
    DosResult result{false, kErrorBadBlock, 0};
    uint16_t mcb = uint16_t(segment - 1);
    // After merging, the free space behind the block is a single block, so looking one block ahead
    // is enough.
    if (!coalesce()) {
        result = DosResult{false, kErrorDestroyed, 0};
    } else {
        // The block and the one after it, which it may grow into when free.
        std::optional<McbInfo> block, next;
        walkChain([&](const McbInfo& b) {
            if (block) {
                next = b;
                return false;
            }
            if (b.segment == mcb && b.owner != 0) block = b;
            return true;
        });
        if (block) {
            uint32_t room = block->size;
            bool last = block->last;
            if (!last && next && next->owner == 0) {
                room += next->size + 1u;
                last = next->last;
            }
            if (paragraphs > room) {
                // The block keeps its size, and room tells the caller how far it could grow.
                result = DosResult{false, kErrorNoMemory, uint16_t(room)};
            } else {
                if (paragraphs < room) {
                    uint16_t rest = uint16_t(segment + paragraphs);
                    write8(rest, kMcbSignature, last ? kLast : kMiddle);
                    write16(rest, kMcbOwner, 0);
                    // With segment 0x1001, size 0x40 and a free neighbour of 0x1F, room is 0x60.
                    // Resizing to 0x50 puts the free header at 0x1051 with size 0x0F, which ends
                    // at 0x1061, just where the neighbour ended.
                    write16(rest, kMcbSize, uint16_t(room - paragraphs - 1));
                    // The end mark has moved to the rest. With paragraphs equal to room there is
                    // no rest, and the block itself must carry the mark.
                    last = false;
                }
                write8(mcb, kMcbSignature, last ? kLast : kMiddle);
                write16(mcb, kMcbSize, paragraphs);
                result = DosResult{true, segment, 0};
            }
        }
    }
    record(Event::Kind::Dos, "int21 4A " + hex(segment, 4) + " " + hex(paragraphs, 4) + " -> " +
                                 (result.ok ? std::string("ok") : "error " + std::to_string(result.value)));
    return result;
}

void Machine::print(uint16_t segment, uint16_t offset) {
    std::string text;
    // DOS stops at '$'; a missing terminator is cut off after one segment.
    for (uint32_t i = 0; i < 0x10000; ++i) {
        // The offset wraps at 64 KB, so the text may run on from the start of the segment.
        char c = char(read8(segment, uint16_t(offset + i)));
        if (c == '$') break;
        text += c;
    }
    console_ += text;
    record(Event::Kind::Dos, "int21 09 " + hex(segment, 4) + ":" + hex(offset, 4));
}

// ---- Video BIOS -----------------------------------------------------------

VideoState Machine::videoState() {
    record(Event::Kind::Bios, "int10 0F -> " + hex(biosMode_, 2) + " " + hex(biosPage_, 2));
    return VideoState{biosMode_, biosPage_};
}

void Machine::setMode(uint8_t al) {
    record(Event::Kind::Bios, "int10 00 " + hex(al, 2));
    const uint8_t mode = al & 0x7F;
    // Like a real BIOS, a mode set clears the mode's video memory (blanks in
    // grey on black for text) unless bit 7 asks to keep it. Modes this BIOS
    // does not know leave memory alone.
    struct ModeMemory {
        uint8_t first, last;
        uint16_t segment;
        uint16_t words;
        // Written as a word, low byte first: 0x0720 puts a blank (0x20) at the even address and
        // its attribute 0x07 at the odd one.
        uint16_t fill;
    };
    static constexpr ModeMemory kModeMemory[] = {
        {0x00, 0x03, 0xB800, 0x4000, 0x0720},  // colour text: B800 to BFFF
        {0x04, 0x06, 0xB800, 0x2000, 0x0000},  // colour graphics: B800 to BBFF
        {0x07, 0x07, 0xB000, 0x4000, 0x0720},  // monochrome text: B000 to B7FF
    };
    // An al of 0x83 thus sets mode 3 and leaves memory as it is.
    if (!(al & 0x80)) {
        for (const ModeMemory& r : kModeMemory)
            if (mode >= r.first && mode <= r.last)
                for (uint16_t i = 0; i < r.words; ++i) write16(r.segment, uint16_t(2 * i), r.fill);
    }
    biosMode_ = mode;
    biosPage_ = 0;
}

void Machine::selectPage(uint8_t page) {
    record(Event::Kind::Bios, "int10 05 " + hex(page, 2));
    biosPage_ = page;
}

void Machine::setCursor(uint8_t page, uint8_t row, uint8_t column) {
    record(Event::Kind::Bios, "int10 02 " + hex(page, 2) + " " + hex(row, 2) + " " + hex(column, 2));
    // The page is cut to three bits, so page 9 sets the cursor of page 1. Row 5, column 10 is kept
    // as 0x050A.
    cursor_[page & 7] = uint16_t(row << 8 | column);
}

// ---- Ports -------------------------------------------------------------------

void Machine::out(uint16_t port, uint8_t value) {
    record(Event::Kind::Port, "out " + hex(port, 3) + " " + hex(value, 2));
    card_.out(port, value);
}

// Reads leave no event, unlike writes.
uint8_t Machine::in(uint16_t port) const { return card_.in(port); }

void Machine::cli() {
    regs.flags &= uint16_t(~kInterruptFlag);
    record(Event::Kind::Interrupt, "cli");
}

void Machine::sti() {
    regs.flags |= kInterruptFlag;
    record(Event::Kind::Interrupt, "sti");
}

}  // namespace ncr::pc
