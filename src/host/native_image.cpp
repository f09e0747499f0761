#include "host/native_image.h"

#include <cstddef>

#include "frame/operation_table.h"
#include "host/mz.h"
#include "platform/platform.h"
#include "state/driver_state.h"

namespace ncr::host {
namespace {

constexpr int kEntryBytes = 5;  // TRAP id + RETF n (a far return with no count pads with a NOP)

void put16(std::vector<uint8_t>& v, std::size_t at, uint16_t value) {
    v[at] = uint8_t(value);
    v[at + 1] = uint8_t(value >> 8);
}

void putEntry(std::vector<uint8_t>& code, std::size_t at, uint8_t id, uint8_t argumentBytes) {
    code[at] = kTrapOpcode;
    code[at + 1] = id;
    if (argumentBytes == 0) {
        code[at + 2] = 0xCB;  // RETF
        code[at + 3] = 0x90;
        code[at + 4] = 0x90;
    } else {
        code[at + 2] = 0xCA;  // RETF imm16
        put16(code, at + 3, argumentBytes);
    }
}

// The data segment as the host may see it: DeviceInfo with the card name.
std::vector<uint8_t> dataSegment() {
    const DeviceInfo info{};
    std::vector<uint8_t> data(16 + kCardNameLength + 1, 0);
    put16(data, 0, uint16_t(info.maxX));
    put16(data, 2, uint16_t(info.maxY));
    put16(data, 4, uint16_t(info.screenWidth));
    put16(data, 6, uint16_t(info.colorCount));
    put16(data, 8, info.scratchBuffer.offset);
    put16(data, 10, info.scratchBuffer.segment);
    put16(data, 12, info.scratchUpperHalf.offset);
    put16(data, 14, info.scratchUpperHalf.segment);
    for (int i = 0; i <= kCardNameLength; ++i) data[16 + i] = uint8_t(info.cardName[i]);
    return data;
}
constexpr uint16_t kCardNameInData = 16;

}  // namespace

NativeImageLayout nativeImageLayout() {
    // LinkEntry, one entry per served slot, one shared entry for the rest.
    int served = 0;
    for (const OperationSlot& s : OperationTable) served += s.routine != nullptr;
    uint16_t codeBytes = uint16_t(kLinkEntryOffset + kEntryBytes * (1 + served + 1));
    uint16_t paragraphs = uint16_t((codeBytes + 15) / 16);
    return NativeImageLayout{codeBytes, paragraphs, uint16_t(dataSegment().size())};
}

std::vector<uint8_t> buildDriverImage() {
    NativeImageLayout layout = nativeImageLayout();
    // LinkEntry reports the size of the image it runs from.
    platform::setImageLayout(layout.codeParagraphs, uint16_t(layout.dataBytes - 1));
    std::vector<uint8_t> code(std::size_t(layout.codeParagraphs) * 16, 0);

    code[kHeaderJump] = 0xE9;  // JMP near, 3 bytes
    put16(code, kHeaderJump + 1, uint16_t(kLinkEntryOffset - 3));
    put16(code, kHeaderCardName, kCardNameInData);
    put16(code, kHeaderCardName + 2, layout.codeParagraphs);  // fixed up to the data segment
    for (int i = 0; i < kBannerLength; ++i) code[kHeaderBanner + i] = uint8_t(kBanner[i]);
    code[kHeaderStubs] = 0xCB;
    for (int bytes = 2; bytes <= 18; bytes += 2) {
        uint16_t at = StubOffset(bytes);
        code[at] = 0xCA;
        put16(code, at + 1, uint16_t(bytes));
    }

    std::size_t at = kLinkEntryOffset;
    putEntry(code, at, kTrapLinkEntry, LinkEntrySlot.argumentBytes);
    at += kEntryBytes;
    uint16_t unserved = uint16_t(layout.codeBytes - kEntryBytes);
    putEntry(code, unserved, kTrapUnserved, 0);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const OperationSlot& s = OperationTable[slot];
        uint16_t offset = unserved;
        if (s.routine) {
            offset = uint16_t(at);
            putEntry(code, at, uint8_t(slot), s.argumentBytes);
            at += kEntryBytes;
        }
        put16(code, kOperationTableOffset + 2 * slot, offset);
    }

    std::vector<uint8_t> data = dataSegment();
    code.insert(code.end(), data.begin(), data.end());
    // One fix-up: the segment word of the card-name pointer.
    const uint32_t fixups[] = {kHeaderCardName + 2};
    return writeMz(code, fixups);
}

}  // namespace ncr::host
