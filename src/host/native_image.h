// The native driver image, the host's stand-in for the real-mode one: an MZ
// executable with the real header, stubs and OperationTable, whose entry
// code hands each call to the driver's C++ routine through a trap that the
// far-call model (far_call.h) interprets.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/image_header.h"

namespace ncr::host {

// Entry code of the native image: TRAP id (0xF1 id), then the far return
// that removes the slot's argument bytes (RETF n, or RETF for none).
constexpr uint8_t kTrapOpcode = 0xF1;
constexpr uint8_t kTrapLinkEntry = 0x80;
constexpr uint8_t kTrapUnserved = 0xFF;

struct NativeImageLayout {
    uint16_t codeBytes;
    uint16_t codeParagraphs;
    uint16_t dataBytes;
};

// Layout of the image buildDriverImage() writes.
NativeImageLayout nativeImageLayout();

// The whole MZ file: header, relocation table, code segment, data segment.
std::vector<uint8_t> buildDriverImage();

}  // namespace ncr::host
