// Native binding: the driver runs as ordinary code inside the emulated PC
// (machine.h). Memory accesses are inline reads and writes of the PC's 1 MB
// address space; DOS, BIOS and port services go to the attached machine.
#pragma once

#include <stdint.h>

#include "pc/address.h"

namespace ncr::platform {

using pc::linear;

// The attached PC's 1 MB address space (set by Machine::attach).
extern uint8_t* memory;

// Video memory. A bank (one of the four bank segments) is reached through a
// handle obtained once for many accesses: here a pointer to the bank's first
// byte, so that a loop keeps it in a register (a store through the shared
// `memory` pointer would otherwise make the compiler reload it for every
// pixel). Offsets count from the bank segment's start.
struct VideoBank {
    uint8_t* bytes;
};
inline VideoBank videoBank(uint16_t bankSegment) { return VideoBank{memory + linear(bankSegment, 0)}; }

inline uint8_t videoRead8(VideoBank bank, uint16_t offset) { return bank.bytes[offset]; }

// A byte stored into video memory or combined with the byte there.
template <VideoOp Op, class T>
constexpr T Combined(T old, T value) {
    if constexpr (Op == VideoOp::Store) return value;
    else if constexpr (Op == VideoOp::Or) return T(old | value);
    else if constexpr (Op == VideoOp::Xor) return T(old ^ value);
    else return T(old & value);
}
template <VideoOp Op>
inline void videoPut8(VideoBank bank, uint16_t offset, uint8_t value) {
    bank.bytes[offset] = Combined<Op>(bank.bytes[offset], value);
}
inline void videoWrite8(VideoBank bank, uint16_t offset, uint8_t value) {
    videoPut8<VideoOp::Store>(bank, offset, value);
}

// A run of `count` whole bytes from offset (inside the bank), each stored or
// combined with the value. The run's address is worked out once, so the
// loops are plain memory loops: a store is a plain fill; a combine goes 32
// bytes a turn where the run allows, then 16, 8, 4 and byte by byte. (A loop
// of one 16-byte block measured up to 1.7 times slower when the compiler
// placed it across a 32-byte fetch boundary; two blocks a turn do not depend
// on where it lands.)
typedef uint8_t VideoBlock __attribute__((vector_size(16)));
template <VideoOp Op>
inline void videoRun8(VideoBank bank, uint16_t offset, uint8_t value, uint16_t count) {
    uint8_t* p = bank.bytes + offset;
    if constexpr (Op == VideoOp::Store) {
        for (uint16_t i = 0; i < count; ++i) p[i] = value;
    } else {
        // Combines the unit at p + at with `fill`, a unit of copies of the value.
        auto combine = [&](uint32_t at, auto fill) {
            decltype(fill) unit;
            __builtin_memcpy(&unit, p + at, sizeof unit);
            unit = Combined<Op>(unit, fill);
            __builtin_memcpy(p + at, &unit, sizeof unit);
            return uint32_t(sizeof unit);
        };
        const VideoBlock v16 = VideoBlock{} + value;
        uint32_t i = 0;
        for (; i + 32 <= count; i += 32) {
            combine(i, v16);
            combine(i + 16, v16);
        }
        if (i + 16 <= count) i += combine(i, v16);
        if (i + 8 <= count) i += combine(i, uint64_t(0x0101010101010101ull * value));
        if (i + 4 <= count) i += combine(i, uint32_t(0x01010101u * value));
        for (; i < count; ++i) p[i] = Combined<Op>(p[i], value);
    }
}

// `words` copies of a 16-bit value, low byte first, from the bank's start.
inline void videoFill16(VideoBank bank, uint16_t value, uint16_t words) {
    for (uint16_t i = 0; i < words; ++i) {
        videoWrite8(bank, uint16_t(i * 2), uint8_t(value));
        videoWrite8(bank, uint16_t(i * 2 + 1), uint8_t(value >> 8));
    }
}

// The raster loops this build carries: all of the raster code's. Besides
// the plain one-step line loops, solid lines on the screen take loops chosen
// by the line's shape (short lines from a table; the others stepped by a
// running product in direct.cpp), which buy speed with code.
inline constexpr RasterLoops kRasterLoops = RasterLoops::Tuned;

// Row offsets are read from RowOffsetTable (raster/frame_buffer.h).
inline constexpr bool kRowOffsetTable = true;

// Shapes wholly on the screen drawn straight into the banks, a row or a
// point at a time without a clip or a map each (raster/direct.h, defined
// in platform/native/direct.cpp).
inline constexpr bool kDirectShapes = true;

// The driver's own variables lie outside the PC's memory: no far pointer
// reaches them, and ownDataFar is only declared, for code that asks
// kOwnDataIsFar first.
inline constexpr bool kOwnDataIsFar = false;
FarPtr ownDataFar(const void* p);

// Far memory of the host or of the driver's own blocks; the offset wraps
// inside its segment like a real-mode access.
inline uint8_t farRead8(FarPtr p) { return memory[linear(p.segment, p.offset)]; }
inline void farWrite8(FarPtr p, uint8_t value) { memory[linear(p.segment, p.offset)] = value; }
inline uint16_t farRead16(FarPtr p) {
    return uint16_t(farRead8(p) | (farRead8(FarOffset(p, 1)) << 8));
}
inline void farWrite16(FarPtr p, uint16_t value) {
    farWrite8(p, uint8_t(value));
    farWrite8(FarOffset(p, 1), uint8_t(value >> 8));
}

// DOS int 21h.
DosResult dosAllocate(uint16_t paragraphs);        // 48h
void dosFree(uint16_t segment);                     // 49h
void dosResize(uint16_t segment, uint16_t paragraphs);  // 4Ah
void dosPrint(FarPtr text);                         // 09h, '$'-terminated

// Video BIOS int 10h.
VideoState biosGetVideoState();                     // 0Fh
void biosSetMode(uint8_t mode);                     // 00h
void biosSelectPage(uint8_t page);                  // 05h
void biosSetCursor(uint8_t page, uint8_t row, uint8_t column);  // 02h

void portOut(uint16_t port, uint8_t value);
void disableInterrupts();
void enableInterrupts();

// The driver's own segments as loaded.
uint16_t codeSegment();

// The image's layout, from which LinkEntry computes its resident size.
uint16_t imageCodeParagraphs();
uint16_t imageDataLastOffset();
// Natively the image is built at run time: its builder tells the binding.
void setImageLayout(uint16_t codeParagraphs, uint16_t dataLastOffset);

}  // namespace ncr::platform
