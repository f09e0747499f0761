// Wide lines through WideLine and WideLineBy: widths and modes, the offset
// vector, the three fills (rectangle, parallel lines, scan fill), the scan
// fill's rows and columns against a point-by-point fill, zoom 2, and the
// memory a call may touch.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frame/operations.h"
#include "geometry/scan_fill.h"
#include "geometry/wide_line.h"
#include "raster/line_raster.h"
#include "state/driver_state.h"
#include "state/mapping.h"
#include "support.h"

using ncr::test::Driver;
using ncr::test::picture;

namespace {

const std::string kScreen = "Open 4\nSetClipWindow 0 0 639 399\n";
const std::string kZoom2 = "Open 4\nSetZoom 2\nSetClipWindow 0 0 1279 799\n";

std::vector<uint8_t> banksAfter(const std::string& script) {
    Driver d;
    d.run(script);
    return d.banks();
}

struct SameAs {
    const char* name;
    std::string wide;    // a wide line call
    std::string plain;   // the same pixels drawn another way
};

class WideLineSameAs : public ::testing::TestWithParam<SameAs> {};

TEST_P(WideLineSameAs, Draws) {
    const SameAs& c = GetParam();
    EXPECT_EQ(banksAfter(kScreen + c.wide), banksAfter(kScreen + c.plain)) << c.wide;
}

INSTANTIATE_TEST_SUITE_P(
    WideLine, WideLineSameAs,
    ::testing::Values(
        SameAs{"HorizontalFillIsARectangle", "WideLine 10 50 100 50 5 1\n", "FillRect 10 48 100 52\n"},
        SameAs{"RightToLeftIsTheSameRectangle", "WideLine 100 50 10 50 5 1\n", "FillRect 10 48 100 52\n"},
        SameAs{"VerticalFill", "WideLine 60 90 60 20 4 1\n", "FillRect 58 20 62 90\n"},
        SameAs{"WidthZeroActsAsOne", "WideLine 10 50 100 50 0 1\n", "Line 10 50 100 50\n"},
        SameAs{"WidthTwoActsAsThreeWithoutCaps", "WideLine 10 50 100 50 2 2\n", "FillRect 10 49 100 51\n"},
        SameAs{"WidthFourHasCapsOfRadiusTwo", "WideLine 10 50 100 50 4 2\n",
               "FillRect 10 48 100 52\nEllipse 100 50 2 2 1\nEllipse 10 50 2 2 1\n"},
        SameAs{"ModeHighByteIsIgnored", "WideLine 10 50 100 50 4 258\n", "WideLine 10 50 100 50 4 2\n"},
        SameAs{"ModeHighByteOverOutline", "WideLine 10 50 100 80 9 256\n", "WideLine 10 50 100 80 9 0\n"},
        SameAs{"AnyOtherModeFillsWithoutCaps", "WideLine 10 50 100 80 9 7\n", "WideLine 10 50 100 80 9 1\n"},
        SameAs{"ZeroLengthOutlineIsAVerticalBar", "WideLine 40 40 40 40 7 0\n", "Line 40 37 40 43\n"},
        SameAs{"ZeroLengthFillIsAVerticalBar", "WideLine 40 40 40 40 7 1\n", "Line 40 37 40 43\n"},
        SameAs{"ZeroLengthWithCaps", "WideLine 40 40 40 40 7 2\n",
               "Line 40 37 40 43\nEllipse 40 40 3 3 1\nEllipse 40 40 3 3 1\n"},
        // Direction (3, 4), width 5: length 5, offset (2, -1).
        SameAs{"GeneralOutlineCorners", "WideLine 100 100 130 140 5 0\n",
               "Line 102 99 98 101\nLine 102 99 132 139\nLine 128 141 98 101\nLine 128 141 132 139\n"},
        // Direction (10, 10), width 5: 5 * 7071 + 5000 gives 4, halved to an offset (2, -2).
        SameAs{"DiagonalOutlineCorners", "WideLine 100 100 110 110 5 0\n",
               "Line 102 98 98 102\nLine 102 98 112 108\nLine 108 112 98 102\nLine 108 112 112 108\n"},
        SameAs{"DiagonalFillIsParallelLines", "WideLine 100 100 110 110 5 1\n",
               "Line 98 101 109 112\nLine 98 102 108 112\nLine 101 98 112 109\nLine 102 98 112 108\n"
               "Line 99 100 110 111\nLine 99 101 109 111\nLine 100 99 111 110\nLine 101 99 111 109\n"
               "Line 100 100 110 110\n"},
        // The centre line drawn five times is inverted once.
        SameAs{"ThinDiagonalInXor", "SetXorMode\nWideLine 100 100 140 60 1 1\n", "SetXorMode\nLine 100 100 140 60\n"},
        SameAs{"WideLineByStartsAtThePen", "MoveTo 100 100\nWideLineBy 40 -70 9 2\n",
               "WideLine 100 100 140 30 9 2\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WideLine, GeneralSlopeScanFill) {
    Driver d;
    d.run(kScreen + "WideLine 10 10 22 14 5 1\n");
    // Length 12, offset (1, -2): corners (11, 8), (9, 12), (23, 12), (21, 16).
    EXPECT_EQ(d.region(8, 7, 17, 10), picture({".................",
                                               "...33............",
                                               "...33333.........",
                                               "..333333333......",
                                               "..333333333333...",
                                               ".333333333333333.",
                                               "...3333333333333.",
                                               "......333333333..",
                                               ".........333333..",
                                               "............33..."}));
    EXPECT_EQ(ncr::state.penX, 22);
    EXPECT_EQ(ncr::state.penY, 14);
}

TEST(WideLine, LengthBySquareRoot) {
    struct Case {
        int16_t dx, dy;
        uint16_t length;
    };
    const Case cases[] = {{3, 4, 5},     {4, -3, 5},       {1, 2, 2},           {100, 37, 106},
                          {-37, 100, 106}, {1000, 999, 1413}, {0, 7, 7},           {1, 1, 1},
                          {32767, 1, 32767}, {-32768, -32768, 46341}, {30000, 30000, 42426}};
    for (const Case& c : cases)
        EXPECT_EQ(ncr::WideLineLength(c.dx, c.dy), c.length) << c.dx << "," << c.dy;
}

// The scan fill's device runs: host columns moved by the origin and cut at
// the screen's edges, not at the window's.
TEST(WideLine, ScanFillRowsAndColumns) {
    Driver d;
    d.run("Open 4\nSetClipWindow 100 100 500 399\nSetOrigin 50 20\nWideLine 80 100 120 102 1 1\n");
    // Host row 100 is the list's first entry, drawn on device row 20; its
    // span starts at host 80, device 30, left of the window's image.
    EXPECT_EQ(d.pixel(30, 20), 3);
    EXPECT_EQ(d.pixel(29, 20), 0);
    EXPECT_EQ(d.pixel(70, 22), 3);
    EXPECT_EQ(d.pixel(71, 22), 0);
    d.run("WideLine 20 150 400 156 3 1\n");  // from device column -30: cut at 0
    EXPECT_EQ(d.pixel(0, 70), 3);
    EXPECT_EQ(d.pixel(0, 69), 3);
    d.run("SetOrigin 300 20\nWideLine 300 200 700 210 3 1\n");  // to device 900: cut at 639
    EXPECT_EQ(d.region(636, 121, 4, 5), picture({"....", "3333", "3333", "3333", "...."}));
    EXPECT_EQ(d.region(0, 122, 4, 4), picture({"....", "....", "....", "...."}));  // nothing wrapped
}

TEST(WideLine, RejectedRectanglesStillMoveThePen) {
    struct Case {
        const char* call;
        int16_t penX, penY;
    };
    const Case cases[] = {
        {"WideLine 10 50 40 60 5 1\n", 40, 60},       // above the window
        {"WideLine 10 455 40 470 5 2\n", 40, 470},    // below the list's last row
        {"WideLine 10 455 30 475 5 1\n", 30, 475},    // the same at 45 degrees
        {"WideLine 700 150 740 160 5 0\n", 740, 160}, // right of the window
        {"WideLine 10 150 40 160 -5 1\n", 40, 160},   // negative widths
        {"WideLine 10 150 40 150 -32768 2\n", 40, 150},
        {"WideLine 10 150 10 190 -2 0\n", 10, 190},
    };
    for (const Case& c : cases) {
        Driver d;
        // Window rows 100 to 499 from device row 50: the list ends at host row 449.
        d.run(std::string("Open 4\nSetClipWindow 0 100 639 499\nSetOrigin 0 50\n") + c.call);
        EXPECT_EQ(d.litPixels(), 0) << c.call;
        EXPECT_EQ(ncr::state.penX, c.penX) << c.call;
        EXPECT_EQ(ncr::state.penY, c.penY) << c.call;
    }
}

// Host pixels of a shape drawn at zoom 1, halved: what zoom 2 must show.
std::vector<uint8_t> halved(Driver& d) {
    std::vector<uint8_t> out(640 * 400, 0);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x)
            if (d.pixel(x, y)) out[(y / 2) * 640 + x / 2] = 1;
    return out;
}

std::vector<uint8_t> lit(Driver& d) {
    std::vector<uint8_t> out(640 * 400, 0);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) out[y * 640 + x] = d.pixel(x, y) != 0;
    return out;
}

// At zoom 2 the scan fill covers the device image of the host shape, each
// device pixel once: XOR on a blank screen gives the same picture as OR.
TEST(WideLine, ScanFillAtZoomTwoIsTheHostShapeHalved) {
    const char* shapes[] = {"WideLine 100 80 520 300 31 1\n", "WideLine 600 20 40 390 9 1\n",
                            "WideLine 300 10 330 390 1 1\n", "WideLine 0 200 639 180 3 1\n"};
    for (const char* shape : shapes) {
        Driver host;
        host.run(kScreen + shape);
        std::vector<uint8_t> expected = halved(host);
        for (const char* mode : {"", "SetXorMode\n"}) {
            Driver d;
            d.run(kZoom2 + mode + shape);
            EXPECT_EQ(lit(d), expected) << mode << shape;
        }
    }
}

// At zoom 2 the list reaches the window's last row on the screen (host row
// 799 here), so a wide line 400 host rows lower is the same picture 200
// device rows lower, in every mode: nothing is rejected for lying below
// host row 399.
TEST(WideLine, ZoomTwoDrawsBelowHostRow399) {
    const char* shapes[] = {"100 100 400 200 9 0", "100 100 400 200 9 1", "100 100 400 200 9 2",
                            "300 100 200 200 7 1", "300 100 200 200 7 2", "600 120 40 150 5 1"};
    for (const char* shape : shapes) {
        int x1, y1, x2, y2, w, mode;
        ASSERT_EQ(std::sscanf(shape, "%d %d %d %d %d %d", &x1, &y1, &x2, &y2, &w, &mode), 6);
        Driver upper;
        upper.run(kZoom2 + "WideLine " + shape + "\n");
        Driver lower;
        lower.run(kZoom2 + "WideLine " + std::to_string(x1) + " " + std::to_string(y1 + 400) + " " +
                  std::to_string(x2) + " " + std::to_string(y2 + 400) + " " + std::to_string(w) + " " +
                  std::to_string(mode) + "\n");
        ASSERT_GT(upper.litPixels(), 0) << shape;
        EXPECT_EQ(lower.region(0, 200, 640, 200), upper.region(0, 0, 640, 200)) << shape;
        EXPECT_EQ(lower.region(0, 0, 640, 200), upper.region(0, 200, 640, 200)) << shape;
    }
}

// With the window's far corner at 32767, shapes that reach it are the same
// pictures as near the origin: the EdgeList's empty bounds and the steps of
// the trace and the scan must not wrap past the top of the range.
TEST(WideLine, FillsAtTheTopOfTheRangeAreTheSameAsNearTheOrigin) {
    constexpr int kDx = 32767 - 639, kDy = 32767 - 399;
    const int shapes[][6] = {{100, 80, 600, 360, 31, 1}, {10, 10, 629, 389, 21, 2}, {630, 20, 40, 390, 9, 2},
                             {639, 0, 0, 399, 1, 1},     {630, 399, 639, 380, 1, 1}};
    for (const auto& s : shapes) {
        auto call = [&](int dx, int dy) {
            return "WideLine " + std::to_string(s[0] + dx) + " " + std::to_string(s[1] + dy) + " " +
                   std::to_string(s[2] + dx) + " " + std::to_string(s[3] + dy) + " " + std::to_string(s[4]) +
                   " " + std::to_string(s[5]) + "\n";
        };
        std::vector<uint8_t> near = banksAfter(kScreen + call(0, 0));
        ASSERT_NE(std::count(near.begin(), near.end(), 0), long(near.size())) << call(0, 0);
        EXPECT_EQ(banksAfter("Open 4\nSetClipWindow " + std::to_string(kDx) + " " + std::to_string(kDy) +
                             " 32767 32767\n" + call(kDx, kDy)),
                  near)
            << call(kDx, kDy);
    }
}

TEST(WideLine, FilledLinesDrawnTwiceInXorLeaveTheScreen) {
    const char* shapes[] = {"WideLine 100 80 520 300 31 1\n", "WideLine 100 80 520 300 31 2\n",
                            "WideLine 300 300 100 100 17 2\n", "WideLine 50 200 600 200 13 2\n",
                            "WideLine 320 20 320 380 6 1\n", "WideLine 320 200 321 201 1 1\n"};
    for (const std::string& setup : {kScreen, kZoom2}) {
        for (const char* shape : shapes) {
            Driver d;
            d.run(setup + "Ellipse 320 200 150 150 0\nLine 0 0 639 399\n");
            std::vector<uint8_t> before = d.banks();
            d.run(std::string("SetXorMode\n") + shape);
            EXPECT_NE(d.banks(), before) << shape;
            d.run(shape);
            EXPECT_EQ(d.banks(), before) << setup << shape;
        }
    }
}

// Outside the contract (origins off the screen, windows of the whole
// coordinate range, no ScratchBuffer) a scan fill writes nothing but the
// frame buffer and the EdgeList's at most 400 entries.
TEST(WideLine, ScanFillWritesOnlyTheFrameBufferAndTheEdgeList) {
    const char* scripts[] = {
        ("SetClipWindow -32768 -32768 32767 32767\nSetOrigin 0 -30000\n"
         "WideLine -32768 -32000 32767 32000 2001 2\nWideLine 32767 -32768 -32768 32767 99 1\n"),
        "SetClipWindow 0 0 639 399\nSetOrigin -200 -300\nWideLine 0 0 600 390 51 1\n",
        "SetClipWindow 0 0 1279 799\nSetZoom 2\nSetOrigin -100 -150\nWideLine 0 0 1200 790 51 2\n",
        "SetClipWindow -1000 -1000 30000 30000\nSetZoom 2\nWideLine -900 -800 29000 30000 301 1\n",
        "SetClipWindow 0 0 639 399\nSetOrigin 300 390\nWideLine 0 0 600 390 51 1\n",
        "ReleaseBuffers\n",  // the snapshot is taken after this line: no ScratchBuffer
    };
    for (const char* script : scripts) {
        Driver d;
        d.run("Open 2\nSetZoom 2\nSetZoom 1\n");  // the table is built before the snapshot
        const bool released = std::strcmp(script, "ReleaseBuffers\n") == 0;
        if (released) {
            d.run(std::string(script) + "SetClipWindow 0 0 639 399\n");
            script = "WideLine 10 10 600 390 51 1\nWideLine 10 390 600 10 5 1\n";
        }
        auto report = d.runWritingOnlyTheScreen(script, true);
        EXPECT_TRUE(report.ok()) << script << report.describe();
        if (released) {
            EXPECT_EQ(d.litPixels(), 0);
        }
    }
}

// The wide line as first written, kept here as the reference: the corners
// by the case of the segment, four outline lines, the rectangle, the
// diagonal lines, and a scan fill in which every point of the four sides
// widens its entry on its own, in a copy of the list, and each row is one
// DrawDeviceLine.
class PointByPointFill {
public:
    PointByPointFill() : entries_(400, {0, 0}) {}

