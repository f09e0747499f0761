// Both fonts against their design rules: the bitmap font's cell, baseline,
// blank column and fixed glyphs; the stroke font's cell, heights, end
// points, fixed lists and index.
#include <gtest/gtest.h>

#include <string>

#include "text/glyph_font.h"
#include "text/stroke_font.h"

namespace {

using ncr::GlyphFont;
using ncr::StrokeIndex;

// Pixel (column, row) of the bitmap glyph of code c: 0 or the raw 2 bits.
int GlyphPixel(int c, int column, int row) {
    // A glyph takes 16 bytes, two per row with the bottom row first, and the table starts at code
    // 0x20, so c must not be lower. For 'A', column 1 of row 6 is byte 33 * 16 + 12 = 540.
    uint8_t b = GlyphFont[(c - 0x20) * 16 + 2 * row + column / 4];
    // The leftmost of the four pixels sits in the top two bits. That byte of 'A' is 0x30; shifted
    // right by 4 it gives 3.
    return (b >> (6 - 2 * (column % 4))) & 3;
}

bool RowHasInk(int c, int row) {
    for (int col = 0; col < 8; ++col)
        if (GlyphPixel(c, col, row)) return true;
    return false;
}

// Searches downwards from row 7, the top of the cell, and gives -1 for a glyph without ink.
int TopRow(int c) {
    for (int row = 7; row >= 0; --row)
        if (RowHasInk(c, row)) return row;
    return -1;
}

std::string Name(int c) { return "code " + std::to_string(c) + " '" + char(c) + "'"; }

// The bitmap rules use the whole list; the stroke rules take just its letters.
const std::string kDescenders = ",;_gjpqy";
const std::string kShortLower = "acemnorsuvwxz";  // no ascender, no descender

}  // namespace

TEST(GlyphFontRules, FixedGlyphsByteForByte) {
    const uint8_t space[16] = {};
    const uint8_t a[16] = {0x00, 0x00, 0xC0, 0x0C, 0xC0, 0x0C, 0xFF, 0xFC,
                           0xC0, 0x0C, 0xC0, 0x0C, 0x30, 0x30, 0x0F, 0xC0};
    // The remaining bytes are zero, so the underscore is the bottom row alone, at full width.
    const uint8_t underscore[16] = {0xFF, 0xFF};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(GlyphFont[(' ' - 0x20) * 16 + i], space[i]) << i;
        EXPECT_EQ(GlyphFont[('A' - 0x20) * 16 + i], a[i]) << i;
        EXPECT_EQ(GlyphFont[('_' - 0x20) * 16 + i], underscore[i]) << i;
    }
}

TEST(GlyphFontRules, EveryGlyphKeepsToItsCell) {
    // Starts after the space, which has no ink and would fail the check on TopRow.
    for (int c = 0x21; c <= 0x7F; ++c) {
        SCOPED_TRACE(Name(c));
        bool descender = kDescenders.find(char(c)) != std::string::npos;
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col) {
                // Both bits of a pixel must agree, so the values 1 and 2 are errors.
                int p = GlyphPixel(c, col, row);
                EXPECT_TRUE(p == 0 || p == 3) << col << "," << row;
                if (col == 7 && c != '_' && c != 0x7F) {
                    EXPECT_EQ(p, 0) << "column 7, row " << row;
                }
            }
        // Works both ways: a descender must reach the bottom row, and any other glyph must stay
        // out of it.
        EXPECT_EQ(RowHasInk(c, 0), descender) << "bottom row";
        EXPECT_GE(TopRow(c), 0) << "has ink";
        bool capitalOrDigit = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (capitalOrDigit) {
            EXPECT_TRUE(RowHasInk(c, 1));
            EXPECT_EQ(TopRow(c), 7);
        }
        // The second part adds g, p, q and y; j is exempt from the height of row 5, and the
        // comparison with 'a' drops the comma, semicolon and underscore.
        if (kShortLower.find(char(c)) != std::string::npos || (descender && c >= 'a' && c != 'j')) {
            EXPECT_TRUE(RowHasInk(c, 1));
            EXPECT_EQ(TopRow(c), 5);
        }
    }
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col) EXPECT_EQ(GlyphPixel(0x7F, col, row), row == 0 ? 0 : 3);
}

