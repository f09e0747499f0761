// The native binding's direct shapes (raster/direct.h). A row of a shape
// is combined 32 bytes at a time under a mask that holds the shape's
// pixels of those bytes (and the colour pattern): bytes of the window
// outside the shape get a mask of 0 and are written back as they were.
// A circle's and a string's windows start at the row's first byte and end
// at most 159 bytes after it, so they never meet the next row of the bank
// (160 bytes on); a rectangle's lie on 32-byte boundaries, from up to 31
// bytes before its first byte to up to 31 after its last, a wide one's
// over the whole rows between. None leaves its bank's 16 KB. The functions that draw are built twice, for
// AVX2 and for the baseline processor, and the program takes the one its
// processor runs when it starts.
#include "raster/direct.h"

#include "raster/frame_buffer.h"
#include "state/wrap16.h"
#include "text/glyph_font.h"

// The windows never cross a call that is not inlined, so the vector
// argument rules of the two builds cannot meet.
#pragma GCC diagnostic ignored "-Wpsabi"

// Everything below is inlined into the drawing functions, so that each of
// their two builds has its own copy for its processor.
#define NCR_INLINE [[gnu::always_inline]] inline

namespace ncr::direct {
namespace {

typedef uint8_t Window __attribute__((vector_size(32)));
constexpr int kWindow = 32;

NCR_INLINE Window Load(const uint8_t* p) {
    Window w;
    __builtin_memcpy(&w, p, sizeof w);
    return w;
}
NCR_INLINE void Store(uint8_t* p, Window w) { __builtin_memcpy(p, &w, sizeof w); }
NCR_INLINE Window Splat(uint8_t v) { return Window{} + v; }

// Masks from tables read at an offset: the left window of start pixel p
// (its first byte from p to the byte's end, the rest whole); the same
// starting at byte i of a window; the run that ends at byte j of a window
// on pixel q (whole bytes before j, nothing after), read 32 bytes from
// [q][32 - j] for j up to 31 (from [q][0], all whole, for anything
// further); and the first k bytes of a window.
struct Slides {
    uint8_t left[4][kWindow];
    uint8_t leftSlide[4][2 * kWindow];  // none, then the left edge of p, then whole: from [p][32 - i]
    uint8_t right[4][2 * kWindow];
    uint8_t prefix[2 * kWindow];  // whole bytes, then none: the first k from [32 - k]
};

constexpr Slides MakeSlides() {
    Slides s{};
    for (int p = 0; p < 4; ++p) {
        for (int i = 0; i < kWindow; ++i) s.left[p][i] = i == 0 ? LeftEdgeMaskTable[p] : 0xFF;
        for (int i = 0; i < 2 * kWindow; ++i)
            s.leftSlide[p][i] = i < kWindow ? 0x00 : i == kWindow ? LeftEdgeMaskTable[p] : 0xFF;
        for (int i = 0; i < 2 * kWindow; ++i)
            s.right[p][i] = i < kWindow ? 0xFF : i == kWindow ? RightEdgeMaskTable[p] : 0x00;
    }
    for (int i = 0; i < 2 * kWindow; ++i) s.prefix[i] = i < kWindow ? 0xFF : 0x00;
    return s;
}

inline constexpr Slides SlideTable = MakeSlides();

NCR_INLINE Window LeftMask(int p) { return Load(SlideTable.left[p]); }
NCR_INLINE Window RightMask(int q, int j) { return Load(SlideTable.right[q] + kWindow - (j < kWindow ? j : kWindow)); }

// How a window is combined with its mask.
template <VideoOp Op>
NCR_INLINE Window Apply(Window v, Window m) {
    if constexpr (Op == VideoOp::Or) return v | m;
    else if constexpr (Op == VideoOp::Xor) return v ^ m;
    else return v & ~m;  // And: the mask's bits cleared
}

inline uint8_t* BankBytes(int bank) { return platform::videoBank(BankSegmentTable[bank]).bytes; }

// ---- Rectangles ---------------------------------------------------------

// Every row of a narrower rectangle has the same shape: its K window masks
// are worked out once, and each row is K loads, combines and stores of
// windows on 32-byte boundaries (every row of every bank lies the same way
// to them). Rows go bank by bank, top to bottom; the pixels do not depend
// on the order. At most four windows a row reach no further than the next
// row's first byte.
template <VideoOp Op, int K>
NCR_INLINE void RectRows(int y1, int y2, int firstByte, const Window* masks) {
    static_assert(K * kWindow <= kRowBytes);
    for (int b = 0; b < 4; ++b) {
        const int first = y1 + ((b - y1) & 3);
        if (first > y2) continue;
        uint8_t* p = BankBytes(b) + RowOffsetTable[first] + firstByte;
        for (int rows = (y2 - first) / 4 + 1; rows > 0; --rows, p += kRowBytes)
            for (int k = 0; k < K; ++k) Store(p + kWindow * k, Apply<Op>(Load(p + kWindow * k), masks[k]));
    }
}

// Rectangles at least this many bytes wide go as periodic runs, which cost
// what whole rows cost; narrower ones go row by row.
constexpr int kWidePeriodic = 96;

// The first k bytes of a window (k up to 32).
NCR_INLINE Window FirstBytes(int k) { return Load(SlideTable.prefix + kWindow - k); }

// A run of whole bytes from p to end (at least a window long), combined
// with the value (for And, the bits it clears): a masked window up to the
// first 32-byte boundary, then four aligned windows a turn (stored without
// being read when they are cleared), then a masked window over what is left.
// (The banks lie 16 bytes off such a boundary; windows across it, half of
// them across a cache line, take nearly twice as long.)
template <VideoOp Op>
NCR_INLINE void WholeRun(uint8_t* p, uint8_t* const end, Window v) {
    uint8_t* q = p + ((kWindow - int(reinterpret_cast<uintptr_t>(p) & (kWindow - 1))) & (kWindow - 1));
    if (q != p) Store(p, Apply<Op>(Load(p), v & FirstBytes(int(q - p))));
    if constexpr (Op == VideoOp::And) {
        for (; end - q >= 4 * kWindow; q += 4 * kWindow) {
            Store(q, Window{});
            Store(q + kWindow, Window{});
            Store(q + 2 * kWindow, Window{});
            Store(q + 3 * kWindow, Window{});
        }
    }
    for (; end - q >= 4 * kWindow; q += 4 * kWindow) {
        const Window a = Load(q), b = Load(q + kWindow), c = Load(q + 2 * kWindow), d = Load(q + 3 * kWindow);
        Store(q, Apply<Op>(a, v));
        Store(q + kWindow, Apply<Op>(b, v));
        Store(q + 2 * kWindow, Apply<Op>(c, v));
        Store(q + 3 * kWindow, Apply<Op>(d, v));
    }
    for (; end - q >= kWindow; q += kWindow) Store(q, Apply<Op>(Load(q), v));
    if (q != end) Store(q, Apply<Op>(Load(q), v & FirstBytes(int(end - q))));
}

// Whole rows: each bank's share is one run of whole bytes, combined with
// the value, or cleared.
template <VideoOp Op>
NCR_INLINE void WholeRows(int y1, int y2, uint8_t value) {
    for (int b = 0; b < 4; ++b) {
        const int first = y1 + ((b - y1) & 3);
        const int last = y2 - ((y2 - b) & 3);
        if (first > last) continue;
        uint8_t* p = BankBytes(b) + RowOffsetTable[first];
        uint8_t* const end = BankBytes(b) + RowOffsetTable[last] + kRowBytes;
        WholeRun<Op>(p, end, Splat(Op == VideoOp::And ? 0xFF : value));
    }
}

// Wide rectangles: each bank's share is one run over its rows, the gaps
// between them included, a row's 160 bytes (five windows, as every row lies
// the same way to the 32-byte boundaries) at a time, all five loaded before
// any is stored, under five masks that give the gaps no bits. The first
// row's first window is taken at the row's first byte instead (on the
// boundary before, it would reach above the bank), and the last row's end
// lies in the window after the run: those windows keep their parts of the
// rows only.
template <VideoOp Op>
NCR_INLINE void PeriodicRows(int y1, int y2, const Window* rowMask) {
    const int phase = int(reinterpret_cast<uintptr_t>(BankBytes(0)) & (kWindow - 1));
    alignas(kWindow) uint8_t twice[2 * kRowBytes];
    for (int k = 0; k < 5; ++k) {
        Store(twice + kWindow * k, rowMask[k]);
        Store(twice + kRowBytes + kWindow * k, rowMask[k]);
    }
    Window m[5];
    for (int k = 0; k < 5; ++k) m[k] = Load(twice + kRowBytes + kWindow * k - phase);
    const Window before = FirstBytes(phase);  // in a row's first window, the bytes of the row above
    const Window head = rowMask[0] & FirstBytes(kWindow - phase);
    for (int b = 0; b < 4; ++b) {
        const int first = y1 + ((b - y1) & 3);
        const int last = y2 - ((y2 - b) & 3);
        if (first > last) continue;
        uint8_t* p = BankBytes(b) + RowOffsetTable[first] - phase;
        uint8_t* const end = BankBytes(b) + RowOffsetTable[last] + kRowBytes - phase;
        Store(p + phase, Apply<Op>(Load(p + phase), head));
        Store(p + kWindow, Apply<Op>(Load(p + kWindow), m[1]));
        Store(p + 2 * kWindow, Apply<Op>(Load(p + 2 * kWindow), m[2]));
        Store(p + 3 * kWindow, Apply<Op>(Load(p + 3 * kWindow), m[3]));
        Store(p + 4 * kWindow, Apply<Op>(Load(p + 4 * kWindow), m[4]));
        for (p += kRowBytes; p != end; p += kRowBytes) {
            const Window a = Load(p), c = Load(p + kWindow), d = Load(p + 2 * kWindow), e = Load(p + 3 * kWindow),
                         f = Load(p + 4 * kWindow);
            Store(p, Apply<Op>(a, m[0]));
            Store(p + kWindow, Apply<Op>(c, m[1]));
            Store(p + 2 * kWindow, Apply<Op>(d, m[2]));
            Store(p + 3 * kWindow, Apply<Op>(e, m[3]));
            Store(p + 4 * kWindow, Apply<Op>(f, m[4]));
        }
        if (phase) Store(end, Apply<Op>(Load(end), m[0] & before));
    }
}

// The rows y1 to y2 of a rectangle narrower than kWidePeriodic bytes, n
// bytes from byte L (pixels p of the first to q of the last), its windows
// from phase bytes before L.
template <VideoOp Op>
NCR_INLINE void NarrowRows(int y1, int y2, int L, int n, int p, int q, int phase, uint8_t value) {
    const int K = (phase + n - 1) / kWindow + 1;  // at most 4 below kWidePeriodic bytes
    static_assert((kWindow - 1 + kWidePeriodic - 1 - 1) / kWindow + 1 <= 4);
    Window masks[4]{};  // (the compiler cannot see that K of them are set)
    const Window v = Splat(Op == VideoOp::And ? 0xFF : value);
    for (int k = 0; k < K; ++k) {
        const Window left = k == 0 ? Load(SlideTable.leftSlide[p] + kWindow - phase) : Splat(0xFF);
        masks[k] = left & RightMask(q, n - 1 + phase - kWindow * k) & v;
    }
    const int start = L - phase;
    switch (K) {
        case 1: RectRows<Op, 1>(y1, y2, start, masks); break;
        case 2: RectRows<Op, 2>(y1, y2, start, masks); break;
        case 3: RectRows<Op, 3>(y1, y2, start, masks); break;
        default: RectRows<Op, 4>(y1, y2, start, masks); break;
    }
}

template <VideoOp Op>
NCR_INLINE void Rect(int x1, int y1, int x2, int y2, uint8_t value) {
    if (x1 == 0 && x2 == kScreenWidth - 1) {
        WholeRows<Op>(y1, y2, value);
        return;
    }
    // The windows start on the boundary at or before the first byte, phase
    // bytes before it; those bytes, and the bytes after the last, get no bits.
    const int L = x1 >> 2, n = (x2 >> 2) - L + 1, p = x1 & 3, q = x2 & 3;
    if (n >= kWidePeriodic) {
        // The row's coverage, window j over its bytes 32j to 32j + 31.
        Window rowMask[5];
        const Window v = Splat(Op == VideoOp::And ? 0xFF : value);
        for (int j = 0; j < 5; ++j) {
            const int first = L - kWindow * j, last = (x2 >> 2) - kWindow * j;
            if (last < 0 || first >= kWindow) {
                rowMask[j] = Window{};
                continue;
            }
            const Window left = first < 0 ? Splat(0xFF) : Load(SlideTable.leftSlide[p] + kWindow - first);
            rowMask[j] = left & RightMask(q, last) & v;
        }
        PeriodicRows<Op>(y1, y2, rowMask);
        return;
    }
    // A bank's first row has no bytes before it: where the boundary before
    // the first byte lies before the row, rows 0 to 3 (each bank's first)
    // start their windows at the first byte instead, and only they (the
    // windows across a boundary took nearly twice as long).
    const int phase = int((reinterpret_cast<uintptr_t>(BankBytes(0)) + uintptr_t(L)) & (kWindow - 1));
    if (phase > L) {
        const int top = y2 < 3 ? y2 : 3;
        if (y1 <= top) NarrowRows<Op>(y1, top, L, n, p, q, 0, value);
        if (y2 <= 3) return;
        y1 = y1 > 4 ? y1 : 4;
    }
    NarrowRows<Op>(y1, y2, L, n, p, q, phase, value);
}

// ---- Circles ------------------------------------------------------------

// The midpoint circle of radius r, stepped as the general routine steps it.
struct Midpoint {
    int a, b, e, ix, iy;
    explicit Midpoint(int r) : a(0), b(r), e(1 - r), ix(1), iy(1 - 2 * r) {}
    void step() {
        ix += 2;
        if (e < 0) {
            iy += 2;
            e += ix;
        } else {
            iy += 4;
            e += iy;
            --b;
        }
        ++a;
    }
};

// Where each row starts, counted from the first byte of the lowest bank:
// one lookup gives a row's bank and offset. Points and spans of a circle
// are addressed from it, with everything else in registers (a byte stored
// through a pointer may, as far as the compiler knows, change anything in
// memory, and a mask or a bank handle kept there would be read again).
constexpr uint16_t LowestBank() {
    uint16_t low = BankSegmentTable[0];
    for (uint16_t s : BankSegmentTable) low = s < low ? s : low;
    return low;
}
inline constexpr uint16_t kLowestBank = LowestBank();

struct RowStarts {
    uint32_t at[kScreenHeight];
};

constexpr RowStarts MakeRowStarts() {
    RowStarts t{};
    for (int y = 0; y < kScreenHeight; ++y)
        t.at[y] = uint32_t(BankSegmentTable[y & 3] - kLowestBank) * 16 + RowOffsetTable[y];
    return t;
}

inline constexpr RowStarts RowStartTable = MakeRowStarts();

inline uint8_t* LowestBankBytes() { return platform::videoBank(kLowestBank).bytes; }

// The pixel mask of x under the pattern, worked out rather than looked up.
NCR_INLINE uint8_t PointMask(int x, uint8_t pattern) {
    static_assert(PixelMaskTable[0] == 0xC0 && PixelMaskTable[1] == 0x30);
    return uint8_t((0xC0u >> ((x & 3) * 2)) & pattern);
}

// The part of the screen a shape may reach: the window mapped to the
// device, cut to the screen; a shape wholly inside it needs no test at all.
struct Visible {
    int x1, y1, x2, y2;
    bool holds(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// The two points cx - d and cx + d of row y, those inside v when Clamped.
template <VideoOp Op, bool Clamped>
NCR_INLINE void PointPair(uint8_t* base, const Visible& v, int cx, int y, int d, uint8_t pattern) {
    if (Clamped && (y < v.y1 || y > v.y2)) return;
    uint8_t* row = base + RowStartTable.at[y];
    const int xr = cx + d, xl = cx - d;
    if (!Clamped || (xr >= v.x1 && xr <= v.x2)) row[xr >> 2] = platform::Combined<Op>(row[xr >> 2], PointMask(xr, pattern));
    if (!Clamped || (xl >= v.x1 && xl <= v.x2)) row[xl >> 2] = platform::Combined<Op>(row[xl >> 2], PointMask(xl, pattern));
}

// The eight points of (a, b), row by row: (+-(a + mx), b + my),
// (+-(b + mx), a + my), (+-(b + mx), -a - my), (+-(a + mx), -b - my).
template <VideoOp Op, bool Clamped>
NCR_INLINE void Eight(uint8_t* base, const Visible& v, int cx, int cy, int a, int b, int mx, int my, uint8_t pattern) {
    PointPair<Op, Clamped>(base, v, cx, cy + b + my, a + mx, pattern);
    PointPair<Op, Clamped>(base, v, cx, cy + a + my, b + mx, pattern);
    PointPair<Op, Clamped>(base, v, cx, cy - a - my, b + mx, pattern);
    PointPair<Op, Clamped>(base, v, cx, cy - b - my, a + mx, pattern);
}

template <VideoOp Op, bool Clamped>
NCR_INLINE void Outline(int cx, int cy, int r, int mx, int my, const Visible& v, uint8_t pattern) {
    uint8_t* const base = LowestBankBytes();
    Midpoint c(r);
    do {
        Eight<Op, Clamped>(base, v, cx, cy, c.a, c.b, mx, my, pattern);
        c.step();
    } while (c.a < c.b);
    if (c.a == c.b) Eight<Op, Clamped>(base, v, cx, cy, c.a, c.b, mx, my, pattern);
}

// One row from x1 to x2 (x1 <= x2), window by window.
template <VideoOp Op>
NCR_INLINE void Span(uint8_t* row, int x1, int x2, Window pattern) {
    const int L = x1 >> 2, R = x2 >> 2, q = x2 & 3;
    uint8_t* p = row + L;
    Window m = LeftMask(x1 & 3);
    int j = R - L;
    for (; j >= kWindow; j -= kWindow, p += kWindow) {
        Store(p, Apply<Op>(Load(p), m & pattern));
        m = Splat(0xFF);
    }
    Store(p, Apply<Op>(Load(p), m & RightMask(q, j) & pattern));
}

// A row pair: rows cy + t and cy - t from cx - s to cx + s, in that order
// (the same row twice when t is 0), cut to v when Clamped. Rows of up to
// 32 bytes, nearly all of them, share one mask.
template <VideoOp Op, bool Clamped>
NCR_INLINE void SpanPair(uint8_t* base, const Visible& v, int cx, int cy, int s, int t, Window pattern) {
    int x1 = cx - s, x2 = cx + s;
    const int yBelow = cy + t, yAbove = cy - t;
    bool below = true, above = true;
    if (Clamped) {
        x1 = x1 > v.x1 ? x1 : v.x1;
        x2 = x2 < v.x2 ? x2 : v.x2;
        if (x1 > x2) return;
        below = yBelow >= v.y1 && yBelow <= v.y2;
        above = yAbove >= v.y1 && yAbove <= v.y2;
    }
    const int L = x1 >> 2, j = (x2 >> 2) - L;
    if (j >= kWindow) {
        if (below) Span<Op>(base + RowStartTable.at[yBelow], x1, x2, pattern);
        if (above) Span<Op>(base + RowStartTable.at[yAbove], x1, x2, pattern);
        return;
    }
    const Window m = LeftMask(x1 & 3) & Load(SlideTable.right[x2 & 3] + kWindow - j) & pattern;
    if (below) {
        uint8_t* p = base + RowStartTable.at[yBelow] + L;
        Store(p, Apply<Op>(Load(p), m));
    }
    if (above) {
        uint8_t* p = base + RowStartTable.at[yAbove] + L;
        Store(p, Apply<Op>(Load(p), m));
    }
}

// The rows of the filled circle, and the last pair's (s, t).
template <VideoOp Op, bool Clamped>
NCR_INLINE void Filled(int cx, int cy, int r, const Visible& v, uint8_t value, int& lastHalf, int& lastRow) {
    uint8_t* const base = LowestBankBytes();
    const Window pattern = Splat(value);
    Midpoint c(r);
    int s, t;
    do {
        SpanPair<Op, Clamped>(base, v, cx, cy, s = c.b, t = c.a, pattern);
        if (c.e >= 0) SpanPair<Op, Clamped>(base, v, cx, cy, s = c.a, t = c.b, pattern);
        c.step();
    } while (c.a < c.b);
    if (c.a == c.b) SpanPair<Op, Clamped>(base, v, cx, cy, s = c.b, t = c.a, pattern);
    lastHalf = s;
    lastRow = t;
}

// At zoom 1 a host point maps to originX + (x - clipX1), cut to 16 bits on
// the way. Where no value on the way leaves 16 bits for a shape reaching
// ex and ey from (cx, cy), that is plain arithmetic, a point is drawn just
// when it maps into the visible part, and the shape is drawn around its
// device centre, cut to that part; otherwise the points and rows take the
// general routines' own arithmetic (the cut shapes below).
struct Placement {
    int cx, cy;  // the device centre, possibly far off the screen
    Visible visible;
    bool inside;  // the whole shape in the visible part
};

bool Place(int16_t hx, int16_t hy, int ex, int ey, Placement& p) {
    const int w = state.clipX2 - state.clipX1, h = state.clipY2 - state.clipY1;
    if (w > 32767 || h > 32767 || state.originX + w > 32767 || state.originY + h > 32767) return false;
    if (hx - ex < -32768 || hx + ex > 32767 || hy - ey < -32768 || hy + ey > 32767) return false;
    p.cx = state.originX + (hx - state.clipX1);
    p.cy = state.originY + (hy - state.clipY1);
    const int ox = state.originX, oy = state.originY;
    p.visible = Visible{ox > 0 ? ox : 0, oy > 0 ? oy : 0, ox + w < kScreenWidth - 1 ? ox + w : kScreenWidth - 1,
                        oy + h < kScreenHeight - 1 ? oy + h : kScreenHeight - 1};
    p.inside = p.visible.holds(p.cx - ex, p.cy - ey) && p.visible.holds(p.cx + ex, p.cy + ey);
    return true;
}

// ---- Circles that cross the window's or the screen's edge, at zoom 1 ------
//
// Every row and point is cut and mapped exactly as the general routines do
// it (a filled circle's rows are Line calls, its outline's points go
// through PlotPenOffset), in the same 16-bit arithmetic, without their
// calls and with the window and the origin in registers.

struct Window16 {
    int16_t x1, y1, x2, y2, originX, originY;
    Window16()
        : x1(state.clipX1), y1(state.clipY1), x2(state.clipX2), y2(state.clipY2), originX(state.originX),
          originY(state.originY) {}
    // MapPoint at zoom 1.
    int16_t mapX(int16_t x) const { return add16(originX, sub16(x, x1)); }
    int16_t mapY(int16_t y) const { return add16(originY, sub16(y, y1)); }
};

// PlotPixel's point.
template <VideoOp Op>
NCR_INLINE void ScreenPoint(uint8_t* base, int16_t x, int16_t y, uint8_t pattern) {
    if (!OnScreen(x, y)) return;
    uint8_t* at = base + RowStartTable.at[y] + (x >> 2);
    *at = platform::Combined<Op>(*at, PointMask(x, pattern));
}

// PlotPenOffset's point pen + (dx, dy).
template <VideoOp Op>
NCR_INLINE void CutPoint(uint8_t* base, const Window16& w, int16_t penX, int16_t penY, int16_t dx, int16_t dy,
                         uint8_t pattern) {
    const int16_t x = add16(penX, dx), y = add16(penY, dy);
    if (x > w.x2 || y > w.y2 || x < w.x1 || y < w.y1) return;
    ScreenPoint<Op>(base, w.mapX(x), w.mapY(y), pattern);
}

template <VideoOp Op>
NCR_INLINE void CutOutline(int16_t cx, int16_t cy, int16_t r, int16_t mx, int16_t my, uint8_t pattern) {
    uint8_t* const base = LowestBankBytes();
    const Window16 w;
    // PlotEight, point by point.
    auto eight = [&](int16_t a, int16_t b) __attribute__((always_inline)) {
        const int16_t na = int16_t(-a), nb = int16_t(-b);
        CutPoint<Op>(base, w, cx, cy, add16(a, mx), add16(b, my), pattern);
        CutPoint<Op>(base, w, cx, cy, add16(b, mx), add16(a, my), pattern);
        CutPoint<Op>(base, w, cx, cy, add16(b, mx), sub16(na, my), pattern);
        CutPoint<Op>(base, w, cx, cy, sub16(nb, mx), sub16(na, my), pattern);
        CutPoint<Op>(base, w, cx, cy, sub16(nb, mx), add16(a, my), pattern);
        CutPoint<Op>(base, w, cx, cy, add16(a, mx), sub16(nb, my), pattern);
        CutPoint<Op>(base, w, cx, cy, sub16(na, mx), sub16(nb, my), pattern);
        CutPoint<Op>(base, w, cx, cy, sub16(na, mx), add16(b, my), pattern);
    };
    Midpoint c(r);
    do {
        eight(int16_t(c.a), int16_t(c.b));
        c.step();
    } while (c.a < c.b);
    if (c.a == c.b) eight(int16_t(c.a), int16_t(c.b));
}

// ClampRun of the line routines: an axis-parallel run [lo, hi] at `at`, cut to the window.
NCR_INLINE bool ClampRun(int16_t at, int16_t atMin, int16_t atMax, int16_t& lo, int16_t& hi, int16_t min, int16_t max) {
    if (at < atMin || at > atMax) return false;
    if (lo > hi) Swap(lo, hi);
    if (lo > max || hi < min) return false;
    if (lo < min) lo = min;
    if (hi > max) hi = max;
    return lo <= hi;
}

// Line(x1, y, x2, y): LineBy's cut of a run, HandOffSolid's map, and
// DrawDeviceLine's cut of a row to the screen.
template <VideoOp Op>
NCR_INLINE void CutRow(uint8_t* base, const Window16& w, int16_t x1, int16_t x2, int16_t y, uint8_t value,
                       Window pattern) {
    int16_t ya = y, yb = y;
    if (sub16(x2, x1) == 0) {
        if (!ClampRun(x1, w.x1, w.x2, ya, yb, w.y1, w.y2)) return;
    } else if (!ClampRun(y, w.y1, w.y2, x1, x2, w.x1, w.x2)) {
        return;
    }
    int16_t ax = w.mapX(x1), bx = w.mapX(x2);
    const int16_t ay = w.mapY(ya), by = w.mapY(yb);
    if (ax == bx && ay == by) return ScreenPoint<Op>(base, ax, ay, value);
    if (ax > bx) Swap(ax, bx);
    if (uint16_t(ay) >= uint16_t(kScreenHeight) || bx < 0 || ax >= kScreenWidth) return;
    if (ax < 0) ax = 0;
    if (bx >= kScreenWidth) bx = kScreenWidth - 1;
    Span<Op>(base + RowStartTable.at[ay], ax, bx, pattern);
}

template <VideoOp Op>
NCR_INLINE void CutFilled(int16_t cx, int16_t cy, int16_t r, uint8_t value) {
    uint8_t* const base = LowestBankBytes();
    const Window16 w;
    const Window pattern = Splat(value);
    int16_t s = 0, t = 0;
    auto pair = [&](int half, int row) __attribute__((always_inline)) {
        s = int16_t(half);
        t = int16_t(row);
        const int16_t x1 = sub16(cx, s), x2 = add16(cx, s);
        CutRow<Op>(base, w, x1, x2, add16(cy, t), value, pattern);
        CutRow<Op>(base, w, x1, x2, sub16(cy, t), value, pattern);
    };
    Midpoint c(r);
    do {
        pair(c.b, c.a);
        if (c.e >= 0) pair(c.a, c.b);
        c.step();
    } while (c.a < c.b);
    if (c.a == c.b) pair(c.b, c.a);
    // Where the last Line left the pen.
    state.penX = add16(cx, s);
    state.penY = sub16(cy, t);
}

// ---- Text -----------------------------------------------------------------
//
// A string of 8x8 glyphs, row by row: the glyphs' bytes of a row side by
// side (two a glyph, in the frame buffer's order), shifted across to the
// first glyph's pixel, and combined a window at a time. Neighbouring
// glyphs share no pixel, so combining their bits together is combining
// each glyph in turn.

// One row of the string from `cells` (two bytes a glyph, zero for eight
// bytes after them), shifted right by t bits (0, 2, 4 or 6) into `line`,
// eight bytes at a time as one big-endian word: 2 * count bytes, one more
// when shifted. Bytes after those in `line` are left as they come.
NCR_INLINE int ShiftedLine(const uint8_t* cells, int count, int t, uint8_t* line) {
    const int bytes = 2 * count + (t != 0);
    uint64_t carry = 0;
    for (int i = 0; i < bytes; i += 8) {
        uint64_t w;
        __builtin_memcpy(&w, cells + i, 8);
        w = __builtin_bswap64(w);
        const uint64_t out = t == 0 ? w : (w >> t) | (carry << (64 - t));
        carry = w;
        w = __builtin_bswap64(out);
        __builtin_memcpy(line + i, &w, 8);
    }
    return bytes;
}

// `bytes` bytes of `line` (readable a window further) combined into the row at p.
template <VideoOp Op>
NCR_INLINE void CombineLine(uint8_t* p, const uint8_t* line, int bytes, Window pattern) {
    for (int w = 0; w < bytes; w += kWindow) {
        const int left = bytes - w;
        const Window m = Load(line + w) & pattern & FirstBytes(left < kWindow ? left : kWindow);
        Store(p + w, Apply<Op>(Load(p + w), m));
    }
}

constexpr int kLongestString = 255;

template <VideoOp Op>
NCR_INLINE void Glyphs(const uint8_t* codes, int count, int x, int y, uint8_t value) {
    uint8_t* const base = LowestBankBytes();
    const Window pattern = Splat(value);
    const int column = x >> 2, t = 2 * (x & 3);
    // The glyphs' cells, row by row, and their bars; a code below the
    // font's first draws nothing, not even its bar.
    constexpr int kRowBytesMost = 2 * kLongestString + 8;
    uint8_t cells[8][kRowBytesMost];
    uint8_t bars[kRowBytesMost];
    static constexpr uint8_t kNoGlyph[kGlyphBytes] = {};
    bool anyBar = false;
    for (int k = 0; k < count; ++k) {
        const uint8_t c = uint8_t(codes[k] & 0x7F);
        const bool drawn = c >= kFirstGlyph;
        const uint8_t* g = drawn ? &GlyphFont.bytes[(c - kFirstGlyph) * kGlyphBytes] : kNoGlyph;
        for (int r = 0; r < 8; ++r) __builtin_memcpy(&cells[r][2 * k], g + 2 * r, 2);
        const bool bar = drawn && (codes[k] & 0x80);
        bars[2 * k] = bars[2 * k + 1] = bar ? 0xFF : 0x00;
        anyBar = anyBar || bar;
    }
    for (int r = 0; r < 8; ++r) __builtin_memset(&cells[r][2 * count], 0, 8);
    __builtin_memset(&bars[2 * count], 0, 8);
    // The line's words reach at most the eighth byte past the row; the
    // window after that, read and masked away, is zero.
    uint8_t line[kRowBytesMost + kWindow];
    Store(line + ((2 * count + 1 + 7) & ~7), Window{});
    for (int r = 0; r < 8; ++r) {
        const int bytes = ShiftedLine(cells[r], count, t, line);
        CombineLine<Op>(base + RowStartTable.at[y - r] + column, line, bytes, pattern);
    }
    // The aligned walk ends one row higher than the shifted one, so its bar
    // lies one row further up; a bar off the screen is left out.
    const int barRow = t == 0 ? y - 10 : y - 9;
    if (!anyBar || barRow < 0) return;
    const int bytes = ShiftedLine(bars, count, t, line);
    CombineLine<Op>(base + RowStartTable.at[barRow] + column, line, bytes, pattern);
}

// ---- Lines ------------------------------------------------------------------

template <VideoOp Op>
NCR_INLINE void CombineAt(uint8_t* at, uint8_t bits) {
    *at = platform::Combined<Op>(*at, bits);
}

// Where the one-step loop steps along the minor axis, without a decision.
// Its count of minor steps before major position i is floor(n / D) with n
// a linear function of i (below 2^19 on the screen) and D twice the major
// length (below 2^10); with M = ceil(2^32 / D), floor(n / D) is exactly
// the high half of n M, since n times D stays below 2^32. n M grows by a
// constant a step, so every pixel's or row's place is one addition from
// the one before: nothing waits on a decision, and no branch guesses one.
NCR_INLINE uint64_t Reciprocal(unsigned d) { return 0xFFFFFFFFu / d + 1; }

// The rows of an x-major line from the left end (dy not 0): row k >= 1
// starts at pixel floor((2dx k + 2dy - dx) / 2dy) of the line, the first
// after the loop's k-th step, and the last row ends at x2. run(row, x, end)
// gets each row's start and its pixels x to end - 1.
// (The high half of first is row 1's start; each step is one row on.)
struct RowSteps {
    int ystep;
    unsigned dx, dy;
    uint64_t step, first;
    NCR_INLINE RowSteps(int x1, int y1, int x2, int y2)
        : ystep(y1 <= y2 ? 1 : -1), dx(unsigned(x2 - x1)), dy(unsigned(y2 > y1 ? y2 - y1 : y1 - y2)) {
        const uint64_t m = Reciprocal(2 * dy);
        step = uint64_t(2 * dx) * m;
        first = (uint64_t(unsigned(x1)) << 32) + uint64_t(dx + 2 * dy) * m;
    }
};

template <class Run>
NCR_INLINE void RowRuns(uint8_t* base, int x1, int y1, int x2, int y2, Run run) {
    const RowSteps l(x1, y1, x2, y2);
    uint64_t next = l.first;
    unsigned x = unsigned(x1);
    const uint32_t* row = &RowStartTable.at[y1];
    for (unsigned rows = l.dy; rows > 0; --rows, row += l.ystep) {
        const unsigned end = unsigned(next >> 32);
        next += l.step;
        run(base + *row, x, end);
        x = end;
    }
    run(base + *row, x, unsigned(x2) + 1);
}

// A shallow x-major line (longer runs): each row's run is one window
// under its mask, so that no branch depends on how many bytes it covers.
template <VideoOp Op>
NCR_INLINE void ShallowRuns(uint8_t* base, int x1, int y1, int x2, int y2, uint8_t value) {
    const Window pattern = Splat(value);
    RowRuns(base, x1, y1, x2, y2, [&](uint8_t* row, unsigned x, unsigned end) __attribute__((always_inline)) {
        Span<Op>(row, int(x), int(end) - 1, pattern);
    });
}

// Pixels first to first + n - 1 (first in 0..3, first + n at most 32) of
// eight bytes, as a little-endian 64-bit mask.
// ([n][first]: a row's entry is one scaled index from its two values.)
struct RunMasks {
    uint64_t at[32][4];  // [n][first]
};

constexpr RunMasks MakeRunMasks() {
    RunMasks t{};
    for (int first = 0; first < 4; ++first) {
        for (int n = 1; n < 32 && first + n <= 32; ++n) {
            uint64_t m = 0;
            for (int i = first; i < first + n; ++i) m |= uint64_t(PixelMaskTable[i & 3]) << (8 * (i >> 2));
            t.at[n][first] = m;
        }
    }
    return t;
}

inline constexpr RunMasks RunMaskTable = MakeRunMasks();
static_assert(kLongestWordRun + 3 <= 32);

// 2 a + (lo < below): the comparison's borrow goes into the doubling's
// addition, one instruction where the compiler takes three.
NCR_INLINE uintptr_t TwicePlusBelow(uintptr_t a, uint32_t lo, uint32_t below) {
#if defined(__x86_64__)
    asm("cmpl %[below], %[lo]\n\tadcq %[a], %[a]" : [a] "+r"(a) : [lo] "r"(lo), [below] "r"(below) : "cc");
    return a;
#else
    return 2 * a + (lo < below);
#endif
}

// An x-major line whose rows hold runs of at most kLongestWordRun pixels:
// each row's run lies in eight bytes and is combined as one 64-bit word.
// (The bytes after a row's last byte are the first of the bank's next row,
// or lie past the bank's 16,000: written back as they were.) Lines of runs
// of one or two pixels (dx below 2 dy, the slopes nearest 45 degrees)
// combine two bytes a row: as eight-byte words they took up to 1.25 times
// as long. (On the shallower slopes two- and four-byte words were slower
// than eight.)
//
// The rows go a bank at a time, as RowRuns' rows k >= 1 (from pixel first
// + (k - 1) step to first + k step, the high halves): neighbouring rows lie
// 8 KB apart, at the same place of their 4 KB pages, where the processor
// takes a row's load to depend on the store just before it; rows four
// apart lie 160 bytes apart in one bank. Within a bank one sum holds both
// the row and the run's first pixel (640 pixels a row), and a run is the
// step's whole pixels and one more where the fractions carry, so its mask
// comes from a table of eight made for the line, indexed by its first
// pixel in the byte and the carry.
template <VideoOp Op>
NCR_INLINE void WordRuns(uint8_t* base, int x1, int y1, int x2, int y2, uint8_t value) {
    const RowSteps l(x1, y1, x2, y2);
    const int ystep = l.ystep;
    const unsigned dx = l.dx, dy = l.dy;
    const uint64_t step = l.step, first = l.first;
    const uint32_t* const rows = &RowStartTable.at[y1];
    const uint64_t pattern = value * 0x0101010101010101ull;
    auto draw = [&]<class Word>() __attribute__((always_inline)) {
        auto combine = [](uint8_t* at, Word mask) __attribute__((always_inline)) {
            Word v;
            __builtin_memcpy(&v, at, sizeof v);
            v = platform::Combined<Op>(v, mask);
            __builtin_memcpy(at, &v, sizeof v);
        };
        auto run = [&](uint8_t* row, unsigned x, unsigned end) __attribute__((always_inline)) {
            combine(row + (x >> 2), Word(RunMaskTable.at[end - x][x & 3] & pattern));
        };
        run(base + rows[0], unsigned(x1), unsigned(first >> 32));
        // A run carries where its first pixel's fraction is at least
        // -fraction; with a whole step none does, and every run is whole.
        const unsigned whole = unsigned(step >> 32);
        const uint32_t below = 0u - uint32_t(step);
        Word masks[8];  // [2 first + (no carry)]
        for (int a = 0; a < 4; ++a) {
            masks[2 * a] = Word(RunMaskTable.at[whole + (below != 0)][a] & pattern);
            masks[2 * a + 1] = Word(RunMaskTable.at[whole][a] & pattern);
        }
        // From a row to the one four on, at four steps, in pixels of the
        // bank's bytes (the sum's high half).
        const uint64_t down = 4 * step + (uint64_t(4 * kRowBytes * ystep) << 32);
        for (unsigned k = 1; k <= 4 && k < dy; ++k) {
            uint64_t at = first + uint64_t(k - 1) * step + (uint64_t(4 * rows[int(k) * ystep]) << 32);
            for (unsigned left = (dy - 1 - k) / 4 + 1; left > 0; --left, at += down) {
                const uintptr_t i = TwicePlusBelow(uintptr_t(at >> 32) & 3, uint32_t(at), below);
                combine(base + (at >> 34), masks[i]);
            }
        }
        run(base + rows[int(dy) * ystep], unsigned((first + uint64_t(dy - 1) * step) >> 32), unsigned(x2) + 1);
    };
    if (dx < 2 * dy) draw.template operator()<uint16_t>();
    else draw.template operator()<uint64_t>();
}

// A y-major line from the upper end (dx < dy, dx not 0): pixel i lies
// floor((2dx i + dy - 1) / 2dy) columns from x1. Where x falls, the sum
// kept is x1 2^32 + 2^32 - 1 - n M, whose high half is x1 - floor(n M /
// 2^32). A bank at a time, as WordRuns goes.
template <VideoOp Op>
NCR_INLINE void SteepPixels(uint8_t* base, int x1, int y1, int x2, int y2, uint8_t value) {
    const unsigned dy = unsigned(y2 - y1), dx = unsigned(x2 > x1 ? x2 - x1 : x1 - x2);
    const uint64_t m = Reciprocal(2 * dy);
    uint64_t at = uint64_t(unsigned(x1)) << 32, step = uint64_t(2 * dx) * m;
    if (x2 >= x1) {
        at += uint64_t(dy - 1) * m;
    } else {
        at += 0xFFFFFFFFu - uint64_t(dy - 1) * m;
        step = 0 - step;
    }
    uint8_t masks[4];
    for (int p = 0; p < 4; ++p) masks[p] = uint8_t(PixelMaskTable[p] & value);
    const uint64_t fourSteps = 4 * step;
    for (unsigned k = 0; k < 4 && k <= dy; ++k) {
        uint64_t sum = at + k * step;
        uint8_t* row = base + RowStartTable.at[y1 + int(k)];
        for (unsigned left = (dy - k) / 4 + 1; left > 0; --left, row += kRowBytes, sum += fourSteps) {
            const unsigned x = unsigned(sum >> 32);
            CombineAt<Op>(row + (x >> 2), masks[x & 3]);
        }
    }
}

}  // namespace

// x86-64 builds carry an AVX2 clone chosen at load time; other targets
// (the WebAssembly playground) take the plain one.
#if defined(__x86_64__)
#define NCR_BOTH_PROCESSORS __attribute__((target_clones("avx2", "default")))
#else
#define NCR_BOTH_PROCESSORS
#endif

NCR_BOTH_PROCESSORS void FillRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    const uint8_t pattern = color.colorPattern;
    if (color.combineOp == CombineOp::Xor) Rect<VideoOp::Xor>(x1, y1, x2, y2, pattern);
    else Rect<VideoOp::Or>(x1, y1, x2, y2, pattern);
}

NCR_BOTH_PROCESSORS void ClearRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    Rect<VideoOp::And>(x1, y1, x2, y2, 0);
}

NCR_BOTH_PROCESSORS void InvertRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    Rect<VideoOp::Xor>(x1, y1, x2, y2, 0xFF);
}

