// The workload generator and its check values.
#include "workloads.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lcg.h"

namespace ncr::bench {
namespace {

// Each step takes a whole 32-bit word, not a byte, so the hash depends on how the callers split an
// item into words.
struct Fnv {
    uint32_t h = 2166136261u;
    void add(uint32_t v) { h = (h ^ v) * 16777619u; }
};

// Mirrors the step when it would leave 0..limit-1: base 635, delta 10, limit 640 gives 645, so the
// result is 625. It mirrors once only, so delta must stay small against limit.
int Reflect(int base, int delta, int limit) {
    int v = base + delta;
    return (v < 0 || v >= limit) ? base - delta : v;
}

// Every list restarts the generator with its own seed, so changing one list leaves the others
// alone. The seeds, counts and order of draws fix the hashes below and the CRCs in verify.cpp.
Workloads Generate() {
    Workloads w;
    Lcg g{1};
    for (int i = 0; i < 10000; ++i) {
        LineItem l;
        l.x0 = int16_t(g.uniform(640)); l.y0 = int16_t(g.uniform(400));
        l.x1 = int16_t(g.uniform(640)); l.y1 = int16_t(g.uniform(400));
        w.w1.push_back(l);
    }
    g = Lcg{2};
    for (int i = 0; i < 10000; ++i) {
        int x0 = g.uniform(640), y0 = g.uniform(400);
        int dx = g.uniform(31) - 15, dy = g.uniform(31) - 15;
        w.w2.push_back(LineItem{int16_t(x0), int16_t(y0), int16_t(Reflect(x0, dx, 640)),
                                int16_t(Reflect(y0, dy, 400))});
    }
    g = Lcg{3};
    for (int i = 0; i < 1000; ++i) {
        // All four draws come before the sorting, in a fixed order; min and max then give the
        // ordered corners that RectItem requires.
        int xa = g.uniform(640), ya = g.uniform(400), xb = g.uniform(640), yb = g.uniform(400);
        w.w3.push_back(RectItem{int16_t(std::min(xa, xb)), int16_t(std::min(ya, yb)),
                                int16_t(std::max(xa, xb)), int16_t(std::max(ya, yb))});
    }
    g = Lcg{4};
    for (int i = 0; i < 1000; ++i) {
        int cx = g.uniform(640), cy = g.uniform(400), r = 1 + g.uniform(60);
        w.w4.push_back(CircleItem{int16_t(cx), int16_t(cy), int16_t(r)});
    }
    g = Lcg{6};
    for (int i = 0; i < 1000; ++i) {
        TextItem t{};
        // 513 is 640 - 128 + 1 and 393 is 400 - 8 + 1, the positions at which a row of 16 cells, 8
        // by 8 pixels each, fits on the screen.
        t.x = int16_t(g.uniform(513));
        t.y = int16_t(g.uniform(393));
        for (int c = 0; c < 16; ++c) t.text[c] = char(32 + g.uniform(95));
        t.text[16] = 0;
        w.w6.push_back(t);
    }
    for (const LineItem& l : w.w1) w.pixels1 += LinePixels(l);
    for (const LineItem& l : w.w2) w.pixels2 += LinePixels(l);
    // Both corners are inclusive, hence the + 1; a rectangle from 0,0 to 639,399 counts 256000.
    for (const RectItem& r : w.w3) w.pixels3 += uint64_t(r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1);
    for (const CircleItem& c : w.w4) {
        w.pixels4 += CircleOutlinePixels(c.cx, c.cy, c.r);
        w.pixels5 += FilledCirclePixels(c.cx, c.cy, c.r);
    }
    w.pixels6 = uint64_t(w.w6.size()) * 16 * 64;
    return w;
}

// The callback picks the fields and their order, so padding never reaches the hash.
template <class T, class F>
uint32_t Hash(const std::vector<T>& items, F&& words) {
    Fnv f;
    for (const T& item : items) words(f, item);
    return f.h;
}

}  // namespace

// One pixel per step along the longer axis, plus the start: 0,0 to 10,3 gives 11. Nothing is
// clipped, so both ends must be on the screen.
uint64_t LinePixels(const LineItem& l) {
    return uint64_t(std::max(std::abs(l.x1 - l.x0), std::abs(l.y1 - l.y0)) + 1);
}

// The midpoint loop of the reference geometry, each pixel counted once.
uint64_t CircleOutlinePixels(int cx, int cy, int r) {
    // All zero between calls; the loop at the end clears just the touched entries instead of the
    // whole screen.
    static std::vector<uint8_t> seen(size_t(kWidth) * kHeight);
    std::vector<int> touched;
    uint64_t count = 0;
    auto plot = [&](int x, int y) {
        // This must precede the index, or an x past the edge would mark a pixel in a neighbouring
        // row.
        if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return;
        size_t i = size_t(y) * kWidth + x;
        if (seen[i]) return;
        seen[i] = 1;
        touched.push_back(int(i));
        ++count;
    };
    int x = 0, y = r, d = 1 - r;
    while (x <= y) {
        plot(cx + x, cy + y); plot(cx - x, cy + y); plot(cx + x, cy - y); plot(cx - x, cy - y);
        plot(cx + y, cy + x); plot(cx - y, cy + x); plot(cx + y, cy - x); plot(cx - y, cy - x);
        // d is updated from the old x and y, so both steps come after it. With r = 1 the loop runs
        // once and counts 4 pixels.
        if (d < 0) d += 2 * x + 3;
        else { d += 2 * (x - y) + 5; --y; }
        ++x;
    }
    for (int i : touched) seen[size_t(i)] = 0;
    return count;
}

// Adds up row spans without a pixel map, so each row must be counted exactly once. With r = 1 the
// rows give 3 + 1 + 1 = 5.
uint64_t FilledCirclePixels(int cx, int cy, int r) {
    uint64_t count = 0;
    auto span = [&](int y, int xa, int xb) {
        if (y < 0 || y >= kHeight) return;
        xa = std::max(xa, 0);
        xb = std::min(xb, kWidth - 1);
        if (xa <= xb) count += uint64_t(xb - xa + 1);
    };
    int x = 0, y = r, d = 1 - r;
    while (x <= y) {
        span(cy + x, cx - y, cx + y);
        if (x != 0) span(cy - x, cx - y, cx + y);
        // Rows cy + y and cy - y are counted only when y is about to drop, where x is widest for
        // them. At x == y the spans above already covered them.
        if (d >= 0) {
            if (x != y) {
                span(cy + y, cx - x, cx + x);
                span(cy - y, cx - x, cx + x);
            }
            d += 2 * (x - y) + 5;
            --y;
        } else {
            d += 2 * x + 3;
        }
        ++x;
    }
    return count;
}

std::string CheckWorkloads(const Workloads& w) {
    auto lines = [](Fnv& f, const LineItem& l) { f.add(l.x0); f.add(l.y0); f.add(l.x1); f.add(l.y1); };
    auto rects = [](Fnv& f, const RectItem& r) { f.add(r.x0); f.add(r.y0); f.add(r.x1); f.add(r.y1); };
    auto circles = [](Fnv& f, const CircleItem& c) { f.add(c.cx); f.add(c.cy); f.add(c.r); };
    auto texts = [](Fnv& f, const TextItem& t) {
        f.add(t.x); f.add(t.y);
        // The cast keeps a signed char from being sign-extended into the hashed word.
        for (int c = 0; c < 16; ++c) f.add(uint8_t(t.text[c]));
    };
    struct Check { const char* name; uint32_t got, want; uint64_t pixels, wantPixels; };
    // W4 and W5 share one list and hash; only their pixel counts differ.
    const Check checks[] = {
        {"W1", Hash(w.w1, lines), 0x8dc01caeu, w.pixels1, 2520911},
        {"W2", Hash(w.w2, lines), 0x47a25125u, w.pixels2, 113383},
        {"W3", Hash(w.w3, rects), 0x67189d81u, w.pixels3, 29649304},
        {"W4", Hash(w.w4, circles), 0xd97c3929u, w.pixels4, 161025},
        {"W5", Hash(w.w4, circles), 0xd97c3929u, w.pixels5, 3866962},
        {"W6", Hash(w.w6, texts), 0x31a1d4fbu, w.pixels6, 1024000},
    };
    std::string problems;
    char buffer[160];
    for (const Check& c : checks) {
        if (c.got != c.want) {
            std::snprintf(buffer, sizeof buffer, "%s: FNV %08x, expected %08x\n", c.name, c.got, c.want);
            problems += buffer;
        }
        if (c.pixels != c.wantPixels) {
            std::snprintf(buffer, sizeof buffer, "%s: %llu nominal pixels, expected %llu\n", c.name,
                          (unsigned long long)c.pixels, (unsigned long long)c.wantPixels);
            problems += buffer;
        }
    }
    return problems;
}

const Workloads& TheWorkloads() {
    static const Workloads w = [] {
        Workloads g = Generate();
        // The check takes g as an argument because calling TheWorkloads() here would re-enter the
        // initialisation of w.
        std::string problems = CheckWorkloads(g);
        if (!problems.empty()) {
            std::fprintf(stderr, "ncr640_bench: the workload generator does not reproduce its check values:\n%s",
                         problems.c_str());
            std::exit(2);
        }
        return g;
    }();
    return w;
}

}  // namespace ncr::bench