    void wideLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t width, uint16_t mode) {
        const ncr::EdgeList list = ncr::PlanEdgeList();
        const int16_t w = int16_t(width | 1), h = int16_t(w >> 1), dx = int16_t(x2 - x1), dy = int16_t(y2 - y1);
        const uint8_t how = uint8_t(mode);
        const bool diagonal = dx != 0 && dy != 0 && std::abs(dx) == std::abs(dy);
        int16_t ox = 0, oy = 0;
        // The corners A, B, C, D.
        int16_t xs[4], ys[4];
        auto corners = [&](int ax, int ay, int bx, int by, int cx, int cy, int ex, int ey) {
            const int v[8] = {ax, ay, bx, by, cx, cy, ex, ey};
            for (int i = 0; i < 4; ++i) xs[i] = int16_t(v[2 * i]), ys[i] = int16_t(v[2 * i + 1]);
        };
        if (w < 0) return pen(x2, y2);
        if (dy == 0) {
            corners(x1, y1 + h, x1, y1 - h, x2, y1 + h, x2, y1 - h);
        } else if (dx == 0) {
            corners(x1 - h, y1, x1 + h, y1, x1 - h, y2, x1 + h, y2);
        } else {
            if (diagonal) {
                const int16_t o = int16_t(uint16_t((uint32_t(w) * 7071u + 5000u) / 10000u) >> 1);
                ox = dy > 0 ? o : int16_t(-o);
                oy = dx >= 0 ? int16_t(-o) : o;
            } else {
                const uint16_t s = ncr::WideLineLength(dx, dy);
                auto share = [&](int d) {
                    uint32_t product = uint32_t(w) * uint32_t(std::abs(d)), q = product / s;
                    return int16_t(uint16_t(q + (2 * (product % s) >= s)) >> 1);
                };
                ox = dy > 0 ? share(dy) : int16_t(-share(dy));
                oy = dx > 0 ? int16_t(-share(dx)) : share(dx);
            }
            corners(x1 + ox, y1 + oy, x1 - ox, y1 - oy, x2 + ox, y2 + oy, x2 - ox, y2 - oy);
            if (*std::min_element(xs, xs + 4) > ncr::state.clipX2 || *std::max_element(xs, xs + 4) < ncr::state.clipX1 ||
                *std::min_element(ys, ys + 4) > list.lastRow || *std::max_element(ys, ys + 4) < ncr::state.clipY1)
                return pen(x2, y2);
        }
        if (how == 0) {
            ncr::Line(xs[0], ys[0], xs[1], ys[1]);
            ncr::Line(xs[0], ys[0], xs[2], ys[2]);
            ncr::Line(xs[3], ys[3], xs[1], ys[1]);
            ncr::Line(xs[3], ys[3], xs[2], ys[2]);
            return pen(x2, y2);
        }
        if (dx == 0 || dy == 0) {
            ncr::FillRect(std::min(xs[0], xs[3]), std::min(ys[0], ys[3]), std::max(xs[0], xs[3]), std::max(ys[0], ys[3]));
        } else if (diagonal) {
            // Pairs of parallel lines stepping in from the offset lines, then the centre line.
            const int sx = ox > 0 ? -1 : ox < 0 ? 1 : 0, sy = oy > 0 ? -1 : oy < 0 ? 1 : 0;
            auto line = [](int ax, int ay, int bx, int by) { ncr::Line(int16_t(ax), int16_t(ay), int16_t(bx), int16_t(by)); };
            int16_t u = ox, v = oy;
            do {
                line(x1 - u, y1 - v - sy, x2 - u - sx, y2 - v);
                line(x1 - u, y1 - v, x2 - u, y2 - v);
                line(x1 + u + sx, y1 + v, x2 + u, y2 + v + sy);
                line(x1 + u, y1 + v, x2 + u, y2 + v);
                u = int16_t(u + sx);
                v = int16_t(v + sy);
            } while (v != 0);
            line(x1, y1, x2, y2);
        } else if (list.count > 0) {
            const ncr::EdgeSpan empty{int16_t(std::clamp(ncr::state.clipX2 + 2, -32768, 32767)),
                                      int16_t(std::clamp(ncr::state.clipX1 - 2, -32768, 32767))};
            std::fill(entries_.begin(), entries_.begin() + list.count, empty);
            trace(list, xs[0], ys[0], xs[2], ys[2]);
            trace(list, xs[0], ys[0], xs[1], ys[1]);
            trace(list, xs[1], ys[1], xs[3], ys[3]);
            trace(list, xs[2], ys[2], xs[3], ys[3]);
            fill(list);
        }
        if (how == 2 && h >= 2) {
            ncr::Ellipse(x2, y2, h, h, 1);
            ncr::Ellipse(x1, y1, h, h, 1);
        }
        pen(x2, y2);
    }

