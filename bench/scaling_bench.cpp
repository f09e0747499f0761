// Scaling: cost against work for one primitive at a time, so that the time
// per pixel can be seen to stay flat once the far call is paid for. Lines
// stop at 640 pixels, the longest that fits on the screen.
#include <algorithm>

#include "bench_host.h"
#include "workloads.h"

namespace ncr::bench {
namespace {

void PerPixel(benchmark::State& state, uint64_t pixels) {
    state.counters["pixels"] = double(pixels);
    state.counters["time/pixel"] = benchmark::Counter(
        double(pixels), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["pixels/s"] = benchmark::Counter(double(pixels), benchmark::Counter::kIsIterationInvariantRate);
}

// An x-major sloped line of the given length, through the Bresenham loop.
void ScaleLine(benchmark::State& state, Mode mode) {
    if (SkipUnlessServed(state, "Line")) return;
    int length = int(state.range(0));
    PrepareScreen(mode);
    FarCaller line("Line");
    uint16_t x2 = uint16_t(length - 1), y2 = uint16_t((length - 1) / 3);
    for (auto _ : state) line({0, 0, x2, y2});
    PerPixel(state, uint64_t(length));
}

// Rectangles of n bytes: one row of 4n pixels up to a whole row, then whole rows.
void ScaleRect(benchmark::State& state, Mode mode) {
    if (SkipUnlessServed(state, "FillRect")) return;
    int bytes = int(state.range(0));
    int rowBytes = std::min(bytes, 160);
    int rows = bytes / rowBytes;
    PrepareScreen(mode);
    FarCaller fill("FillRect");
    for (auto _ : state) fill({0, 0, uint16_t(4 * rowBytes - 1), uint16_t(rows - 1)});
    PerPixel(state, uint64_t(bytes) * 4);
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

// FillRect over all 400 rows, n bytes wide with masked edge bytes (pixels 1
// to 4n - 2), or the whole screen for n = 160: the time per byte should not
// grow much as a rectangle gets narrower than the screen.
void RectWidth(benchmark::State& state, Mode mode) {
    if (SkipUnlessServed(state, "FillRect")) return;
    int bytes = int(state.range(0));
    uint16_t x1 = bytes == 160 ? 0 : 1, x2 = uint16_t(bytes == 160 ? 639 : 4 * bytes - 2);
    PrepareScreen(mode);
    FarCaller fill("FillRect");
    for (auto _ : state) fill({x1, 0, x2, 399});
    state.counters["bytes"] = double(bytes) * 400;
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes * 400);
}

// A line of 400 pixels whose minor axis steps `minor` times, x-major or y-major.
void Slope(benchmark::State& state, bool xMajor) {
    if (SkipUnlessServed(state, "Line")) return;
    uint16_t minor = uint16_t(state.range(0));
    PrepareScreen(Mode::Or);
    FarCaller line("Line");
    uint16_t x2 = xMajor ? 399 : minor, y2 = xMajor ? minor : 399;
    for (auto _ : state) line({100, 0, uint16_t(100 + x2), y2});
    PerPixel(state, 400);
}

void ScaleCircle(benchmark::State& state, bool filled) {
    if (SkipUnlessServed(state, "Ellipse")) return;
    int r = int(state.range(0));
    PrepareScreen(Mode::Or);
    FarCaller ellipse("Ellipse");
    for (auto _ : state) ellipse({320, 200, uint16_t(r), uint16_t(r), uint16_t(filled ? 1 : 0)});
    PerPixel(state, filled ? FilledCirclePixels(320, 200, r) : CircleOutlinePixels(320, 200, r));
}

}  // namespace

BENCHMARK_CAPTURE(ScaleLine, or, Mode::Or)->Name("Scaling/Line_or")
    ->Arg(16)->Arg(32)->Arg(64)->Arg(128)->Arg(256)->Arg(512)->Arg(640);
BENCHMARK_CAPTURE(ScaleLine, xor, Mode::Xor)->Name("Scaling/Line_xor")
    ->Arg(16)->Arg(64)->Arg(256)->Arg(640);
BENCHMARK_CAPTURE(ScaleRect, or, Mode::Or)->Name("Scaling/FillRect_or_bytes")
    ->Arg(1)->Arg(4)->Arg(16)->Arg(40)->Arg(160)->Arg(640)->Arg(1600)->Arg(6400)->Arg(16000)->Arg(64000);
BENCHMARK_CAPTURE(ScaleRect, xor, Mode::Xor)->Name("Scaling/FillRect_xor_bytes")
    ->Arg(1)->Arg(40)->Arg(1600)->Arg(64000);
BENCHMARK_CAPTURE(RectWidth, or, Mode::Or)->Name("RectWidth/or")
    ->Arg(4)->Arg(16)->Arg(40)->Arg(80)->Arg(120)->Arg(158)->Arg(159)->Arg(160);
BENCHMARK_CAPTURE(Slope, x, true)->Name("Slope/x_major")
    ->Arg(40)->Arg(80)->Arg(120)->Arg(160)->Arg(200)->Arg(240)->Arg(280)->Arg(320)->Arg(360)->Arg(398)->Arg(399);
BENCHMARK_CAPTURE(Slope, y, false)->Name("Slope/y_major")
    ->Arg(40)->Arg(80)->Arg(120)->Arg(160)->Arg(200)->Arg(240)->Arg(280)->Arg(320)->Arg(360)->Arg(398);
BENCHMARK_CAPTURE(ScaleCircle, outline, false)->Name("Scaling/Circle_radius")
    ->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Arg(128)->Arg(200);
BENCHMARK_CAPTURE(ScaleCircle, filled, true)->Name("Scaling/FilledCircle_radius")
    ->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Arg(128)->Arg(200);

}  // namespace ncr::bench