namespace {

NCR_BOTH_PROCESSORS void PlacedOutline(const Placement& p, int r, int mx, int my) {
    const uint8_t pattern = color.colorPattern;
    auto draw = [&]<VideoOp Op>() __attribute__((always_inline)) {
        if (p.inside) Outline<Op, false>(p.cx, p.cy, r, mx, my, p.visible, pattern);
        else Outline<Op, true>(p.cx, p.cy, r, mx, my, p.visible, pattern);
    };
    if (color.combineOp == CombineOp::Xor) draw.template operator()<VideoOp::Xor>();
    else draw.template operator()<VideoOp::Or>();
}

NCR_BOTH_PROCESSORS void PlacedFilled(const Placement& p, int r, int& lastHalf, int& lastRow) {
    const uint8_t pattern = color.colorPattern;
    auto draw = [&]<VideoOp Op>() __attribute__((always_inline)) {
        if (p.inside) Filled<Op, false>(p.cx, p.cy, r, p.visible, pattern, lastHalf, lastRow);
        else Filled<Op, true>(p.cx, p.cy, r, p.visible, pattern, lastHalf, lastRow);
    };
    if (color.combineOp == CombineOp::Xor) draw.template operator()<VideoOp::Xor>();
    else draw.template operator()<VideoOp::Or>();
}

NCR_BOTH_PROCESSORS void CutCircleOutline(int16_t cx, int16_t cy, int16_t r, int16_t mx, int16_t my) {
    const uint8_t pattern = color.colorPattern;
    if (color.combineOp == CombineOp::Xor) CutOutline<VideoOp::Xor>(cx, cy, r, mx, my, pattern);
    else CutOutline<VideoOp::Or>(cx, cy, r, mx, my, pattern);
}

NCR_BOTH_PROCESSORS void CutFilledCircle(int16_t cx, int16_t cy, int16_t r) {
    const uint8_t pattern = color.colorPattern;
    if (color.combineOp == CombineOp::Xor) CutFilled<VideoOp::Xor>(cx, cy, r, pattern);
    else CutFilled<VideoOp::Or>(cx, cy, r, pattern);
}

}  // namespace

