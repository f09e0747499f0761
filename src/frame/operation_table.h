// The OperationTable: every entry point of the driver on one screen. Each
// slot's entry takes the argument words as they lie on the caller's stack
// (the last pushed argument at index 0) and returns DX:AX.
#pragma once

#include <stdint.h>

#include <type_traits>

#include "frame/image_header.h"
#include "frame/operations.h"

namespace ncr {

using EntryRoutine = uint32_t (*)(const uint16_t* stackWords);

// One slot's pairing of a callable wrapper with the number of bytes its far return must discard.
// The two have to agree, so slots are built through Served, which checks them against each other.
struct OperationSlot {
    EntryRoutine routine;  // null: not served by this driver
    // Even and from 0 to 18, the values StubOffset has a far return for.
    uint8_t argumentBytes;
};

namespace entry_detail {

// Stack words taken by a parameter type. The general template has no definition, so an entry with
// a parameter of another type does not compile instead of shifting the arguments after it.
template <class T> struct Words;
template <> struct Words<int16_t> { static constexpr int count = 1; };
template <> struct Words<uint16_t> { static constexpr int count = 1; };
template <> struct Words<FarPtr> { static constexpr int count = 2; };

template <class T> T Read(const uint16_t* w);
// Keeps the bit pattern: the stack word 0xFFFF arrives as -1.
template <> inline int16_t Read<int16_t>(const uint16_t* w) { return int16_t(w[0]); }
template <> inline uint16_t Read<uint16_t>(const uint16_t* w) { return w[0]; }
// Pushed segment first, so the pointer lies as offset then segment.
template <> inline FarPtr Read<FarPtr>(const uint16_t* w) { return FarPtr{w[0], w[1]}; }

// Widening leaves DX zero, and for the uint8_t overload AH as well, so no stale bits reach the
// caller.
inline uint32_t Result(uint16_t v) { return v; }
inline uint32_t Result(uint8_t v) { return v; }
// Segment in DX, offset in AX: B800:0010 becomes 0xB8000010. The segment is widened before the
// shift so that its bits survive.
inline uint32_t Result(FarPtr p) { return uint32_t(p.segment) << 16 | p.offset; }

template <int... I> struct Indices {};
// Counts down while putting each number in front: MakeIndices<3> goes through <2, 2> and <1, 1, 2>
// to <0, 0, 1, 2>, whose type is Indices<0, 1, 2>.
template <int N, int... I> struct MakeIndices : MakeIndices<N - 1, N - 1, I...> {};
template <int... I> struct MakeIndices<0, I...> { using type = Indices<I...>; };

// Takes the routine itself as its argument and deduces return and parameter types from it, so the
// stack layout follows the declaration in use.
template <auto F> struct Entry;
template <class R, class... A, R (*F)(A...)>
struct Entry<F> {
    static constexpr int kCount = int(sizeof...(A));
    // The closing 0 keeps the array from having no elements when the routine takes no arguments,
    // as with Close.
    static constexpr int kSizes[] = {Words<A>::count..., 0};
    static constexpr int kWords = (0 + ... + Words<A>::count);

    // The first argument was pushed first and lies highest: argument i
    // starts above the words of all arguments declared after it.
    static constexpr int Position(int i) {
        // Open takes a FarPtr, a uint16_t and a FarPtr, sizes 2, 1 and 2: its arguments start at
        // words 3, 2 and 0.
        int words = 0;
        for (int k = i + 1; k < kCount; ++k) words += kSizes[k];
        return words;
    }

    template <int... I>
    static uint32_t Invoke(const uint16_t* w, Indices<I...>) {
        // A void routine has no value to hand to Result, so it is called by itself and DX:AX is
        // set to 0.
        if constexpr (std::is_void_v<R>) {
            F(Read<A>(w + Position(I))...);
            return 0;
        } else {
            return Result(F(Read<A>(w + Position(I))...));
        }
    }