    // The list's 400 entries as the ScratchBuffer holds them.
    std::vector<ncr::EdgeSpan> entries_;

private:
    static void pen(int16_t x, int16_t y) {
        ncr::state.penX = x;
        ncr::state.penY = y;
    }

    void point(const ncr::EdgeList& list, int x, int y) {
        if (y > list.lastRow || y < ncr::state.clipY1) return;
        int k = int(ncr::UncheckedTableOffset(uint16_t(y - ncr::state.clipY1))) - list.rowBase;
        if (k < 0 || k >= list.count) return;
        entries_[k].min = int16_t(std::min<int>(entries_[k].min, x));
        entries_[k].max = int16_t(std::max<int>(entries_[k].max, x));
    }

    // One point per step of the major axis, ties not stepping the minor one.
    void trace(const ncr::EdgeList& list, int xa, int ya, int xb, int yb) {
        const int lx = std::abs(xb - xa), ly = std::abs(yb - ya);
        if (lx == ly) {
            const int step = xb - xa == yb - ya ? 1 : -1;
            if (yb < ya) xa = xb, ya = yb;
            for (int i = 0; i <= ly; ++i) point(list, xa + i * step, ya + i);
            return;
        }
        const bool xMajor = lx > ly;
        if (xMajor ? xa > xb : ya > yb) std::swap(xa, xb), std::swap(ya, yb);
        const int major = xMajor ? lx : ly, minor = xMajor ? ly : lx;
        const int step = xMajor ? (ya <= yb ? 1 : -1) : (xa <= xb ? 1 : -1);
        int e = 2 * minor - major, x = xa, y = ya;
        point(list, x, y);
        for (int i = 0; i < major; ++i) {
            int& m = xMajor ? x : y;
            int& n = xMajor ? y : x;
            ++m;
            if (e > 0) n += step, e += 2 * minor - 2 * major;
            else e += 2 * minor;
            point(list, x, y);
        }
    }