// A line's ends put in order (the upper one first where TopFirst, else the
// left one), then its loop in the current mode.
template <bool TopFirst, class Loop>
NCR_INLINE void InOrder(int16_t x1, int16_t y1, int16_t x2, int16_t y2, Loop loop) {
    if (TopFirst ? y1 > y2 : x1 > x2) {
        Swap(x1, x2);
        Swap(y1, y2);
    }
    uint8_t* const base = LowestBankBytes();
    const uint8_t pattern = color.colorPattern;
    if (color.combineOp == CombineOp::Xor) loop.template operator()<VideoOp::Xor>(base, x1, y1, x2, y2, pattern);
    else loop.template operator()<VideoOp::Or>(base, x1, y1, x2, y2, pattern);
}

NCR_BOTH_PROCESSORS void ShallowLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    InOrder<false>(x1, y1, x2, y2, []<VideoOp Op>(auto... a) __attribute__((always_inline)) { ShallowRuns<Op>(a...); });
}

void RowWordLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    InOrder<false>(x1, y1, x2, y2, []<VideoOp Op>(auto... a) __attribute__((always_inline)) { WordRuns<Op>(a...); });
}

void SteepLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    InOrder<true>(x1, y1, x2, y2, []<VideoOp Op>(auto... a) __attribute__((always_inline)) { SteepPixels<Op>(a...); });
}

