// Decodes fuzz input bytes straight into driver calls and runs them on a
// fresh, linked driver under the memory guard. Shared by the operations
// fuzzer and by the regression tests that replay what it found.
//
// Input layout:
//   byte 0      flags: bit 0 links loudly (resize + banner), bits 1-2 both
//               set skip Open; otherwise the first call is Open, decoded
//               like any other (its zoomLimit a word value); bit 3: the
//               host takes memory first, leaving 64 times the next byte
//               paragraphs free, so that Open and AllocateBuffers run short
//   then calls  one byte picks a served slot (modulo their number), then one
//               value per declared parameter:
//                 word     a tag byte: 00-3F small signed (tag - 32),
//                          40-7F coordinates (tag - 64) * 10, 80-BF a table
//                          of edge values, C0-FF the next two bytes as is
//                 literal  a length byte (FF: a word length follows), then
//                          that many bytes, copied to the host's literal area
//                 output   the host's own record cell, cleared first
// Missing bytes read as zero, so every input decodes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "frame/operation_table.h"
#include "host/host.h"
#include "host/operations.h"
#include "host/script.h"
#include "testing/memory_guard.h"

namespace ncr::fuzz {

constexpr int kMaxCalls = 96;
constexpr size_t kMaxLiteral = 4096;

struct SequenceOutcome {
    bool ok = true;
    std::string failure;   // what went wrong, with the call that did it
    int calls = 0;         // calls made, LinkEntry and Open included
    std::string script;    // the calls as script lines, when asked for
};

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : p_(data), n_(size) {}
    bool empty() const { return n_ == 0; }
    uint8_t byte() {
        if (n_ == 0) return 0;
        --n_;
        return *p_++;
    }
    uint16_t word() {
        uint16_t lo = byte();
        return uint16_t(lo | byte() << 8);
    }
    // A word argument, biased towards values that reach deep states.
    uint16_t value() {
        static constexpr uint16_t kEdges[] = {
            0,      1,      2,      3,      4,      7,      8,      15,     16,     0xFFFF,
            0xFFFE, 0x7FFF, 0x8000, 0x8001, 0x7FFE, 639,    640,    399,    400,    319,
            199,    0xFF80, 0x0100, 0x00FF, 0x4000, 0xC000, 1000,   0xFC18, 32,     64,
            100,    255,
        };
        uint8_t tag = byte();
        if (tag < 0x40) return uint16_t(int(tag) - 32);
        if (tag < 0x80) return uint16_t((tag - 0x40) * 10);
        if (tag < 0xC0) return kEdges[(tag - 0x80) % (sizeof kEdges / sizeof kEdges[0])];
        return word();
    }
    std::vector<uint8_t> literal() {
        size_t length = byte();
        if (length == 0xFF) length = word();
        if (length > kMaxLiteral) length = kMaxLiteral;
        std::vector<uint8_t> bytes;
        while (length-- && !empty()) bytes.push_back(byte());
        return bytes;
    }

private:
    const uint8_t* p_;
    size_t n_;
};

// The slots the driver serves, read from its OperationTable.
inline const std::vector<int>& servedSlots() {
    static const std::vector<int> slots = [] {
        std::vector<int> s;
        for (int i = 0; i < kSlotCount; ++i)
            if (OperationTable[i].routine) s.push_back(i);
        return s;
    }();
    return slots;
}

inline std::string hexBytes(const std::vector<uint8_t>& bytes) {
    std::string out = "bytes(";
    char b[4];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02X", v);
        out += b;
    }
    return out + ")";
}

