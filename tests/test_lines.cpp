// Device lines and clipped host lines: pixel sets, dash patterns, clipping
// arithmetic, and the guarantee that nothing lands outside the window or
// the frame buffer.
#include <algorithm>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "support.h"

using ncr::test::Driver;
using ncr::test::picture;

namespace {

const char* kFullScreen = "Open 4\nSetClipWindow 0 0 639 399\n";

struct PictureCase {
    const char* name;
    const char* script;
    int w, h;
    const char* rows;  // rows of the top-left w x h pixels, joined by '/'
};

std::string rowsOf(const char* joined) {
    std::string out;
    for (const char* p = joined; *p; ++p) out += *p == '/' ? '\n' : *p;
    return out + "\n";
}

class LinePicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(LinePicture, Draws) {
    const PictureCase c = GetParam();
    Driver d;
    d.run(std::string(kFullScreen) + c.script);
    EXPECT_EQ(d.region(0, 0, c.w, c.h), rowsOf(c.rows)) << c.script;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LinePicture,
    ::testing::Values(
        PictureCase{"XMajor", "Line 0 0 5 2\n", 6, 3, "33..../..33../....33"},
        PictureCase{"TieStaysOnTheRow", "Line 0 0 2 1\n", 3, 2, "33./..3"},
        PictureCase{"TieStaysOnTheRowUpward", "Line 0 1 2 0\n", 3, 2, "..3/33."},
        PictureCase{"YMajor", "Line 2 0 0 4\n", 3, 5, "..3/..3/.3./.3./3.."},
        PictureCase{"YMajorReversed", "Line 0 4 2 0\n", 3, 5, "..3/..3/.3./.3./3.."},
        PictureCase{"SinglePoint", "Line 3 7 3 7\n", 5, 8, "...../...../...../...../...../...../...../...3."},
        PictureCase{"OneByteSpan", "Line 1 0 2 0\n", 4, 1, ".33."},
        PictureCase{"SpanOverThreeBytes", "Line 1 0 9 0\n", 12, 1, ".333333333.."},
        PictureCase{"WholeByte", "Line 0 0 3 0\n", 5, 1, "3333."},
        PictureCase{"SpanGivenRightToLeft", "Line 9 0 1 0\n", 12, 1, ".333333333.."},
        PictureCase{"Vertical", "Line 1 3 1 0\n", 2, 5, ".3/.3/.3/.3/.."},
        PictureCase{"DiagonalDown", "Line 0 0 3 3\n", 4, 4, "3.../.3../..3./...3"},
        PictureCase{"DiagonalUp", "Line 0 3 3 0\n", 4, 4, "...3/..3./.3../3..."},
        PictureCase{"DiagonalOverAByte", "Line 6 0 1 5\n", 7, 6, "......3/.....3./....3../...3.../..3..../.3....."},
        PictureCase{"DashedX", "DashedLine 0 0 9 0\n", 10, 1, "33..33..33"},
        PictureCase{"DashedXReversed", "DashedLine 9 0 0 0\n", 10, 1, "33..33..33"},
        PictureCase{"DashedY", "DashedLine 0 5 0 0\n", 1, 6, "3/3/././3/3"},
        PictureCase{"DashedPoint", "DashedLine 3 3 3 3\n", 4, 4, "..../..../..../...3"},
        PictureCase{"DashedDiagonalFromTheLeft", "DashedLine 4 4 0 0\n", 5, 5,
                    "3..../.3.../...../...../....3"},
        PictureCase{"LineByFromThePen", "MoveTo 2 1\nLineBy 0 0\nLineBy 2 0\n", 5, 2, "...../..333"},
        PictureCase{"ColourCodes", "SetColor 1\nLine 0 0 1 0\nSetColor 4\nLine 2 0 3 0\n", 4, 1, "1122"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each clipped line draws exactly the pixels of its clipped device segment,
// handed over in clipper order (which matters for Bresenham's ties).
struct ClipCase {
    const char* line;
    const char* clipped;
};

TEST(Lines, ClippedEndsAreTruncatedTowardZero) {
    const ClipCase cases[] = {
        {"Line 100 100 1000 200", "Line 639 160 100 100"},    // exact crossing 159.89
        {"Line 0 0 1000 500", "Line 639 320 0 0"},            // moved twice; -79.5 truncates to -79
        {"Line 1000 200 100 100", "Line 639 160 100 100"},
        {"Line -100 -50 200 250", "Line 0 50 200 250"},
        {"Line 700 500 -100 -300", "Line 200 0 599 399"},
        {"Line 10 -30 600 450", "Line 538 399 46 0"},      // both ends moved, one after the exchange
        {"DashedLine 100 100 1000 200", "DashedLine 639 160 100 100"},
        {"DashedLine 10 300 10 -20", "DashedLine 10 300 10 0"},
    };
    for (const ClipCase& c : cases) {
        std::vector<uint8_t> clipped;
        {
            Driver d;
            d.run(std::string(kFullScreen) + c.line + "\n");
            clipped = d.banks();
        }
        Driver f;
        f.run(std::string(kFullScreen) + c.clipped + "\n");
        EXPECT_EQ(clipped, f.banks()) << c.line;
        EXPECT_GT(f.litPixels(), 0) << c.clipped;
    }
}

TEST(Lines, SegmentsBeyondTwoCornersAreRejected) {
    Driver d;
    d.run(std::string(kFullScreen) + "Line 600 -100 700 50\nLine 700 5 700 5\nLine -1 0 -1 399\n"
                                     "Line 640 0 640 399\nLine 0 400 639 400\nLine 0 -1 639 -1\n"
                                     "DashedLine 700 0 800 399\n");
    EXPECT_EQ(d.litPixels(), 0);
    EXPECT_EQ(ncr::state.penX, 800);
    EXPECT_EQ(ncr::state.penY, 399);
}

TEST(Lines, TheWindowsEdgesAreInside) {
    Driver d;
    d.run("Open 1\nSetClipWindow 10 10 19 19\nLine 10 0 10 30\nLine 19 0 19 30\nLine 0 10 30 10\n"
          "Line 0 19 30 19\nLine 9 0 9 30\nLine 20 0 20 30\nLine 0 9 30 9\nLine 0 20 30 20\n");
    EXPECT_EQ(d.region(0, 0, 11, 11), picture({"3333333333.", "3........3.", "3........3.", "3........3.",
                                                "3........3.", "3........3.", "3........3.", "3........3.",
                                                "3........3.", "3333333333.", "..........."}));
}

TEST(Lines, PenMovesToTheSecondEndEvenWhenNothingIsDrawn) {
    Driver d;
    d.run(std::string(kFullScreen) + "Line 5 5 5 5\n");
    EXPECT_EQ(d.pixel(5, 5), 3);
    d.run("Line 700 5 700 5\n");
    EXPECT_EQ(ncr::state.penX, 700);
    d.run("MoveTo 32767 0\nLineBy 1 0\n");
    EXPECT_EQ(ncr::state.penX, -32768);
    d.run("MoveTo 10 10\nDashedLineBy -20 30\n");
    EXPECT_EQ(ncr::state.penX, -10);
    EXPECT_EQ(ncr::state.penY, 40);
}

TEST(Lines, ZoomedDiagonalOnOneDeviceColumnIsAVerticalRun) {
    Driver d;
    d.run("Open 4\nSetClipWindow 0 0 2559 1599\nSetZoom 4\nLine 9 0 10 14\nLine 40 40 43 43\n");
    EXPECT_EQ(d.region(0, 0, 4, 4), picture({"..3.", "..3.", "..3.", "..3."}));
    EXPECT_EQ(d.pixel(10, 10), 3);
    EXPECT_EQ(d.litPixels(), 5);
}

TEST(Lines, InvertedWindowDrawsNothing) {
    Driver d;
    d.run("Open 1\nSetClipWindow 100 100 50 50\nLine 0 0 200 200\nLine 75 0 75 200\nLine 0 75 200 75\n"
          "DashedLine 75 0 75 200\nLine 75 75 75 75\n");
    EXPECT_EQ(d.litPixels(), 0);
}

// Windows that map off the screen, and segments whose ends lie more than
// 32767 apart, never write outside the frame buffer or the window's image.
TEST(Lines, OutOfContractCallsStayInsideTheFrameBuffer) {
    const char* scripts[] = {
        "SetClipWindow 0 0 2000 2000\nSetOrigin -700 -700\nLine 0 0 2000 1500\nLine 0 0 2000 0\n"
        "Line 1500 0 1500 2000\nDashedLine 2000 0 0 1800\nLine 0 2000 2000 0\n",
        "SetClipWindow -32768 -32768 32767 32767\nSetOrigin 320 200\nLine -32768 -32768 32767 32767\n"
        "Line -30000 32000 32000 -30000\nLine -32768 5 32767 -5\nDashedLine 32767 -32768 -32768 32767\n",
        "SetClipWindow 0 0 639 399\nSetOrigin 32000 32000\nLine 0 0 639 399\nLine 0 0 0 399\n",
        "SetClipWindow 0 0 639 399\nSetZoom 2\nSetOrigin 630 390\nLine 0 0 639 399\nLine 600 0 600 399\n",
    };
    for (const char* script : scripts) {
        Driver d;
        d.run("Open 2\nSetZoom 2\nSetZoom 1\n");  // the table is built before the guard starts
        auto report = d.runWritingOnlyTheScreen(script);
        EXPECT_TRUE(report.ok()) << script << report.describe();
    }
}

TEST(Lines, FarApartEndsDrawOnlyInsideTheWindow) {
    Driver d;
    d.run("Open 1\nSetClipWindow 100 100 199 199\nSetOrigin 100 100\n"
          "Line -32768 -32000 32767 32000\nLine 32767 -32768 -32768 32767\nDashedLine -32768 150 32767 160\n"
          "Line -30000 32767 32767 -32768\n");
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) {
            if (d.pixel(x, y)) {
                ASSERT_TRUE(x >= 100 && x <= 199 && y >= 100 && y <= 199) << x << "," << y;
            }
        }
}


// The device loops draw lines in runs, halves and gathered bytes; whatever
// the path, the pixels must be those of the plain one-pixel-a-step loop: from
// the left end (x-major) or the upper end (y-major), the minor coordinate
// stepping only when the decision is above 0, dashes counted from that end.
std::vector<std::pair<int, int>> ReferenceLine(int x1, int y1, int x2, int y2, bool dashed) {
    int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    bool xMajor = dx >= dy;
    if (xMajor ? x1 > x2 : y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    int major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    int minorStep = xMajor ? (y1 <= y2 ? 1 : -1) : (x1 <= x2 ? 1 : -1);
    int d = 2 * minor - major, x = x1, y = y1;
    std::vector<std::pair<int, int>> pixels;
    for (int i = 0; i <= major; ++i) {
        if (!dashed || (i & 3) < 2) pixels.push_back({x, y});
        int& along = xMajor ? x : y;
        int& across = xMajor ? y : x;
        ++along;
        if (d > 0) {
            across += minorStep;
            d += 2 * minor - 2 * major;
        } else {
            d += 2 * minor;
        }
    }
    return pixels;
}

TEST(Lines, EveryPathDrawsThePixelsOfTheOneStepLoop) {
    Driver d;
    d.run(std::string(kFullScreen) + "SetXorMode\n");
    std::vector<uint8_t> expected = d.banks();
    std::mt19937 random(640400);
    auto coordinate = [&](int n) { return int(random() % unsigned(n)); };
    // Lines ending in the last bytes of a bank's last rows and at the screen's
    // corners, in both directions of the minor axis, and x-major lines of a
    // whole number of pixels a row where the row count is a power of two,
    // before random ones.
    const int edges[][4] = {
        {639, 399, 0, 239}, {0, 399, 639, 240}, {639, 0, 0, 160}, {636, 396, 100, 300},
        {639, 399, 638, 0}, {0, 0, 1, 399}, {639, 0, 600, 399}, {2, 399, 30, 350},
        {639, 399, 480, 0}, {0, 399, 399, 0}, {623, 398, 639, 394}, {637, 3, 639, 0},
        {639, 399, 0, 376}, {0, 0, 639, 23}, {612, 399, 639, 398}, {639, 396, 613, 395},
        {0, 0, 256, 256}, {301, 256, 557, 0}, {3, 10, 259, 138}, {0, 399, 384, 271}, {1, 0, 513, 32},
    };
    const int kEdges = int(std::size(edges));
    for (int i = 0; i < kEdges + 5000; ++i) {
        int x1 = coordinate(640), y1 = coordinate(400), x2, y2;
        switch (i < kEdges ? -1 : i % 5) {
        case -1:
            x1 = edges[i][0], y1 = edges[i][1], x2 = edges[i][2], y2 = edges[i][3];
            break;
        case 0:  // anywhere
            x2 = coordinate(640), y2 = coordinate(400);
            break;
        case 1:  // short
            x2 = std::clamp(x1 + coordinate(33) - 16, 0, 639), y2 = std::clamp(y1 + coordinate(33) - 16, 0, 399);
            break;
        case 2:  // nearly horizontal
            x2 = coordinate(640), y2 = std::clamp(y1 + coordinate(9) - 4, 0, 399);
            break;
        case 3:  // nearly vertical
            x2 = std::clamp(x1 + coordinate(9) - 4, 0, 639), y2 = coordinate(400);
            break;
        default: {  // x-major with runs of one to 28 pixels a row
            int dy = 1 + coordinate(i & 32 ? 20 : 100), dx = dy + coordinate(i & 32 ? 27 * dy : 3 * dy);
            x2 = std::clamp(x1 + (i & 8 ? dx : -dx), 0, 639), y2 = std::clamp(y1 + (i & 16 ? dy : -dy), 0, 399);
            break;
        }
        }
        bool dashed = i % 6 == 5;
        d.call(dashed ? "DashedLine" : "Line", {uint16_t(x1), uint16_t(y1), uint16_t(x2), uint16_t(y2)});
        for (auto [x, y] : ReferenceLine(x1, y1, x2, y2, dashed))
            expected[(y & 3) * 16384 + (y >> 2) * 160 + (x >> 2)] ^= uint8_t(0xC0 >> (2 * (x & 3)));
        if (i % 50 == 49 || i < 50) {
            ASSERT_EQ(d.banks(), expected) << "after line " << i << ": " << (dashed ? "DashedLine " : "Line ")
                                           << x1 << " " << y1 << " " << x2 << " " << y2;
        }
    }
}

}  // namespace
