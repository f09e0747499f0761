// The pixman peer: rectangle fills on a 640x400 a8 image (one byte a pixel),
// through the image API and through the direct fill routine.
#ifdef NCR640_HAVE_PIXMAN

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <vector>

#include "workloads.h"

namespace ncr::bench {
namespace {

// The order of the members matters: image is built on the storage of bits, so bits must come first
// and must not be resized afterwards. The destructor body releases the image before the vector
// goes.
struct A8Image {
    // One byte a pixel in 32-bit words: 640 * 400 / 4 = 64000 words, which also gives pixman the
    // word alignment it needs.
    std::vector<uint32_t> bits = std::vector<uint32_t>(kWidth * kHeight / 4);
    pixman_image_t* image = pixman_image_create_bits(PIXMAN_a8, kWidth, kHeight, bits.data(), kWidth);
    ~A8Image() { pixman_image_unref(image); }
};

const pixman_color_t kOpaque = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};

void FillBoxes(benchmark::State& state, bool fullScreen) {
    const Workloads& w = TheWorkloads();
    A8Image a8;
    std::vector<pixman_box32_t> boxes;
    // Workload corners are inclusive but a pixman box ends before x2 and y2, so columns 10 to 19
    // become 10 to 20.
    if (fullScreen) boxes.assign(kFullScreenFills, pixman_box32_t{0, 0, kWidth, kHeight});
    else for (const RectItem& r : w.w3) boxes.push_back({r.x0, r.y0, r.x1 + 1, r.y1 + 1});
    for (auto _ : state) {
        // One box a call, although the function takes an array, so each rectangle bears the cost
        // of its own call.
        for (const pixman_box32_t& b : boxes) pixman_image_fill_boxes(PIXMAN_OP_SRC, a8.image, &kOpaque, 1, &b);
        benchmark::ClobberMemory();
    }
    SetRates(state, boxes.size(), fullScreen ? kFullScreenFills * kFullScreenPixels : w.pixels3);
}

void Fill(benchmark::State& state, bool fullScreen) {
    const Workloads& w = TheWorkloads();
    A8Image a8;
    std::vector<RectItem> rects;
    if (fullScreen) rects.assign(kFullScreenFills, RectItem{0, 0, kWidth - 1, kHeight - 1});
    else rects = w.w3;
    for (auto _ : state) {
        // pixman_fill wants the stride in 32-bit words, here 160, and a width and height, so
        // inclusive corners 10 and 19 give 10.
        for (const RectItem& r : rects)
            pixman_fill(a8.bits.data(), kWidth / 4, 8, r.x0, r.y0, r.x1 - r.x0 + 1, r.y1 - r.y0 + 1, 0xFF);
        benchmark::ClobberMemory();
    }
    SetRates(state, rects.size(), fullScreen ? kFullScreenFills * kFullScreenPixels : w.pixels3);
}

}  // namespace

BENCHMARK_CAPTURE(FillBoxes, w3, false)->Name("W3_rects/pixman_a8_fill_boxes")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Fill, w3, false)->Name("W3_rects/pixman_a8_fill")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FillBoxes, w3b, true)->Name("W3b_fill/pixman_a8_fill_boxes")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Fill, w3b, true)->Name("W3b_fill/pixman_a8_fill")->Unit(benchmark::kMillisecond);

}  // namespace ncr::bench

#endif
