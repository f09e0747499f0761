/*
 * Turns the bytes of an MZ file into a running module's place in the emulated PC. The header is
 * read and checked against the file size before a DOS block is taken. Then the load module is
 * copied in and each relocation word has the load segment added. The returned record keeps the
 * addresses the host needs afterwards.
 */
#include "host/loader.h"

#include <string>

#include "frame/image_header.h"

namespace ncr::host {
namespace {

uint16_t word(const std::vector<uint8_t>& v, size_t at) {
    if (at + 1 >= v.size()) throw UnusableImage("driver image: header is cut short");
    return uint16_t(v[at] | v[at + 1] << 8);
}

}  // namespace

LoadedImage loadImage(pc::Machine& m, const std::vector<uint8_t>& image) {
    if (image.size() < 0x1C || image[0] != 'M' || image[1] != 'Z')
        throw UnusableImage("driver image: not an MZ executable");
    uint16_t lastPage = word(image, 2), pages = word(image, 4), relocations = word(image, 6);
    uint16_t headerParagraphs = word(image, 8), minExtra = word(image, 10);
    uint16_t ip = word(image, 20), cs = word(image, 22), table = word(image, 24);
    // A last-page count of 0 means a full page: 3 pages with 100 in the last give 1536 - 412 =
    // 1124 bytes, with 0 they give 1536.
    uint32_t fileSize = uint32_t(pages) * 512 - (lastPage ? 512 - lastPage : 0);
    uint32_t headerBytes = uint32_t(headerParagraphs) * 16;
    if (pages == 0 || fileSize > image.size() || headerBytes > fileSize)
        throw UnusableImage("driver image: sizes in the header do not fit the file");
    uint32_t moduleSize = fileSize - headerBytes;
    uint32_t paragraphs = (moduleSize + 15) / 16 + minExtra;
    if (paragraphs > 0xFFFF) throw UnusableImage("driver image: too large");

    pc::DosResult block = m.allocate(uint16_t(paragraphs));
    if (!block.ok) throw UnusableImage("driver image: no DOS block for " + std::to_string(paragraphs) + " paragraphs");
    uint16_t load = block.value;
    for (uint32_t i = 0; i < moduleSize; ++i)
        m.data()[(uint32_t(load) * 16 + i) & 0xFFFFF] = image[headerBytes + i];
    for (uint16_t r = 0; r < relocations; ++r) {
        uint16_t offset = word(image, table + 4u * r), segment = word(image, table + 4u * r + 2);
        // The sum is 32 bits wide, so a large segment cannot wrap back into the module; both bytes
        // of the word must lie inside.
        if (uint32_t(segment) * 16 + offset + 2 > moduleSize)
            throw UnusableImage("driver image: relocation outside the load module");
        uint16_t at = uint16_t(load + segment);
        m.write16(at, offset, uint16_t(m.read16(at, offset) + load));
    }
    LoadedImage loaded{load, load, uint16_t(load + cs), ip, moduleSize};
    // The card-name pointer's segment word is a fix-up to the data segment.
    if (moduleSize >= kHeaderCardName + 4u) {
        uint16_t data = m.read16(load, kHeaderCardName + 2);
        // Testing `data > load` first keeps the difference from going negative and turning into a
        // huge unsigned value.
        if (data > load && uint32_t(data - load) * 16 < moduleSize) loaded.dataSegment = data;
    }
    return loaded;
}

}  // namespace ncr::host
