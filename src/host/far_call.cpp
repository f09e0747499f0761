#include "host/far_call.h"

#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "frame/operation_table.h"
#include "host/host.h"
#include "host/native_image.h"
#include "platform/platform.h"

// Words move between host variables and the emulated memory as they lie.
static_assert(std::endian::native == std::endian::little);

namespace ncr::host {
namespace {

// More than any entry path takes; ends a call that jumps about for ever.
constexpr int kStepLimit = 1000;

// Memory accesses of the call model, inline: every call makes a dozen of them.
inline uint8_t peek8(const pc::Machine& m, uint16_t segment, uint16_t offset) {
    return m.data()[platform::linear(segment, offset)];
}
// A word whose second byte does not wrap (offset 0xFFFF, or the top of the
// 1 MB) is two adjacent bytes, read and written as one.
inline uint16_t peek16(const pc::Machine& m, uint16_t segment, uint16_t offset) {
    uint32_t a = platform::linear(segment, offset);
    if (offset != 0xFFFF && a != 0xFFFFF) {
        uint8_t bytes[2];
        std::memcpy(bytes, m.data() + a, 2);
        return uint16_t(bytes[0] | (bytes[1] << 8));
    }
    return uint16_t(peek8(m, segment, offset) | (peek8(m, segment, uint16_t(offset + 1)) << 8));
}
inline void poke16(uint8_t* memory, uint16_t segment, uint16_t offset, uint16_t value) {
    uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    uint32_t a = platform::linear(segment, offset);
    if (offset != 0xFFFF && a != 0xFFFFF) {
        std::memcpy(memory + a, bytes, 2);
        return;
    }
    memory[a] = bytes[0];
    memory[platform::linear(segment, uint16_t(offset + 1))] = bytes[1];
}

std::string where(const pc::Registers& r) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04X:%04X", r.cs, r.ip);
    return buffer;
}

// Runs the driver's routine for a trap: arguments lie above the return
// address at ss:sp. Returns DX:AX.
uint32_t trap(pc::Machine& m, uint8_t id, uint16_t ss, uint16_t sp) {
    const OperationSlot* slot = nullptr;
    if (id == kTrapLinkEntry) slot = &LinkEntrySlot;
    else if (id < kSlotCount && OperationTable[id].routine) slot = &OperationTable[id];
    if (!slot) throw NotAvailable("the driver does not serve this operation");
    uint16_t words[9];  // 18 argument bytes at most
    int count = slot->argumentBytes / 2;
    uint16_t first = uint16_t(sp + 4);
    uint32_t a = platform::linear(ss, first);
    if (uint32_t(first) + 2 * count <= 0x10000 && a + 2 * count <= 0x100000) {
        const uint8_t* p = m.data() + a;  // back to back, little-endian like the host
        for (int i = 0; i < count; ++i) std::memcpy(&words[i], p + 2 * i, 2);
    } else {
        for (int i = 0; i < count; ++i) words[i] = peek16(m, ss, uint16_t(first + 2 * i));
    }
    if (platform::memory != m.data()) m.attach();  // the driver's accesses go to this PC
    return slot->routine(words);
}

// The registers in three parts that do not overlap, AX to SP, CS to ES, SS
// and the flags, each loaded and stored whole: a load that lies inside one
// store still in flight takes its bytes from it at once, one that overlaps
// several stores waits for them to reach the cache.
typedef uint16_t Lanes __attribute__((vector_size(16)));
struct Parts {
    Lanes axToSp;     // lanes in the order of pc::Registers
    uint64_t csToEs;  // CS, IP, DS, ES from the low bits up
    uint32_t ssFlags;  // SS, then the flags
};
static_assert(sizeof(pc::Registers) == 28 && offsetof(pc::Registers, cs) == 16 &&
              offsetof(pc::Registers, ss) == 24);
constexpr int kAxLane = 0, kDxLane = 3, kSpLane = 7;
inline Parts loadParts(const pc::Registers& r) {
    Parts p;
    std::memcpy(&p.axToSp, &r.ax, 16);
    std::memcpy(&p.csToEs, &r.cs, 8);
    std::memcpy(&p.ssFlags, &r.ss, 4);
    return p;
}
inline void storeParts(pc::Registers& r, const Parts& p) {
    std::memcpy(&r.ax, &p.axToSp, 16);
    std::memcpy(&r.cs, &p.csToEs, 8);
    std::memcpy(&r.ss, &p.ssFlags, 4);
}
pc::Registers before(const Parts& p) {
    pc::Registers r;
    storeParts(r, p);
    return r;
}

// No slot takes more than nine words; more go step by step.
constexpr size_t kMostWords = 9;

// The words as they lie on the stack, the last pushed lowest, at `stack`,
// and a copy of them for the routine.
template <size_t N>
[[gnu::always_inline]] inline void pushWords(uint8_t* stack, uint16_t* copy, const uint16_t* words) {
#pragma GCC unroll 9
    for (size_t i = 0; i < N; ++i) {
        copy[i] = words[N - 1 - i];
        std::memcpy(stack + 2 * i, &words[N - 1 - i], 2);
    }
}
[[gnu::always_inline]] inline void pushWords(uint8_t* stack, uint16_t* copy, const uint16_t* words, size_t n) {
    switch (n) {
        case 1: return pushWords<1>(stack, copy, words);
        case 2: return pushWords<2>(stack, copy, words);
        case 3: return pushWords<3>(stack, copy, words);
        case 4: return pushWords<4>(stack, copy, words);
        case 5: return pushWords<5>(stack, copy, words);
        case 6: return pushWords<6>(stack, copy, words);
        case 7: return pushWords<7>(stack, copy, words);
        case 8: return pushWords<8>(stack, copy, words);
        case 9: return pushWords<9>(stack, copy, words);
        default: return;
    }
}

// Where the call model stands between steps.
struct State {
    uint16_t cs, ip, sp, ax, dx;
};

// Runs the entry code step by step from `s` (`step` steps taken already)
// until it returns to the host. On a throw the registers are put back as
// `before` holds them.
[[gnu::noinline]] CallResult steps(pc::Machine& m, State s, int step, const pc::Registers& before) {
    // The registers the entry code changes are kept in locals and stored
    // once: every byte written to the emulated memory could be a register
    // as far as the compiler knows, and would make it reload them all.
    const uint16_t ss = m.regs.ss;
    uint16_t cs = s.cs, ip = s.ip, sp = s.sp, ax = s.ax, dx = s.dx;
    auto pop = [&] {
        uint16_t value = peek16(m, ss, sp);
        sp = uint16_t(sp + 2);
        return value;
    };
    auto store = [&] {
        m.regs.cs = cs;
        m.regs.ip = ip;
        m.regs.sp = sp;
        m.regs.ax = ax;
        m.regs.dx = dx;
    };
    try {
        for (; step < kStepLimit; ++step) {
            if (cs == kReturnSegment && ip == kReturnOffset) {
                store();
                return CallResult{ax, dx, m.regs};
            }
            uint8_t opcode = peek8(m, cs, ip);
            switch (opcode) {
            case 0xE9:  // JMP rel16
                ip = uint16_t(ip + 3 + peek16(m, cs, uint16_t(ip + 1)));
                break;
            case kTrapOpcode: {
                store();
                uint32_t result = trap(m, peek8(m, cs, uint16_t(ip + 1)), ss, sp);
                ax = uint16_t(result);
                dx = uint16_t(result >> 16);
                ip = uint16_t(ip + 2);
                break;
            }
            case 0x90:  // NOP
                ip = uint16_t(ip + 1);
                break;
            case 0xCB:  // RETF
                ip = pop();
                cs = pop();
                break;
            case 0xCA: {  // RETF imm16
                uint16_t discard = peek16(m, cs, uint16_t(ip + 1));
                ip = pop();
                cs = pop();
                sp = uint16_t(sp + discard);
                break;
            }
            default: {
                store();
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "%02X", opcode);
                throw std::runtime_error("far call: unknown opcode " + std::string(buffer) + " at " + where(m.regs));
            }
            }
        }
        store();
        throw std::runtime_error("far call: no return after " + std::to_string(kStepLimit) + " steps");
    } catch (...) {
        m.regs = before;
        throw;
    }
}

