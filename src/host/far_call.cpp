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

}  // namespace

namespace far_call_detail {

CallResult steps(pc::Machine& m, State s, int step, const pc::Registers& before) {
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

CallResult stepwise(pc::Machine& m, uint16_t cs, uint16_t ip, std::span<const uint16_t> words) {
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

void directionFlagSet() { throw std::runtime_error("direction flag set before a far call"); }

}  // namespace far_call_detail

}  // namespace ncr::host
