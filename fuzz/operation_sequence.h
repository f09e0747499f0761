// Decodes fuzz input bytes straight into driver calls and runs them on a
// fresh, linked driver under the memory guard. Shared by the operations
// fuzzer, the differential fuzzer (differential.h) and by the regression
// tests that replay what they found.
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
//                          that many bytes, copied to the host's literal area;
//                          a word length above 4096 is a long literal instead:
//                          that length (at most the host's limit), made of a
//                          pattern repeated, given as a length byte (0 reads
//                          as 1) and its bytes
//                 output   the host's own record cell, cleared first
// Missing bytes read as zero, so every input decodes.
#pragma once

#include <algorithm>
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

// The longest literal taken byte by byte from the input; longer ones are
// patterns, so that the host's whole limit is reached from a short input.
constexpr size_t kMaxPlainLiteral = 4096;

struct Limits {
    int maxCalls = 96;                          // after LinkEntry, Open included
    size_t maxLiteral = host::kMaxLiteralBytes;
};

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
    std::vector<uint8_t> literal(size_t limit) {
        size_t length = byte();
        std::vector<uint8_t> bytes;
        if (length == 0xFF) {
            length = word();
            if (length > kMaxPlainLiteral) {
                length = std::min(length, limit);
                size_t n = std::max<size_t>(byte(), 1);
                std::vector<uint8_t> pattern;
                for (size_t i = 0; i < n; ++i) pattern.push_back(byte());
                bytes.resize(length);
                for (size_t i = 0; i < length; ++i) bytes[i] = pattern[i % n];
                return bytes;
            }
        }
        length = std::min(length, limit);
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

// What an input asks for, before anything runs.
struct Sequence {
    uint16_t linkMagic = kMagicQuiet;
    bool shortOfMemory = false;
    uint16_t keepParagraphs = 0;        // free memory left to the driver when short
    std::vector<host::ScriptCall> calls;  // Open first unless skipped
};

inline Sequence decodeSequence(const uint8_t* data, size_t size, const Limits& limits = {}) {
    Sequence s;
    ByteReader in(data, size);
    const std::vector<int>& served = servedSlots();
    uint8_t flags = in.byte();
    s.linkMagic = flags & 1 ? kMagicLoud : kMagicQuiet;
    if (flags & 8) {
        s.shortOfMemory = true;
        s.keepParagraphs = uint16_t(in.byte() * 64);
    }
    bool open = (flags & 6) != 6;
    for (int n = 0; n < limits.maxCalls && (open || !in.empty()); ++n) {
        host::ScriptCall call;
        call.line = n + 1;
        call.operation =
            open ? host::findOperation("Open") : &host::operations()[served[in.byte() % served.size()]];
        open = false;
        for (const host::Param& p : call.operation->params()) {
            if (p.kind == host::ParamKind::Word) call.args.emplace_back(in.value());
            else if (host::isLiteral(p.kind)) call.args.emplace_back(in.literal(limits.maxLiteral));
        }
        s.calls.push_back(std::move(call));
    }
    return s;
}

// The input that decodes into these calls, the inverse of decodeSequence:
// words as given, literals of at most kMaxPlainLiteral bytes (a longer one
// is cut there), Open first when the calls start with it. A call of a slot
// the driver does not serve is left out.
inline std::vector<uint8_t> encodeSequence(const std::vector<host::ScriptCall>& calls,
                                           uint16_t linkMagic = kMagicQuiet) {
    std::vector<uint8_t> out;
    auto word = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    const bool open = !calls.empty() && calls.front().operation->name == "Open";
    out.push_back(uint8_t((linkMagic == kMagicLoud ? 1 : 0) | (open ? 0 : 6)));
    const std::vector<int>& served = servedSlots();
    for (size_t n = 0; n < calls.size(); ++n) {
        const host::ScriptCall& call = calls[n];
        if (!(open && n == 0)) {
            auto at = std::find(served.begin(), served.end(), call.operation->slot);
            if (at == served.end()) continue;
            out.push_back(uint8_t(at - served.begin()));
        }
        for (const host::ScriptArg& a : call.args) {
            if (const uint16_t* w = std::get_if<uint16_t>(&a)) {
                out.push_back(0xC0);
                word(*w);
                continue;
            }
            const std::vector<uint8_t>& bytes = std::get<std::vector<uint8_t>>(a);
            const size_t length = std::min(bytes.size(), kMaxPlainLiteral);
            if (length < 0xFF) {
                out.push_back(uint8_t(length));
            } else {
                out.push_back(0xFF);
                word(uint16_t(length));
            }
            out.insert(out.end(), bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
        }
    }
    return out;
}

// A call as a script line, literals as bytes().
inline std::string scriptLine(const host::ScriptCall& call) {
    std::string line(call.operation->name);
    for (const host::ScriptArg& a : call.args) {
        if (const uint16_t* w = std::get_if<uint16_t>(&a)) line += " " + std::to_string(int16_t(*w));
        else line += " " + hexBytes(std::get<std::vector<uint8_t>>(a));
    }
    return line;
}

// Puts a call's arguments in place on `h` as a host does: literals copied to
// its literal area, output cells cleared. Gives the arguments to push and
// the cells the call may write.
inline void placeArguments(host::Host& h, const host::ScriptCall& call, std::vector<host::Arg>& args,
                           std::vector<pc::HostCell>& cells) {
    using host::HostLayout;
    using host::ParamKind;
    pc::Machine& m = h.machine();
    const uint16_t ds = h.dataSegment();
    args.clear();
    cells.clear();
    size_t next = 0;
    int outWords = 0;
    for (const host::Param& p : call.operation->params()) {
        switch (p.kind) {
            case ParamKind::Word: args.emplace_back(std::get<uint16_t>(call.args[next++])); break;
            case ParamKind::CountedString:
            case ParamKind::Text:
            case ParamKind::DotList:
            case ParamKind::Bytes: {
                const std::vector<uint8_t>& bytes = std::get<std::vector<uint8_t>>(call.args[next++]);
                // An empty literal as a span over a real byte: Host::placeLiteral
                // hands the span's data to memcpy even when it is empty.
                static const uint8_t kNothing = 0;
                args.emplace_back(h.placeLiteral(bytes.empty() ? std::span<const uint8_t>(&kNothing, 0)
                                                               : std::span<const uint8_t>(bytes)));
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
}

// LinkEntry on a fresh native host under the call guard; false (with the
// guard's account in `failure`) when it wrote where it may not.
inline bool linkGuarded(host::Host& h, uint16_t magic, std::string& failure) {
    using host::HostLayout;
    h.machine().write16(h.dataSegment(), uint16_t(HostLayout::kLinkRecord + kLinkMagic), magic);
    pc::CallGuard guard(h, 4, {{HostLayout::kLinkRecord, 10}});
    h.link(magic);
    pc::GuardReport r = guard.check();
    if (r.ok()) return true;
    failure = "LinkEntry: " + r.describe();
    return false;
}

// The host takes all free memory but `keep` paragraphs, as a short input asks.
inline void leaveFree(pc::Machine& m, uint16_t keep) {
    uint16_t largest = m.largestFree();
    if (largest > keep) m.allocate(uint16_t(largest - keep));
}

// Runs the decoded calls; stops at the first call that breaks the guard or
// the call model. With `echo`, each call is written there as a script line
// before it is made, so that the line that crashes is the last one shown.
inline SequenceOutcome runOperationSequence(const uint8_t* data, size_t size, bool keepScript = false,
                                            std::FILE* echo = nullptr) {
    SequenceOutcome out;
    const Sequence seq = decodeSequence(data, size);
    try {
        host::Host h;
        pc::MemoryGuard memoryGuard(h.machine());
        if (!linkGuarded(h, seq.linkMagic, out.failure)) {
            out.ok = false;
            return out;
        }
        ++out.calls;
        if (seq.shortOfMemory) leaveFree(h.machine(), seq.keepParagraphs);
        std::vector<host::Arg> args;
        std::vector<pc::HostCell> cells;
        for (const host::ScriptCall& call : seq.calls) {
            const host::Operation& op = *call.operation;
            placeArguments(h, call, args, cells);
            const std::string line = scriptLine(call);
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
