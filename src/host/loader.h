// Loads an MZ driver image into a DOS block of the emulated PC and applies
// its segment fix-ups.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/machine.h"

namespace ncr::host {

struct LoadedImage {
    uint16_t blockSegment = 0;  // the DOS block; the load segment
    uint16_t loadSegment = 0;   // code segment: image offset 0
    uint16_t entryCs = 0;       // initial CS:IP from the header, relocated
    uint16_t entryIp = 0;
    uint32_t moduleSize = 0;    // bytes of the load module
};

// Throws std::runtime_error for a malformed image or when DOS has no room.
LoadedImage loadImage(pc::Machine& m, const std::vector<uint8_t>& image);

}  // namespace ncr::host
