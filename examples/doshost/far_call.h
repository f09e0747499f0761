/* The far call into the driver (start.S), shared by the assembly and the
   C++ side: the marker values BX, CX, SI, DI and BP carry into every call,
   and the snapshot of the registers the call leaves. */
#pragma once

#define DOSHOST_MARK_BX 0xB0B0
#define DOSHOST_MARK_CX 0xC0C0
#define DOSHOST_MARK_SI 0x5151
#define DOSHOST_MARK_DI 0xD1D1
#define DOSHOST_MARK_BP 0xBEBE

#ifndef __ASSEMBLER__
#include <stdint.h>

namespace doshost {

// What a far call left, word for word as start.S writes it.
struct FarCallRegisters {
    uint16_t ax, bx, cx, dx, si, di, bp, sp, ds, es, ss, flags;
    uint16_t sp0, ss0, ds0;  // what the routine was called with (SP before the arguments)
    uint16_t fault;          // 1: an invalid opcode ended the call, at faultCs:faultIp
    uint16_t faultIp, faultCs;
};
static_assert(sizeof(FarCallRegisters) == 18 * 2);

constexpr uint16_t kDirectionFlag = 0x0400;

}  // namespace doshost

// Pushes count words in order and far-calls target (offset in the low
// word, segment in the high word); fills *out.
extern "C" void doshost_far_call(uint32_t target, const uint16_t* words, uint32_t count,
                                 doshost::FarCallRegisters* out);
// Gives interrupt 6 back and ends the program.
extern "C" [[noreturn]] void doshost_exit(uint32_t code);
#endif
