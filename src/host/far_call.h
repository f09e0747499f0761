// The far-call model: the host pushes word arguments and a return address
// on its stack in emulated memory and transfers to CS:IP; the emulated
// processor runs the driver's entry code until it far-returns to the host.
#pragma once

#include <cstdint>
#include <span>

#include "pc/machine.h"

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

// Pushes `words` in the given order (first pushed first), far-calls
// cs:ip and runs until the driver returns. Throws std::runtime_error when
// the code does something the model does not know; a call that throws
// leaves the registers as they were before it.
CallResult farCall(pc::Machine& m, uint16_t cs, uint16_t ip, std::span<const uint16_t> words);

}  // namespace ncr::host
