// Loads an MZ driver image into a DOS block of the emulated PC and applies
// its segment fix-ups.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "pc/machine.h"

namespace ncr::host {

// A driver image the host cannot use: it does not load, or it does not link
// (see Host::link).
class UnusableImage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LoadedImage {
    uint16_t blockSegment = 0;  // the DOS block; the load segment
    uint16_t loadSegment = 0;   // code segment: image offset 0
    uint16_t entryCs = 0;       // initial CS:IP from the header, relocated
    uint16_t entryIp = 0;
    uint32_t moduleSize = 0;    // bytes of the load module
    // The data segment the header's card-name pointer names, when it lies
    // inside the module past its start; 0 when it names none.
    uint16_t dataSegment = 0;

    // Linear addresses: the load module, and its code, which ends where the
    // data segment starts (the whole module when there is none).
    uint32_t start() const { return uint32_t(loadSegment) * 16; }
    uint32_t end() const { return start() + moduleSize; }
    uint32_t codeEnd() const { return dataSegment ? uint32_t(dataSegment) * 16 : end(); }
};

// Throws UnusableImage for a malformed image or when DOS has no room.
LoadedImage loadImage(pc::Machine& m, const std::vector<uint8_t>& image);

}  // namespace ncr::host
