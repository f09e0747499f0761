// Thick arcs through DrawArc: the side chosen from the two rays, the rows
// and spans of the ring piece, the pen, the EdgeList's extent, zoom 2, the
// integer square root and the rounded scaling, and arguments beyond the
// value limits.
#include <algorithm>
#include <string>
#include <vector>

#include "geometry/arc_math.h"
#include "state/driver_state.h"
#include "support.h"

using ncr::test::Driver;
using ncr::test::picture;

namespace {

const std::string kScreen = "Open 4\nSetClipWindow 0 0 639 399\n";
const std::string kZoom2 = "Open 4\nSetZoom 2\nSetClipWindow 0 0 1279 799\n";

// Each row's lit columns as "first-last" (or "" when empty), for rows y0 to y1.
std::vector<std::string> spans(Driver& d, int y0, int y1) {
    std::vector<std::string> out;
    for (int y = y0; y <= y1; ++y) {
        std::string row;
        int x = 0;
        while (x < 640) {
            if (!d.pixel(x, y)) {
                ++x;
                continue;
            }
            int start = x;
            while (x < 640 && d.pixel(x, y)) ++x;
            if (!row.empty()) row += ",";
            row += std::to_string(start) + "-" + std::to_string(x - 1);
        }
        out.push_back(row);
    }
    return out;
}

std::vector<uint8_t> banksAfter(const std::string& script) {
    Driver d;
    d.run(script);
    return d.banks();
}

TEST(Arc, HalfRingOnTheRightWhenTheStartIsAbove) {
    Driver d;
    d.run(kScreen + "DrawArc 100 100 100 50 100 150 10 3\n");
    std::vector<std::string> rows = spans(d, 86, 114);
    EXPECT_EQ(rows.front(), "");
    EXPECT_EQ(rows[88 - 86], "101-101");  // the square root of 0 counts as 1
    EXPECT_EQ(rows[100 - 86], "110-112");
    EXPECT_EQ(rows[112 - 86], "101-101");
    EXPECT_EQ(rows.back(), "");
    EXPECT_EQ(d.region(99, 87, 16, 27), picture({"................",
                                                "..3.............",
                                                "..33333.........",
                                                "..3333333.......",
                                                ".....33333......",
                                                ".......3333.....",
                                                "........3333....",
                                                ".........333....",
                                                "..........333...",
                                                "..........333...",
                                                "...........333..",
                                                "...........333..",
                                                "...........333..",
                                                "...........333..",
                                                "...........333..",
                                                "...........333..",
                                                "...........333..",
                                                "..........333...",
                                                "..........333...",
                                                ".........333....",
                                                "........3333....",
                                                ".......3333.....",
                                                ".....33333......",
                                                "..3333333.......",
                                                "..33333.........",
                                                "..3.............",
                                                "................"}));
    // The pen ends at the right end of the last span.
    EXPECT_EQ(ncr::state.penX, 101);
    EXPECT_EQ(ncr::state.penY, 112);
}

// Which half, from the x offsets of the two rays, and the calls that draw
// nothing; compared as whole frame buffers against reference drawings.
TEST(Arc, SideAndEmptyCases) {
    struct Case {
        const char* arc;
        const char* same;  // the same pixels drawn another way ("" for nothing)
    };
    const Case cases[] = {
        // Start below the end on the vertical axis: the left half, mirrored.
        {"DrawArc 100 100 100 150 100 50 10 3\n", nullptr},
        {"DrawArc 100 100 150 100 50 100 10 3\n", ""},   // opposite sides
        {"DrawArc 100 100 50 100 150 100 10 3\n", ""},
        {"DrawArc 100 100 100 50 100 150 0 300\n", ""},  // r = 0
        {"DrawArc 100 100 100 50 100 150 -5 30\n", ""},
        {"DrawArc 100 100 100 50 100 150 32000 5000\n", ""},  // R wraps negative
        {"DrawArc 100 520 100 50 100 150 10 3\n", ""},   // below the window
        {"DrawArc 100 100 100 50 100 150 10 0\n", "DrawArc 100 100 100 50 100 150 10 1\n"},
        {"DrawArc 100 100 100 50 100 150 10 2\n", "DrawArc 100 100 100 50 100 150 10 3\n"},
        {"DrawArc 100 100 100 50 100 150 10 4\n", "DrawArc 100 100 100 50 100 150 10 5\n"},
        // Only the directions of the rays count.
        {"DrawArc 100 100 140 70 103 104 20 9\n", "DrawArc 100 100 104 97 106 108 20 9\n"},
    };
    for (const Case& c : cases) {
        Driver d;
        d.run(kScreen + "MoveTo 7 9\n" + c.arc);
        if (c.same == nullptr) {
            Driver right;
            right.run(kScreen + "DrawArc 100 100 100 50 100 150 10 3\n");
            for (int y = 80; y < 120; ++y)
                for (int x = 80; x < 120; ++x)
                    ASSERT_EQ(d.pixel(x, y), right.pixel(200 - x, y)) << x << "," << y;
        } else if (*c.same == 0) {
            EXPECT_EQ(d.litPixels(), 0) << c.arc;
            EXPECT_EQ(ncr::state.penX, 7) << c.arc;
            EXPECT_EQ(ncr::state.penY, 9) << c.arc;
        } else {
            EXPECT_EQ(d.banks(), banksAfter(kScreen + c.same)) << c.arc;
        }
    }
}

TEST(Arc, QuarterRingAboveAndRight) {
    Driver d;
    d.run(kScreen + "DrawArc 100 100 150 100 100 50 10 3\n");
    std::vector<std::string> rows = spans(d, 86, 102);
    const std::vector<std::string> expected = {
        "", "", "101-101", "101-105", "101-107", "104-108", "106-109", "107-110", "108-110",
        "109-111", "109-111", "110-112", "110-112", "110-112", "110-112", "", ""};
    EXPECT_EQ(rows, expected);
}

TEST(Arc, SpansAreCutAtTheWindowsEdges) {
    Driver d;
    d.run("Open 4\nSetClipWindow 100 90 105 110\nDrawArc 100 100 100 50 100 150 10 3\n");
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x)
            if (d.pixel(x, y)) {
                ASSERT_TRUE(x <= 5 && y <= 20) << x << "," << y;
            }
    // Host rows 90 (x 101 to 107) and 91 (104 to 108) cut at x = 105.
    EXPECT_EQ(d.region(0, 0, 6, 3), picture({".33333", "....33", "......"}));
    // The pen is the last span's maximum, as it was before the cut.
    EXPECT_EQ(ncr::state.penX, 107);
    EXPECT_EQ(ncr::state.penY, 110);
}

