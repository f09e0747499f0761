// The real-mode image's entry side in C++: one stub per slot, written from
// the OperationTable and the signature of the slot's routine, so that every
// stub's far return removes exactly its slot's argument bytes and its tail
// hands the argument words to the routine as the compiler passes them. The
// table itself is only read here, at compile time.
#include <stdint.h>

#include <type_traits>

#include "frame/operation_table.h"
#include "platform/realmode/image_layout.h"
#include "state/driver_state.h"

namespace ncr {
namespace {

// An argument for the stub macro: 0 for none, else its kind (1 a signed
// word, 2 an unsigned word, 3 a far pointer) plus 4 times the byte offset of
// its first word among the words the entry path copied (the last pushed
// first).
template <class T>
constexpr int kKind = std::is_same_v<T, FarPtr> ? 3 : std::is_signed_v<T> ? 1 : 2;

template <auto F>
struct Signature;
template <class R, class... A, R (*F)(A...)>
struct Signature<F> {
    static constexpr int kCount = int(sizeof...(A));
    static constexpr int kKinds[] = {kKind<A>..., 0};
    static_assert(kCount <= 8, "the stub macro takes eight arguments");
    static constexpr int Code(int i) {
        return i < kCount ? kKinds[i] + 8 * entry_detail::Entry<F>::Position(i) : 0;
    }
    // 0: AX or nothing (DX is not the caller's to rely on then); 1: AL,
    // widened to AX; 2: a far pointer, EAX split into DX:AX.
    static constexpr int kResult = std::is_same_v<R, uint8_t> ? 1 : std::is_same_v<R, FarPtr> ? 2 : 0;
};

// The stub and its tail:
//   CALL the entry path; RETF n (n may be 0)
// then, on the driver's stack, the tail (the entry path finds n and the
// tail from its return address): arguments four on pushed last
// first, the first three loaded into EAX, EDX and ECX (each word widened as
// its type says), the routine called (or jumped to when there is nothing to
// push or widen) and the result widened to AX or split into DX:AX. A tail that pushed goes
// back to the entry path by a jump, which drops the pushed words with the
// driver's stack.
//
// GCC's code widens a 16-bit argument itself wherever it needs it wider, so
// for GCC a word is loaded or pushed as it is; clang's relies on the caller.
#if defined(__clang__)
#define NCR_WIDEN_ARGUMENTS "1"
#else
#define NCR_WIDEN_ARGUMENTS "0"
#endif

void DefineStubMacros() {
    asm volatile(".set ncr_widen, " NCR_WIDEN_ARGUMENTS R"(
        .macro ncr_load a, reg, word
        .if (\a & 3) == 3
        movl ncr_arguments + (\a >> 2), \reg
        .elseif \a && !ncr_widen
        movw ncr_arguments + (\a >> 2), \word
        .elseif (\a & 3) == 1
        movswl ncr_arguments + (\a >> 2), \reg
        .elseif (\a & 3) == 2
        movzwl ncr_arguments + (\a >> 2), \reg
        .endif
        .endm
        .macro ncr_push a
        .if (\a & 3) == 3 || (\a && !ncr_widen)
        pushl ncr_arguments + (\a >> 2)
        .elseif \a
        ncr_load \a, %eax, %ax
        pushl %eax
        .endif
        .endm
        .macro ncr_stub slot, bytes, routine, result, a0, a1, a2, a3, a4, a5, a6, a7
        .pushsection .text.ncr_stubs, "ax", @progbits
        .code16
        .globl ncr_slot_\slot
ncr_slot_\slot:
        callw ncr_entry_path
        lretw $\bytes
1:
        ncr_push \a7
        ncr_push \a6
        ncr_push \a5
        ncr_push \a4
        ncr_push \a3
        ncr_load \a2, %ecx, %cx
        ncr_load \a1, %edx, %dx
        ncr_load \a0, %eax, %ax
        .if \a3 | \result
        calll \routine
        .if \result == 1
        movzbw %al, %ax
        .elseif \result == 2
        movl %eax, %edx
        shrl $16, %edx
        .endif
        .if \a3
        jmp ncr_entry_return
        .else
        retl
        .endif
        .else
        jmp \routine
        .endif
        .code16gcc
        .popsection
        .endm
    )");
}

template <int I, auto First, auto... Rest>
struct NthRoutine {
    static constexpr auto value = NthRoutine<I - 1, Rest...>::value;
};
template <auto First, auto... Rest>
struct NthRoutine<0, First, Rest...> {
    static constexpr auto value = First;
};

// The routine of every slot, in slot order; EmitStub checks each against
// the table's entry for its slot.
template <int Slot>
constexpr auto RoutineOf = NthRoutine<Slot,
    &Open,
    &Close,
    &AllocateBuffers,
    &ReleaseBuffers,
    &GetScratchBuffer,
    &ShowBanner,
    &GetScreenExtent,
    &GetColor,
    &SetColor,
    &GetZoom,
    &SetZoom,
    &SetClipWindow,
    &SetOrigin,
    &DrawCursor,
    &SetCursorShape,
    &SaveState,
    &RestoreState,
    &DrawArc,
    &NullOperation,
    &ThickLine,
    &ThickLineBy,
    &Ellipse,
    &EllipseBy,
    &DashedLine,
    &DashedLineBy,
    &DrawGrid,
    &DrawGridOffset,
    &DrawDotList,
    &Line,
    &LineBy,
    &MoveTo,
    &MoveBy,
    &DrawBitmap,
    &TextAt,
    &TextBy,
    &ScaledTextAt,
    &ScaledTextBy,
    &GlyphStringAt,
    &GlyphStringBy,
    &StrokeStringAt,
    &StrokeStringBy,
    &WideLine,
    &WideLineBy,
    &ClearRect,
    &FillRect,
    &InvertRect,
    &SetHighlightMode,
    &SetNormalMode,
    &SetXorMode,
    &SaveRect,
    &RestoreRect,
    &ReadRows>::value;

template <int Slot>
constexpr auto SlotRoutine() {
    if constexpr (Slot == NCR_IMAGE_LINK_SLOT) return &LinkEntry;
    else return RoutineOf<Slot>;
}

template <int Slot>
[[gnu::always_inline]] inline void EmitStub() {
    constexpr OperationSlot s = Slot == NCR_IMAGE_LINK_SLOT ? LinkEntrySlot : OperationTable[Slot];
    constexpr auto F = SlotRoutine<Slot>();
    using Sig = Signature<F>;
    static_assert(s.routine == &entry_detail::Entry<F>::Call, "the stub calls the slot's own routine");
    asm volatile("ncr_stub %c0, %c1, %c2, %c3, %c4, %c5, %c6, %c7, %c8, %c9, %c10, %c11" ::"i"(Slot),
                 "i"(s.argumentBytes), "i"(F), "i"(Sig::kResult), "i"(Sig::Code(0)), "i"(Sig::Code(1)),
                 "i"(Sig::Code(2)), "i"(Sig::Code(3)), "i"(Sig::Code(4)), "i"(Sig::Code(5)),
                 "i"(Sig::Code(6)), "i"(Sig::Code(7)));
}

template <int... Slots>
[[gnu::always_inline]] inline void EmitStubs(entry_detail::Indices<Slots...>) {
    (EmitStub<Slots>(), ...);
}

}  // namespace

// Never called: it exists to emit the stubs and the card name's symbol.
extern "C" __attribute__((used)) void ncr_emit_stubs() {
    DefineStubMacros();
    EmitStubs(entry_detail::MakeIndices<kSlotCount>::type{});
    EmitStub<NCR_IMAGE_LINK_SLOT>();
    // The card name's place in the driver's data; the linker script adds it to driverData.
    asm volatile(".globl ncr_card_name_offset\n\t.set ncr_card_name_offset, %c0" ::"i"(
        __builtin_offsetof(DriverData, deviceInfo) + __builtin_offsetof(DeviceInfo, cardName)));
}

}  // namespace ncr
