// The real-mode image's entry side in C++: the dispatcher the shared entry
// path calls, and one stub per slot, written from the OperationTable itself
// so that every stub's far return removes exactly its slot's argument bytes.
#include <stdint.h>

#include "frame/operation_table.h"
#include "platform/realmode/image_layout.h"
#include "state/driver_state.h"

namespace ncr {
namespace {

template <int Slot>
void EmitStub() {
    // MOV AX, slot; CALL the entry path; RETF n (RETF alone for no arguments).
    asm volatile(
        ".pushsection .text.ncr_stubs, \"ax\", @progbits\n\t"
        ".code16\n\t"
        ".globl ncr_slot_%c0\n"
        "ncr_slot_%c0:\n\t"
        "movw $%c0, %%ax\n\t"
        "callw ncr_entry_path\n\t"
        ".if %c1\n\t"
        "lretw $%c1\n\t"
        ".else\n\t"
        "lretw\n\t"
        ".endif\n\t"
        ".code16gcc\n\t"
        ".popsection" ::"i"(Slot),
        "i"(int(OperationTable[Slot].argumentBytes)));
}

template <int... Slots>
void EmitStubs(entry_detail::Indices<Slots...>) {
    (EmitStub<Slots>(), ...);
}

}  // namespace

// Never called: it exists to emit the stubs and the card name's symbol.
extern "C" __attribute__((used)) void ncr_emit_stubs() {
    EmitStubs(entry_detail::MakeIndices<kSlotCount>::type{});
    // The card name's place in the driver's data; the linker script adds it to driverData.
    asm volatile(".globl ncr_card_name_offset\n\t.set ncr_card_name_offset, %c0" ::"i"(
        __builtin_offsetof(DriverData, deviceInfo) + __builtin_offsetof(DeviceInfo, cardName)));
}

// Called by the entry path with the slot and the far address of the caller's
// arguments; the words are copied onto the driver's own stack.
extern "C" __attribute__((used)) uint32_t ncr_dispatch(uint32_t slot, uint32_t segment, uint32_t offset) {
    const OperationSlot& s = slot == NCR_IMAGE_LINK_SLOT ? LinkEntrySlot : OperationTable[slot];
    uint16_t words[9];
    for (int i = 0; i < s.argumentBytes / 2; ++i)
        words[i] = platform::farRead16(FarPtr{uint16_t(offset + 2 * i), uint16_t(segment)});
    return s.routine(words);
}

}  // namespace ncr
