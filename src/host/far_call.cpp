#include "host/far_call.h"

#include <bit>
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

}  // namespace

CallResult farCall(pc::Machine& m, uint16_t cs, uint16_t ip, std::span<const uint16_t> words) {
    if (m.regs.flags & pc::kDirectionFlag) throw std::runtime_error("direction flag set before a far call");
    // The registers the entry code changes are kept in locals and stored
    // once: every byte written to the emulated memory could be a register
    // as far as the compiler knows, and would make it reload them all.
    uint8_t* const memory = m.data();
    const uint16_t ss = m.regs.ss;
    uint16_t sp = m.regs.sp, ax = m.regs.ax, dx = m.regs.dx;
    auto push = [&](uint16_t value) {
        sp = uint16_t(sp - 2);
        poke16(memory, ss, sp, value);
    };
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
    // The registers are copied before the locals are stored: a copy of the
    // whole block right after narrower stores into it would wait for those
    // stores to reach the cache.
    auto finish = [&] {
        CallResult result{ax, dx, m.regs};
        result.after.cs = cs;
        result.after.ip = ip;
        result.after.sp = sp;
        result.after.ax = ax;
        result.after.dx = dx;
        store();
        return result;
    };
    // The words and the return address, the first word pushed highest, as
    // one block when the stack does not wrap.
    constexpr size_t kBlockWords = 16;
    const size_t n = words.size();
    const uint16_t pushed = uint16_t(2 * (n + 2));
    const uint32_t low = platform::linear(ss, uint16_t(sp - pushed));
    const bool block = n <= kBlockWords && sp >= pushed && low + pushed <= 0x100000;
    if (block) {
        uint8_t* p = memory + low;
        auto put = [](uint8_t* at, uint16_t value) { std::memcpy(at, &value, 2); };
        put(p, kReturnOffset);
        put(p + 2, kReturnSegment);
        uint8_t* at = p + pushed;
        for (uint16_t w : words) put(at -= 2, w);
        sp = uint16_t(sp - pushed);
    } else {
        for (uint16_t w : words) push(w);
        push(kReturnSegment);
        push(kReturnOffset);
    }
    int step = 0;
    // The native image's entries are a trap and a far return. Such an entry
    // whose words all came from this call, as many as the slot takes, is
    // run in one go: the routine gets the words as they lie on the stack,
    // the far return is read from memory after it, as always, and pops the
    // return address from where it lies in the block. Anything else goes
    // the step-by-step way below.
    const uint32_t entry = platform::linear(cs, ip);
    if (block && ip <= 0xFFFB && entry + 5 <= 0x100000 && memory[entry] == kTrapOpcode &&
        memory[entry + 1] < kSlotCount) {
        const OperationSlot& slot = OperationTable[memory[entry + 1]];
        if (slot.routine && slot.argumentBytes == 2 * n) {
            // The words as they lie on the stack, the last pushed first: the
            // ones just pushed. (Read back, each word would wait for the
            // stores to reach the cache, which a wider load cannot take
            // from the stores in flight.)
            uint16_t lying[kBlockWords];
            for (size_t i = 0; i < n; ++i) lying[i] = words[n - 1 - i];
            const uint16_t* first = lying;
            store();
            if (platform::memory != memory) m.attach();  // the driver's accesses go to this PC
            const uint32_t result = slot.routine(first);
            ax = uint16_t(result);
            dx = uint16_t(result >> 16);
            ip = uint16_t(ip + 2);
            step = 1;
            const uint8_t opcode = memory[entry + 2];
            if (opcode == 0xCB || opcode == 0xCA) {
                const uint16_t discard = opcode == 0xCA ? uint16_t(memory[entry + 3] | memory[entry + 4] << 8) : 0;
                // One word at a time, as they were stored.
                uint16_t popped[2];
                std::memcpy(&popped[0], memory + low, 2);
                std::memcpy(&popped[1], memory + low + 2, 2);
                ip = popped[0];
                cs = popped[1];
                sp = uint16_t(sp + 4 + discard);
                step = 2;
                if (cs == kReturnSegment && ip == kReturnOffset) return finish();
            }
        }
    }
    for (; step < kStepLimit; ++step) {
        if (cs == kReturnSegment && ip == kReturnOffset) return finish();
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
}

}  // namespace ncr::host
