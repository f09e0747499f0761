// Glyph and mono bitmap blits, seen through the operations that use them
// (GlyphStringAt at zoom 1 and DrawBitmap with the window on the screen, so
// host and device pixels coincide).
#include "support.h"

using ncr::test::Driver;
using ncr::test::picture;

namespace {

constexpr const char* kScreen = "Open 4\nSetClipWindow 0 0 639 399\n";

const std::string kA = picture({
    "..333...",
    ".3...3..",
    "3.....3.",
    "3.....3.",
    "3333333.",
    "3.....3.",
    "3.....3.",
    "........",
});

}  // namespace

TEST(BlitGlyph, AStandsOnRowOneAndKeepsColumnSevenBlank) {
    for (int x : {8, 9, 10, 11}) {  // the aligned path and the three shifts
        SCOPED_TRACE(x);
        Driver d;
        d.run(std::string(kScreen) + "GlyphStringAt \"A\" " + std::to_string(x) + " 20\n");
        EXPECT_EQ(d.region(x, 13, 8, 8), kA);
        EXPECT_EQ(d.litPixels(), 20);
    }
}

TEST(BlitGlyph, CodesWithoutGlyphDrawNothingNotEvenTheirBar) {
    Driver d;
    d.run(std::string(kScreen) + "GlyphStringAt \"\\x1F\\x9F\\x00\\x80\\x07\" 16 20\n");
    EXPECT_EQ(d.litPixels(), 0);
}

TEST(BlitGlyph, BarLiesTenRowsUpWhenAlignedAndNineWhenShifted) {
    struct Case {
        int x;
        int barRow;
    } cases[] = {{8, 10}, {9, 11}, {10, 11}, {11, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Driver d;
        d.run(std::string(kScreen) + "GlyphStringAt \"\\xC1\" " + std::to_string(c.x) + " 20\n");
        EXPECT_EQ(d.region(c.x - 1, c.barRow - 1, 10, 3), picture({"..........", ".33333333.", ".........."}));
        EXPECT_EQ(d.region(c.x, 13, 8, 8), kA);
        EXPECT_EQ(d.litPixels(), 20 + 8);
    }
}

TEST(BlitGlyph, SpaceWithBarDrawsOnlyTheBarAndBarsJoin) {
    Driver d;
    d.run(std::string(kScreen) + "GlyphStringAt \"\\xA0\\xA0\" 8 20\n");
    EXPECT_EQ(d.region(7, 10, 18, 1), picture({".3333333333333333."}));
    EXPECT_EQ(d.litPixels(), 16);
}

TEST(BlitGlyph, ColourAndXorTwiceRestores) {
    Driver d;
    d.run(std::string(kScreen) + "SetColor 4\nGlyphStringAt \"A\" 8 20\n");
    EXPECT_EQ(d.pixel(10, 13), 2);
    d.run("SetColor 15\nGlyphStringAt \"\\xC1\\xC2\" 9 20\n");  // overlaps, ORs over
    auto before = d.banks();
    d.run("SetXorMode\nGlyphStringAt \"\\xC1\\xE7\\xDF\" 9 20\nGlyphStringAt \"\\xC1\\xE7\\xDF\" 9 20\n");
    EXPECT_EQ(d.banks(), before);
}

TEST(BlitGlyph, CellsOffTheScreenWriteNothingElsewhere) {
    // The host is told to keep the window on the screen; an origin that
    // pushes cells past the right edge or a bar above the top row must
    // still write only the pixels that lie on the screen.
    Driver d;
    d.run(std::string(kScreen) + "SetOrigin 634 0\nGlyphStringAt \"\\xDF\\xDF\" 0 7\n");
    // "_" sits on row 7 and its bar would be on row -3: only columns 634 to
    // 639 of row 7 may be lit.
    EXPECT_EQ(d.region(632, 7, 8, 1), picture({"..333333"}));
    EXPECT_EQ(d.litPixels(), 6);
}

TEST(BlitMonoBitmap, AlignedAndShiftedRows) {
    struct Case {
        const char* bytes;
        int x;
        const char* row;  // pixels 0 to 11 of row 50
    } cases[] = {
        {"81", 0, "3......3...."},
        {"81", 2, "..3......3.."},
        {"F0", 1, ".3333......."},
        {"FF01", 3, "...33333333."},  // the carry reaches the byte after the row
        {"A5", 4, "....3.3..3.3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bytes) + " at " + std::to_string(c.x));
        Driver d;
        int w = int(std::string(c.bytes).size()) / 2;
        d.run(std::string(kScreen) + "MoveTo " + std::to_string(c.x) + " 50\nDrawBitmap bytes(" +
              c.bytes + ") 1 " + std::to_string(w) + " 0 0 0 0 0\n");
        std::string expect = std::string(c.row) + "\n";
        EXPECT_EQ(d.region(0, 50, 12, 1), expect);
    }
}

TEST(BlitMonoBitmap, ByteOfPixelsZeroToThreeGetsTheShiftedBits) {
    Driver d;
    d.run(std::string(kScreen) + "SetColor 4\nMoveTo 1 0\nDrawBitmap bytes(F0) 1 1 0 0 0 0 0\n");
    EXPECT_EQ(d.region(0, 0, 8, 1), picture({".2222..."}));
}

TEST(BlitMonoBitmap, RowsGoDownAndXorTwiceRestores) {
    Driver d;
    d.run(std::string(kScreen) + "MoveTo 101 50\nDrawBitmap bytes(C3 00 3C 18 81 FF) 3 2 0 0 0 0 0\n");
    EXPECT_EQ(d.region(101, 50, 16, 3), picture({"33....33........", "..3333.....33...", "3......333333333"}));
    auto before = d.banks();
    d.run("SetXorMode\nDrawBitmap bytes(FF 0F 3C 18 81 FF) 3 2 0 0 0 0 0\n"
          "DrawBitmap bytes(FF 0F 3C 18 81 FF) 3 2 0 0 0 0 0\n");
    EXPECT_EQ(d.banks(), before);
}

TEST(BlitMonoBitmap, RowsAndBytesOffTheScreenAreLeftOut) {
    // An origin that pushes the image past the right and bottom edges: only
    // the pixels on the screen are written, none wrap into other rows.
    Driver d;
    d.run(std::string(kScreen) + "SetOrigin 637 397\nMoveTo 0 0\n"
          "DrawBitmap bytes(FF FF FF FF FF FF FF FF FF FF) 5 2 0 0 0 0 0\n");
    EXPECT_EQ(d.region(634, 396, 6, 4), picture({"......", "...333", "...333", "...333"}));
    EXPECT_EQ(d.litPixels(), 9);
}
