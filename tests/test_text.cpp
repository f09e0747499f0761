// Bitmap-font text: GlyphStringAt/By, TextAt/By with the TextBuffer
// conversion, and the banner.
#include "support.h"

using ncr::test::Driver;
using ncr::test::picture;

namespace {

constexpr const char* kScreen = "Open 4\nSetClipWindow 0 0 639 399\n";

// Which of the 8-pixel cells from x0 on row y (the bottom row of the cells)
// hold ink: 'x' or '.', one per cell.
std::string cells(Driver& d, int x0, int y, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        bool ink = false;
        for (int row = y - 10; row <= y; ++row)
            for (int col = x0 + 8 * i; col < x0 + 8 * i + 8; ++col)
                if (row >= 0 && col < 640 && d.pixel(col, row)) ink = true;
        out += ink ? 'x' : '.';
    }
    return out;
}

}  // namespace

TEST(GlyphText, VerticalTestNeedsAllEightRowsInsideTheWindow) {
    struct Case {
        int y;
        bool drawn;
    } cases[] = {{7, true}, {6, false}, {399, true}, {400, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        Driver d;
        d.run(std::string(kScreen) + "GlyphStringAt \"AA\" 0 " + std::to_string(c.y) + "\n");
        EXPECT_EQ(d.litPixels() > 0, c.drawn);
    }
}

TEST(GlyphText, CharactersAreDrawnWholeOrNotAtAll) {
    struct Case {
        const char* script;
        int x0, y;
        const char* cells;
    } cases[] = {
        // The rightmost column a glyph may cover is clipX2 - 1.
        {"GlyphStringAt \"AA\" 623 20", 623, 20, "xx"},
        {"GlyphStringAt \"AAA\" 624 20", 624, 20, "x.."},
        // Cells left of clipX1 are left out, the others keep their place.
        {"SetClipWindow 100 0 300 399\nSetOrigin 100 0\nGlyphStringAt \"AAAA\" 88 20", 88, 20, "..xx"},
        // Once one cell passes the right edge, nothing after it is drawn.
        {"SetClipWindow 0 0 100 399\nGlyphStringAt \"AAAAAAAAAAAAAAAAAA\" 0 20", 0, 20,
         "xxxxxxxxxxxx......"},
        // The bit-7 bar rides along; controls leave empty cells.
        {"GlyphStringAt \"A\\x07\\xC1\" 40 20", 40, 20, "x.x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Driver d;
        d.run(std::string(kScreen) + c.script + "\n");
        EXPECT_EQ(cells(d, c.x0, c.y, int(std::string(c.cells).size())), c.cells);
    }
}

TEST(GlyphText, WindowCornerAndOriginPlaceTheString) {
    Driver d;
    d.run("Open 1\nSetClipWindow 1000 -50 1400 300\nSetOrigin 20 30\nGlyphStringAt \"A\" 1008 -30\n");
    // Device (28, 50) is the bottom-left pixel of the cell.
    EXPECT_EQ(d.region(28, 43, 8, 8), picture({"..333...", ".3...3..", "3.....3.", "3.....3.",
                                               "3333333.", "3.....3.", "3.....3.", "........"}));
}

TEST(GlyphText, PenEndsAtTheStartWhetherOrNotAnythingIsDrawn) {
    struct Case {
        const char* script;
        int penX, penY;
        bool drawn;
    } cases[] = {
        {"GlyphStringAt \"AB\" 100 50", 100, 50, true},
        {"MoveTo 10 20\nGlyphStringBy \"AB\" 90 30", 100, 50, true},
        {"GlyphStringAt \"\" 100 50", 100, 50, false},
        {"SetZoom 2\nTextAt 5 \"AB\" 100 50", 100, 50, false},
        {"SetZoom 2\nGlyphStringAt \"AB\" 100 50", 100, 50, false},
        {"MoveTo 10 20\nSetZoom 2\nTextBy 5 \"AB\" 90 30", 100, 50, false},
        {"MoveTo 10 20\nTextBy 5 \"AB\" 90 30", 100, 50, true},
        {"TextAt 5 \"AB\" 100 3", 100, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Driver d;
        d.run(std::string(kScreen) + c.script + "\n");
        EXPECT_EQ(d.litPixels() > 0, c.drawn);
        // The pen pixel is the blank bottom row of the first cell; a line of
        // length 0 at the pen lights it.
        ASSERT_EQ(d.pixel(c.penX, c.penY), 0);
        d.run("SetZoom 1\nLineBy 0 0\n");
        EXPECT_EQ(d.pixel(c.penX, c.penY), 3);
    }
}

TEST(GlyphText, TextLimitTakesAtMostLimitPlusOneAnd255) {
    struct Case {
        std::string text;
        int limit;
        const char* cells;  // from x = 0, 8 cells
    } cases[] = {
        {"\"AB\"", 0, "x......."},
        {"\"AB\"", 1, "xx......"},
        {"\"AB\"", 2, "xx......"},
        {"\"ABC\\x00DE\"", 10, "xxx....."},
        {"\"AAAAAAAA\"", -1, "........"},
        {"\"AAAAAAAA\"", -300, "........"},
        {"\"AAAAAAAA\"", 32767, "xxxxxxxx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " limit " + std::to_string(c.limit));
        Driver d;
        d.run(std::string(kScreen) + "TextAt " + std::to_string(c.limit) + " " + c.text + " 0 20\n");
        EXPECT_EQ(cells(d, 0, 20, 8), c.cells);
    }
}

TEST(GlyphText, LongTextIsCutTo255Characters) {
    // 400 characters without a zero byte; a wide window on a far row shows
    // which of them reach the buffer: cells 0 to 254 of a string that
    // starts 255 cells left of the window would all be left out.
    std::string bytes;
    for (int i = 0; i < 400; ++i) bytes += "41";
    Driver d;
    d.run(std::string(kScreen) + "TextAt 300 bytes(" + bytes + ") -2040 20\n");
    EXPECT_EQ(d.litPixels(), 0);  // character 256 at x = 0 is not in the buffer
    d.run("TextAt 300 bytes(" + bytes + ") -2032 20\n");
    EXPECT_EQ(cells(d, 0, 20, 2), "x.");  // character 255 at x = 0 is
}

TEST(GlyphText, BannerIgnoresWindowZoomAndPen) {
    Driver reference;
    reference.run(std::string(kScreen) +
                  "GlyphStringAt \"NCR Graphics Card 640x400  4 Color   V4.02   12-FEB-91\" 0 28\n");
    Driver d;
    d.run("Open 1\nSetClipWindow 10 10 20 20\nSetZoom 3\nMoveTo 5 6\nShowBanner\n");
    EXPECT_EQ(d.banks(), reference.banks());
    EXPECT_EQ(d.region(0, 20, 432, 1), std::string(432, '.') + "\n");
    EXPECT_NE(d.region(424, 21, 8, 8), reference.region(0, 0, 8, 8));  // the last "1"
}
