// The far-call model: the host pushes word arguments and a return address
// on its stack in emulated memory and transfers to CS:IP; the emulated
// processor runs the driver's entry code until it far-returns to the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "frame/operation_table.h"
#include "host/native_image.h"
#include "pc/machine.h"
#include "platform/platform.h"

namespace ncr::host {

// What a far call leaves in the processor: AX, DX, and the rest of the
// registers for convention checks.
struct CallResult {
    uint16_t ax = 0;
    uint16_t dx = 0;
    pc::Registers after{};
    uint8_t al() const { return uint8_t(ax); }
};

// Where the host's far calls return to: a halt the emulated processor stops at.
constexpr uint16_t kReturnSegment = 0x0700;
constexpr uint16_t kReturnOffset = 0x0000;

namespace far_call_detail {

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
inline pc::Registers before(const Parts& p) {
    pc::Registers r;
    storeParts(r, p);
    return r;
}

// No slot takes more than nine words; more go step by step.
constexpr size_t kMostWords = 9;

// The words as they lie on the stack, the last pushed lowest, at `stack`,
// and a copy of them for the routine.
// All the words are read before any is stored: a byte stored to the stack
// may, as far as the compiler knows, change the words, and the words a call
// site gives as constants would be read back from memory.
template <size_t N>
[[gnu::always_inline]] inline void pushWords(uint8_t* stack, uint16_t* copy, const uint16_t* words) {
    uint16_t w[N];
#pragma GCC unroll 9
    for (size_t i = 0; i < N; ++i) w[i] = words[N - 1 - i];
#pragma GCC unroll 9
    for (size_t i = 0; i < N; ++i) {
        copy[i] = w[i];
        std::memcpy(stack + 2 * i, &w[i], 2);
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
// until it returns to the host; on a throw the registers are put back as
// `before` holds them.
CallResult steps(pc::Machine& m, State s, int step, const pc::Registers& before);
// Pushes the words and the return address one at a time (the stack may
// wrap), then runs every step of the entry code.
CallResult stepwise(pc::Machine& m, uint16_t cs, uint16_t ip, std::span<const uint16_t> words);
[[noreturn]] void directionFlagSet();

}  // namespace far_call_detail

// Pushes `words` in the given order (first pushed first), far-calls
// cs:ip and runs until the driver returns. Throws std::runtime_error when
// the code does something the model does not know; a call that throws
// leaves the registers as they were before it. Inline, so that a caller
// with a fixed number of words pushes them without a loop; any entry but
// the native image's own goes to the step-by-step model, out of line.
[[gnu::always_inline]] inline CallResult farCall(pc::Machine& m, uint16_t cs, uint16_t ip,
                                                 std::span<const uint16_t> words) {
    pc::Registers& r = m.regs;
    using namespace far_call_detail;
    const Parts was = loadParts(r);
    const uint16_t flags = uint16_t(was.ssFlags >> 16);
    if (flags & pc::kDirectionFlag) directionFlagSet();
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

    // The words, the first pushed highest, then the return address below
    // them.
    uint8_t* const stack = memory + low;
    const uint32_t back = uint32_t(kReturnSegment) << 16 | kReturnOffset;
    // The routine reads a copy of the words: read back from the stack just
    // written, they were slower.
    uint16_t lying[kMostWords];
    pushWords(stack + 4, lying, words.data(), n);
    std::memcpy(stack, &back, 4);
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
