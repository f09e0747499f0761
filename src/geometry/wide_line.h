// The wide line's own arithmetic.
#pragma once

#include <stdint.h>

namespace ncr {

// The length of the vector (dx, dy) as the wide line rounds it: an integer
// square root by Newton steps.
uint16_t WideLineLength(int16_t dx, int16_t dy);

}  // namespace ncr
