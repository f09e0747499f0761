// Stroke-font text: scaling, stacking, the bitmap fallback, the selector
// of alternate glyphs, bars and the pen. Expectations are the same pictures
// drawn another way (single characters, or the strokes as LineBy calls).
#include "support.h"

using ncr::test::Driver;

namespace {

constexpr const char* kScreen = "Open 4\nSetClipWindow 0 0 639 399\n";

std::vector<uint8_t> screenAfter(const std::string& script) {
    Driver d;
    d.run(std::string(kScreen) + script + "\n");
    return d.banks();
}

// "A" of the stroke font as LineBy calls, at (x, y) scaled by k.
std::string strokesOfA(int x, int y, int k) {
    auto n = [](int v) { return std::to_string(v); };
    return "MoveTo " + n(x) + " " + n(y) + "\nLineBy 0 " + n(-6 * k) + "\nLineBy " + n(k) + " " +
           n(-k) + "\nLineBy " + n(2 * k) + " 0\nLineBy " + n(k) + " " + n(k) + "\nLineBy 0 " +
           n(6 * k) + "\nMoveBy 0 " + n(-3 * k) + "\nLineBy " + n(-4 * k) + " 0\n";
}

// The pen after `script` is (x, y) when a line drawn from it matches one
// drawn from (x, y).
void expectPen(const std::string& script, int x, int y) {
    SCOPED_TRACE(script);
    EXPECT_EQ(screenAfter(script + "\nSetZoom 1\nLineBy 37 -23"),
              screenAfter(script + "\nSetZoom 1\nMoveTo " + std::to_string(x) + " " +
                          std::to_string(y) + "\nLineBy 37 -23"));
}

}  // namespace

TEST(StrokeText, StrokesScaleBySizeAndCharactersFollowTheirLists) {
    EXPECT_EQ(screenAfter("StrokeStringAt \"A\" 100 100 2"), screenAfter(strokesOfA(100, 100, 2)));
    EXPECT_EQ(screenAfter("StrokeStringAt \"A\" 100 100 3"), screenAfter(strokesOfA(100, 100, 3)));
    EXPECT_EQ(screenAfter("StrokeStringAt \"AB\" 100 100 2"),
              screenAfter("StrokeStringAt \"A\" 100 100 2\nStrokeStringAt \"B\" 116 100 2"));
    // ScaledText converts first: limit 1 takes "AB".
    EXPECT_EQ(screenAfter("ScaledTextAt 1 \"ABC\" 100 100 2"),
              screenAfter("StrokeStringAt \"AB\" 100 100 2"));
    EXPECT_EQ(screenAfter("MoveTo 50 60\nScaledTextBy 5 \"AB\" 50 40 2"),
              screenAfter("StrokeStringAt \"AB\" 100 100 2"));
}

TEST(StrokeText, NegativeSizeStacksCharactersDownwards) {
    EXPECT_EQ(screenAfter("StrokeStringAt \"AB\" 0 20 -1"),
              screenAfter("StrokeStringAt \"A\" 0 20 -1\nStrokeStringAt \"B\" 0 30 -1"));
    // The comma's list ends 9 units right, so "A" starts one unit further.
    EXPECT_EQ(screenAfter("StrokeStringAt \",A\" 20 20 -2"),
              screenAfter("StrokeStringAt \",\" 20 20 -2\nStrokeStringAt \"A\" 22 40 -2"));
}

TEST(StrokeText, SizeOneAtZoomOneFallsBackToTheBitmapFont) {
    EXPECT_EQ(screenAfter("StrokeStringAt \"AB\" 100 100 1"), screenAfter("GlyphStringAt \"AB\" 100 100"));
    EXPECT_EQ(screenAfter("StrokeStringAt \"!\" 100 100 1"), screenAfter("GlyphStringAt \"!\" 100 100"));
    EXPECT_EQ(screenAfter("MoveTo 90 90\nStrokeStringBy \"AB\" 10 10 1"),
              screenAfter("GlyphStringAt \"AB\" 100 100"));
    EXPECT_EQ(screenAfter("ScaledTextAt 9 \"AB\" 100 100 1"), screenAfter("GlyphStringAt \"AB\" 100 100"));
    // At zoom 2 the strokes are mapped like any line.
    EXPECT_EQ(screenAfter("SetZoom 2\nStrokeStringAt \"A\" 100 100 1"),
              screenAfter("SetZoom 2\n" + strokesOfA(100, 100, 1)));
    // A lone code of 0x20 or below is a symbol and stays in strokes:
    // symbol 2 is a triangle pointing down.
    EXPECT_EQ(screenAfter("StrokeStringAt \"\\x02\" 100 100 1"),
              screenAfter("MoveTo 100 94\nLineBy 8 0\nLineBy -4 6\nLineBy -4 -6"));
}

