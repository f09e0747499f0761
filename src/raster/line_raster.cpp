// Device-level points and one-pixel lines in the current colour and mode.
// Each routine decides once per call whether its whole shape is on the
// screen; only shapes that are not take the path that tests every pixel.
#include "raster/line_raster.h"

#include "raster/direct.h"
#include "raster/frame_buffer.h"
#include "state/mapping.h"
#include "state/wrap16.h"

namespace ncr {
namespace {

// Combines bits into the byte that holds pixel (x, y), in the bank of row y.
template <VideoOp Op>
inline void PutByte(VideoBank bank, int16_t x, int16_t y, uint8_t bits) {
    videoPut8<Op>(bank, uint16_t(RowOffset(y) + (uint16_t(x) >> 2)), bits);
}

template <VideoOp Op, bool Checked>
inline void PutPixel(VideoBank bank, int16_t x, int16_t y, uint8_t pattern) {
    if (Checked && !OnScreen(x, y)) return;
    PutByte<Op>(bank, x, y, uint8_t(PixelMaskTable[x & 3] & pattern));
}

// One row from x1 to x2 (x1 <= x2, on screen): masked edges, whole bytes between.
template <VideoOp Op>
void Span(int16_t x1, int16_t x2, int16_t y, uint8_t pattern) {
    if constexpr (platform::kRasterLoops == platform::RasterLoops::Binding) {
        platform::videoRows<Op>(x1, x2, y, 1, pattern);
        return;
    }
    ScreenAddress a = PixelAddress(uint16_t(x1), uint16_t(y));
    int p = x1 & 3;
    int n = x2 - x1;
    if (p != 0) {
        if (p + n <= 3) {
            uint8_t mask = uint8_t(LeftEdgeMaskTable[p] & RightEdgeMaskTable[p + n]);
            videoPut8<Op>(a.video, a.offset, uint8_t(mask & pattern));
            return;
        }
        videoPut8<Op>(a.video, a.offset, uint8_t(LeftEdgeMaskTable[p] & pattern));
        a.offset = uint16_t(a.offset + 1);
        n = x2 - (x1 - p + 4);
    }
    videoRun8<Op>(a.video, a.offset, pattern, uint16_t(n >> 2));
    a.offset = uint16_t(a.offset + (n >> 2));
    videoPut8<Op>(a.video, a.offset, uint8_t(RightEdgeMaskTable[n & 3] & pattern));
}

template <VideoOp Op>
void Column(int16_t x, int16_t y1, int16_t y2, uint8_t pattern) {
    ScreenAddress a = PixelAddress(uint16_t(x), uint16_t(y1));
    uint8_t bits = uint8_t(PixelMaskTable[x & 3] & pattern);
    for (int rows = y2 - y1 + 1; rows > 0; --rows) {
        videoPut8<Op>(a.video, a.offset, bits);
        StepRowDown(a);
    }
}

// 45 degrees, drawn from the upper end (y1 < y2); the address steps by rows and bytes.
template <VideoOp Op>
void Diagonal(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t pattern) {
    ScreenAddress a = PixelAddress(uint16_t(x1), uint16_t(y1));
    int step = x2 > x1 ? 1 : -1;
    int p = x1 & 3;
    for (int rows = y2 - y1 + 1; rows > 0; --rows) {
        videoPut8<Op>(a.video, a.offset, uint8_t(PixelMaskTable[p] & pattern));
        StepRowDown(a);
        p += step;
        if (p == 4) {
            p = 0;
            a.offset = uint16_t(a.offset + 1);
        } else if (p < 0) {
            p = 3;
            a.offset = uint16_t(a.offset - 1);
        }
    }
}

// The one-step Bresenham loops, for dashed lines and for lines partly off
// the screen. Where the binding carries the tuned loops (kRasterLoops),
// solid lines on the screen take the faster loops below, which draw the
// same pixels; where it has loops of its own, lines on the screen go there;
// otherwise they come here too. `dash` is null for solid lines; otherwise
// the pattern byte of every position is taken from it in turn.
template <VideoOp Op, bool Checked, bool Dashed>
void XMajor(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t pattern, const uint8_t* dash) {
    if (x1 > x2) {
        Swap(x1, x2);
        Swap(y1, y2);
    }
    int32_t dx = int32_t(x2) - x1;
    int32_t dy = Abs32(int32_t(y2) - y1);
    int32_t incS = 2 * dy, d = 2 * dy - dx, incD = 2 * dy - 2 * dx;
    int16_t ystep = y1 <= y2 ? 1 : -1;
    int16_t x = x1, y = y1;
    if (Checked) {
        for (unsigned i = 0;; ++i) {
            PutPixel<Op, true>(RowBank(y), x, y, Dashed ? uint8_t(dash[i & 3] & pattern) : pattern);
            if (x == x2) break;
            x = int16_t(x + 1);
            if (d > 0) {
                y = int16_t(y + ystep);
                d += incD;
            } else {
                d += incS;
            }
        }
        return;
    }
    // The pixels of a run that share a byte are gathered and combined into it
    // once, when the run steps to another row or leaves the byte: combining
    // each pixel on its own makes every pixel wait for the write before it.
    uint8_t bits = 0;
    for (unsigned i = 0;; ++i) {
        bits = uint8_t(bits | (PixelMaskTable[x & 3] & (Dashed ? dash[i & 3] : 0xFF)));
        if (x == x2) break;
        if (d > 0) {
            PutByte<Op>(RowBank(y), x, y, uint8_t(bits & pattern));
            bits = 0;
            y = int16_t(y + ystep);
            d += incD;
        } else {
            if ((x & 3) == 3) {
                PutByte<Op>(RowBank(y), x, y, uint8_t(bits & pattern));
                bits = 0;
            }
            d += incS;
        }
        x = int16_t(x + 1);
    }
    PutByte<Op>(RowBank(y), x, y, uint8_t(bits & pattern));
}

// Short solid lines on the screen (at most 16 pixels along the major axis):
// whether the minor coordinate steps after pixel i is bit i of a table entry
// made by the one-step loop itself, so no pixel waits for a decision and no
// branch guesses one. The pixels of a byte are combined one at a time.
struct ShortSteps {
    uint16_t mask[16][16];  // [major length][minor length]
};

constexpr ShortSteps MakeShortSteps() {
    ShortSteps t{};
    for (int major = 1; major < 16; ++major) {
        for (int minor = 0; minor <= major; ++minor) {
            int d = 2 * minor - major;
            uint16_t mask = 0;
            for (int i = 0; i < major; ++i) {
                if (d > 0) {
                    mask = uint16_t(mask | (1u << i));
                    d += 2 * minor - 2 * major;
                } else {
                    d += 2 * minor;
                }
            }
            t.mask[major][minor] = mask;
        }
    }
    return t;
}

constexpr ShortSteps ShortStepTable = MakeShortSteps();
constexpr int32_t kShortMajor = 15;

template <VideoOp Op, bool XMajorLine>
void ShortLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t pattern) {
    const VideoBanks banks;
    uint8_t masks[4];
    for (int p = 0; p < 4; ++p) masks[p] = uint8_t(PixelMaskTable[p] & pattern);
    ExchangeIf(XMajorLine ? x1 > x2 : y1 > y2, x1, y1, x2, y2);
    int16_t dx = int16_t(Abs32(int32_t(x2) - x1)), dy = int16_t(Abs32(int32_t(y2) - y1));
    int16_t major = XMajorLine ? dx : dy;
    unsigned steps = ShortStepTable.mask[major][XMajorLine ? dy : dx];
    int16_t minorStep = XMajorLine ? (y1 <= y2 ? 1 : -1) : (x1 <= x2 ? 1 : -1);
    // Both ends lie on the screen: x and y stay in 0..639 and 0..399.
    unsigned x = unsigned(x1), y = unsigned(y1);
    for (int i = 0; i <= major; ++i) {
        videoPut8<Op>(banks[y & 3], uint16_t(RowOffsetTable.entry[y] + (x >> 2)), masks[x & 3]);
        const unsigned across = unsigned(minorStep) & -(steps & 1);
        steps >>= 1;
        if (XMajorLine) {
            x += 1;
            y += across;
        } else {
            y += 1;
            x += across;
        }
    }
}

// Every pixel of a y-major line lies on a row of its own, so each is combined at once.
template <VideoOp Op, bool Checked, bool Dashed>
void YMajor(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t pattern, const uint8_t* dash) {
    if (y1 > y2) {
        Swap(x1, x2);
        Swap(y1, y2);
    }
    int32_t dy = int32_t(y2) - y1;
    int32_t dx = Abs32(int32_t(x2) - x1);
    int32_t incS = 2 * dx, d = 2 * dx - dy, incD = 2 * dx - 2 * dy;
    int16_t xstep = x1 <= x2 ? 1 : -1;
    int16_t x = x1, y = y1;
    for (unsigned i = 0;; ++i) {
        PutPixel<Op, Checked>(RowBank(y), x, y, Dashed ? uint8_t(dash[i & 3] & pattern) : pattern);
        if (y == y2) break;
        y = int16_t(y + 1);
        if (d > 0) {
            x = int16_t(x + xstep);
            d += incD;
        } else {
            d += incS;
        }
    }
}

template <VideoOp Op, bool Dashed>
void Bresenham(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t pattern, const uint8_t* dash,
               bool xMajor) {
    bool checked = !OnScreen(x1, y1) || !OnScreen(x2, y2);
    if (checked) {
        if (xMajor) XMajor<Op, true, Dashed>(x1, y1, x2, y2, pattern, dash);
        else YMajor<Op, true, Dashed>(x1, y1, x2, y2, pattern, dash);
    } else {
        if (xMajor) XMajor<Op, false, Dashed>(x1, y1, x2, y2, pattern, dash);
        else YMajor<Op, false, Dashed>(x1, y1, x2, y2, pattern, dash);
    }
}

constexpr uint8_t DashPattern[4] = {0xFF, 0xFF, 0x00, 0x00};

constexpr bool kBindingLines = platform::kRasterLoops == platform::RasterLoops::Binding;
// The native binding's loops for lines on the screen (DrawScreenLine).
constexpr bool kNativeLines = platform::kDirectShapes && platform::kRasterLoops == platform::RasterLoops::Tuned;

// The image keeps one dot loop for both modes, built for size: each dot's
// byte ANDed with all ones (XOR) or with the dot's complement (OR), then
// XORed with the dot.
[[gnu::optimize("Os")]] void BindingDotGrid(int16_t x0, int16_t y0, int16_t step, int16_t columns, int16_t rows) {
    const uint8_t pattern = color.colorPattern;
    const uint8_t all = color.combineOp == CombineOp::Xor ? uint8_t(0xFF) : uint8_t(0);
    int16_t y = y0;
    for (int16_t j = 0; j < rows; ++j, y = int16_t(y + step)) {
        const VideoBank bank = RowBank(y);
        const uint16_t row = RowOffset(y);
        int16_t x = x0;
        for (int16_t i = 0; i < columns; ++i, x = int16_t(x + step)) {
            const uint16_t offset = uint16_t(row + (uint16_t(x) >> 2));
            const uint8_t bits = uint8_t(PixelMaskTable[x & 3] & pattern);
            videoPut8<VideoOp::And>(bank, offset, uint8_t(~bits | all));
            videoPut8<VideoOp::Xor>(bank, offset, bits);
        }
    }
}

}  // namespace

