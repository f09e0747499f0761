// The real-mode image's entry side in C++: one stub per slot, written from
// the OperationTable itself, so that every stub names its slot's routine and
// its far return removes exactly the slot's argument bytes. The table is
// only read here, at compile time; the image holds the stubs, not the table.
#include <stdint.h>

#include "frame/operation_table.h"
#include "platform/realmode/image_layout.h"
#include "state/driver_state.h"

namespace ncr {
namespace {

// MOV AX, argument words; MOV DX, routine; CALL the entry path; RETF n
// (RETF alone for no arguments).
template <int Slot>
void EmitStub() {
    constexpr OperationSlot s = Slot == NCR_IMAGE_LINK_SLOT ? LinkEntrySlot : OperationTable[Slot];
    static_assert(s.routine != nullptr, "every slot of this driver is served");
    asm volatile(
        ".pushsection .text.ncr_stubs, \"ax\", @progbits\n\t"
        ".code16\n\t"
        ".globl ncr_slot_%c0\n"
        "ncr_slot_%c0:\n\t"
        "movw $%c1, %%ax\n\t"
        "movw $%c2, %%dx\n\t"
        "callw ncr_entry_path\n\t"
        ".if %c3\n\t"
        "lretw $%c3\n\t"
        ".else\n\t"
        "lretw\n\t"
        ".endif\n\t"
        ".code16gcc\n\t"
        ".popsection" ::"i"(Slot),
        "i"(s.argumentBytes / 2), "i"(s.routine), "i"(int(s.argumentBytes)));
}

template <int... Slots>
void EmitStubs(entry_detail::Indices<Slots...>) {
    (EmitStub<Slots>(), ...);
}

}  // namespace

// Never called: it exists to emit the stubs and the card name's symbol.
extern "C" __attribute__((used)) void ncr_emit_stubs() {
    EmitStubs(entry_detail::MakeIndices<kSlotCount>::type{});
    EmitStub<NCR_IMAGE_LINK_SLOT>();
    // The card name's place in the driver's data; the linker script adds it to driverData.
    asm volatile(".globl ncr_card_name_offset\n\t.set ncr_card_name_offset, %c0" ::"i"(
        __builtin_offsetof(DriverData, deviceInfo) + __builtin_offsetof(DeviceInfo, cardName)));
}

}  // namespace ncr
