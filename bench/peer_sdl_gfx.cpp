// The SDL2_gfx peer: its primitives on an 8-bit INDEX8 surface through the
// software renderer, opaque colour (no blending). Every pass ends with a
// flush, so queued drawing is inside the measured time. One surface and
// renderer serve every case: the library keeps its glyph textures per
// renderer for the whole process, and a second renderer would find them dead.
#ifdef NCR640_HAVE_SDL2_GFX

#include <SDL.h>
#include <SDL2_gfxPrimitives.h>
#include <benchmark/benchmark.h>

#include <cstdio>

#include "workloads.h"

namespace ncr::bench {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;  // RGBA, opaque

struct Index8Target {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    Index8Target() {
        // If this fails the renderer stays null too, so testing the renderer alone is enough to
        // detect either failure.
        surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 8, SDL_PIXELFORMAT_INDEX8);
        if (!surface) return;
        SDL_Color colors[2] = {{0, 0, 0, 255}, {255, 255, 255, 255}};
        // Index 0 is black and index 1 white. Zeroed memory is therefore a black screen, and white
        // drawing leaves nonzero bytes for checkDrawn to find.
        SDL_SetPaletteColors(surface->format->palette, colors, 0, 2);
        renderer = SDL_CreateSoftwareRenderer(surface);
    }
    ~Index8Target() {
        // The renderer draws into the surface, so it has to be destroyed first.
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
    // Must be called before each case's loop. It wipes what the previous case left on the shared
    // surface, since old pixels would otherwise satisfy checkDrawn, and it returns false when
    // there is nothing to draw on, in which case the caller must leave at once.
    bool ready(benchmark::State& state) {
        if (renderer) {
            // The pitch is the length of a row in bytes and may exceed the width, so the size is
            // taken from it and any padding is cleared as well.
            SDL_memset(surface->pixels, 0, size_t(surface->pitch) * kHeight);
            return true;
        }
        // Being static, the buffer outlives this call; a later failure overwrites it. Longer
        // messages are cut to 159 characters.
        static char message[160];
        std::snprintf(message, sizeof message, "SDL INDEX8 software renderer: %s", SDL_GetError());
        state.SkipWithError(message);
        return false;
    }
    // A peer that silently draws nothing would look fast: say so instead.
    void checkDrawn(benchmark::State& state) const {
        // This inspects what the timed passes themselves left behind, without drawing again, so it
        // belongs after the loop, when the last flush has brought the pixels to the surface.
        const uint8_t* p = static_cast<const uint8_t*>(surface->pixels);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (p[size_t(y) * surface->pitch + x]) return;
        state.SkipWithError("SDL2_gfx drew nothing");
    }
};

Index8Target& TheTarget() {
    // Built on first use and then shared. A failed construction is kept as well, so creation is
    // not tried again and every later case is skipped through ready.
    static Index8Target* target = new Index8Target;  // kept to the end of the process
    return *target;
}

template <class Lines>
void DrawLines(benchmark::State& state, const Lines& lines, uint64_t pixels) {
    Index8Target& t = TheTarget();
    if (!t.ready(state)) return;
    for (auto _ : state) {
        for (const LineItem& l : lines) lineColor(t.renderer, l.x0, l.y0, l.x1, l.y1, kWhite);
        // One flush per pass, not per line, so its cost is spread over the whole workload.
        SDL_RenderFlush(t.renderer);
        benchmark::ClobberMemory();
    }
    t.checkDrawn(state);
    SetRates(state, lines.size(), pixels);
}

void W1(benchmark::State& state) { DrawLines(state, TheWorkloads().w1, TheWorkloads().pixels1); }
void W2(benchmark::State& state) { DrawLines(state, TheWorkloads().w2, TheWorkloads().pixels2); }

void Boxes(benchmark::State& state, bool fullScreen) {
    const Workloads& w = TheWorkloads();
    Index8Target& t = TheTarget();
    if (!t.ready(state)) return;
    for (auto _ : state) {
        if (fullScreen) {
            // boxColor includes both corners, so the last column and row are passed, not the width
            // and height.
            for (int i = 0; i < kFullScreenFills; ++i) boxColor(t.renderer, 0, 0, kWidth - 1, kHeight - 1, kWhite);
        } else {
            for (const RectItem& r : w.w3) boxColor(t.renderer, r.x0, r.y0, r.x1, r.y1, kWhite);
        }
        SDL_RenderFlush(t.renderer);
        benchmark::ClobberMemory();
    }
    t.checkDrawn(state);
    // Rates use the same primitive and pixel counts as the other peers, so that results can be
    // compared per primitive.
    if (fullScreen) SetRates(state, kFullScreenFills, kFullScreenFills * kFullScreenPixels);
    else SetRates(state, w.w3.size(), w.pixels3);
}

void Circles(benchmark::State& state, bool filled) {
    const Workloads& w = TheWorkloads();
    Index8Target& t = TheTarget();
    if (!t.ready(state)) return;
    for (auto _ : state) {
        // The else belongs to the test of filled, as each loop is a single statement. This library
        // takes the radius itself, not a doubled width.
        if (filled) for (const CircleItem& c : w.w4) filledCircleColor(t.renderer, c.cx, c.cy, c.r, kWhite);
        else for (const CircleItem& c : w.w4) circleColor(t.renderer, c.cx, c.cy, c.r, kWhite);
        SDL_RenderFlush(t.renderer);
        benchmark::ClobberMemory();
    }
    t.checkDrawn(state);
    SetRates(state, w.w4.size(), filled ? w.pixels5 : w.pixels4);
}

void Text(benchmark::State& state) {
    const Workloads& w = TheWorkloads();
    Index8Target& t = TheTarget();
    if (!t.ready(state)) return;
    for (auto _ : state) {
        // Glyph textures are made when a character is first drawn and then reused, so the first
        // pass can cost more than later ones.
        for (const TextItem& s : w.w6) stringColor(t.renderer, s.x, s.y, s.text, kWhite);
        SDL_RenderFlush(t.renderer);
        benchmark::ClobberMemory();
    }
    t.checkDrawn(state);
    SetRates(state, w.w6.size(), w.pixels6);
}

}  // namespace

// The name must stay in the form family/peer with the peer spelled as in the table's lists, or the
// result is not found there.
BENCHMARK(W1)->Name("W1_lines/sdl2_gfx_index8")->Unit(benchmark::kMillisecond);
BENCHMARK(W2)->Name("W2_short_lines/sdl2_gfx_index8")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Boxes, w3, false)->Name("W3_rects/sdl2_gfx_index8")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Boxes, w3b, true)->Name("W3b_fill/sdl2_gfx_index8")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Circles, outline, false)->Name("W4_circles/sdl2_gfx_index8")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Circles, filled, true)->Name("W5_filled_circles/sdl2_gfx_index8")->Unit(benchmark::kMillisecond);
BENCHMARK(Text)->Name("W6_text/sdl2_gfx_index8")->Unit(benchmark::kMillisecond);

}  // namespace ncr::bench

#endif