void PlotPixel(int16_t x, int16_t y) {
    if (!OnScreen(x, y)) return;
    uint8_t pattern = color.colorPattern;
    WithCombine([&]<VideoOp Op>() { PutPixel<Op, false>(RowBank(y), x, y, pattern); });
}

void PlotDotGrid(int16_t x0, int16_t y0, int16_t step, int16_t columns, int16_t rows) {
    uint8_t pattern = color.colorPattern;
    if constexpr (kBindingLines) return BindingDotGrid(x0, y0, step, columns, rows);
    WithCombine([&]<VideoOp Op>() {
        int16_t y = y0;
        for (int16_t j = 0; j < rows; ++j, y = int16_t(y + step)) {
            VideoBank bank = RowBank(y);
            int16_t x = x0;
            for (int16_t i = 0; i < columns; ++i, x = int16_t(x + step))
                PutPixel<Op, false>(bank, x, y, pattern);
        }
    });
}

void PlotPenOffset(int16_t dx, int16_t dy) {
    int16_t x = add16(state.penX, dx);
    int16_t y = add16(state.penY, dy);
    if (x > state.clipX2 || y > state.clipY2) return;
    if (x < state.clipX1 || y < state.clipY1) return;
    DevicePoint p = MapPoint(x, y);
    PlotPixel(p.x, p.y);
}

