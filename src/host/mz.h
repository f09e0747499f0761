// The MZ executable both driver images (and the DOS host program) are
// written as: the header with its relocation table, padded to whole
// paragraphs, then the load module. The entry CS:IP is 0000:0000. A driver
// has no stack and asks for no extra memory: the host calls it through its
// table and never runs it as a program.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ncr::host {

// A program DOS starts: it is given all free memory (and shrinks its block
// itself), with its stack at SS:SP relative to the load segment.
struct MzProgramStack {
    uint16_t ss;
    uint16_t sp;
};

// `fixups` are the module offsets of the segment words the loader adds the
// load segment to; `program` is null for a driver image.
std::vector<uint8_t> writeMz(std::span<const uint8_t> module, std::span<const uint32_t> fixups,
                             const MzProgramStack* program = nullptr);

}  // namespace ncr::host