TEST(Arc, SquareRoot) {
    struct Case {
        uint32_t n;
        uint16_t root;
    };
    const Case cases[] = {{0, 1},         {1, 1},         {2, 2},          {6, 3},
                          {8, 3},         {12, 4},        {101, 10},       {65535, 256},
                          {16383, 128},   {16384, 128},   {32768, 181},    {65536, 256},
                          {1073709055, 32767}, {1073676289, 32767}};
    for (const Case& c : cases) EXPECT_EQ(ncr::ArcSquareRoot(c.n), c.root) << c.n;
    // g(g - 1) <= n < g(g + 1) all over the working range.
    for (uint32_t n = 0; n < 1073709056u; n = n < 300000 ? n + 1 : n + 9973) {
        uint32_t g = ncr::ArcSquareRoot(n);
        ASSERT_TRUE(g * (g - 1) <= n && n < g * (g + 1)) << n << " gives " << g;
    }
    // Beyond it: some 16-bit value, no fault.
    for (uint32_t n : {1073709056u, 2147483648u, 4294967295u}) (void)ncr::ArcSquareRoot(n);
}

TEST(Arc, RoundedScale) {
    struct Case {
        int16_t a;
        uint16_t b, c;
        int16_t result;
    };
    const Case cases[] = {{5, 1, 2, 3},   {-5, 1, 2, -3},  {4, 1, 2, 2},    {-4, 1, 2, -2},
                          {1, 1, 3, 0},   {-1, 1, 3, 0},   {2, 1, 3, 1},    {-2, 1, 3, -1},
                          {-50, 10, 50, -10}, {-50, 12, 50, -12}, {7, 3, 2, 11}, {0, 999, 7, 0},
                          {-32767, 32767, 32767, -32767}, {32767, 32767, 32767, 32767}};
    for (const Case& c : cases) EXPECT_EQ(ncr::RoundedScale(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
}

// Entries are made for the rows of the window that land on the screen: as
// many as there are host rows at zoom 1, one per device row at zoom 2.
TEST(Arc, EdgeListCoversTheWindowsRowsOnTheScreen) {
    struct Case {
        const char* setup;
        int entries;
    };
    const Case cases[] = {
        {"SetClipWindow 0 100 639 499\n", 400},
        {"SetClipWindow 0 100 639 499\nSetOrigin 0 100\n", 300},
        {"SetClipWindow 0 100 639 199\n", 100},
        {"SetZoom 2\nSetClipWindow 0 0 1279 799\n", 400},
        {"SetZoom 2\nSetClipWindow 0 0 1279 300\n", 151},
        {"SetClipWindow 0 -32768 639 32767\nSetOrigin 0 -32768\n", 400},
        {"SetClipWindow 0 0 639 399\nSetOrigin 0 400\n", 0},
    };
    for (const Case& c : cases) {
        Driver d;
        d.run(std::string("Open 4\n") + c.setup);
        uint8_t* scratch = d.host.machine().data() + uint32_t(ncr::deviceInfo.scratchBuffer.segment) * 16;
        std::fill(scratch, scratch + 16384, 0xAA);
        d.run("DrawArc 300 200 300 100 300 300 50 9\n");
        int entries = 0;
        while (entries < 4096 && scratch[4 * entries] != 0xAA) ++entries;
        EXPECT_EQ(entries, c.entries) << c.setup;
        for (int i = 4 * entries; i < 16384; ++i) ASSERT_EQ(scratch[i], 0xAA) << c.setup << i;
    }
}

std::vector<uint8_t> lit(Driver& d) {
    std::vector<uint8_t> out(640 * 400, 0);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) out[y * 640 + x] = d.pixel(x, y) != 0;
    return out;
}

// At zoom 2 the whole window's image is filled (also below host row 399),
// each device pixel once: the host shape halved, in OR and in XOR alike.
TEST(Arc, ZoomTwoFillsTheHostShapeHalved) {
    const char* arcs[] = {"DrawArc 320 200 320 0 320 400 150 41\n", "DrawArc 320 200 100 390 0 200 20 150\n",
                          "DrawArc 300 380 400 330 410 400 60 30\n", "DrawArc 500 100 500 0 639 40 80 3\n"};
    for (const char* arc : arcs) {
        Driver host;
        host.run(kScreen + arc);
        std::vector<uint8_t> expected(640 * 400, 0);
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 640; ++x)
                if (host.pixel(x, y)) expected[(y / 2) * 640 + x / 2] = 1;
        for (const char* mode : {"", "SetXorMode\n"}) {
            Driver d;
            d.run(kZoom2 + mode + arc);
            EXPECT_EQ(lit(d), expected) << mode << arc;
        }
    }
    Driver d;
    d.run(kZoom2 + "DrawArc 640 700 640 600 640 800 50 9\n");  // host rows 642 to 758
    std::vector<std::string> rows = spans(d, 320, 380);
    EXPECT_EQ(rows.front(), "");
    EXPECT_EQ(rows[1], "320-325");  // host rows 642 and 643 on one device row
    EXPECT_EQ(rows[350 - 320], "345-349");
    EXPECT_EQ(rows[379 - 320], "320-320");
    EXPECT_EQ(rows.back(), "");
}

