// The libgd peer: its primitives on a 640x400 palette image (one byte a
// pixel). Circles are ellipses of width and height 2r; text is the library's
// tiny font (5x8 cells, so a string covers fewer pixels than the others').
#ifdef NCR640_HAVE_GD

#include <benchmark/benchmark.h>
#include <gd.h>
#include <gdfontt.h>

#include <cstring>

#include "workloads.h"

namespace ncr::bench {
namespace {

// The image is created by the member initialiser, so it exists before the constructor body
// allocates colours in it. A failed creation leaves the pointer null, and Timed must test for that
// before it calls clear, which dereferences it.
struct PaletteImage {
    gdImagePtr image = gdImageCreate(kWidth, kHeight);
    int white = 0;
    PaletteImage() {
        if (!image) return;
        // Colours get indexes in order of allocation, so black is index 0. Both clear, which
        // writes zeros, and the search for a nonzero pixel in Timed depend on this order.
        gdImageColorAllocate(image, 0, 0, 0);  // the first colour is the background
        white = gdImageColorAllocate(image, 255, 255, 255);
    }
    ~PaletteImage() {
        if (image) gdImageDestroy(image);
    }
    void clear() const {
        // A palette image holds one pointer per row, not one block, so each row is cleared by
        // itself.
        for (int y = 0; y < kHeight; ++y) std::memset(image->pixels[y], 0, kWidth);
    }
};

// Times the pass, then draws it once more on a clear image: a peer that
// silently draws nothing would look fast.
template <class Pass>
void Timed(benchmark::State& state, Pass&& pass) {
    PaletteImage p;
    if (!p.image) {
        state.SkipWithError("libgd: no palette image");
        return;
    }
    p.clear();
    for (auto _ : state) {
        pass(p.image, p.white);
        benchmark::ClobberMemory();
    }
    // Both the clearing and the extra pass lie outside the timed loop and add nothing to the
    // result.
    p.clear();
    pass(p.image, p.white);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (p.image->pixels[y][x]) return;
    // Reached only if all the pixels are still index 0. The run is then marked as failed, which
    // makes the table pass over this peer, though the caller still goes on to set its rates.
    state.SkipWithError("libgd drew nothing");
}

template <class Lines>
void DrawLines(benchmark::State& state, const Lines& lines, uint64_t pixels) {
    Timed(state, [&](gdImagePtr im, int c) {
        for (const LineItem& l : lines) gdImageLine(im, l.x0, l.y0, l.x1, l.y1, c);
    });
    // The pixel count comes from the workload, not from what libgd drew.
    SetRates(state, lines.size(), pixels);
}

void W1(benchmark::State& state) { DrawLines(state, TheWorkloads().w1, TheWorkloads().pixels1); }
void W2(benchmark::State& state) { DrawLines(state, TheWorkloads().w2, TheWorkloads().pixels2); }

void Boxes(benchmark::State& state, bool fullScreen) {
    const Workloads& w = TheWorkloads();
    Timed(state, [&](gdImagePtr im, int c) {
        if (fullScreen) {
            // Both corners are inclusive, hence the minus one: 0 to 639 by 0 to 399 is the whole
            // screen.
            for (int i = 0; i < kFullScreenFills; ++i) gdImageFilledRectangle(im, 0, 0, kWidth - 1, kHeight - 1, c);
        } else {
            for (const RectItem& r : w.w3) gdImageFilledRectangle(im, r.x0, r.y0, r.x1, r.y1, c);
        }
    });
    if (fullScreen) SetRates(state, kFullScreenFills, kFullScreenFills * kFullScreenPixels);
    else SetRates(state, w.w3.size(), w.pixels3);
}

void Circles(benchmark::State& state, bool filled) {
    const Workloads& w = TheWorkloads();
    Timed(state, [&](gdImagePtr im, int c) {
        // The library takes full width and height, so a radius of 10 is passed as 20.
        if (filled) for (const CircleItem& e : w.w4) gdImageFilledEllipse(im, e.cx, e.cy, 2 * e.r, 2 * e.r, c);
        else for (const CircleItem& e : w.w4) gdImageEllipse(im, e.cx, e.cy, 2 * e.r, 2 * e.r, c);
    });
    SetRates(state, w.w4.size(), filled ? w.pixels5 : w.pixels4);
}

void Text(benchmark::State& state) {
    const Workloads& w = TheWorkloads();
    gdFontPtr tiny = gdFontGetTiny();
    Timed(state, [&](gdImagePtr im, int c) {
        // gdImageString takes a non-const unsigned char pointer, so the casts only adapt the type;
        // the text is read, not changed.
        for (const TextItem& s : w.w6)
            gdImageString(im, tiny, s.x, s.y, reinterpret_cast<unsigned char*>(const_cast<char*>(s.text)), c);
    });
    SetRates(state, w.w6.size(), w.pixels6);
}

}  // namespace

// The part before the slash is the family and the part after it the peer. The table joins the two
// to find a result, so a renamed case drops out of its row.
BENCHMARK(W1)->Name("W1_lines/gd_palette")->Unit(benchmark::kMillisecond);
BENCHMARK(W2)->Name("W2_short_lines/gd_palette")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Boxes, w3, false)->Name("W3_rects/gd_palette")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Boxes, w3b, true)->Name("W3b_fill/gd_palette")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Circles, outline, false)->Name("W4_circles/gd_palette")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Circles, filled, true)->Name("W5_filled_circles/gd_palette")->Unit(benchmark::kMillisecond);
BENCHMARK(Text)->Name("W6_text/gd_palette")->Unit(benchmark::kMillisecond);

}  // namespace ncr::bench

#endif
