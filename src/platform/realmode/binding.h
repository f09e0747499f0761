// Real-mode binding: the driver runs as 16-bit code in the host's PC. Far
// memory goes through FS and video memory through GS (the compiler never
// touches either, and the caller's need not be kept), DOS and BIOS
// through int 21h and int 10h, the card through OUT. This file, the loops
// of video.S and the entry code are the only places with processor
// instructions.
//
// The compiler's 16-bit code uses 32-bit registers and addresses, so every
// offset below is zero-extended into a 32-bit register; asm that pushes
// takes register operands only, since the stack pointer moves under it.
#pragma once

#include <stdint.h>

namespace ncr::platform {


// Video memory. A bank (one of the four bank segments) is reached through a
// handle: in real mode the segment itself, loaded into GS at each access
// (several banks are in use at once). Offsets count from the segment's start.
struct VideoBank {
    uint16_t segment;
};
inline VideoBank videoBank(uint16_t bankSegment) { return VideoBank{bankSegment}; }

inline uint8_t videoRead8(VideoBank bank, uint16_t offset) {
    uint8_t value;
    asm volatile("movw %w1, %%gs\n\tmovb %%gs:(%2), %0"
                 : "=q"(value) : "r"(bank.segment), "r"(uint32_t(offset)) : "memory");
    return value;
}

// A byte stored into video memory or combined with the byte there.
#define NCR_VIDEO_OP(op)                                     \
    asm volatile("movw %w0, %%gs\n\t" op " %2, %%gs:(%1)" \
                 :: "r"(bank.segment), "r"(uint32_t(offset)), "q"(value) : "memory", "cc")
template <VideoOp Op>
inline void videoPut8(VideoBank bank, uint16_t offset, uint8_t value) {
    if constexpr (Op == VideoOp::Store) NCR_VIDEO_OP("movb");
    else if constexpr (Op == VideoOp::Or) NCR_VIDEO_OP("orb");
    else if constexpr (Op == VideoOp::Xor) NCR_VIDEO_OP("xorb");
    else NCR_VIDEO_OP("andb");
}
#undef NCR_VIDEO_OP
inline void videoWrite8(VideoBank bank, uint16_t offset, uint8_t value) {
    videoPut8<VideoOp::Store>(bank, offset, value);
}

// The processor's own loops (video.S), called with the compiler's register
// arguments.
#define NCR_LOOP extern "C" __attribute__((regparm(3)))
NCR_LOOP void ncr_video_run(uint16_t segment, uint16_t offset, uint32_t valueKind, uint16_t count);

// A run of `count` whole bytes from offset (inside the segment), each stored
// or combined with the value, by the loops of video.S: string stores, or
// eight double words a turn.
template <VideoOp Op>
inline void videoRun8(VideoBank bank, uint16_t offset, uint8_t value, uint16_t count) {
    static_assert(Op != VideoOp::And, "runs are stored, ORed or XORed");
    constexpr uint32_t kind = Op == VideoOp::Store ? 0 : Op == VideoOp::Xor ? 1 : 2;
    ncr_video_run(bank.segment, offset, value | kind << 8, count);
}

// `words` copies of a 16-bit value, low byte first, from the bank's start:
// string stores of two words, then the odd word.
inline void videoFill16(VideoBank bank, uint16_t value, uint16_t words) {
    uint16_t at = 0;
    asm volatile(
        "pushw %%es\n\tmovw %w3, %%es\n\t"
        "shrw $1, %%cx\n\trep stosl %%eax, %%es:(%%di)\n\tadcw %%cx, %%cx\n\t"
        "rep stosw %%ax, %%es:(%%di)\n\tpopw %%es"
        : "+D"(at), "+c"(words)
        : "a"(0x00010001u * value), "r"(bank.segment)
        : "memory", "cc");
}

// Lines go to the loops of video.S, which find the stretch of a line that
// lies on the screen and step it.
inline constexpr RasterLoops kRasterLoops = RasterLoops::Binding;

NCR_LOOP void ncr_video_line(uint32_t x1y1, uint32_t x2y2, uint32_t patternLoop);

template <VideoOp Op, bool Dashed>
inline void videoLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t pattern) {
    static_assert(Op == VideoOp::Or || Op == VideoOp::Xor, "lines are ORed or XORed");
    constexpr uint32_t loop = (Dashed ? 2 : 0) + (Op == VideoOp::Xor ? 1 : 0);
    ncr_video_line(uint16_t(x1) | uint32_t(uint16_t(y1)) << 16, uint16_t(x2) | uint32_t(uint16_t(y2)) << 16,
                   pattern | loop << 8);
}

