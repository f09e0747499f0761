// The thick arc's integer arithmetic: where its rays meet its circles.
#pragma once

#include <stdint.h>

namespace ncr {

// The integer g >= 1 with g(g - 1) <= n < g(g + 1), for n below 1073709056,
// by Newton steps.
uint16_t ArcSquareRoot(uint32_t n);
// a * b / c rounded to nearest, halves away from zero (c not 0).
int16_t RoundedScale(int16_t a, uint16_t b, uint16_t c);

}  // namespace ncr
