// DrawGrid, DrawGridOffset and DrawDotList as the host calls them: dot
// counts and steps at zoom factors, offsets at the window's extent, and
// dot lists ended by count or by (0, 0), with the pen put back.
#include "support.h"

using ncr::test::Driver;
using ncr::test::picture;

namespace {

// Columns and rows of lit pixels on the screen.
struct Dots {
    std::vector<int> columns, rows;
};

Dots litColumnsAndRows(Driver& d) {
    Dots out;
    for (int x = 0; x < 640; ++x)
        for (int y = 0; y < 400; ++y)
            if (d.pixel(x, y)) { out.columns.push_back(x); break; }
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x)
            if (d.pixel(x, y)) { out.rows.push_back(y); break; }
    return out;
}

struct GridCase {
    const char* name;
    const char* script;  // after Open 4
    int columns, rows, step, firstX, firstY;
};

const GridCase kGrids[] = {
    {"WholeScreen", "SetClipWindow 0 0 639 399\nDrawGrid 10\n", 64, 40, 10, 0, 0},
    {"Zoom2", "SetClipWindow 0 0 1279 799\nSetZoom 2\nDrawGrid 10\n", 128, 80, 5, 0, 0},
    // Spacing 5 at zoom 2: dots 2 pixels apart, not 2.5; the last column at 510.
    {"Zoom2Spacing5", "SetClipWindow 0 0 1279 799\nSetZoom 2\nDrawGrid 5\n", 256, 160, 2, 0, 0},
    {"WindowWithOrigin", "SetClipWindow 10 20 109 69\nSetOrigin 50 60\nDrawGrid 25\n", 4, 2, 25, 50, 60},
    {"WindowWithOffset", "SetClipWindow 10 20 109 69\nSetOrigin 50 60\nDrawGridOffset 25 5 7\n", 4, 2, 25, 55, 67},
    // An offset equal to the window's extent: one column on its far edge.
    {"OffsetOnTheFarEdge", "SetClipWindow 0 0 99 49\nDrawGridOffset 10 99 0\n", 1, 5, 10, 99, 0},
    {"OffsetPastTheWidth", "SetClipWindow 0 0 99 49\nDrawGridOffset 10 100 0\n", 0, 0, 10, 0, 0},
    {"OffsetPastTheHeight", "SetClipWindow 0 0 99 49\nDrawGridOffset 10 0 50\n", 0, 0, 10, 0, 0},
    {"ReversedWindow", "SetClipWindow 5 0 4 49\nDrawGrid 10\n", 0, 0, 10, 0, 0},
    {"SpacingZero", "SetClipWindow 0 0 99 49\nDrawGrid 0\nDrawGridOffset 0 3 3\n", 0, 0, 0, 0, 0},
    // A window mapped partly off the screen: only the dots on it.
    {"PartlyOffTheScreen", "SetClipWindow 0 0 999 999\nSetOrigin -95 -195\nDrawGrid 10\n", 64, 40, 10, 5, 5},
    // 32001 by 32001 dots of which only the screen's are visited.
    {"HugeWindow", "SetClipWindow -16000 -16000 16000 16000\nSetOrigin 3 4\nDrawGrid 1\n", 637, 396, 1, 3, 4},
    // A window wider than 16 bits has a negative extent: no grid.
    {"ExtentWiderThan16Bits", "SetClipWindow -32768 0 32767 399\nDrawGrid 10\n", 0, 0, 10, 0, 0},
};

class Grid : public ::testing::TestWithParam<GridCase> {};

TEST_P(Grid, DotsCountedInHostUnitsSteppedInPixels) {
    const GridCase& c = GetParam();
    Driver d;
    d.run(std::string("Open 4\n") + c.script);
    Dots dots = litColumnsAndRows(d);
    ASSERT_EQ(int(dots.columns.size()), c.columns);
    ASSERT_EQ(int(dots.rows.size()), c.rows);
    EXPECT_EQ(d.litPixels(), c.columns * c.rows);
    for (int i = 0; i < c.columns; ++i) EXPECT_EQ(dots.columns[i], c.firstX + i * c.step);
    for (int j = 0; j < c.rows; ++j) EXPECT_EQ(dots.rows[j], c.firstY + j * c.step);
}