NCR_LOOP void ncr_video_rows(uint32_t x1x2, uint32_t yRows, uint32_t patternKind);

template <VideoOp Op>
inline void videoRows(int16_t x1, int16_t x2, int16_t y, uint16_t rows, uint8_t pattern) {
    static_assert(Op != VideoOp::Store, "rows are combined");
    constexpr uint32_t kind = Op == VideoOp::And ? 0 : Op == VideoOp::Xor ? 1 : 2;
    ncr_video_rows(uint16_t(x1) | uint32_t(uint16_t(x2)) << 16, uint16_t(y) | uint32_t(rows) << 16,
                   pattern | kind << 8);
}

NCR_LOOP void ncr_video_glyph(const uint8_t* glyph, uint32_t xy, uint32_t patternKindBar);

template <VideoOp Op>
inline void videoGlyph(const uint8_t* glyph, bool bar, int16_t x, int16_t y, uint8_t pattern) {
    static_assert(Op == VideoOp::Or || Op == VideoOp::Xor, "glyphs are ORed or XORed");
    constexpr uint32_t kind = Op == VideoOp::Xor ? 1 : 2;
    ncr_video_glyph(glyph, uint16_t(x) | uint32_t(uint16_t(y)) << 16, pattern | kind << 8 | uint32_t(bar) << 16);
}

NCR_LOOP void ncr_video_mono(FarPtr source, uint32_t xy, uint32_t patternKindWidth, uint16_t height,
                             const uint8_t* nibbles);

template <VideoOp Op>
inline void videoMono(FarPtr source, uint16_t height, uint8_t widthBytes, int16_t x, int16_t y, uint8_t pattern,
                      const uint8_t* nibbles) {
    static_assert(Op == VideoOp::Or || Op == VideoOp::Xor, "bitmaps are ORed or XORed");
    constexpr uint32_t kind = Op == VideoOp::Xor ? 1 : 2;
    ncr_video_mono(source, uint16_t(x) | uint32_t(uint16_t(y)) << 16, pattern | kind << 8 | uint32_t(widthBytes) << 16,
                   height, nibbles);
}
NCR_LOOP void ncr_video_copy(uint32_t offsetBank, FarPtr far, uint32_t bytesRows, uint32_t segmentRestore);
NCR_LOOP void ncr_video_read_rows(uint32_t yRows, FarPtr to, uint16_t zeroRows);

inline void videoSaveRows(uint16_t segment, uint8_t bank, uint16_t offset, uint16_t bytes, uint16_t rows, FarPtr to) {
    ncr_video_copy(offset | uint32_t(bank) << 16, to, bytes | uint32_t(rows) << 16, segment);
}
inline void videoRestoreRows(uint16_t segment, uint8_t bank, uint16_t offset, uint16_t bytes, uint16_t rows,
                             FarPtr from) {
    ncr_video_copy(offset | uint32_t(bank) << 16, from, bytes | uint32_t(rows) << 16, segment | 1u << 16);
}
inline void videoReadRows(uint16_t y, uint16_t rows, uint16_t zeroRows, FarPtr to) {
    ncr_video_read_rows(y | uint32_t(rows) << 16, to, zeroRows);
}
NCR_LOOP void ncr_video_cover(uint32_t offsetBank, uint32_t segmentShiftRows, const uint8_t* saved,
                              const uint8_t* ands, const uint8_t* ors);