// A line with both ends on the screen, natively, other than a short one:
// each kind is told apart once, and goes straight to its loop.
template <VideoOp Op>
[[gnu::noinline]] void OnScreenLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t pattern) {
    const int32_t dx = Abs32(int32_t(x2) - x1), dy = Abs32(int32_t(y2) - y1);
    if (dy == 0) {
        if (x1 > x2) Swap(x1, x2);
        Span<Op>(x1, x2, y1, pattern);
    } else if (dx == 0) {
        if (y1 > y2) Swap(y1, y2);
        Column<Op>(x1, y1, y2, pattern);
    } else if (dx < dy) {
        direct::SteepLine(x1, y1, x2, y2);
    } else if (dx < direct::kLongestWordRun * dy) {
        direct::RowWordLine(x1, y1, x2, y2);
    } else {
        direct::ShallowLine(x1, y1, x2, y2);
    }
}

void DrawDeviceLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    uint8_t pattern = color.colorPattern;
    if constexpr (kNativeLines) {
        if (OnScreen(x1, y1) && OnScreen(x2, y2)) return DrawScreenLine(x1, y1, x2, y2);
    }
    if (y1 == y2) {
        if (x1 > x2) Swap(x1, x2);
        // A run is cut to the screen without changing which pixels it covers.
        if (uint16_t(y1) >= uint16_t(kScreenHeight) || x2 < 0 || x1 >= kScreenWidth) return;
        if (x1 < 0) x1 = 0;
        if (x2 >= kScreenWidth) x2 = kScreenWidth - 1;
        WithCombine([&]<VideoOp Op>() { Span<Op>(x1, x2, y1, pattern); });
        return;
    }
    if (x1 == x2) {
        if (y1 > y2) Swap(y1, y2);
        if (uint16_t(x1) >= uint16_t(kScreenWidth) || y2 < 0 || y1 >= kScreenHeight) return;
        if (y1 < 0) y1 = 0;
        if (y2 >= kScreenHeight) y2 = kScreenHeight - 1;
        if constexpr (!kBindingLines) {
            WithCombine([&]<VideoOp Op>() { Column<Op>(x1, y1, y2, pattern); });
            return;
        }
    }
    // The binding's loops take diagonals and lines off the screen as they come.
    if constexpr (kBindingLines) {
        WithCombine([&]<VideoOp Op>() { platform::videoLine<Op, false>(x1, y1, x2, y2, pattern); });
        return;
    }
    int32_t dx = Abs32(int32_t(x2) - x1);
    int32_t dy = Abs32(int32_t(y2) - y1);
    if (dx == dy && OnScreen(x1, y1) && OnScreen(x2, y2)) {
        if constexpr (platform::kDirectShapes) return direct::RowWordLine(x1, y1, x2, y2);
        if (y2 < y1) {
            Swap(x1, x2);
            Swap(y1, y2);
        }
        WithCombine([&]<VideoOp Op>() { Diagonal<Op>(x1, y1, x2, y2, pattern); });
        return;
    }
    // Off-screen diagonals go through the tested loop, which draws the same pixels.
    WithCombine([&]<VideoOp Op>() { Bresenham<Op, false>(x1, y1, x2, y2, pattern, nullptr, dx >= dy); });
}

