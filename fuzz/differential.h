// Runs one decoded call sequence (operation_sequence.h) through both builds
// of the driver side by side: the native build under the memory guard, and
// the real-mode image under the emulator backend, whose write watch fails a
// call that writes outside what it may. After every call the two must agree
// on the call's result and output cells, the registers the caller keeps,
// the port, BIOS and DOS services used, the console, the four banks and the
// memory the driver allocates from (its ZoomTable, its ScratchBuffer and
// the control blocks around them).
//
// The two images differ in size, so both hosts first take the free memory
// below the same segment: DOS then answers the driver alike on both.
#pragma once

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/unicorn_cpu.h"
#include "operation_sequence.h"
#include "pc/hex.h"

namespace ncr::fuzz {

// Short sequences: the emulator is far slower than the native build.
inline constexpr Limits kDifferentialLimits{32, host::kMaxLiteralBytes};

namespace detail {

// The control block of the first free block, or nothing.
inline std::optional<uint16_t> firstFreeBlock(const pc::Machine& m) {
    if (std::optional<std::vector<pc::McbInfo>> chain = m.chain())
        for (const pc::McbInfo& b : *chain)
            if (b.owner == 0) return b.segment;
    return std::nullopt;
}

inline std::string hexWord(uint16_t v) { return pc::hex(v, 4); }

// A readable account of where two byte ranges first differ.
inline std::string firstDifference(const uint8_t* native, const uint8_t* image, size_t size, uint32_t base) {
    size_t i = 0;
    while (i < size && native[i] == image[i]) ++i;
    size_t n = i;
    while (n < size && native[n] != image[n]) ++n;
    return "first at " + pc::hex(base + uint32_t(i), 5) + " (native " + pc::hex(native[i], 2) + ", image " +
           pc::hex(image[i], 2) + "), " + std::to_string(n - i) + " differing in a row";
}

inline std::vector<std::string> eventsSince(const pc::Machine& m, size_t from) {
    std::vector<std::string> texts;
    for (size_t i = from; i < m.events().size(); ++i) texts.push_back(m.events()[i].text);
    return texts;
}

inline std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += (out.empty() ? "" : "; ") + t;
    return out.empty() ? "none" : out;
}

}  // namespace detail