inline void videoCover(uint16_t segment, uint8_t bank, uint16_t offset, uint8_t shift, uint8_t rows, uint8_t* saved,
                       const uint8_t* ands, const uint8_t* ors) {
    ncr_video_cover(offset | uint32_t(bank) << 16, segment | uint32_t(shift) << 16 | uint32_t(rows) << 24, saved,
                    ands, ors);
}
inline void videoUncover(uint16_t segment, uint8_t bank, uint16_t offset, uint8_t width, uint8_t rows,
                         const uint8_t* saved) {
    ncr_video_cover(offset | uint32_t(bank) << 16, segment | uint32_t(width) << 16 | uint32_t(rows) << 24, saved,
                    nullptr, nullptr);
}
NCR_LOOP bool ncr_video_circle(int16_t* penWindow, const uint8_t* patternXor, uint32_t rFilled, int16_t mx,
                              int16_t my);

inline bool videoCircle(int16_t* penWindow, const uint8_t* patternXor, int16_t r, int16_t mx, int16_t my,
                        bool filled) {
    return ncr_video_circle(penWindow, patternXor, uint16_t(r) | uint32_t(filled) << 16, mx, my);
}
NCR_LOOP void ncr_video_strokes_begin(int16_t* penWindow, const uint8_t* patternXor, uint32_t scaleCount,
                                      uint32_t text, uint32_t steps);
inline void videoStrokesBegin(uint16_t scale, int16_t* penWindow, const uint8_t* patternXor, FarPtr text,
                              uint8_t count, int16_t stepX, int16_t stepY) {
    ncr_video_strokes_begin(penWindow, patternXor, scale | uint32_t(count) << 16,
                            text.offset | uint32_t(text.segment) << 16,
                            uint16_t(stepY) | uint32_t(uint16_t(stepX)) << 16);
}
NCR_LOOP uint32_t ncr_video_strokes(const uint16_t* words, uint16_t glyph);
inline const uint16_t* videoStrokes(const uint16_t* words, uint16_t& glyph) {
    const uint32_t reached = ncr_video_strokes(words, glyph);
    glyph = uint16_t(reached >> 16);
    return reinterpret_cast<const uint16_t*>(uintptr_t(uint16_t(reached)));
}
NCR_LOOP void ncr_video_rect(const int16_t* penWindow, const uint8_t* patternXor, uint32_t kind, int16_t x1,
                            int16_t y1, int16_t x2, int16_t y2);
inline void videoRect(const int16_t* penWindow, const uint8_t* patternXor, uint8_t kind, int16_t x1, int16_t y1,
                      int16_t x2, int16_t y2) {
    ncr_video_rect(penWindow, patternXor, kind, x1, y1, x2, y2);
}
#undef NCR_LOOP

// Row offsets are worked out, (y / 4) * 160: the table would be 800 bytes
// of the image's data.
inline constexpr bool kRowOffsetTable = false;

// No direct shapes (raster/direct.h): every shape takes the general routines.
inline constexpr bool kDirectShapes = false;

// The driver's data segment is DS, so a far pointer reaches its variables
// as it reaches the host's memory.
inline constexpr bool kOwnDataIsFar = true;
inline FarPtr ownDataFar(const void* p) {
    uint16_t ds;
    asm("movw %%ds, %0" : "=r"(ds));
    return FarPtr{uint16_t(uint32_t(p)), ds};
}

// Far memory of the host or of the driver's own blocks; the offset wraps
// inside its segment, so a word at offset 0xFFFF is two byte accesses.
inline uint8_t farRead8(FarPtr p) {
    uint8_t value;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
                 : "=q"(value) : "r"(p.segment), "r"(uint32_t(p.offset)) : "memory");
    return value;
}
inline void farWrite8(FarPtr p, uint8_t value) {
    asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%1)"
                 :: "r"(p.segment), "r"(uint32_t(p.offset)), "q"(value) : "memory");
}
// A word at once, but at offset 0xFFFF, where it wraps to the segment's
// start and goes a byte at a time.
inline uint16_t farRead16(FarPtr p) {
    if (p.offset == 0xFFFF) return uint16_t(farRead8(p) | farRead8(FarOffset(p, 1)) << 8);
    uint16_t value;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0"
                 : "=r"(value) : "r"(p.segment), "r"(uint32_t(p.offset)) : "memory");
    return value;
}
inline void farWrite16(FarPtr p, uint16_t value) {
    if (p.offset == 0xFFFF) {
        farWrite8(p, uint8_t(value));
        farWrite8(FarOffset(p, 1), uint8_t(value >> 8));
        return;
    }
    asm volatile("movw %w0, %%fs\n\tmovw %2, %%fs:(%1)"
                 :: "r"(p.segment), "r"(uint32_t(p.offset)), "r"(value) : "memory");
}