// Runs the decoded calls; stops at the first call that breaks the guard or
// the call model. With `echo`, each call is written there as a script line
// before it is made, so that the line that crashes is the last one shown.
inline SequenceOutcome runOperationSequence(const uint8_t* data, size_t size, bool keepScript = false,
                                            std::FILE* echo = nullptr) {
    using host::HostLayout;
    using host::ParamKind;
    SequenceOutcome out;
    ByteReader in(data, size);
    const std::vector<int>& served = servedSlots();
    try {
        host::Host h;
        pc::Machine& m = h.machine();
        const uint16_t ds = h.dataSegment();
        pc::MemoryGuard memoryGuard(m);

        uint8_t flags = in.byte();
        uint16_t magic = flags & 1 ? kMagicLoud : kMagicQuiet;
        {
            m.write16(ds, uint16_t(HostLayout::kLinkRecord + kLinkMagic), magic);
            pc::CallGuard guard(h, 4, {{HostLayout::kLinkRecord, 10}});
            h.link(magic);
            ++out.calls;
            pc::GuardReport r = guard.check();
            if (!r.ok()) {
                out.ok = false;
                out.failure = "LinkEntry: " + r.describe();
                return out;
            }
        }

        if (flags & 8) {
            uint16_t keep = uint16_t(in.byte() * 64);
            uint16_t largest = m.largestFree();
            if (largest > keep) m.allocate(uint16_t(largest - keep));
        }
        bool open = (flags & 6) != 6;
        std::vector<host::Arg> args;
        std::vector<pc::HostCell> cells;
        for (int n = 0; n < kMaxCalls && (open || !in.empty()); ++n) {
            const host::Operation& op =
                open ? *host::findOperation("Open") : host::operations()[served[in.byte() % served.size()]];
            args.clear();
            cells.clear();
            std::string line(op.name);
            int outWords = 0;
            for (const host::Param& p : op.params()) {
                switch (p.kind) {
                    case ParamKind::Word: {
                        uint16_t v = in.value();
                        args.emplace_back(v);
                        line += " " + std::to_string(int16_t(v));
                        break;
                    }
                    case ParamKind::CountedString:
                    case ParamKind::Text:
                    case ParamKind::DotList:
                    case ParamKind::Bytes: {
                        std::vector<uint8_t> bytes = in.literal();
                        // An empty literal as a span over a real byte: Host::placeLiteral
                        // hands the span's data to memcpy even when it is empty.
                        static const uint8_t kNothing = 0;
                        args.emplace_back(h.placeLiteral(bytes.empty()
                                                             ? std::span<const uint8_t>(&kNothing, 0)
                                                             : std::span<const uint8_t>(bytes)));
                        line += " " + hexBytes(bytes);
                        break;
                    }
                    case ParamKind::OutWord: {
                        uint16_t cell = outWords++ == 0 ? HostLayout::kOutWord0 : HostLayout::kOutWord1;
                        m.write16(ds, cell, 0);
                        args.emplace_back(h.record(cell));
                        cells.push_back({cell, 2});
                        break;
                    }
                    case ParamKind::OutByte:
                        m.write8(ds, HostLayout::kStatusByte, 0);
                        args.emplace_back(h.record(HostLayout::kStatusByte));
                        cells.push_back({HostLayout::kStatusByte, 1});
                        break;
                    case ParamKind::OutRecord:
                        for (uint16_t i = 0; i < 6; ++i) m.write8(ds, uint16_t(HostLayout::kReadRowsRecord + i), 0);
                        args.emplace_back(h.record(HostLayout::kReadRowsRecord));
                        cells.push_back({HostLayout::kReadRowsRecord, 6});
                        break;
                }
            }
            open = false;
            if (keepScript) out.script += line + "\n";
            if (echo) {
                std::fprintf(echo, "%s\n", line.c_str());
                std::fflush(echo);
            }
            pc::CallGuard guard(h, memoryGuard, uint16_t(op.argumentBytes), cells,
                                pc::CallGuard::writesWholeBanks(op.slot));
            try {
                h.call(op.slot, std::span<const host::Arg>(args));
            } catch (const std::exception& e) {
                out.ok = false;
                out.failure = line + ": the call failed: " + e.what();
                return out;
            }
            ++out.calls;
            pc::GuardReport r = guard.check();
            if (!r.ok()) {
                out.ok = false;
                out.failure = line + ": " + r.describe();
                return out;
            }
        }
    } catch (const std::exception& e) {
        out.ok = false;
        out.failure = std::string("the host failed: ") + e.what();
    }
    return out;
}

}  // namespace ncr::fuzz
