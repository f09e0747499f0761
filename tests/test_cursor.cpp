// The crosshair and the arrow cursor as the host moves them: what each
// covers, that removing one restores the screen, and where the arrow is refused.
#include "support.h"

using ncr::test::Driver;
using ncr::test::picture;

namespace {

constexpr const char* kOpen = "Open 1\nSetClipWindow 0 0 639 399\n";

// A busy background, so that a restore that misses a byte shows.
constexpr const char* kBackground =
    "SetColor 2\nFillRect 0 0 639 399\nSetColor 4\nLine 0 0 639 399\nDashedLine 0 399 639 0\n"
    "SetColor 6\nDrawGrid 3\n";

TEST(Cursor, ArrowPicture) {
    Driver d;
    d.run(std::string(kOpen) + "DrawCursor 1 8 3\n");
    EXPECT_EQ(d.region(8, 3, 8, 16),
              picture({"3.......", "33......", "333.....", "3333....", "33333...", "333333..", "3333333.",
                       "3333....", "33.33...", "3..33...", "....33..", "....33..", ".....33.", ".....33.",
                       "........", "........"}));
}

// At every alignment the arrow keeps the pixels beside it and draws the
// same shape; removing it restores every byte it covered.
TEST(Cursor, ArrowAtEveryAlignmentRestoresWhatItCovered) {
    for (int x = 100; x < 104; ++x) {
        Driver d;
        d.run(std::string(kOpen) + "SetColor 6\nFillRect 0 0 639 399\n");
        d.call("DrawCursor", {uint16_t(1), uint16_t(x), uint16_t(50)});
        EXPECT_EQ(d.region(x - 1, 50, 10, 3), picture({"33.3333333", "333.333333", "3333.33333"})) << x;
        EXPECT_EQ(d.region(x - 1, 62, 10, 3), picture({"33333.33.3", "33333.33.3", "33333....3"})) << x;
        EXPECT_EQ(d.region(x - 1, 64, 10, 2), picture({"33333....3", "3333333333"})) << x;

        Driver e;
        e.run(std::string(kOpen) + kBackground);
        std::vector<uint8_t> before = e.banks();
        e.call("DrawCursor", {uint16_t(1), uint16_t(x), uint16_t(7)});
        EXPECT_NE(e.banks(), before);
        e.call("DrawCursor", {uint16_t(0), uint16_t(0), uint16_t(0)});
        EXPECT_EQ(e.banks(), before) << x;
    }
}

// Moving the arrow erases it at its old place first; SetCursorShape removes it too.
TEST(Cursor, MovesAndShapeChangesEraseFirst) {
    Driver d;
    d.run(std::string(kOpen) + kBackground);
    std::vector<uint8_t> before = d.banks();
    d.run("DrawCursor 1 10 10\nDrawCursor 1 13 11\nDrawCursor 1 300 200\nSetCursorShape 1 10\n");
    EXPECT_EQ(d.banks(), before);
    d.run("DrawCursor 1 100 100\nDrawCursor 1 105 101\nSetCursorShape 0 10\n");
    EXPECT_EQ(d.banks(), before);
}

struct ArrowPlace {
    const char* name;
    const char* setup;
    int16_t x, y;
    int rows;  // 0: refused
    int deviceX, deviceY;
};

const ArrowPlace kPlaces[] = {
    {"LastColumnAt639", "", 632, 0, 15, 632, 0},
    {"PastTheRightEdge", "", 633, 0, 0, 0, 0},
    {"FifteenRowsAboveTheBottom", "", 0, 384, 15, 0, 384},
    {"CutAboveTheBottomRow", "", 0, 390, 9, 0, 390},  // the bottom row is never covered
    {"OneRowLeft", "", 5, 398, 1, 5, 398},
    {"OnTheBottomRow", "", 5, 399, 0, 0, 0},
    {"LeftOfTheWindow", "", -1, 5, 0, 0, 0},
    // Not tested against clipX2 and clipY2.
    {"OutsideASmallWindow", "SetClipWindow 0 0 10 10\n", 300, 300, 15, 300, 300},
    {"ZoomedAndMoved", "SetZoom 2\nSetOrigin 3 2\n", 21, 40, 15, 13, 22},
    {"LeftOfColumn0", "SetOrigin -20 5\n", 10, 10, 0, 0, 0},
    {"AboveRow0", "SetOrigin 5 -20\n", 10, 10, 0, 0, 0},
    {"BeyondTheZoomTable", "SetZoom 2\n", 32000, 0, 0, 0, 0},
};

class ArrowPlacement : public ::testing::TestWithParam<ArrowPlace> {};

TEST_P(ArrowPlacement, DrawsItsRowsOrIsRefused) {
    const ArrowPlace& c = GetParam();
    Driver d;
    d.run(std::string("Open 4\nSetClipWindow 0 0 639 399\n") + c.setup);
    std::vector<uint8_t> blank = d.banks();
    d.call("DrawCursor", {uint16_t(1), uint16_t(c.x), uint16_t(c.y)});
    if (c.rows == 0) {
        EXPECT_EQ(d.banks(), blank);
        // A refused arrow counts as not shown: removing it writes nothing.
        d.run("SetColor 6\nFillRect 0 0 639 399\n");
        std::vector<uint8_t> filled = d.banks();
        d.call("DrawCursor", {uint16_t(0), uint16_t(0), uint16_t(0)});
        EXPECT_EQ(d.banks(), filled);
        return;
    }
    // The arrow's tip (rows 0 to 6 set the first column) and its row count.
    int lastRow = c.deviceY + c.rows - 1;
    EXPECT_EQ(d.pixel(c.deviceX, c.deviceY), 3);
    EXPECT_EQ(d.pixel(c.deviceX + 1, c.deviceY), 0);
    EXPECT_EQ(d.litPixels(), c.rows == 15 ? 47 : c.rows == 9 ? 36 : 1);
    if (c.rows == 15) {
        EXPECT_EQ(d.pixel(c.deviceX + 5, lastRow - 1), 3);
    }
    EXPECT_EQ(d.pixel(c.deviceX, 399), 0);
    d.call("DrawCursor", {uint16_t(0), uint16_t(0), uint16_t(0)});
    EXPECT_EQ(d.banks(), blank);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArrowPlacement, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Cursor, CrosshairInvertsTwoBarsWithAGap) {
    Driver d;
    d.run(std::string(kOpen) + "SetCursorShape 1 10\nDrawCursor 1 100 100\n");
    EXPECT_EQ(d.litPixels(), 40);
    EXPECT_EQ(d.pixel(100, 100), 0);
    EXPECT_EQ(d.pixel(100, 90), 3);
    EXPECT_EQ(d.pixel(100, 110), 3);
    EXPECT_EQ(d.pixel(90, 100), 3);
    EXPECT_EQ(d.pixel(110, 100), 3);
    EXPECT_EQ(d.region(98, 98, 5, 5), picture({"..3..", "..3..", "33.33", "..3..", "..3.."}));
    // Zoomed: the bars are shorter on the screen but stay one pixel wide.
    Driver z;
    z.run("Open 4\nSetClipWindow 0 0 1279 799\nSetZoom 2\nSetCursorShape 1 4\nDrawCursor 1 20 20\n");
    EXPECT_EQ(z.region(7, 7, 7, 7),
              picture({".......", "...3...", "...3...", ".33.33.", "...3...", "...3...", "......."}));
}

TEST(Cursor, CrosshairRemovalAndMovesRestoreTheScreen) {
    Driver d;
    d.run(std::string(kOpen) + kBackground);
    std::vector<uint8_t> before = d.banks();
    // Moves, a bar cut by the window edge, and a size change while shown.
    d.run("SetCursorShape 1 25\nDrawCursor 1 100 100\nDrawCursor 1 5 3\nDrawCursor 1 630 390\n"
          "SetCursorShape 2 7\nDrawCursor 1 50 60\nDrawCursor 0 0 0\n");
    EXPECT_EQ(d.banks(), before);
    // Size 0 draws nothing but counts as shown; removing it draws nothing.
    d.run("SetCursorShape 1 0\nDrawCursor 1 100 120\n");
    EXPECT_EQ(d.banks(), before);
    EXPECT_EQ(ncr::state.cursorShown, 1);
    EXPECT_EQ(ncr::state.cursorX, 100);
    EXPECT_EQ(ncr::state.cursorY, 120);
    d.run("DrawCursor 0 0 0\n");
    EXPECT_EQ(ncr::state.cursorShown, 0);
    d.run("SetCursorShape 1 -5\nDrawCursor 1 100 100\n");
    EXPECT_EQ(d.banks(), before);
}

}  // namespace