    void fill(const ncr::EdgeList& list) {
        const int maxX = ncr::deviceInfo.maxX, clipX1 = ncr::state.clipX1, clipX2 = ncr::state.clipX2;
        const int originX = ncr::state.originX, zoom = ncr::NonZeroZoom();
        for (int k = 0; k < list.count; ++k) {
            const int row = ncr::state.originY + list.rowBase + k;
            int lo = entries_[k].min, hi = entries_[k].max, left, right;
            if (zoom == 1) {
                if (lo > hi) continue;
                left = lo - clipX1 + originX;
                right = hi - clipX1 + originX;
            } else {
                lo = std::max(lo, clipX1);
                hi = std::min(hi, clipX2);
                if (lo > hi) continue;
                left = originX + ncr::ZoomLookup(uint16_t(lo - clipX1));
                right = originX + ncr::ZoomLookup(uint16_t(hi - clipX1));
            }
            if (left > maxX || right < 0) continue;
            ncr::DrawDeviceLine(int16_t(std::max(left, 0)), int16_t(row), int16_t(std::min(right, maxX)),
                                int16_t(row));
        }
    }
};

// Random wide lines of every slope and width, filled with and without caps
// and outlined, axis-parallel and at 45 degrees among them, in windows and origins that put them partly off the screen and
// across the window's edges, at zoom 1 and 2, in OR and XOR: after every
// line the EdgeList holds what the point-by-point fill gives, and at the
// end both screens are the same.
TEST(WideLine, IsTheWideLineAsFirstWritten) {
    struct Setup {
        const char* script;
        int x1, y1, x2, y2;  // where the lines' ends fall
    };
    const Setup setups[] = {
        {"SetClipWindow 0 0 639 399\n", -40, -40, 680, 440},
        {"SetXorMode\nSetClipWindow 100 50 500 350\nSetOrigin 30 -40\n", 0, -50, 600, 450},
        {"SetXorMode\nSetClipWindow -300 -200 900 700\nSetOrigin -300 -200\n", -400, -300, 1000, 800},
        {"SetClipWindow 0 100 639 499\nSetOrigin 20 150\n", -50, 50, 700, 560},
        {"SetXorMode\nSetZoom 2\nSetClipWindow 0 0 1279 799\n", -80, -80, 1360, 880},
        {"SetZoom 2\nSetClipWindow 200 100 1000 600\nSetOrigin 40 -30\n", 100, 0, 1100, 700},
        // Wider than the ZoomTable's build: columns past it read what lies there.
        {"SetXorMode\nSetZoom 2\nSetClipWindow -1000 -200 30000 30000\nSetOrigin 100 0\n", -1100, -300, 2500, 700},
    };
    for (const Setup& setup : setups) {
        SCOPED_TRACE(setup.script);
        uint32_t seed = uint32_t(setup.x1 * 7 + setup.y2);
        auto below = [&](int n) {
            seed = seed * 1664525u + 1013904223u;
            return int((seed >> 8) % uint32_t(n));
        };
        struct Call {
            int16_t x1, y1, x2, y2, width;
            uint16_t mode;
        };
        std::vector<Call> calls;
        for (int i = 0; i < 150; ++i) {
            const int spread = i % 3 ? 80 : 900;  // short ones and long ones
            int x1 = setup.x1 + below(setup.x2 - setup.x1 + 1), y1 = setup.y1 + below(setup.y2 - setup.y1 + 1);
            int x2 = std::clamp(x1 + below(2 * spread + 1) - spread, setup.x1, setup.x2);
            int y2 = std::clamp(y1 + below(2 * spread + 1) - spread, setup.y1, setup.y2);
            if (i % 5 == 1) {  // shallow, and as long as the ends allow
                x2 = std::clamp(x1 + below(6001) - 3000, setup.x1, setup.x2);
                y2 = std::clamp(y1 + below(5) - 2, setup.y1, setup.y2);
            }
            if (i % 17 == 5) y2 = y1;                      // axis-parallel
            if (i % 19 == 7) y2 = y1 + (x2 - x1);          // 45 degrees
            if (i % 29 == 13) x2 = x1;                     // vertical
            const uint16_t mode = uint16_t(i % 11 == 3 ? 0 : 1 + below(2));
            const int width = i % 31 == 0 ? -1 - below(5) : below(i % 4 ? 16 : 60);  // negative: only the pen moves
            calls.push_back({int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), int16_t(width), mode});
        }
        const std::string open = "Open 4\nSetColor " + std::to_string(1 + below(15)) + "\n" + setup.script;

        Driver reference;
        reference.run(open);
        PointByPointFill fill;
        std::vector<std::vector<ncr::EdgeSpan>> lists;
        for (const Call& c : calls) {
            fill.wideLine(c.x1, c.y1, c.x2, c.y2, c.width, c.mode);
            lists.push_back(fill.entries_);
        }
        const std::vector<uint8_t> expected = reference.banks();

        Driver d;
        d.run(open);
        for (size_t i = 0; i < calls.size(); ++i) {
            const Call& c = calls[i];
            d.call("WideLine", {uint16_t(c.x1), uint16_t(c.y1), uint16_t(c.x2), uint16_t(c.y2), uint16_t(c.width), c.mode});
            const uint16_t buffer = ncr::deviceInfo.scratchBuffer.segment;
            for (int k = 0; k < 400; ++k) {
                const ncr::EdgeSpan want = lists[i][k];
                if (int16_t(d.host.machine().read16(buffer, uint16_t(4 * k))) != want.min ||
                    int16_t(d.host.machine().read16(buffer, uint16_t(4 * k + 2))) != want.max) {
                    ADD_FAILURE() << "entry " << k << " after WideLine " << c.x1 << " " << c.y1 << " " << c.x2 << " "
                                  << c.y2 << " " << c.width << " " << c.mode << " should be " << want.min << ".."
                                  << want.max;
                    return;
                }
            }
            ASSERT_EQ(ncr::state.penX, c.x2);
            ASSERT_EQ(ncr::state.penY, c.y2);
        }
        EXPECT_EQ(d.banks(), expected);
        EXPECT_GT(d.litPixels(), 5000);
    }
}

}  // namespace
