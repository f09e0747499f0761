// Wide lines through WideLine and WideLineBy: widths and modes, the offset
// vector, the three fills (rectangle, parallel lines, scan fill), the scan
// fill's rows and columns, zoom 2, and the memory a call may touch.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "geometry/wide_line.h"
#include "state/driver_state.h"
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

}  // namespace