    static uint32_t Call(const uint16_t* w) {
        return Invoke(w, typename MakeIndices<kCount>::type{});
    }
};

template <auto F, int Bytes>
constexpr OperationSlot Served() {
    // DrawCursor has three one-word parameters, hence 6. A wrong count would leave the caller's
    // stack pointer off after the return, so it stops the build.
    static_assert(Entry<F>::kWords * 2 == Bytes, "a slot removes exactly its argument bytes");
    // StubOffset(18) is 0x70 and its three bytes end at 0x73, where the table starts; 20 bytes
    // would give 0x73 itself, an address inside the table.
    static_assert(Bytes <= 18, "the ten far-return stubs discard at most 18 bytes");
    return OperationSlot{&Entry<F>::Call, uint8_t(Bytes)};
}

}  // namespace entry_detail

// Slot 18: served, its three words taken off the stack, nothing done.
inline void NullOperation(uint16_t, uint16_t, uint16_t) {}

// Kept apart from the numbered slots, since the host reaches it through the header's jump; its 4
// bytes are the one far pointer to the LinkRecord.
inline constexpr OperationSlot LinkEntrySlot = entry_detail::Served<&LinkEntry, 4>();

// An entry's position is its slot number, so entries must not be reordered or removed. A missing
// initialiser at the end would still compile and leave a null routine.
inline constexpr OperationSlot OperationTable[kSlotCount] = {
    entry_detail::Served<&Open, 10>(),              // 0
    entry_detail::Served<&Close, 0>(),              // 1
    entry_detail::Served<&AllocateBuffers, 10>(),   // 2
    entry_detail::Served<&ReleaseBuffers, 0>(),     // 3
    entry_detail::Served<&GetScratchBuffer, 0>(),   // 4
    entry_detail::Served<&ShowBanner, 0>(),         // 5
    entry_detail::Served<&GetScreenExtent, 8>(),    // 6
    entry_detail::Served<&GetColor, 0>(),           // 7
    entry_detail::Served<&SetColor, 2>(),           // 8
    entry_detail::Served<&GetZoom, 0>(),            // 9
    entry_detail::Served<&SetZoom, 2>(),            // 10
    entry_detail::Served<&SetClipWindow, 8>(),      // 11
    entry_detail::Served<&SetOrigin, 4>(),          // 12
    entry_detail::Served<&DrawCursor, 6>(),         // 13
    entry_detail::Served<&SetCursorShape, 4>(),     // 14
    entry_detail::Served<&SaveState, 0>(),          // 15
    entry_detail::Served<&RestoreState, 0>(),       // 16
    entry_detail::Served<&DrawArc, 16>(),           // 17
    entry_detail::Served<&NullOperation, 6>(),      // 18
    entry_detail::Served<&ThickLine, 8>(),          // 19
    entry_detail::Served<&ThickLineBy, 4>(),        // 20
    entry_detail::Served<&Ellipse, 10>(),           // 21
    entry_detail::Served<&EllipseBy, 10>(),         // 22
    entry_detail::Served<&DashedLine, 8>(),         // 23
    entry_detail::Served<&DashedLineBy, 4>(),       // 24
    entry_detail::Served<&DrawGrid, 2>(),           // 25
    entry_detail::Served<&DrawGridOffset, 6>(),     // 26
    entry_detail::Served<&DrawDotList, 6>(),        // 27
    entry_detail::Served<&Line, 8>(),               // 28
    entry_detail::Served<&LineBy, 4>(),             // 29
    entry_detail::Served<&MoveTo, 4>(),             // 30
    entry_detail::Served<&MoveBy, 4>(),             // 31
    entry_detail::Served<&DrawBitmap, 18>(),        // 32
    entry_detail::Served<&TextAt, 10>(),            // 33
    entry_detail::Served<&TextBy, 10>(),            // 34
    entry_detail::Served<&ScaledTextAt, 12>(),      // 35
    entry_detail::Served<&ScaledTextBy, 12>(),      // 36
    entry_detail::Served<&GlyphStringAt, 8>(),      // 37
    entry_detail::Served<&GlyphStringBy, 8>(),      // 38
    entry_detail::Served<&StrokeStringAt, 10>(),    // 39
    entry_detail::Served<&StrokeStringBy, 10>(),    // 40
    entry_detail::Served<&WideLine, 12>(),          // 41
    entry_detail::Served<&WideLineBy, 8>(),         // 42
    entry_detail::Served<&ClearRect, 8>(),          // 43
    entry_detail::Served<&FillRect, 8>(),           // 44
    entry_detail::Served<&InvertRect, 8>(),         // 45
    entry_detail::Served<&SetHighlightMode, 0>(),   // 46
    entry_detail::Served<&SetNormalMode, 0>(),      // 47
    entry_detail::Served<&SetXorMode, 0>(),         // 48
    entry_detail::Served<&SaveRect, 8>(),           // 49
    entry_detail::Served<&RestoreRect, 0>(),        // 50
    entry_detail::Served<&ReadRows, 8>(),           // 51
};

}  // namespace ncr
