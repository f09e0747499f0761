#include "host/far_call.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "frame/operation_table.h"
#include "host/host.h"
#include "platform/native/native_image.h"

namespace ncr::host {
namespace {

// More than any entry path takes; ends a call that jumps about for ever.
constexpr int kStepLimit = 1000;

void push(pc::Machine& m, uint16_t value) {
    m.regs.sp = uint16_t(m.regs.sp - 2);
    m.write16(m.regs.ss, m.regs.sp, value);
}

uint16_t pop(pc::Machine& m) {
    uint16_t value = m.read16(m.regs.ss, m.regs.sp);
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
    uint16_t words[16] = {};
    for (int i = 0; i < slot->argumentBytes / 2; ++i)
        words[i] = m.read16(m.regs.ss, uint16_t(m.regs.sp + 4 + 2 * i));
    m.attach();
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
        uint8_t opcode = m.read8(r.cs, r.ip);
        switch (opcode) {
        case 0xE9:  // JMP rel16
            r.ip = uint16_t(r.ip + 3 + m.read16(r.cs, uint16_t(r.ip + 1)));
            break;
        case pc::kTrapOpcode:
            trap(m, m.read8(r.cs, uint16_t(r.ip + 1)));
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
            uint16_t discard = m.read16(r.cs, uint16_t(r.ip + 1));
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
