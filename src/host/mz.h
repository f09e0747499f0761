// The MZ executable both driver images are written as: the header with its
// relocation table, padded to whole paragraphs, then the load module. The
// entry CS:IP is 0000:0000 and there is no stack and no extra memory: the
// host calls an image through its table and never runs it as a program.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ncr::host {

// `fixups` are the module offsets of the segment words the loader adds the
// load segment to.
std::vector<uint8_t> writeMz(std::span<const uint8_t> module, std::span<const uint32_t> fixups);

}  // namespace ncr::host
