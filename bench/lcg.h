// The benchmarks' random numbers: a 32-bit linear congruential generator,
// so that every input is the same on every machine and in every run.
#pragma once

#include <cstdint>

namespace ncr::bench {

struct Lcg {
    uint32_t state;
    uint32_t next() { return state = state * 1664525u + 1013904223u; }
    // High bits of the new state: the low LCG bits are poor.
    int uniform(uint32_t n) { return int((uint64_t(next()) * n) >> 32); }
    // lo to hi, both included.
    int between(int lo, int hi) { return lo + uniform(uint32_t(hi - lo + 1)); }
};

}  // namespace ncr::bench
