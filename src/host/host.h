// The host drawing program's side of the driver: it boots the emulated PC,
// loads the driver image with relocation into a DOS block, links it and
// far-calls its operations with word arguments on its own stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "frame/image_header.h"
#include "host/far_call.h"
#include "host/loader.h"
#include "host/write_watch.h"
#include "pc/address.h"
#include "pc/machine.h"

namespace ncr::host {

// An operation the loaded driver does not serve.
class NotAvailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One argument as the host pushes it: a word or a far pointer (two words).
using Arg = std::variant<uint16_t, FarPtr>;

// Where the host keeps its records, in its own data block.
struct HostLayout {
    static constexpr uint16_t kLinkRecord = 0x0000;   // 10 bytes
    static constexpr uint16_t kOutWord0 = 0x0010;     // scratchSegmentOut, maxXOut
    static constexpr uint16_t kOutWord1 = 0x0012;     // maxYOut
    static constexpr uint16_t kStatusByte = 0x0014;
    static constexpr uint16_t kReadRowsRecord = 0x0018;  // 6 bytes
    static constexpr uint16_t kStackTop = 0xFFFE;     // host stack grows down from here
    static constexpr uint16_t kDataParagraphs = 0x1000;
    static constexpr uint16_t kLiteralParagraphs = 0x1000;  // 64 KB literal area
};

// The most bytes one literal may place (a text's zero byte and a counted
// string's length byte included): the literal area less a paragraph, which
// stays zero after it. The script parser and placeLiteral share it.
inline constexpr size_t kMaxLiteralBytes = size_t(HostLayout::kLiteralParagraphs) * 16 - 16;

// The processor the host's far calls run on. Without one the host uses the
// native call model (far_call.h); the emulator backend runs real code, and
// `scope` says what the call may write besides the driver's own memory.
class CpuBackend {
public:
    virtual ~CpuBackend() = default;
    virtual CallResult farCall(pc::Machine& m, uint16_t cs, uint16_t ip, std::span<const uint16_t> words,
                               const CallScope& scope) = 0;
};

class Host {
public:
    // Boots a fresh PC (its memory, DOS chain, BIOS in text mode 3) and
    // loads the driver image into it. Nothing is linked yet.
    Host();
    explicit Host(const std::vector<uint8_t>& image, std::shared_ptr<CpuBackend> cpu = nullptr);

    pc::Machine& machine() { return machine_; }
    const LoadedImage& image() const { return image_; }

    // Calls LinkEntry with the host's LinkRecord; returns P from AX. Throws
    // UnusableImage, and leaves the driver unlinked, unless LinkEntry filled
    // the record with link code 13 and an OperationTable that lies inside
    // the image and whose every word leads into the image's code.
    uint16_t link(uint16_t linkMagic = 0xA55A);
    bool linked() const { return linked_; }
    FarPtr tableAddress() const { return table_; }

    // Far addresses of the host's own records and output cells.
    uint16_t dataSegment() const { return dataSegment_; }
    FarPtr record(uint16_t offset) const { return FarPtr{offset, dataSegment_}; }
    FarPtr linkRecord() const { return record(HostLayout::kLinkRecord); }

    // Copies a data literal (at most kMaxLiteralBytes) into the host's
    // literal area, which is zero after it, and returns its far address.
    FarPtr placeLiteral(std::span<const uint8_t> bytes);

    // Far-calls slot `slot` through the OperationTable with the arguments in
    // declaration order. Throws NotAvailable for a slot the driver does not
    // serve (its table word points at one of the header's far-return stubs,
    // or at the native image's not-served entry), std::runtime_error when the
    // call model breaks down.
    [[gnu::always_inline]] CallResult call(int slot, std::initializer_list<Arg> args) {
        return call(slot, std::span<const Arg>(args.begin(), args.size()));
    }
    // Inline for the native call model, as farCall is, so that a call site's
    // words go straight onto the stack; the emulator, and every call that
    // fails a check, take the path out of line.
    [[gnu::always_inline]] CallResult call(int slot, std::span<const Arg> args) {
        constexpr size_t kMost = far_call_detail::kMostWords;
        if (fastTable_ == kNoFastTable || unsigned(slot) >= unsigned(kSlotCount) || args.size() > kMost)
            return callOutOfLine(slot, args);
        uint16_t words[kMost];
        size_t count = 0;
#pragma GCC unroll 9
        for (const Arg& a : args) {
            if (const uint16_t* word = std::get_if<uint16_t>(&a)) {
                words[count++] = *word;
                continue;
            }
            if (count + 2 > kMost) return callOutOfLine(slot, args);
            const FarPtr& p = *std::get_if<FarPtr>(&a);
            words[count++] = p.segment;
            words[count++] = p.offset;
        }
        const uint8_t* const word = machine_.data() + fastTable_ + 2 * slot;
        const uint16_t entry = uint16_t(word[0] | word[1] << 8);
        if (entry >= kHeaderStubs && entry < kOperationTableOffset) throwNotServed(slot);
        try {
            return farCall(machine_, table_.segment, entry, std::span<const uint16_t>(words, count));
        } catch (const NotAvailable&) {
            throwNotServed(slot);
        }
    }
    // The table word of a slot, read from the loaded image.
    uint16_t tableWord(int slot) const {
        // The table lies inside one segment (checkLink): its words do not wrap.
        const uint16_t offset = uint16_t(table_.offset + 2 * slot);
        const uint32_t at = pc::linear(table_.segment, offset);
        if (offset == 0xFFFF || at == 0xFFFFF) return machine_.read16(table_.segment, offset);
        const uint8_t* bytes = machine_.data() + at;
        return uint16_t(bytes[0] | bytes[1] << 8);
    }

private:
    // The mark the host leaves in the LinkRecord fields LinkEntry must fill.
    static constexpr uint16_t kLinkUnfilled = 0xFFFF;
    static constexpr uint16_t kLinkCodeValue = 13;

    void boot();
    void checkLink(uint16_t linkCode) const;
    CallResult callOutOfLine(int slot, std::span<const Arg> args);
    [[noreturn]] static void throwNotServed(int slot);
    CallResult farCallOn(uint16_t cs, uint16_t ip, std::span<const uint16_t> words, const CallScope& scope);

    pc::Machine machine_;
    std::shared_ptr<CpuBackend> cpu_;
    LoadedImage image_{};
    uint16_t dataSegment_ = 0;
    uint16_t literalSegment_ = 0;
    uint32_t literalUsed_ = 0;
    FarPtr table_{};
    bool linked_ = false;
    // Where the OperationTable's words lie in the PC's memory, for the native
    // model's inline calls; kNoFastTable before a link, with the emulator,
    // and for a table that runs past the end of memory.
    static constexpr uint32_t kNoFastTable = 0xFFFFFFFF;
    uint32_t fastTable_ = kNoFastTable;
};

}  // namespace ncr::host
