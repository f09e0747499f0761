// ThickLine and ThickLineBy against the three plain lines they stand for,
// at zoom 1, 2 and above.
#include "support.h"

using ncr::test::Driver;

namespace {

constexpr const char* kOpen = "Open 4\nSetClipWindow 0 0 639 399\n";
// Plots the pen, so that where a call left it shows in the picture.
constexpr const char* kPen = "SetColor 2\nLineBy 3 0\n";

struct ThickCase {
    const char* name;
    const char* thick;
    const char* plain;  // the same pixels drawn with Line, pen left at the same place
};

const ThickCase kCases[] = {
    {"Vertical", "ThickLine 100 10 100 50\n", "Line 99 10 99 50\nLine 101 10 101 50\nLine 100 10 100 50\n"},
    {"Point", "ThickLine 10 10 10 10\n", "Line 9 10 9 10\nLine 11 10 11 10\nLine 10 10 10 10\n"},
    {"Horizontal", "ThickLine 30 20 300 20\n", "Line 30 19 300 19\nLine 30 21 300 21\nLine 30 20 300 20\n"},
    {"DiagonalDown", "ThickLine 100 100 120 120\n",
     "Line 100 99 121 120\nLine 99 100 120 121\nLine 100 100 120 120\n"},
    {"DiagonalDownLeft", "ThickLine 100 100 80 120\n",
     "Line 99 100 80 119\nLine 100 101 81 120\nLine 100 100 80 120\n"},
    {"Steep", "ThickLine 50 50 53 60\n", "Line 49 50 52 60\nLine 51 50 54 60\nLine 50 50 53 60\n"},
    {"ShallowUp", "ThickLine 50 50 90 37\n", "Line 50 49 90 36\nLine 50 51 90 38\nLine 50 50 90 37\n"},
    {"ThickLineBy", "MoveTo 200 200\nThickLineBy -30 -40\n",
     "Line 199 200 169 160\nLine 201 200 171 160\nLine 200 200 170 160\n"},
    // Zoom 2: one device pixel is two host units to either side.
    {"Zoom2Vertical", "SetZoom 2\nThickLine 100 10 100 50\n",
     "SetZoom 2\nLine 98 10 98 50\nLine 102 10 102 50\nLine 100 10 100 50\n"},
    {"Zoom2Diagonal", "SetZoom 2\nThickLine 100 100 140 140\n",
     "SetZoom 2\nLine 100 98 142 140\nLine 98 100 140 142\nLine 100 100 140 140\n"},
    // Above zoom 2: a plain line.
    {"Zoom3IsPlain", "SetZoom 3\nThickLine 10 10 200 77\n", "SetZoom 3\nLine 10 10 200 77\n"},
    {"Zoom4ByIsPlain", "SetZoom 4\nMoveTo 5 5\nThickLineBy 0 100\n", "SetZoom 4\nLine 5 5 5 105\n"},
    // Along the window's edge a displaced line is clipped on its own.
    {"ClippedAtTheWindowEdge", "SetClipWindow 10 10 600 300\nThickLine 10 50 10 90\n",
     "SetClipWindow 10 10 600 300\nLine 11 50 11 90\nLine 10 50 10 90\n"},
};

class Thick : public ::testing::TestWithParam<ThickCase> {};

TEST_P(Thick, DrawsTheThreeLines) {
    Driver a;
    a.run(std::string(kOpen) + GetParam().thick + kPen);
    std::vector<uint8_t> thick = a.banks();
    Driver b;
    b.run(std::string(kOpen) + GetParam().plain + kPen);
    EXPECT_EQ(thick, b.banks());
}

// No pixel is drawn twice: XOR mode gives the OR picture, and XORing the
// same thick line again restores the screen.
TEST_P(Thick, XorLooksLikeOrAndTwiceRestores) {
    Driver a;
    a.run(std::string(kOpen) + GetParam().thick);
    std::vector<uint8_t> orPicture = a.banks();
    Driver b;
    b.run(std::string(kOpen) + "SetXorMode\n" + GetParam().thick);
    EXPECT_EQ(b.banks(), orPicture);
    b.run(GetParam().thick);
    EXPECT_EQ(b.litPixels(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Thick, ::testing::ValuesIn(kCases), [](const auto& info) { return std::string(info.param.name); });

}  // namespace
