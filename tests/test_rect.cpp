// ClearRect, FillRect and InvertRect as the host calls them: edge bytes,
// cutting at the clip window, the write modes, and nothing off the screen.
#include "support.h"

using ncr::test::Driver;
using ncr::test::picture;

namespace {

constexpr const char* kOpen = "Open 4\nSetClipWindow 0 0 639 399\n";

TEST(Rect, ClearCutsEdgeBytesAndStoresWholeOnes) {
    Driver d;
    d.run(std::string(kOpen) + "FillRect 0 0 15 1\nClearRect 1 0 9 0\n");
    EXPECT_EQ(d.region(0, 0, 16, 2), picture({"3.........333333", "3333333333333333"}));
}

// Spans at every alignment and length, against the same spans drawn as lines.
TEST(Rect, FillMatchesLinesAtEveryAlignment) {
    Driver d;
    d.run(kOpen);
    for (int x1 = 0; x1 < 8; ++x1)
        for (int w = 0; w < 11; ++w) {
            int y = (x1 * 11 + w) * 3 % 390;
            d.call("FillRect", {uint16_t(x1 + 100), uint16_t(y), uint16_t(x1 + 100 + w), uint16_t(y + 1)});
            d.call("Line", {uint16_t(x1 + 300), uint16_t(y), uint16_t(x1 + 300 + w), uint16_t(y)});
            d.call("Line", {uint16_t(x1 + 300), uint16_t(y + 1), uint16_t(x1 + 300 + w), uint16_t(y + 1)});
        }
    for (int y = 0; y < 400; ++y) ASSERT_EQ(d.region(96, y, 24, 1), d.region(296, y, 24, 1)) << "row " << y;
}

TEST(Rect, OneColumnAndOnePixel) {
    Driver d;
    d.run(std::string(kOpen) +
          "FillRect 6 2 6 5\nLine 10 2 10 5\n"   // one column: the line's pixels
          "InvertRect 5 0 5 0\n"                 // one pixel
          "FillRect 13 0 13 0\nClearRect 13 0 13 0\n");
    EXPECT_EQ(d.region(4, 0, 10, 6), picture({".3........", "..........", "..3...3...", "..3...3...",
                                               "..3...3...", "..3...3..."}));
}

TEST(Rect, XorTwiceRestoresTheScreen) {
    Driver d;
    d.run(std::string(kOpen) + "Line 0 0 639 399\nLine 0 399 639 0\nSetColor 2\nFillRect 30 30 200 90\n");
    std::vector<uint8_t> before = d.banks();
    d.run("InvertRect 3 7 301 222\nInvertRect 3 7 301 222\n"
          "SetXorMode\nSetColor 4\nFillRect 1 2 638 397\nFillRect 1 2 638 397\n"
          "InvertRect 0 0 639 399\nInvertRect 0 0 639 399\n");
    EXPECT_EQ(d.banks(), before);
    d.run("InvertRect 2 200 5 200\nInvertRect 3 200 3 200\n");
    EXPECT_EQ(d.region(0, 200, 8, 1), "..3.33..\n");
}

TEST(Rect, FillFollowsColourAndWriteMode) {
    Driver d;
    // OR mode ORs into what is there; XOR flips; clear and invert ignore both.
    d.run(std::string(kOpen) + "SetColor 1\nFillRect 0 0 7 0\nSetColor 4\nFillRect 4 0 11 0\n"
          "SetXorMode\nSetColor 15\nFillRect 0 1 7 1\nFillRect 4 1 11 1\n"
          "SetColor 1\nInvertRect 0 2 3 2\nClearRect 0 1 1 1\n");
    EXPECT_EQ(d.region(0, 0, 12, 3), picture({"111133332222", "..33....3333", "3333........"}));
}

struct CutCase {
    const char* name;
    const char* setup;
    const char* call;
    const char* expected;  // 8 by 4 at (0, 0)
};

const CutCase kCuts[] = {
    // Starts left of the window: cut at clipX1 and moved to the device.
    {"CutAtClipX1", "SetClipWindow 2 0 639 399\n", "FillRect -5 0 3 1\n", "33......\n33......\n........\n........\n"},
    // Wholly right of the window, reversed, wholly below: nothing.
    {"WhollyRight", "SetClipWindow 0 0 5 5\n", "FillRect 6 0 9 3\n", "........\n........\n........\n........\n"},
    {"Reversed", "", "FillRect 10 10 5 20\nClearRect 5 3 1 1\n", "........\n........\n........\n........\n"},
    {"WhollyBelow", "SetClipWindow 0 0 5 1\n", "FillRect 0 2 3 3\n", "........\n........\n........\n........\n"},
    // Cut on the right and below.
    {"CutRightAndBelow", "SetClipWindow 0 0 2 1\n", "FillRect 1 0 30 30\n", ".33.....\n.33.....\n........\n........\n"},
    // Zoom 2: host offsets halved before the origin is added.
    {"Zoom2WithOrigin", "SetZoom 2\nSetOrigin 1 1\n", "FillRect 2 0 7 3\n", "........\n..333...\n..333...\n........\n"},
    // Zoom 4 with a window far wider than the screen: the far corner lies
    // past the ZoomTable and still maps beyond the screen's right edge.
    {"Zoom4PastTheZoomTable", "SetClipWindow 0 0 32000 32000\nSetZoom 4\nSetOrigin 6 2\n",
     "FillRect 0 0 30000 30000\n", "........\n........\n......33\n......33\n"},
};

class RectCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(RectCut, DrawsTheCutPart) {
    Driver d;
    d.run(std::string(kOpen) + GetParam().setup + GetParam().call);
    EXPECT_EQ(d.region(0, 0, 8, 4), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RectCut, ::testing::ValuesIn(kCuts), [](const auto& info) { return std::string(info.param.name); });

// Origins and zoom factors that map rectangles off the screen write nothing
// outside it, and what lands on it is the on-screen part.
TEST(Rect, OffScreenMappingsStayInTheFrameBuffer) {
    Driver d;
    d.run("Open 1\nSetClipWindow -2000 -2000 2000 2000\n"
          "SetOrigin -10 -10\nFillRect -2000 -2000 -1990 -1994\n"     // device -10..0, -10..-4: nothing
          "FillRect -1998 -1998 -1987 -1987\n"                         // device -8..3: cut to 0..3
          "SetOrigin 630 395\nInvertRect -2000 -2000 2000 2000\n"      // 630.. x 395..: cut to the corner
          "SetOrigin 30000 30000\nFillRect -2000 -2000 2000 2000\n");  // wraps: nothing on screen
    EXPECT_EQ(d.region(0, 0, 5, 5), picture({"3333.", "3333.", "3333.", "3333.", "....."}));
    EXPECT_EQ(d.region(628, 393, 12, 7),
              picture({"............", "............", "..3333333333", "..3333333333", "..3333333333",
                       "..3333333333", "..3333333333"}));
    EXPECT_EQ(d.litPixels(), 16 + 50);
}

}  // namespace