inline SequenceOutcome runDifferential(const std::vector<uint8_t>& image, const uint8_t* data, size_t size,
                                       bool keepScript = false, std::FILE* echo = nullptr) {
    using host::HostLayout;
    SequenceOutcome out;
    const Sequence seq = decodeSequence(data, size, kDifferentialLimits);
    auto fail = [&](std::string text) {
        out.ok = false;
        out.failure = std::move(text);
        return out;
    };
    try {
        // Each host resets the native driver's data as it loads; the image
        // keeps its own in its block.
        host::Host native;
        host::Host emulated(image, std::make_shared<host::UnicornCpu>());
        pc::Machine& nm = native.machine();
        pc::Machine& im = emulated.machine();

        if (!linkGuarded(native, seq.linkMagic, out.failure)) return fail(out.failure);
        try {
            emulated.link(seq.linkMagic);
        } catch (const std::exception& e) {
            return fail(std::string("LinkEntry on the image: ") + e.what());
        }
        ++out.calls;
        if (nm.console() != im.console())
            return fail("LinkEntry: the console differs: native \"" + nm.console() + "\", image \"" +
                        im.console() + "\"");

        std::optional<uint16_t> nativeFree = detail::firstFreeBlock(nm), imageFree = detail::firstFreeBlock(im);
        if (!nativeFree || !imageFree) return fail("LinkEntry: no free memory left, or a damaged chain");
        const uint16_t common = uint16_t((std::max(*nativeFree, *imageFree) + 0x100) & 0xFF00);
        for (pc::Machine* m : {&nm, &im}) {
            uint16_t mcb = *detail::firstFreeBlock(*m);
            if (!m->allocate(uint16_t(common - mcb - 1)).ok) return fail("the host could not take memory");
            if (seq.shortOfMemory) leaveFree(*m, seq.keepParagraphs);
        }
        const uint32_t poolStart = uint32_t(common) * 16;
        const uint32_t poolBytes = uint32_t(pc::kConventionalEnd) * 16 - poolStart;

        pc::MemoryGuard memoryGuard(nm);
        std::vector<host::Arg> nativeArgs, imageArgs;
        std::vector<pc::HostCell> cells, imageCells;
        for (const host::ScriptCall& call : seq.calls) {
            const host::Operation& op = *call.operation;
            const std::string line = scriptLine(call);
            if (keepScript) out.script += line + "\n";
            if (echo) {
                std::fprintf(echo, "%s\n", line.c_str());
                std::fflush(echo);
            }
            placeArguments(native, call, nativeArgs, cells);
            placeArguments(emulated, call, imageArgs, imageCells);
            const size_t nativeEvents = nm.events().size(), imageEvents = im.events().size();
            const pc::Registers nativeBefore = nm.regs, imageBefore = im.regs;

            host::CallResult nr, ir;
            {
                pc::CallGuard guard(native, memoryGuard, uint16_t(op.argumentBytes), cells,
                                    pc::CallGuard::writesWholeBanks(op.slot));
                try {
                    nr = native.call(op.slot, std::span<const host::Arg>(nativeArgs));
                } catch (const std::exception& e) {
                    return fail(line + ": the native call failed: " + e.what());
                }
                pc::GuardReport r = guard.check();
                if (!r.ok()) return fail(line + ": native: " + r.describe());
            }
            try {
                ir = emulated.call(op.slot, std::span<const host::Arg>(imageArgs));
            } catch (const std::exception& e) {
                return fail(line + ": the image's call failed: " + e.what());
            }
            ++out.calls;

            auto differ = [&](const std::string& what, const std::string& n, const std::string& i) {
                return fail(line + ": " + what + " differs: native " + n + ", image " + i);
            };
            switch (op.result) {
                case host::ResultKind::None:
                case host::ResultKind::ScreenExtent:
                case host::ResultKind::ReadRows: break;
                case host::ResultKind::Al:
                    if (nr.al() != ir.al()) return differ("AL", pc::hex(nr.al(), 2), pc::hex(ir.al(), 2));
                    break;
                case host::ResultKind::FarPointer:
                    if (nr.dx != ir.dx) return differ("DX", detail::hexWord(nr.dx), detail::hexWord(ir.dx));
                    [[fallthrough]];
                case host::ResultKind::Ax:
                case host::ResultKind::Buffers:
                    if (nr.ax != ir.ax) return differ("AX", detail::hexWord(nr.ax), detail::hexWord(ir.ax));
                    break;
            }
            // The output cells, and the registers a call keeps for its caller.
            for (uint16_t at = HostLayout::kOutWord0; at < HostLayout::kReadRowsRecord + 6; ++at) {
                uint8_t n = nm.read8(native.dataSegment(), at), i = im.read8(emulated.dataSegment(), at);
                if (n != i) return differ("the host cell at " + detail::hexWord(at), pc::hex(n, 2), pc::hex(i, 2));
            }
            const std::pair<const char*, uint16_t pc::Registers::*> kept[] = {
                {"BX", &pc::Registers::bx}, {"CX", &pc::Registers::cx}, {"SI", &pc::Registers::si},
                {"DI", &pc::Registers::di}, {"BP", &pc::Registers::bp}, {"SP", &pc::Registers::sp},
                {"SS", &pc::Registers::ss}, {"DS", &pc::Registers::ds}};
            for (const auto& [name, reg] : kept) {
                if (nr.after.*reg != nativeBefore.*reg) return fail(line + ": the native call changed " + name);
                if (ir.after.*reg != imageBefore.*reg) return fail(line + ": the image's call changed " + name);
            }
            if ((nr.after.flags ^ ir.after.flags) & pc::kDirectionFlag)
                return differ("the direction flag", std::to_string(nr.after.flags >> 10 & 1),
                              std::to_string(ir.after.flags >> 10 & 1));

            std::vector<std::string> ne = detail::eventsSince(nm, nativeEvents), ie = detail::eventsSince(im, imageEvents);
            if (ne != ie) return differ("the services used", detail::joined(ne), detail::joined(ie));
            if (nm.console() != im.console()) return differ("the console", nm.console(), im.console());
            const std::vector<uint8_t> nb = nm.banks(), ib = im.banks();
            if (nb != ib) return fail(line + ": the banks differ: " +
                                      detail::firstDifference(nb.data(), ib.data(), nb.size(), 0));
            if (std::memcmp(nm.data() + poolStart, im.data() + poolStart, poolBytes) != 0)
                return fail(line + ": the driver's memory blocks differ: " +
                            detail::firstDifference(nm.data() + poolStart, im.data() + poolStart, poolBytes,
                                                    poolStart));
        }
    } catch (const std::exception& e) {
        return fail(std::string("the host failed: ") + e.what());
    }
    return out;
}

}  // namespace ncr::fuzz
