// The Allegro 4 peer: its primitives on an 8-bit memory bitmap, without a
// display (SYSTEM_NONE), in the solid and the XOR drawing mode. Its text
// has no XOR: textout_ex draws solid in either mode, so text is timed once.
#ifdef NCR640_HAVE_ALLEGRO

#define ALLEGRO_NO_MAGIC_MAIN
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "workloads.h"

namespace ncr::bench {
namespace {

constexpr int kWhite = 15;

BITMAP* TheBitmap() {
    static BITMAP* bitmap = [] {
        if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return static_cast<BITMAP*>(nullptr);
        return create_bitmap_ex(8, kWidth, kHeight);
    }();
    return bitmap;
}

// A clear bitmap in the mode, or a skipped case.
BITMAP* Ready(benchmark::State& state, bool xorMode) {
    BITMAP* b = TheBitmap();
    if (!b) {
        state.SkipWithError("Allegro: no 8-bit memory bitmap");
        return nullptr;
    }
    clear_to_color(b, 0);
    if (xorMode) drawing_mode(DRAW_MODE_XOR, nullptr, 0, 0);
    else solid_mode();
    return b;
}

// A peer that silently draws nothing would look fast: say so instead. The
// mode goes back to solid for whoever comes next.
void Finish(benchmark::State& state, BITMAP* b) {
    solid_mode();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (b->line[y][x]) return;
    state.SkipWithError("Allegro drew nothing");
}

// One more pass after the timing, on a clear bitmap, for the drawn check
// (XOR passes of an even count may cancel out).
template <class Pass>
void Timed(benchmark::State& state, bool xorMode, Pass&& pass) {
    BITMAP* b = Ready(state, xorMode);
    if (!b) return;
    for (auto _ : state) {
        pass(b);
        benchmark::ClobberMemory();
    }
    clear_to_color(b, 0);
    pass(b);
    Finish(state, b);
}

template <class Lines>
void DrawLines(benchmark::State& state, const Lines& lines, uint64_t pixels, bool xorMode) {
    Timed(state, xorMode, [&](BITMAP* b) {
        for (const LineItem& l : lines) line(b, l.x0, l.y0, l.x1, l.y1, kWhite);
    });
    SetRates(state, lines.size(), pixels);
}

void W1(benchmark::State& state, bool xorMode) { DrawLines(state, TheWorkloads().w1, TheWorkloads().pixels1, xorMode); }
void W2(benchmark::State& state, bool xorMode) { DrawLines(state, TheWorkloads().w2, TheWorkloads().pixels2, xorMode); }

void Boxes(benchmark::State& state, bool fullScreen, bool xorMode) {
    const Workloads& w = TheWorkloads();
    Timed(state, xorMode, [&](BITMAP* b) {
        if (fullScreen) {
            for (int i = 0; i < kFullScreenFills; ++i) rectfill(b, 0, 0, kWidth - 1, kHeight - 1, kWhite);
        } else {
            for (const RectItem& r : w.w3) rectfill(b, r.x0, r.y0, r.x1, r.y1, kWhite);
        }
    });
    if (fullScreen) SetRates(state, kFullScreenFills, kFullScreenFills * kFullScreenPixels);
    else SetRates(state, w.w3.size(), w.pixels3);
}

void Circles(benchmark::State& state, bool filled, bool xorMode) {
    const Workloads& w = TheWorkloads();
    Timed(state, xorMode, [&](BITMAP* b) {
        if (filled) for (const CircleItem& c : w.w4) circlefill(b, c.cx, c.cy, c.r, kWhite);
        else for (const CircleItem& c : w.w4) circle(b, c.cx, c.cy, c.r, kWhite);
    });
    SetRates(state, w.w4.size(), filled ? w.pixels5 : w.pixels4);
}

void Text(benchmark::State& state) {
    const Workloads& w = TheWorkloads();
    Timed(state, false, [&](BITMAP* b) {
        for (const TextItem& s : w.w6) textout_ex(b, font, s.text, s.x, s.y, kWhite, -1);
    });
    SetRates(state, w.w6.size(), w.pixels6);
}

}  // namespace

BENCHMARK_CAPTURE(W1, solid, false)->Name("W1_lines/allegro_8bit")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(W1, xor, true)->Name("W1_lines/allegro_8bit_xor")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(W2, solid, false)->Name("W2_short_lines/allegro_8bit")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(W2, xor, true)->Name("W2_short_lines/allegro_8bit_xor")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Boxes, w3, false, false)->Name("W3_rects/allegro_8bit")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Boxes, w3_xor, false, true)->Name("W3_rects/allegro_8bit_xor")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Boxes, w3b, true, false)->Name("W3b_fill/allegro_8bit")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Circles, outline, false, false)->Name("W4_circles/allegro_8bit")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Circles, outline_xor, false, true)
    ->Name("W4_circles/allegro_8bit_xor")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Circles, filled, true, false)->Name("W5_filled_circles/allegro_8bit")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Circles, filled_xor, true, true)
    ->Name("W5_filled_circles/allegro_8bit_xor")->Unit(benchmark::kMillisecond);
BENCHMARK(Text)->Name("W6_text/allegro_8bit")->Unit(benchmark::kMillisecond);

}  // namespace ncr::bench

#endif