INSTANTIATE_TEST_SUITE_P(Cases, Grid, ::testing::ValuesIn(kGrids), [](const auto& info) { return std::string(info.param.name); });

// Spacing below the zoom factor: every dot on the start pixel; in XOR mode
// it stays inverted only when the number of dots is odd.
TEST(GridStepZero, AllDotsOnTheStartPixel) {
    const struct {
        const char* window;
        int lit;
    } cases[] = {{"SetClipWindow 0 0 4 4\n", 1},   // 5 by 5 dots: odd
                 {"SetClipWindow 0 0 4 5\n", 0},   // 5 by 6: even
                 {"SetClipWindow 0 0 2000 2000\n", 1}};
    for (auto& c : cases) {
        Driver d;
        d.run(std::string("Open 8\n") + c.window + "SetOrigin 7 9\nSetZoom 8\nSetXorMode\nDrawGrid 1\n");
        EXPECT_EQ(d.litPixels(), c.lit) << c.window;
        EXPECT_EQ(d.pixel(7, 9), c.lit ? 3 : 0);
        d.run("SetNormalMode\nDrawGrid 7\n");
        EXPECT_EQ(d.litPixels(), 1);
        EXPECT_EQ(d.pixel(7, 9), 3);
    }
}

TEST(Grid, FollowsColourAndXorMode) {
    Driver d;
    d.run("Open 1\nSetClipWindow 0 0 7 1\nSetColor 1\nDrawGrid 2\nSetXorMode\nSetColor 15\nDrawGridOffset 4 2 0\n");
    EXPECT_EQ(d.region(0, 0, 8, 2), picture({"1.2.1.2.", "........"}));
}

struct DotListCase {
    const char* name;
    const char* call;
    const char* expected;  // 8 by 3 at (0, 0)
};

const DotListCase kDotLists[] = {
    {"Count0", "DrawDotList 0 [1 1, 1 0, 2 0]\n", "........\n.3......\n........\n"},
    {"Count1", "DrawDotList 1 [1 1, 1 0]\n", "........\n.3......\n........\n"},
    // Offsets from the start point, not from the previous entry.
    {"OffsetsFromTheStart", "DrawDotList 3 [1 1, 1 0, 2 1]\n", "........\n.33.....\n...3....\n"},
    {"Count4", "DrawDotList 4 [1 1, 1 0, 0 0, 2 1]\n", "........\n.33.....\n........\n"},
    // Points outside the window are skipped one by one; the start point
    // is attempted like any other.
    {"OutsideTheWindowSkipped", "DrawDotList 4 [-1 0, 1 0, 9 1, 6 2]\n", "3.......\n........\n.....3..\n"},
};

class DotList : public ::testing::TestWithParam<DotListCase> {};

TEST_P(DotList, PlotsEntriesAndPutsThePenBack) {
    Driver d;
    d.run(std::string("Open 1\nSetClipWindow 0 0 6 2\nMoveTo 6 0\n") + GetParam().call);
    EXPECT_EQ(d.region(0, 0, 8, 3), GetParam().expected);
    d.run("LineBy 0 0\n");  // plots the pen: where it was before the call
    EXPECT_EQ(d.pixel(6, 0), 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, DotList, ::testing::ValuesIn(kDotLists), [](const auto& info) { return std::string(info.param.name); });

TEST(DotList, MappedThroughOriginAndZoom) {
    Driver d;
    d.run("Open 2\nSetClipWindow 10 10 100 100\nSetOrigin 3 4\nSetZoom 2\nDrawDotList 3 [10 10, 5 4, 9 1]\n");
    EXPECT_EQ(d.region(0, 0, 10, 8),
              picture({"..........", "..........", "..........", "..........", "...3...3..", "..........",
                       ".....3....", ".........."}));
}

}  // namespace