// Natively, lines on the screen are told apart once, short ones first, and
// each goes to its loop in tail position, so that nothing is saved for the
// rest. The image calls none of it, and its link drops it.
void DrawScreenLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if constexpr (kNativeLines) {
        const uint8_t pattern = color.colorPattern;
        const int32_t dx = Abs32(int32_t(x2) - x1), dy = Abs32(int32_t(y2) - y1);
        const bool xorMode = color.combineOp == CombineOp::Xor;
        if (dx <= kShortMajor && dy <= kShortMajor && dx != dy) {
            if (dx > dy) {
                if (xorMode) return ShortLine<VideoOp::Xor, true>(x1, y1, x2, y2, pattern);
                return ShortLine<VideoOp::Or, true>(x1, y1, x2, y2, pattern);
            }
            if (xorMode) return ShortLine<VideoOp::Xor, false>(x1, y1, x2, y2, pattern);
            return ShortLine<VideoOp::Or, false>(x1, y1, x2, y2, pattern);
        }
        if (xorMode) return OnScreenLine<VideoOp::Xor>(x1, y1, x2, y2, pattern);
        return OnScreenLine<VideoOp::Or>(x1, y1, x2, y2, pattern);
    } else {
        DrawDeviceLine(x1, y1, x2, y2);
    }
}

void DrawDashedDeviceLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    uint8_t pattern = color.colorPattern;
    if constexpr (kBindingLines) {
        WithCombine([&]<VideoOp Op>() { platform::videoLine<Op, true>(x1, y1, x2, y2, pattern); });
        return;
    }
    int32_t dx = Abs32(int32_t(x2) - x1);
    int32_t dy = Abs32(int32_t(y2) - y1);
    WithCombine([&]<VideoOp Op>() { Bresenham<Op, true>(x1, y1, x2, y2, pattern, DashPattern, dx >= dy); });
}

}  // namespace ncr
