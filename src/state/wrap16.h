// 16-bit wrap-around arithmetic, written out where the driver relies on it.
#pragma once

#include <stdint.h>

namespace ncr {

constexpr int16_t add16(int16_t a, int16_t b) { return int16_t(uint16_t(uint16_t(a) + uint16_t(b))); }
constexpr int16_t sub16(int16_t a, int16_t b) { return int16_t(uint16_t(uint16_t(a) - uint16_t(b))); }
// v times k, the product cut to its low 16 bits (k up to 65535, so formed in 32).
constexpr int16_t mul16(int16_t v, uint16_t k) { return int16_t(uint16_t(uint32_t(uint16_t(v)) * k)); }

// Differences of 16-bit coordinates are formed in 32 bits where they may not fit.
constexpr int32_t Abs32(int32_t v) { return v < 0 ? -v : v; }
constexpr int32_t Min32(int32_t a, int32_t b) { return a < b ? a : b; }
constexpr int32_t Max32(int32_t a, int32_t b) { return a > b ? a : b; }

// Exchanges two values.
template <class T>
constexpr void Swap(T& a, T& b) {
    T t = a;
    a = b;
    b = t;
}

// Exchanges two end points when asked, without a branch: which end of a
// random line comes first cannot be predicted.
constexpr void ExchangeIf(bool exchange, int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2) {
    int16_t mask = int16_t(-int16_t(exchange));
    int16_t tx = int16_t((x1 ^ x2) & mask), ty = int16_t((y1 ^ y2) & mask);
    x1 = int16_t(x1 ^ tx);
    x2 = int16_t(x2 ^ tx);
    y1 = int16_t(y1 ^ ty);
    y2 = int16_t(y2 ^ ty);
}

}  // namespace ncr
