#include "host/far_call.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "frame/operation_table.h"
#include "host/host.h"
#include "platform/native/native_image.h"
#include "platform/platform.h"

namespace ncr::host {
namespace {

// More than any entry path takes; ends a call that jumps about for ever.
constexpr int kStepLimit = 1000;

// Memory accesses of the call model, inline: every call makes a dozen of them.
inline uint8_t peek8(const pc::Machine& m, uint16_t segment, uint16_t offset) {
    return m.data()[platform::linear(segment, offset)];
}
inline uint16_t peek16(const pc::Machine& m, uint16_t segment, uint16_t offset) {
    return uint16_t(peek8(m, segment, offset) | (peek8(m, segment, uint16_t(offset + 1)) << 8));
}

void push(pc::Machine& m, uint16_t value) {
    m.regs.sp = uint16_t(m.regs.sp - 2);
    uint8_t* memory = m.data();
    memory[platform::linear(m.regs.ss, m.regs.sp)] = uint8_t(value);
    memory[platform::linear(m.regs.ss, uint16_t(m.regs.sp + 1))] = uint8_t(value >> 8);
}

uint16_t pop(pc::Machine& m) {
    uint16_t value = peek16(m, m.regs.ss, m.regs.sp);
    m.regs.sp = uint16_t(m.regs.sp + 2);
    return value;
}

std::string where(const pc::Registers& r) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04X:%04X", r.cs, r.ip);
    return buffer;
}

// Runs the driver's routine for a trap: arguments lie above the return address.
void trap(pc::Machine& m, uint8_t id) {
    const OperationSlot* slot = nullptr;
    if (id == pc::kTrapLinkEntry) slot = &LinkEntrySlot;
    else if (id < kSlotCount && OperationTable[id].routine) slot = &OperationTable[id];
    if (!slot) throw NotAvailable("the driver does not serve this operation");
    uint16_t words[9];  // 18 argument bytes at most
    for (int i = 0; i < slot->argumentBytes / 2; ++i)
        words[i] = peek16(m, m.regs.ss, uint16_t(m.regs.sp + 4 + 2 * i));
    if (pc::Machine::attached() != &m) m.attach();
    uint32_t result = slot->routine(words);
    m.regs.ax = uint16_t(result);
    m.regs.dx = uint16_t(result >> 16);
}

}  // namespace

CallResult farCall(pc::Machine& m, uint16_t cs, uint16_t ip, std::span<const uint16_t> words) {
    if (m.regs.flags & pc::kDirectionFlag) throw std::runtime_error("direction flag set before a far call");
    for (uint16_t w : words) push(m, w);
    push(m, kReturnSegment);
    push(m, kReturnOffset);
    m.regs.cs = cs;
    m.regs.ip = ip;
    for (int step = 0; step < kStepLimit; ++step) {
        pc::Registers& r = m.regs;
        if (r.cs == kReturnSegment && r.ip == kReturnOffset) return CallResult{r.ax, r.dx, r};
        uint8_t opcode = peek8(m, r.cs, r.ip);
        switch (opcode) {
        case 0xE9:  // JMP rel16
            r.ip = uint16_t(r.ip + 3 + peek16(m, r.cs, uint16_t(r.ip + 1)));
            break;
        case pc::kTrapOpcode:
            trap(m, peek8(m, r.cs, uint16_t(r.ip + 1)));
            r.ip = uint16_t(r.ip + 2);
            break;
        case 0x90:  // NOP
            r.ip = uint16_t(r.ip + 1);
            break;
        case 0xCB:  // RETF
            r.ip = pop(m);
            r.cs = pop(m);
            break;
        case 0xCA: {  // RETF imm16
            uint16_t discard = peek16(m, r.cs, uint16_t(r.ip + 1));
            r.ip = pop(m);
            r.cs = pop(m);
            r.sp = uint16_t(r.sp + discard);
            break;
        }
        default: {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "%02X", opcode);
            throw std::runtime_error("far call: unknown opcode " + std::string(buffer) + " at " + where(r));
        }
        }
    }
    throw std::runtime_error("far call: no return after " + std::to_string(kStepLimit) + " steps");
}

}  // namespace ncr::host