NCR_BOTH_PROCESSORS void GlyphString(const uint8_t* codes, int16_t count, int16_t x, int16_t y) {
    const uint8_t pattern = color.colorPattern;
    if (color.combineOp == CombineOp::Xor) Glyphs<VideoOp::Xor>(codes, count, x, y, pattern);
    else Glyphs<VideoOp::Or>(codes, count, x, y, pattern);
}

bool CircleOutline(int16_t cx, int16_t cy, int16_t r, int16_t mx, int16_t my) {
    if (state.zoom != 1 || r > kLargestCutRadius) return false;
    Placement p;
    if (Place(cx, cy, r + mx, r + my, p)) PlacedOutline(p, r, mx, my);
    else CutCircleOutline(cx, cy, r, mx, my);
    return true;
}

bool FilledCircle(int16_t cx, int16_t cy, int16_t r) {
    if (state.zoom != 1 || r > kLargestCutRadius) return false;
    Placement p;
    if (!Place(cx, cy, r, r, p)) {
        CutFilledCircle(cx, cy, r);
        return true;
    }
    int half, row;
    PlacedFilled(p, r, half, row);
    // Where the last row pair's upper line ends.
    state.penX = add16(cx, int16_t(half));
    state.penY = sub16(cy, int16_t(row));
    return true;
}

#undef NCR_BOTH_PROCESSORS
#undef NCR_INLINE

}  // namespace ncr::direct