// The words and the return address pushed one at a time (the stack may
// wrap), then every step of the entry code.
[[gnu::noinline]] CallResult stepwise(pc::Machine& m, uint16_t cs, uint16_t ip, std::span<const uint16_t> words) {
    const pc::Registers before = m.regs;
    uint8_t* const memory = m.data();
    const uint16_t ss = m.regs.ss;
    uint16_t sp = m.regs.sp;
    auto push = [&](uint16_t value) {
        sp = uint16_t(sp - 2);
        poke16(memory, ss, sp, value);
    };
    for (uint16_t w : words) push(w);
    push(kReturnSegment);
    push(kReturnOffset);
    return steps(m, State{cs, ip, sp, m.regs.ax, m.regs.dx}, 0, before);
}

}  // namespace

CallResult farCall(pc::Machine& m, uint16_t cs, uint16_t ip, std::span<const uint16_t> words) {
    pc::Registers& r = m.regs;
    const Parts was = loadParts(r);
    const uint16_t flags = uint16_t(was.ssFlags >> 16);
    if (flags & pc::kDirectionFlag) throw std::runtime_error("direction flag set before a far call");
    uint8_t* const memory = m.data();
    const size_t n = words.size();
    const uint16_t sp = was.axToSp[kSpLane];
    const uint16_t pushed = uint16_t(2 * (n + 2));
    const uint16_t trapSp = uint16_t(sp - pushed);
    const uint32_t low = platform::linear(uint16_t(was.ssFlags), trapSp);
    const uint32_t entry = platform::linear(cs, ip);
    // The native image's entries are a trap and a far return. Such an entry
    // whose words all came from this call, as many as the slot takes, on a
    // stack that does not wrap, is run in one go: the routine gets the words
    // as they lie on the stack, the far return is read from memory after
    // it, as always, and pops the return address from where it lies.
    // Anything else goes step by step. (No slot takes more than nine words.)
    if (sp < pushed || low + pushed > pc::kMemorySize || ip > 0xFFFB || entry + 5 > pc::kMemorySize ||
        memory[entry] != kTrapOpcode || memory[entry + 1] >= kSlotCount)
        return stepwise(m, cs, ip, words);
    const OperationSlot& slot = OperationTable[memory[entry + 1]];
    if (!slot.routine || slot.argumentBytes != 2 * n) return stepwise(m, cs, ip, words);

    // The return address, then the words, the first pushed highest.
    uint8_t* const stack = memory + low;
    const uint32_t back = uint32_t(kReturnSegment) << 16 | kReturnOffset;
    std::memcpy(stack, &back, 4);
    // The routine reads a copy of the words: read back from the stack just
    // written, they were slower.
    uint16_t lying[kMostWords];
    pushWords(stack + 4, lying, words.data(), n);
    // What the routine sees of the processor: the entry's CS:IP and the
    // stack with the words pushed.
    r.cs = cs;
    r.ip = ip;
    r.sp = trapSp;
    if (platform::memory != memory) m.attach();  // the driver's accesses go to this PC
    uint32_t result;
    try {
        result = slot.routine(lying);
    } catch (...) {
        storeParts(r, was);
        throw;
    }
    const uint16_t ax = uint16_t(result), dx = uint16_t(result >> 16);
    uint8_t tail[3];
    std::memcpy(tail, memory + entry + 2, 3);
    if (tail[0] == 0xCB || tail[0] == 0xCA) {
        const uint16_t discard = tail[0] == 0xCA ? uint16_t(tail[1] | tail[2] << 8) : 0;
        uint32_t popped;
        std::memcpy(&popped, stack, 4);
        const uint16_t backSp = uint16_t(trapSp + 4 + discard);
        if (popped == back) {
            // Of the registers, the routines' services change only the flags.
            Parts now = was;
            now.axToSp[kAxLane] = ax;
            now.axToSp[kDxLane] = dx;
            now.axToSp[kSpLane] = backSp;
            now.csToEs = (was.csToEs & ~uint64_t(0xFFFFFFFF)) | popped >> 16 | uint64_t(uint16_t(popped)) << 16;
            now.ssFlags = uint32_t(r.flags) << 16 | uint16_t(was.ssFlags);
            storeParts(r, now);
            CallResult done;
            done.ax = ax;
            done.dx = dx;
            storeParts(done.after, now);
            return done;
        }
        return steps(m, State{uint16_t(popped >> 16), uint16_t(popped), backSp, ax, dx}, 2, before(was));
    }
    return steps(m, State{cs, uint16_t(ip + 2), trapSp, ax, dx}, 1, before(was));
}

}  // namespace ncr::host
