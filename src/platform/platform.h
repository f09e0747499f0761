// The driver's only door to the machine: video memory, far memory, DOS,
// the video BIOS, the card's ports and the interrupt flag. The binding is
// chosen at compile time, so a pixel write is an inline memory access and
// never a virtual call.
#pragma once

#include <stdint.h>

namespace ncr {

// A real-mode far pointer as it lies in memory: offset word, then segment.
struct FarPtr {
    uint16_t offset;
    uint16_t segment;
};

// p moved by `bytes` inside its segment: the offset wraps as in real mode.
constexpr FarPtr FarOffset(FarPtr p, uint16_t bytes) {
    return FarPtr{uint16_t(p.offset + bytes), p.segment};
}

constexpr bool operator==(FarPtr a, FarPtr b) {
    return a.offset == b.offset && a.segment == b.segment;
}

// Outcome of a DOS memory request: on success `value` is the new block's
// segment, on failure the DOS error code, with `largest` the size of the
// largest free block when the error is 8.
struct DosResult {
    bool ok;
    uint16_t value;
    uint16_t largest;
};

struct VideoState {
    uint8_t mode;
    uint8_t page;
};

namespace platform {
// How a byte goes into video memory: stored, or combined with the byte there.
enum class VideoOp : uint8_t { Store, Or, Xor, And };
}  // namespace platform

}  // namespace ncr

#if defined(NCR640_REALMODE)
#include "platform/realmode/binding.h"
#else
#include "platform/native/binding.h"
#endif