// With the window's far corner at 32767, rings that reach it are the same
// pictures as near the origin: nothing in the ring or its fill may wrap.
TEST(Arc, RingsAtTheTopOfTheRangeAreTheSameAsNearTheOrigin) {
    constexpr int kDx = 32767 - 639, kDy = 32767 - 399;
    // cx, cy, sx, sy, ex, ey, r, w
    const int arcs[][8] = {{320, 200, 320, 0, 320, 399, 150, 49},
                           {600, 360, 600, 399, 639, 360, 30, 9},
                           {620, 380, 639, 380, 620, 399, 15, 4},
                           {500, 300, 500, 200, 639, 300, 60, 30}};
    for (const auto& a : arcs) {
        auto call = [&](int dx, int dy) {
            std::string line = "DrawArc";
            for (int i = 0; i < 8; ++i) line += " " + std::to_string(a[i] + (i >= 6 ? 0 : i % 2 ? dy : dx));
            return line + "\n";
        };
        std::vector<uint8_t> near = banksAfter(kScreen + call(0, 0));
        ASSERT_NE(std::count(near.begin(), near.end(), 0), long(near.size())) << call(0, 0);
        EXPECT_EQ(banksAfter("Open 4\nSetClipWindow " + std::to_string(kDx) + " " + std::to_string(kDy) +
                             " 32767 32767\n" + call(kDx, kDy)),
                  near)
            << call(kDx, kDy);
    }
}