namespace {

struct Walk {
    int words = 0;
    int draws = 0;
    // The bounds start at 0, so the starting point counts as visited. y grows downwards from the
    // baseline: capitals reach -7 and descenders 2.
    int minX = 0, maxX = 0, minY = 0, maxY = 0;  // over every point the pen visits
    int endX = 0, endY = 0;
};

Walk WalkList(const uint16_t* list) {
    Walk w;
    int x = 0, y = 0;
    // A zero word ends a list. The limit of 400 stops the walk if that word is absent, and words
    // then equals 400.
    for (const uint16_t* p = list; *p != 0 && w.words < 400; ++p) {
        ++w.words;
        w.draws += ncr::StrokeDraws(*p);
        x += ncr::StrokeDx(*p);
        y += ncr::StrokeDy(*p);
        // Reading p[1] stays inside the list, since a nonzero word is followed at least by the
        // terminator.
        if (ncr::StrokeDraws(*p) || p[1] != 0) {  // the final move only places the next glyph
            w.minX = std::min(w.minX, x), w.maxX = std::max(w.maxX, x);
            w.minY = std::min(w.minY, y), w.maxY = std::max(w.maxY, y);
        }
    }
    // Unlike the bounds, the end point includes the final move, as it is where the next glyph
    // starts.
    w.endX = x, w.endY = y;
    return w;
}

std::vector<uint16_t> Words(const uint16_t* list) {
    std::vector<uint16_t> out;
    // The terminator is copied too, so a comparison also checks where the list ends.
    do out.push_back(*list); while (*list++ != 0);
    return out;
}

}  // namespace

TEST(StrokeFontRules, FixedListsWordForWord) {
    EXPECT_EQ(Words(StrokeIndex[uint8_t('A')]), (std::vector<uint16_t>{0xFA00, 0xFF01, 0x8002, 0x8101, 0x8600,
                                                              0x7D00, 0x80FC, 0x0308, 0x0000}));
    EXPECT_EQ(Words(StrokeIndex[0]), (std::vector<uint16_t>{0x8008, 0xFDF8, 0x8300, 0x0000}));
    EXPECT_EQ(Words(StrokeIndex[uint8_t(' ')]), (std::vector<uint16_t>{0x0008, 0x0000}));
    // These compare addresses, not contents: the codes must share the list of the space.
    for (int c = 22; c <= 32; ++c) EXPECT_EQ(StrokeIndex[c], StrokeIndex[uint8_t(' ')]) << c;
    for (int c = 27; c <= 31; ++c) EXPECT_EQ(StrokeIndex[128 + c], StrokeIndex[uint8_t(' ')]) << c;
}

TEST(StrokeFontRules, PrintableGlyphsKeepToTheCell) {
    for (int c = 33; c <= 127; ++c) {
        SCOPED_TRACE(Name(c));
        Walk w = WalkList(StrokeIndex[c]);
        EXPECT_GT(w.draws, 0);
        EXPECT_GE(w.minX, 0);
        EXPECT_LE(w.maxX, 8);
        EXPECT_GE(w.minY, -7);
        EXPECT_LE(w.maxY, 2);
        EXPECT_EQ(w.endX, (c == ',' || c == ';') ? 9 : 8);
        // The pen must return to the baseline, or the following glyph would be shifted up or down.
        EXPECT_EQ(w.endY, 0);
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            EXPECT_EQ(w.minY, -7);
            EXPECT_EQ(w.maxY, 0);
        }
        if (kShortLower.find(char(c)) != std::string::npos) {
            EXPECT_EQ(w.minY, -4);
            EXPECT_EQ(w.maxY, 0);
        }
        if (c >= 'a' && kDescenders.find(char(c)) != std::string::npos) {
            EXPECT_EQ(w.maxY, 2);
        }
    }
}

// Codes 0 to 21 have a larger form at 128 + c. It must be wider and taller with the same number of
// drawn strokes.
TEST(StrokeFontRules, SymbolsAndAlternates) {
    for (int c = 0; c < 22; ++c) {
        SCOPED_TRACE(c);
        Walk plain = WalkList(StrokeIndex[c]);
        Walk larger = WalkList(StrokeIndex[128 + c]);
        EXPECT_GT(plain.draws, 0);
        EXPECT_GE(plain.minX, 0);
        EXPECT_LE(plain.maxX, 18);
        EXPECT_GE(plain.minY, -8);
        EXPECT_LE(plain.maxY, 0);
        EXPECT_GT(larger.maxX - larger.minX, plain.maxX - plain.minX);
        EXPECT_GT(larger.maxY - larger.minY, plain.maxY - plain.minY);
        EXPECT_EQ(larger.draws, plain.draws);
    }
    // Codes 22 to 26 themselves give a space, so these symbols are reached through 128 + c.
    for (int c = 22; c <= 26; ++c) {  // less-or-equal, greater-or-equal, not-equal, sum, pi
        SCOPED_TRACE(c);
        Walk w = WalkList(StrokeIndex[128 + c]);
        EXPECT_GT(w.draws, 0);
        EXPECT_GE(w.minX, 0);
        EXPECT_LE(w.maxX, 8);
        EXPECT_GE(w.minY, -7);
        EXPECT_LE(w.maxY, 2);
        EXPECT_NE(StrokeIndex[128 + c], StrokeIndex[uint8_t(' ')]);
    }
    // A count below 400 shows that the walk met a terminator and was not stopped by the limit.
    for (int e = 0; e < ncr::kStrokeIndexEntries; ++e) EXPECT_LT(WalkList(StrokeIndex[e]).words, 400) << e;
}
