// Real-mode addresses: segment:offset to a linear address in the 1 MB space,
// wrapping at 1 MB as on the 8086.
#pragma once

#include <stdint.h>

namespace ncr::pc {

constexpr uint32_t linear(uint16_t segment, uint16_t offset) {
    return ((uint32_t(segment) << 4) + offset) & 0xFFFFFu;
}

}  // namespace ncr::pc