TEST(Arc, DrawnTwiceInXorLeavesTheScreen) {
    const char* arcs[] = {"DrawArc 320 200 320 0 320 400 150 41\n", "DrawArc 320 200 100 390 0 200 20 150\n",
                          "DrawArc 320 200 321 100 330 300 1 1\n"};
    for (const std::string& setup : {kScreen, kZoom2}) {
        for (const char* arc : arcs) {
            Driver d;
            d.run(setup + "Ellipse 320 200 150 150 1\nLine 0 0 639 399\n");
            std::vector<uint8_t> before = d.banks();
            d.run(std::string("SetXorMode\n") + arc);
            EXPECT_NE(d.banks(), before) << arc;
            d.run(arc);
            EXPECT_EQ(d.banks(), before) << setup << arc;
        }
    }
}

// Arguments beyond the value limits, windows of the whole range, origins off
// the screen and a missing ScratchBuffer: no fault, no hang, and nothing
// written but the frame buffer and the EdgeList.
TEST(Arc, OutOfLimitsWritesOnlyTheFrameBufferAndTheEdgeList) {
    const char* scripts[] = {
        "SetClipWindow -32768 -32768 32767 32767\nSetOrigin 320 200\n"
        "DrawArc 0 0 -32768 -32768 -32768 32767 32767 32767\nDrawArc 0 0 32767 -32768 1 32767 30000 2767\n"
        "DrawArc -32768 32767 32767 -32768 32767 32767 1 32767\nDrawArc 0 0 0 0 0 0 32767 1\n",
        "SetClipWindow 0 0 639 399\nSetOrigin -200 -30000\nDrawArc 320 200 320 0 320 400 150 41\n",
        "SetClipWindow 0 0 1279 799\nSetZoom 2\nSetOrigin -100 -150\nDrawArc 640 400 640 0 640 800 300 99\n",
        "SetClipWindow 0 -32768 639 32767\nSetZoom 2\nDrawArc 320 0 320 -30000 320 30000 29000 3000\n",
        "SetClipWindow 0 0 639 399\nDrawArc 30000 200 30000 0 30000 400 29900 201\n",
        "ReleaseBuffers\n",
    };
    for (const char* script : scripts) {
        Driver d;
        d.run("Open 2\nSetZoom 2\nSetZoom 1\n");
        const bool released = std::string(script) == "ReleaseBuffers\n";
        if (released) {
            d.run(std::string(script) + "SetClipWindow 0 0 639 399\n");
            script = "DrawArc 320 200 320 0 320 400 150 41\n";
        }
        auto report = d.runWritingOnlyTheScreen(script, true);
        EXPECT_TRUE(report.ok()) << script << report.describe();
        if (released) {
            EXPECT_EQ(d.litPixels(), 0);
        }
    }
}

}  // namespace
