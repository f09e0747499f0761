// The DOS services and far memory the host program uses, each one int 21h
// function or one access through FS. Compiled with -m16: pointers are
// 32-bit offsets into our data segment (always below 64 KB), so a near
// pointer's value is its offset in DS.
#pragma once

#include <stdint.h>

namespace dos {

// The outcome of a DOS function: on success the value it returns (in AX),
// on failure DOS's error code.
struct Result {
    bool ok;
    uint16_t value;
};

inline uint16_t offsetOf(const void* p) { return uint16_t(uint32_t(p)); }

inline uint16_t dataSegment() {
    uint16_t ds;
    asm("movw %%ds, %0" : "=r"(ds));
    return ds;
}
inline uint16_t codeSegment() {
    uint16_t cs;
    asm("movw %%cs, %0" : "=r"(cs));
    return cs;
}

// ---- Far memory, through FS (the compiler never uses it) ----

inline uint8_t peek8(uint16_t segment, uint16_t offset) {
    uint8_t value;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
                 : "=q"(value) : "r"(segment), "r"(uint32_t(offset)) : "memory");
    return value;
}
inline uint16_t peek16(uint16_t segment, uint16_t offset) {
    return uint16_t(peek8(segment, offset) | peek8(segment, uint16_t(offset + 1)) << 8);
}
inline void poke8(uint16_t segment, uint16_t offset, uint8_t value) {
    asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%1)"
                 :: "r"(segment), "r"(uint32_t(offset)), "q"(value) : "memory");
}
// `count` bytes from segment:offset on (up to 65536, inside the segment).
inline void fill(uint16_t segment, uint16_t offset, uint8_t value, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) poke8(segment, uint16_t(offset + i), value);
}

// ---- Files (handles) ----

inline Result openForReading(const char* path) {  // 3Dh, read only
    uint16_t ax = 0x3D00;
    bool failed;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed) : "d"(offsetOf(path)) : "memory");
    return {!failed, ax};
}
inline Result create(const char* path) {  // 3Ch, normal attributes; truncates
    uint16_t ax = 0x3C00;
    bool failed;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed) : "c"(0), "d"(offsetOf(path)) : "memory");
    return {!failed, ax};
}
// Reads up to `count` bytes to segment:offset; the value is the count read
// (less at the end of the file).
inline Result read(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count) {  // 3Fh
    uint16_t ax = 0x3F00;
    bool failed;
    asm volatile("pushw %%ds\n\tmovw %w3, %%ds\n\tint $0x21\n\tpopw %%ds"
                 : "+a"(ax), "=@ccc"(failed)
                 : "b"(handle), "S"(segment), "c"(count), "d"(offset) : "memory");
    return {!failed, ax};
}
inline Result write(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count) {  // 40h
    uint16_t ax = 0x4000;
    bool failed;
    asm volatile("pushw %%ds\n\tmovw %w3, %%ds\n\tint $0x21\n\tpopw %%ds"
                 : "+a"(ax), "=@ccc"(failed)
                 : "b"(handle), "S"(segment), "c"(count), "d"(offset) : "memory");
    return {!failed, ax};
}
inline void close(uint16_t handle) {  // 3Eh
    uint16_t ax = 0x3E00;
    asm volatile("int $0x21" : "+a"(ax) : "b"(handle) : "memory", "cc");
}

// ---- Memory blocks ----

// 48h: on failure the value is the error code (the largest free block is
// not needed here).
inline Result allocate(uint16_t paragraphs) {
    uint16_t ax = 0x4800, bx = paragraphs;
    bool failed;
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx), "=@ccc"(failed) :: "memory");
    return {!failed, ax};
}
// 4Ah: resizes the block at `segment`. ES is given back in the same statement.
inline Result resize(uint16_t segment, uint16_t paragraphs) {
    uint16_t ax = 0x4A00, bx = paragraphs;
    bool failed;
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\tint $0x21\n\tpopw %%es"
                 : "+a"(ax), "+b"(bx), "=@ccc"(failed) : "r"(segment) : "memory");
    return {!failed, ax};
}

// 4B03h, load overlay: reads the MZ file `path` to loadSegment:0 and adds
// `relocation` to every segment word of its fix-up table. Some DOSes leave
// the carry flag as it was when the load succeeds, so it is cleared first.
inline Result loadOverlay(const char* path, uint16_t loadSegment, uint16_t relocation) {
    uint16_t block[2] = {loadSegment, relocation};
    uint16_t ax = 0x4B03, dx = offsetOf(path), bx = offsetOf(block);
    bool failed;
    // Nothing is assumed kept but the segment registers and BP, which are saved here.
    asm volatile("pushl %%ebp\n\tpushw %%es\n\tpushw %%ds\n\tpopw %%es\n\t"
                 "clc\n\tint $0x21\n\t"
                 "popw %%es\n\tpopl %%ebp"
                 : "+a"(ax), "+d"(dx), "+b"(bx), "=@ccc"(failed)
                 :
                 : "memory", "ecx", "esi", "edi");
    return {!failed, ax};
}

}  // namespace dos
