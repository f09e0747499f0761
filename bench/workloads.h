// The benchmark workloads W1 to W6: deterministic inputs from a 32-bit LCG,
// so that the driver and every peer draw exactly the same primitives. The
// check values (FNV-1a over the stored words) and the nominal pixel counts
// are verified once at start-up; a generator that drifts stops the run.
#pragma once

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>
#include <vector>

namespace ncr::bench {

constexpr int kWidth = 640;
constexpr int kHeight = 400;

struct LineItem { int16_t x0, y0, x1, y1; };
struct RectItem { int16_t x0, y0, x1, y1; };  // inclusive, x0 <= x1, y0 <= y1
struct CircleItem { int16_t cx, cy, r; };
struct TextItem { int16_t x, y; char text[17]; };  // y: top row of the cells

struct Workloads {
    std::vector<LineItem> w1, w2;
    std::vector<RectItem> w3;
    std::vector<CircleItem> w4;  // W5 fills the same circles
    std::vector<TextItem> w6;
    // Nominal pixels (the reference geometry); W3 counts every rectangle whole.
    uint64_t pixels1 = 0, pixels2 = 0, pixels3 = 0, pixels4 = 0, pixels5 = 0, pixels6 = 0;
};

constexpr int kFullScreenFills = 100;  // W3b
constexpr uint64_t kFullScreenPixels = uint64_t(kWidth) * kHeight;
constexpr uint64_t kScreenBytes = 64000;  // a whole screen at 2 bits per pixel

// Draws each of W1 to W5 once with a fresh driver, in normal and XOR mode,
// and compares the CRC-32 of the banks with the published values; prints the
// outcome to stderr and returns false on any mismatch.
bool VerifyDrawnPixels();

// Built on first use and checked; the process stops with a message if a check fails.
const Workloads& TheWorkloads();

// The checks themselves: an empty string, or what does not match.
std::string CheckWorkloads(const Workloads& w);

// Reference geometry, also used by the scaling benchmarks.
uint64_t LinePixels(const LineItem& l);
uint64_t CircleOutlinePixels(int cx, int cy, int r);  // distinct on-screen pixels
uint64_t FilledCirclePixels(int cx, int cy, int r);   // clipped span lengths

// Per-primitive time and pixels per second beside the time of a whole pass.
inline void SetRates(benchmark::State& state, uint64_t primitives, uint64_t pixels) {
    state.counters["primitives"] = double(primitives);
    state.counters["pixels/s"] = benchmark::Counter(double(pixels), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["time/prim"] = benchmark::Counter(
        double(primitives), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace ncr::bench