TEST(StrokeText, SelectorPicksOneAlternateForTheNextCallOnly) {
    const auto plain = screenAfter("StrokeStringAt \"\\x05\" 100 100 2");
    const auto alternate = screenAfter("StrokeStringAt \"\" 0 0 1\nStrokeStringAt bytes(00 FF) 7 7 1\n"
                                       "StrokeStringAt \"\\x05\" 100 100 2");
    EXPECT_NE(alternate, plain);
    // Used once: a second call draws the plain symbol over the alternate.
    EXPECT_EQ(screenAfter("StrokeStringAt bytes(00 FF) 7 7 1\nStrokeStringAt \"\\x05\" 100 100 2\n"
                          "SetXorMode\nStrokeStringAt \"\\x05\" 100 100 2"),
              screenAfter("StrokeStringAt bytes(00 FF) 7 7 1\nStrokeStringAt \"\\x05\" 100 100 2\n"
                          "SetXorMode\nStrokeStringAt bytes(00 FF) 7 7 1\nStrokeStringAt \"\\x05\" 100 100 2\n"
                          "StrokeStringAt \"\\x05\" 100 100 2\nStrokeStringAt bytes(00 FF) 7 7 1\n"
                          "StrokeStringAt \"\\x05\" 100 100 2"));
    struct Case {
        const char* between;  // a call after the selector, before the symbol
    } gone[] = {
        {"StrokeStringAt \"A\" 300 300 2"},   // consumed by a code of 32 or more
        {"StrokeStringAt \"AB\" 300 300 1"},  // the bitmap path clears it
        {"StrokeStringAt \"A\" 300 300 0"},   // size 0 clears it
        {"ScaledTextAt 3 \"\" 300 300 2"},    // empty text clears it
    };
    for (const Case& c : gone) {
        SCOPED_TRACE(c.between);
        auto with = screenAfter(std::string("StrokeStringAt bytes(00 FF) 7 7 1\n") + c.between +
                                "\nStrokeStringAt \"\\x05\" 100 100 2");
        auto without = screenAfter(std::string(c.between) + "\nStrokeStringAt \"\\x05\" 100 100 2");
        EXPECT_EQ(with, without);
    }
    // Given to StrokeStringBy the selector is an empty string.
    EXPECT_EQ(screenAfter("StrokeStringBy bytes(00 FF) 7 7 2\nStrokeStringAt \"\\x05\" 100 100 2"), plain);
    expectPen("MoveTo 10 10\nStrokeStringBy bytes(00 FF) 7 7 2", 17, 17);
    expectPen("MoveTo 10 10\nStrokeStringAt bytes(00 FF) 7 7 2", 10, 10);
}

TEST(StrokeText, BarSpansTheCellEightUnitsAboveTheBaseline) {
    EXPECT_EQ(screenAfter("SetZoom 2\nStrokeStringAt \"\\xC1\" 40 40 1"),
              screenAfter("SetZoom 2\nMoveTo 40 32\nLineBy 8 0\n" + strokesOfA(40, 40, 1)));
    EXPECT_EQ(screenAfter("StrokeStringAt \"\\xA0\\xA0\" 40 40 3"),
              screenAfter("MoveTo 40 16\nLineBy 24 0\nMoveTo 64 16\nLineBy 24 0"));
}

TEST(StrokeText, PenEndsAtTheStart) {
    expectPen("StrokeStringAt \"AB\" 100 100 2", 100, 100);
    expectPen("StrokeStringAt \"AB\" 100 100 -2", 100, 100);
    expectPen("StrokeStringAt \"AB\" 100 100 0", 100, 100);
    expectPen("StrokeStringAt \"\" 100 100 3", 100, 100);
    expectPen("MoveTo 10 20\nStrokeStringBy \"AB\" 90 80 3", 100, 100);
    expectPen("ScaledTextAt 4 \"AB\" 100 100 2", 100, 100);
    expectPen("MoveTo 10 20\nScaledTextBy 4 \"AB\" 90 80 2", 100, 100);
    expectPen("SetZoom 2\nStrokeStringAt \"AB\" 100 100 1", 100, 100);
    EXPECT_EQ(screenAfter("StrokeStringAt \"AB\" 100 100 0"), screenAfter(""));
}

TEST(StrokeText, XorTwiceRestoresAndFarTextIsClipped) {
    const char* text = "StrokeStringAt \"\\xC1g\\x7F;~\" 600 390 5";
    EXPECT_EQ(screenAfter(std::string("SetXorMode\n") + text + "\n" + text), screenAfter(""));
    // Mostly outside the window: only the clipped strokes are drawn, and a
    // huge size wraps without drawing outside the screen.
    Driver d;
    d.run(std::string(kScreen) + text + "\nStrokeStringAt \"AW\" -100 100 30000\n");
    EXPECT_GT(d.litPixels(), 0);
}
