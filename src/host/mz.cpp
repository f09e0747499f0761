#include "host/mz.h"

#include <cstddef>
#include <stdexcept>

namespace ncr::host {
namespace {

constexpr uint32_t kRelocationTable = 0x1C;  // right after the fixed header fields

void put16(std::vector<uint8_t>& v, std::size_t at, uint32_t value) {
    v[at] = uint8_t(value);
    v[at + 1] = uint8_t(value >> 8);
}

}  // namespace

std::vector<uint8_t> writeMz(std::span<const uint8_t> module, std::span<const uint32_t> fixups,
                             const MzProgramStack* program) {
    if (fixups.size() > 0xFFFF) throw std::length_error("MZ image: more than 65535 fix-ups");
    uint32_t headerParagraphs = (kRelocationTable + 4 * uint32_t(fixups.size()) + 15) / 16;
    std::vector<uint8_t> image(headerParagraphs * 16, 0);
    uint32_t fileSize = uint32_t(image.size() + module.size());
    image[0] = 'M';
    image[1] = 'Z';
    put16(image, 2, fileSize % 512);          // bytes in the last page
    put16(image, 4, (fileSize + 511) / 512);  // pages
    put16(image, 6, uint32_t(fixups.size()));
    put16(image, 8, headerParagraphs);
    // Checksum and CS:IP stay 0; so do extra paragraphs and SS:SP for a driver.
    if (program) {
        put16(image, 12, 0xFFFF);  // all free memory
        put16(image, 14, program->ss);
        put16(image, 16, program->sp);
    }
    put16(image, 24, kRelocationTable);
    for (std::size_t i = 0; i < fixups.size(); ++i) {
        put16(image, kRelocationTable + 4 * i, fixups[i] & 15);
        put16(image, kRelocationTable + 4 * i + 2, fixups[i] >> 4);
    }
    image.insert(image.end(), module.begin(), module.end());
    return image;
}

}  // namespace ncr::host
