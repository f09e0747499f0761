// Circles and oblongs through Ellipse and EllipseBy: the midpoint steps seen
// as pictures, the oblong's moved halves and straight sides, filled shapes
// at zoom 1 and 2, the pen, and the calls that draw nothing.
#include <algorithm>
#include <vector>

#include "state/driver_state.h"
#include "support.h"

using ncr::test::Driver;
using ncr::test::picture;

namespace {

const char* kScreen = "Open 4\nSetClipWindow 0 0 639 399\n";
// At zoom 2 a coordinate is halved on its way to the screen, so this window has to run to 1279 and
// 799 to cover the same 640 by 400 pixels as kScreen.
const char* kZoom2 = "Open 4\nSetZoom 2\nSetClipWindow 0 0 1279 799\n";

// Each region starts at the centre minus the radius and is 2r + 1 pixels wide, so it holds the
// whole circle: radius 3 at (10, 10) needs x = 7 to 13. The steps cover one eighth of the circle,
// from (0, r) towards the diagonal, and mirroring gives the rest.
TEST(Ellipse, CircleOutlinesFollowTheMidpointSteps) {
    Driver d;
    // Radius 3 ends with a = b = 2, plotted once more; radius 5 ends at a > b.
    d.run(std::string(kScreen) + "Ellipse 10 10 3 3 0\nEllipse 30 10 5 5 0\nEllipse 50 10 1 1 0\n");
    EXPECT_EQ(d.region(7, 7, 7, 7), picture({"..333..",
                                             ".3...3.",
                                             "3.....3",
                                             "3.....3",
                                             "3.....3",
                                             ".3...3.",
                                             "..333.."}));
    // Here the points are (0, 5), (1, 5), (2, 5) and (3, 4). The next step has a > b, so nothing
    // lands on the diagonal itself.
    EXPECT_EQ(d.region(25, 5, 11, 11), picture({"...33333...",
                                               "..3.....3..",
                                               ".3.......3.",
                                               "3.........3",
                                               "3.........3",
                                               "3.........3",
                                               "3.........3",
                                               "3.........3",
                                               ".3.......3.",
                                               "..3.....3..",
                                               "...33333..."}));
    EXPECT_EQ(d.region(49, 9, 3, 3), picture({".3.", "3.3", ".3."}));
}

// In XOR mode a pixel drawn twice returns to what it was, so gaps show which points are visited
// twice. At a = 0 the mirror images (a, b) and (-a, b) are one pixel; at a = b, swapping a and b
// gives the same pixel again.
TEST(Ellipse, XorCancelsThePointsPlottedTwice) {
    Driver d;
    d.run(std::string(kScreen) + "SetXorMode\nEllipse 10 10 3 3 0\nEllipse 30 10 1 1 0\nEllipse 50 10 3 3 1\n");
    // The axis points and, as the loop ended on a = b, the diagonal ones.
    EXPECT_EQ(d.region(7, 7, 7, 7), picture({"..3.3..",
                                             ".......",
                                             "3.....3",
                                             ".......",
                                             "3.....3",
                                             ".......",
                                             "..3.3.."}));
    // A circle of radius 1 consists of its four axis points, so all of it cancels.
    EXPECT_EQ(d.region(29, 9, 3, 3), picture({"...", "...", "..."}));
    // The filled circle draws its middle row twice.
    EXPECT_EQ(d.region(47, 7, 7, 7), picture({"..333..",
                                              ".33333.",
                                              "3333333",
                                              ".......",
                                              "3333333",
                                              ".33333.",
                                              "..333.."}));
}

// An oblong is a circle of the smaller radius, cut in two and moved apart along the longer axis by
// the difference of the radii. For 6 by 3 the halves move 3 each way, to x = 17 and 23; for 3 by 5
// they move 2, to y = 8 and 12.
TEST(Ellipse, OblongOutlinesMoveTheHalvesApart) {
    Driver d;
    d.run(std::string(kScreen) + "Ellipse 20 10 6 3 0\nEllipse 50 10 3 5 0\n");
    // Sides from x = 17 to 23 at y = 7 and 13; the moved circle rows reach one further.
    EXPECT_EQ(d.region(14, 7, 13, 7), picture({"..333333333..",
                                               ".3.........3.",
                                               "3...........3",
                                               "3...........3",
                                               "3...........3",
                                               ".3.........3.",
                                               "..333333333.."}));
    EXPECT_EQ(d.region(47, 5, 7, 11), picture({"..333..",
                                               ".3...3.",
                                               "3.....3",
                                               "3.....3",
                                               "3.....3",
                                               "3.....3",
                                               "3.....3",
                                               "3.....3",
                                               "3.....3",
                                               ".3...3.",
                                               "..333.."}));
    // An outline puts the pen on its centre, here that of the second oblong.
    EXPECT_EQ(ncr::state.penX, 50);
    EXPECT_EQ(ncr::state.penY, 10);
}

// A filled circle is drawn as pairs of rows, and the pen stays where the last row ended instead of
// returning to the centre. A pen-relative call such as EllipseBy would continue from there.
TEST(Ellipse, FilledCircleRowsAndPen) {
    Driver d;
    d.run(std::string(kScreen) + "Ellipse 10 10 3 3 1\n");
    EXPECT_EQ(d.region(7, 7, 7, 7), picture({"..333..",
                                             ".33333.",
                                             "3333333",
                                             "3333333",
                                             "3333333",
                                             ".33333.",
                                             "..333.."}));
    // The upper line of the last row pair: (a, b) = (2, 2).
    EXPECT_EQ(ncr::state.penX, 12);
    EXPECT_EQ(ncr::state.penY, 8);
}

// The line's width is twice the smaller radius plus 1, and its ends lie at the centre plus and
// minus the difference of the radii. For radii 4 and 10 that is width 9 from y = 100 - 6 to 100 +
// 6; for 12 and 3 it is width 7 from x = 200 - 9 to 200 + 9.
TEST(Ellipse, FilledOblongIsAWideLineWithRoundCaps) {
    struct Case {
        const char* ellipse;
        const char* wideLine;
        // The pen is expected on the second end of the matching line, not on the centre.
        int16_t penX, penY;
    };
    const Case cases[] = {
        {"Ellipse 200 100 4 10 1\n", "WideLine 200 94 200 106 9 2\n", 200, 106},
        {"Ellipse 200 100 12 3 1\n", "WideLine 191 100 209 100 7 2\n", 209, 100},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> expected;
        {
            Driver d;
            d.run(std::string(kScreen) + c.wideLine);
            // The picture is kept outside the block because this Driver ends with it; the ellipse
            // is then drawn on a fresh one.
            expected = d.banks();
        }
        Driver d;
        d.run(std::string(kScreen) + c.ellipse);
        EXPECT_EQ(d.banks(), expected) << c.ellipse;
        EXPECT_EQ(ncr::state.penX, c.penX) << c.ellipse;
        EXPECT_EQ(ncr::state.penY, c.penY) << c.ellipse;
    }
    Driver d;
    // The region leaves one empty row above and below the shape, so a cap or rectangle that is too
    // tall would show. The caps add one pixel at each end in rows 8 and 12 and two in the rows
    // between.
    d.run(std::string(kScreen) + "Ellipse 20 10 6 2 1\n");
    // The rectangle (16, 8) to (24, 12) and caps of radius 2 at x = 16 and 24.
    EXPECT_EQ(d.region(14, 7, 13, 7), picture({".............",
                                               ".33333333333.",
                                               "3333333333333",
                                               "3333333333333",
                                               "3333333333333",
                                               ".33333333333.",
                                               "............."}));
}

// Zoom divides both centres and the outline's radius, but not the filled radius. The same argument
// 10 therefore gives a filled circle 21 pixels wide and an outline 11 pixels wide.
TEST(Ellipse, ZoomCountsFilledRadiiInDevicePixels) {
    Driver d;
    d.run(std::string(kZoom2) + "Ellipse 200 200 10 10 1\nEllipse 600 200 10 10 0\n");
    // Filled: 10 device pixels around device (100, 100); outline: 5 around (300, 100).
    auto extent = [&](int x0, int x1) {
        // The bounds start past the opposite edges, so the first lit pixel sets all four. With
        // nothing lit the result is 640, -1, 400, -1, which matches no expectation. x1 is
        // exclusive, which keeps the two shapes apart at column 200.
        int left = 640, right = -1, top = 400, bottom = -1;
        for (int y = 0; y < 400; ++y)
            for (int x = x0; x < x1; ++x)
                if (d.pixel(x, y)) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        return std::vector<int>{left, right, top, bottom};
    };
    EXPECT_EQ(extent(0, 200), (std::vector<int>{90, 110, 90, 110}));
    EXPECT_EQ(extent(200, 400), (std::vector<int>{295, 305, 95, 105}));
    // An outline of radius 10 would have the same extent; the unbroken middle row shows that the
    // circle is filled.
    EXPECT_EQ(d.region(90, 100, 21, 1), std::string(21, '3') + "\n");
}

TEST(Ellipse, EllipseByCentresOnThePenPlusTheOffset) {
    std::vector<uint8_t> expected;
    {
        Driver d;
        d.run(std::string(kScreen) + "Ellipse 105 95 3 3 0\n");
        expected = d.banks();
    }
    Driver d;
    // The centre is (100 + 5, 100 - 5), the one used for the expected picture.
    d.run(std::string(kScreen) + "MoveTo 100 100\nEllipseBy 5 -5 3 3 0\n");
    EXPECT_EQ(d.banks(), expected);
    EXPECT_EQ(ncr::state.penX, 105);
    EXPECT_EQ(ncr::state.penY, 95);
}

// Zero radii, shapes wholly outside the window and radii of 32768 or more
// draw nothing and leave the pen on the centre.
TEST(Ellipse, CallsThatDrawNothing) {
    struct Case {
        const char* call;
        // Where the pen must end. For EllipseBy it is the start (5, 5) plus the offset: (15, -5).
        int16_t cx, cy;
    };
    // The shapes outside miss the window by a single pixel: -8 + 7 = -1 is above row 0, 647 - 7 =
    // 640 is right of column 639, and 409 - 9 = 400 is below row 399.
    const Case cases[] = {
        {"Ellipse 200 100 0 7 0\n", 200, 100},        {"Ellipse 200 100 7 0 1\n", 200, 100},
        {"Ellipse 200 100 0 0 1\n", 200, 100},        {"Ellipse 200 -8 7 7 1\n", 200, -8},
        {"Ellipse 647 100 7 7 0\n", 647, 100},        {"Ellipse 200 409 3 9 1\n", 200, 409},
        {"Ellipse 200 100 32768 32768 1\n", 200, 100}, {"Ellipse 200 100 65535 3 0\n", 200, 100},
        {"Ellipse 200 100 3 40000 1\n", 200, 100},    {"EllipseBy 10 -10 0 5 1\n", 15, -5},
    };
    for (const Case& c : cases) {
        Driver d;
        // The pen starts away from all the expected centres, so a call that returned without
        // moving it would fail.
        d.run(std::string(kScreen) + "MoveTo 5 5\n" + c.call);
        EXPECT_EQ(d.litPixels(), 0) << c.call;
        EXPECT_EQ(ncr::state.penX, c.cx) << c.call;
        EXPECT_EQ(ncr::state.penY, c.cy) << c.call;
    }
}

// One call may invert a pixel several times, as in the middle row of a circle. Restoring works
// because the second call repeats the same inversions, making the total even for each pixel.
TEST(Ellipse, FilledShapesDrawnTwiceInXorLeaveTheScreen) {
    const char* shapes[] = {"Ellipse 300 200 37 37 1\n", "Ellipse 300 200 60 21 1\n",
                            "Ellipse 300 200 9 70 1\n"};
    for (const char* setup : {kScreen, kZoom2}) {
        for (const char* shape : shapes) {
            Driver d;
            d.run(std::string(setup) + "Line 0 150 639 260\nEllipse 300 200 50 50 0\n");
            std::vector<uint8_t> before = d.banks();
            d.run(std::string("SetXorMode\n") + shape);
            // Without this check a shape that drew nothing would pass.
            EXPECT_NE(d.banks(), before) << shape;
            // XOR mode is still set from the previous run on this Driver.
            d.run(shape);
            EXPECT_EQ(d.banks(), before) << setup << shape;
        }
    }
}

// Radii up to the 16-bit limit, at zoom 1 and at a large zoom factor, over a
// window of the whole range: no fault, no hang, nothing written but the
// frame buffer.
TEST(Ellipse, HugeShapesWriteOnlyTheFrameBuffer) {
    // The first script leaves the zoom alone and relies on the Driver being at zoom 1. The second
    // sets 50 itself, where the window 0 to 31999 by 0 to 19999 again maps to 640 by 400 pixels
    // and (16000, 10000) to the middle, (320, 200).
    const char* scripts[] = {
        "SetClipWindow -32768 -32768 32767 32767\nSetOrigin 320 200\n"
        "Ellipse 0 0 32767 32767 1\nEllipse 0 0 32767 32767 0\nEllipse 100 -100 32767 20000 1\n"
        "Ellipse -30000 30000 16000 32767 1\nEllipse 0 0 16383 1 0\nEllipse 0 0 1 32767 0\n",
        "SetZoom 50\nSetClipWindow 0 0 31999 19999\nEllipse 16000 10000 30000 30000 1\n"
        "Ellipse 16000 10000 500 500 1\nEllipse 16000 10000 9000 200 1\n",
    };
    for (const char* script : scripts) {
        Driver d;
        // Building the table writes memory outside the frame buffer, which the guarded run would
        // report. Going back to zoom 1 is needed for the first script.
        d.run("Open 50\nSetZoom 50\nSetZoom 1\n");  // the table is built before the guard starts
        auto report = d.runWritingOnlyTheScreen(script);
        EXPECT_TRUE(report.ok()) << script << report.describe();
    }
}

}  // namespace