// DOS int 21h. ES is given back in the same statement that changes it.
inline DosResult dosAllocate(uint16_t paragraphs) {
    uint16_t ax = 0x4800, bx = paragraphs;
    bool failed;
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx), "=@ccc"(failed) :: "memory");
    return DosResult{!failed, ax, failed ? bx : uint16_t(0)};
}
inline void dosFree(uint16_t segment) {
    uint16_t ax = 0x4900;
    asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tint $0x21\n\tpopw %%es"
                 : "+a"(ax) : "r"(segment) : "memory", "cc");
}
inline void dosResize(uint16_t segment, uint16_t paragraphs) {
    uint16_t ax = 0x4A00, bx = paragraphs;
    asm volatile("pushw %%es\n\tmovw %w2, %%es\n\tint $0x21\n\tpopw %%es"
                 : "+a"(ax), "+b"(bx) : "r"(segment) : "memory", "cc");
}
inline void dosPrint(FarPtr text) {
    uint16_t ax = 0x0900;
    asm volatile("pushw %%ds\n\tmovw %w1, %%ds\n\tint $0x21\n\tpopw %%ds"
                 : "+a"(ax) : "r"(text.segment), "d"(text.offset) : "memory", "cc");
}

// Video BIOS int 10h. Some BIOSes lose BP and SI/DI in mode sets; say so.
inline VideoState biosGetVideoState() {
    uint16_t ax = 0x0F00, bx;
    asm volatile("int $0x10" : "+a"(ax), "=b"(bx) :: "memory", "cc");
    return VideoState{uint8_t(ax), uint8_t(bx >> 8)};
}
inline void biosSetMode(uint8_t mode) {
    uint16_t ax = mode;
    asm volatile("int $0x10" : "+a"(ax) :: "memory", "cc", "esi", "edi");
}
inline void biosSelectPage(uint8_t page) {
    uint16_t ax = uint16_t(0x0500 | page);
    asm volatile("int $0x10" : "+a"(ax) :: "memory", "cc");
}
inline void biosSetCursor(uint8_t page, uint8_t row, uint8_t column) {
    uint16_t ax = 0x0200, bx = uint16_t(page << 8), dx = uint16_t(row << 8 | column);
    asm volatile("int $0x10" : "+a"(ax) : "b"(bx), "d"(dx) : "memory", "cc");
}

inline void portOut(uint16_t port, uint8_t value) {
    asm volatile("outb %b0, %w1" :: "a"(value), "Nd"(port) : "memory");
}

// The interrupt flag, in the two routines at fixed image offsets.
extern "C" void ncr_cli();
extern "C" void ncr_sti();
inline void disableInterrupts() { ncr_cli(); }
inline void enableInterrupts() { ncr_sti(); }

inline uint16_t codeSegment() {
    uint16_t cs;
    asm("movw %%cs, %0" : "=r"(cs));
    return cs;
}

// The image's layout, from the linker: code paragraphs and the offset of
// the data segment's last byte.
extern "C" char ncr_code_paragraphs[];
extern "C" char ncr_data_last[];
inline uint16_t imageCodeParagraphs() { return uint16_t(uint32_t(ncr_code_paragraphs)); }
inline uint16_t imageDataLastOffset() { return uint16_t(uint32_t(ncr_data_last)); }

}  // namespace ncr::platform
