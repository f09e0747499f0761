// Drawing state: coordinate mapping, the ZoomTable, colours, write modes
// and the saved copy of the state.
#include "support.h"

using ncr::test::Driver;
using ncr::test::picture;

namespace {

// Reads entry i of the table straight from the emulated memory. Entries are 16-bit words, so entry
// 5 is at offset 10. The segment is looked up on each call, so the table has to be opened first.
uint16_t zoomEntry(Driver& d, int i) {
    return d.host.machine().read16(ncr::state.zoomTableSegment, uint16_t(2 * i));
}

// One host point and the device pixel expected for it. The setup script runs after "Open 4", which
// admits the zoom factor 2 that some cases select.
struct MapCase {
    const char* name;
    const char* setup;
    int hostX, hostY;
    int deviceX, deviceY;
};

class Mapping : public ::testing::TestWithParam<MapCase> {};

// A single-point line shows where the mapping puts a host point.
TEST_P(Mapping, PutsHostPointsOnDevicePixels) {
    const MapCase c = GetParam();
    Driver d;
    d.run(std::string("Open 4\n") + c.setup);
    d.run("Line " + std::to_string(c.hostX) + " " + std::to_string(c.hostY) + " " + std::to_string(c.hostX) +
          " " + std::to_string(c.hostY) + "\n");
    // Exactly one lit pixel rules out a stray second one, so the next check settles where the
    // point went.
    EXPECT_EQ(d.litPixels(), 1);
    EXPECT_EQ(d.pixel(c.deviceX, c.deviceY), 3);
}

// The expected pixel is (host - window corner) / zoom + origin. WithOrigin gives 100 - 100 + 10 =
// 10 and 50 - 50 + 20 = 20; Zoom2FarCorner gives 1279 / 2 = 639; NegativeWindow gives -101 + 500 =
// 399.
INSTANTIATE_TEST_SUITE_P(
    State, Mapping,
    ::testing::Values(MapCase{"WindowCorner", "SetClipWindow 100 50 739 449\n", 100, 50, 0, 0},
                      MapCase{"FarCorner", "SetClipWindow 100 50 739 449\n", 739, 449, 639, 399},
                      MapCase{"WithOrigin", "SetClipWindow 100 50 739 449\nSetOrigin 10 20\n", 100, 50, 10, 20},
                      MapCase{"Zoom2FarCorner", "SetClipWindow 0 0 1279 799\nSetZoom 2\n", 1279, 799, 639, 399},
                      MapCase{"Zoom2RoundsDown", "SetClipWindow 0 0 1279 799\nSetZoom 2\n", 1, 1, 0, 0},
                      MapCase{"Zoom2Halves", "SetClipWindow 0 0 1279 799\nSetZoom 2\n", 2, 3, 1, 1},
                      MapCase{"NegativeWindow", "SetClipWindow -500 -500 139 -101\n", -500, -101, 0, 399}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(State, PositionOperationsStoreTheirValuesUnchecked) {
    Driver d;
    // The pen is a signed 16-bit pair that wraps: 32767 + 1 becomes -32768, while 5 - 10 is simply
    // -5.
    d.run("MoveTo 32767 5\nMoveBy 1 -10\n");
    EXPECT_EQ(ncr::state.penX, -32768);
    EXPECT_EQ(ncr::state.penY, -5);
    // The second corner lies left of and above the first, and both are expected back as given,
    // neither swapped nor clamped.
    d.run("SetClipWindow 50 40 -3 -4\nSetOrigin 7 8\n");
    EXPECT_EQ(ncr::state.clipX1, 50);
    EXPECT_EQ(ncr::state.clipY1, 40);
    EXPECT_EQ(ncr::state.clipX2, -3);
    EXPECT_EQ(ncr::state.clipY2, -4);
    EXPECT_EQ(ncr::state.originX, 7);
    EXPECT_EQ(ncr::state.originY, 8);
    EXPECT_EQ(ncr::state.penX, -32768);  // the window does not move the pen
}

TEST(State, ScreenExtentAndScratchBuffer) {
    Driver d;
    EXPECT_EQ(d.run("GetScreenExtent\nGetScratchBuffer\n"),
              "GetScreenExtent -> maxX=639 maxY=399\nGetScratchBuffer -> DX:AX=0x0000:0x0000\n");
    d.run("Open 1\n");
    auto r = d.call("GetScratchBuffer");
    // DX carries the segment half of the DX:AX pointer. The buffer exists only between Open and
    // Close, so the same call returns zero on either side of them.
    EXPECT_EQ(r.dx, ncr::deviceInfo.scratchBuffer.segment);
    EXPECT_NE(r.dx, 0);
    d.run("Close\n");
    EXPECT_EQ(d.run("GetScratchBuffer\n"), "GetScratchBuffer -> DX:AX=0x0000:0x0000\n");
}

struct ZoomBuild {
    uint16_t factor;
    int entriesWritten;
    int lastValue;
};

class ZoomTable : public ::testing::TestWithParam<ZoomBuild> {};

TEST_P(ZoomTable, HoldsTheDivisionsOfTheFactor) {
    const ZoomBuild c = GetParam();
    Driver d;
    // The limit given to Open has to cover the largest factor in the list, 200, or SetZoom would
    // refuse it.
    d.run("Open 200\n");
    d.call("SetZoom", {c.factor});
    EXPECT_EQ(d.call("GetZoom").ax, c.factor);
    EXPECT_EQ(ncr::state.zoomTableFactor, c.factor);
    // A step of 7 shares no divisor with the tested factors, so the samples fall on varying
    // remainders. The step can miss the last entry, which is why it is checked separately.
    for (int i = 0; i < c.entriesWritten; i += 7) ASSERT_EQ(zoomEntry(d, i), i / c.factor) << i;
    EXPECT_EQ(zoomEntry(d, c.entriesWritten - 1), c.lastValue);
    // Entries beyond the build keep the identity of the fresh table.
    EXPECT_EQ(zoomEntry(d, c.entriesWritten), c.entriesWritten);
}

// A build writes up to 640 whole groups of factor entries, as long as they stay below entry 32768.
// Factor 51 fits all of them, 51 * 640 = 32640; factor 52 would need 33280, so it stops at 630
// groups, 32760 entries, and the last value is 629.
INSTANTIATE_TEST_SUITE_P(State, ZoomTable,
                         ::testing::Values(ZoomBuild{2, 1280, 639}, ZoomBuild{51, 32640, 639},
                                           ZoomBuild{52, 32760, 629}, ZoomBuild{103, 32754, 317},
                                           ZoomBuild{200, 32600, 162}),
                         [](const auto& info) { return "Factor" + std::to_string(info.param.factor); });

TEST(State, SetZoomBuildsOnlyWhenTheFactorChanges) {
    Driver d;
    d.run("Open 4\nSetZoom 3\nSetZoom 2\n");
    // The rebuild for 2 leaves the factor-3 values beyond entry 1279.
    EXPECT_EQ(zoomEntry(d, 1279), 639);
    // Factor 3 filled 1920 entries and factor 2 only the first 1280, so this one still reads 426
    // rather than 640.
    EXPECT_EQ(zoomEntry(d, 1280), 1280 / 3);
    // Switching to 1 and back does not rebuild: a planted value survives.
    d.host.machine().write16(ncr::state.zoomTableSegment, 0, 0x1234);
    // Entry 0 is 0 for every factor, so a rebuild would overwrite the planted value. Zoom 1 must
    // therefore leave both the table and its recorded factor alone.
    d.run("SetZoom 1\nSetZoom 2\n");
    EXPECT_EQ(zoomEntry(d, 0), 0x1234);
    EXPECT_EQ(d.call("GetZoom").ax, 2);
}

// A fresh table is marked with factor 0xFFFF, so a request for 65535 looks already built and is
// accepted despite the limit of 4. Entry 5 stays 5, where a real division would give 0.
TEST(State, FreshTableTakesTheFactorItClaimsWithoutBuilding) {
    Driver d;
    d.run("Open 4\nSetZoom 65535\n");
    EXPECT_EQ(d.call("GetZoom").ax, 65535);
    EXPECT_EQ(zoomEntry(d, 5), 5);
}

// Factors that have no table to fill, or would run past it, change nothing.
TEST(State, SetZoomRefusesWhatTheTableCannotHold) {
    const char* cases[] = {"Open 1\nSetZoom 2\n", "Open 4\nSetZoom 0\n", "Open 4\nSetZoom 5\n",
                           "Open 2\nSetZoom 3\n", "SetZoom 2\n"};
    for (const char* script : cases) {
        Driver d;
        d.run(script);
        EXPECT_EQ(d.call("GetZoom").ax, 1) << script;
        // 0xFFFF is the mark of a table that was never built, so a refusal must leave the recorded
        // factor untouched as well as the zoom.
        EXPECT_EQ(ncr::state.zoomTableFactor, 0xFFFF) << script;
    }
    // The limit's own factor fits: a limit-4 table holds 2568 entries.
    Driver d;
    // Factor 4 writes 4 * 640 = 2560 entries, which fit in 2568; factor 5 would need 3200.
    d.run("Open 4\nSetZoom 4\n");
    EXPECT_EQ(d.call("GetZoom").ax, 4);
}

// The pattern is half the code, as a two-bit pixel repeated four times across a byte: code 2 is
// pixel 01, giving 0x55, and code 4 is pixel 10, giving 0xAA.
struct ColorCase {
    uint16_t index;
    uint8_t code;
    uint8_t pattern;
};

TEST(State, SetColorMapsIndexToCodeAndPattern) {
    // In the last case only the low byte counts, so 0x0105 acts as index 5.
    const ColorCase cases[] = {{0, 0, 0x00}, {1, 2, 0x55}, {3, 2, 0x55}, {4, 4, 0xAA}, {5, 4, 0xAA},
                               {6, 6, 0xFF}, {8, 6, 0xFF}, {9, 2, 0x55}, {12, 4, 0xAA}, {15, 6, 0xFF},
                               {0x0105, 4, 0xAA}};
    Driver d;
    // Until the first SetColor this is 15, not the code 6 that index 15 maps to.
    EXPECT_EQ(d.call("GetColor").al(), 15);
    EXPECT_EQ(ncr::color.colorPattern, 0xFF);
    for (const ColorCase& c : cases) {
        d.call("SetColor", {c.index});
        EXPECT_EQ(d.call("GetColor").al(), c.code) << c.index;
        EXPECT_EQ(ncr::color.colorPattern, c.pattern) << c.index;
    }
    // Index 3 gives a state unlike the initial one, so an ignored call can be told from a reset.
    // Low bytes above 15 are ignored.
    d.call("SetColor", {uint16_t(3)});
    for (uint16_t ignored : {16, 0x00FF, 0x80}) {
        d.call("SetColor", {ignored});
        EXPECT_EQ(d.call("GetColor").al(), 2) << ignored;
        EXPECT_EQ(ncr::color.colorPattern, 0x55) << ignored;
    }
}

TEST(State, NormalModeOrsColoursTogether) {
    Driver d;
    d.run("Open 1\nSetClipWindow 0 0 639 399\nSetColor 1\nLine 0 0 3 0\nSetColor 4\nLine 2 0 5 0\n"
          "SetColor 0\nLine 0 0 5 0\n");
    // Columns 2 and 3 hold 1 | 2 = 3. The last line, in colour 0, ORs in nothing and so erases
    // nothing.
    EXPECT_EQ(d.region(0, 0, 6, 1), "113322\n");
}

TEST(State, HighlightModeInvertsInOneColourAndKeepsTheCode) {
    Driver d;
    d.run("Open 1\nSetClipWindow 0 0 639 399\nSetColor 4\nLine 0 0 3 0\nSetColor 3\nSetHighlightMode\n");
    EXPECT_EQ(d.call("GetColor").al(), 2);  // the code from before the switch
    d.run("Line 2 0 5 0\n");
    // Highlight drawing XORs with 3: the 2s in columns 2 and 3 become 1, and the blank columns 4
    // and 5 become 3.
    EXPECT_EQ(d.region(0, 0, 6, 1), "221133\n");
    d.run("SetColor 9\n");
    EXPECT_EQ(d.call("GetColor").al(), 6);
    // The same line again undoes the first: 1 ^ 3 = 2 and 3 ^ 3 = 0.
    d.run("Line 2 0 5 0\n");
    EXPECT_EQ(d.region(0, 0, 6, 1), "2222..\n");
    d.run("SetColor 0\n");
    EXPECT_EQ(d.call("GetColor").al(), 0);
    // Leaving highlight mode restores the map; the pattern stays until SetColor.
    d.run("SetXorMode\n");
    EXPECT_EQ(ncr::color.colorMap[1], 2);
    EXPECT_EQ(ncr::color.colorMap[15], 6);
    // Row 1 is still blank, so ORing there exposes the pattern itself: 3 from highlight mode, not
    // the 1 that SetColor 1 chose.
    d.run("SetColor 1\nSetHighlightMode\nSetNormalMode\nLine 0 1 3 1\n");
    EXPECT_EQ(d.region(0, 1, 4, 1), "3333\n");
}

TEST(State, ModeSwitchesMaskInterruptsAroundTheChange) {
    Driver d;
    for (const char* mode : {"SetNormalMode\n", "SetXorMode\n", "SetHighlightMode\n"}) {
        // Events accumulate in the machine, so they are cleared first to leave just this switch's
        // pair.
        d.host.machine().clearEvents();
        d.run(mode);
        EXPECT_EQ(d.host.machine().eventTexts({ncr::pc::Event::Kind::Interrupt}),
                  (std::vector<std::string>{"cli", "sti"}))
            << mode;
    }
    d.host.machine().clearEvents();
    d.run("SetColor 3\n");
    EXPECT_TRUE(d.host.machine().events().empty());
}

TEST(State, SaveAndRestoreState) {
    Driver d;
    // Before any SaveState: index 15, zoom 1, everything else 0.
    d.run("Open 4\nSetColor 1\nMoveTo 5 5\nSetClipWindow 1 2 3 4\nSetOrigin 3 3\nRestoreState\n");
    // The restored index 15 goes through the colour map, so GetColor reports 6 here and not the
    // initial 15.
    EXPECT_EQ(d.call("GetColor").al(), 6);
    EXPECT_EQ(ncr::state.penX, 0);
    EXPECT_EQ(ncr::state.clipX2, 0);
    EXPECT_EQ(ncr::state.originY, 0);

    // Every saved value is changed before the restore. The second RestoreState checks that the
    // saved copy is not used up by the first.
    d.run("SetColor 4\nMoveTo 7 8\nSetClipWindow 0 0 639 399\nSetOrigin 1 2\nSaveState\n"
          "SetColor 1\nMoveTo 5 5\nSetOrigin 3 3\nSetClipWindow 9 9 9 9\nRestoreState\nRestoreState\n");
    EXPECT_EQ(d.call("GetColor").al(), 4);
    EXPECT_EQ(ncr::color.colorPattern, 0xAA);
    EXPECT_EQ(ncr::state.penX, 7);
    EXPECT_EQ(ncr::state.penY, 8);
    EXPECT_EQ(ncr::state.clipX2, 639);
    EXPECT_EQ(ncr::state.clipY2, 399);
    EXPECT_EQ(ncr::state.originX, 1);
    EXPECT_EQ(ncr::state.originY, 2);
}

// The restored factor's divisions are in the table, whatever SetZoom built since.
TEST(State, RestoreStateRebuildsTheZoomTableForTheRestoredFactor) {
    Driver d;
    d.run("Open 4\nSetZoom 2\nSaveState\nSetZoom 3\nRestoreState\n");
    EXPECT_EQ(d.call("GetZoom").ax, 2);
    EXPECT_EQ(ncr::state.zoomTableFactor, 2);
    // 5 / 2 = 2, whereas the table left by SetZoom 3 would hold 5 / 3 = 1.
    EXPECT_EQ(zoomEntry(d, 5), 2);
    d.run("SetClipWindow 0 0 1279 799\nLine 1279 799 1279 799\n");
    EXPECT_EQ(d.pixel(639, 399), 3);
}

TEST(State, XorModeDrawnTwiceRestoresTheScreen) {
    Driver d;
    // The diagonal is drawn before the switch to XOR so that the shapes cross lit pixels as well
    // as blank ones.
    d.run("Open 1\nSetClipWindow 0 0 639 399\nSetColor 4\nLine 0 0 639 399\nSetXorMode\nSetColor 6\n");
    std::vector<uint8_t> before = d.banks();
    const char* shapes = "Line 10 300 600 20\nDashedLine 5 5 300 77\nLine 0 0 639 0\nLine 3 3 3 300\n"
                         "Line 50 50 150 150\nDashedLine 600 20 10 300\n";
    d.run(shapes);
    // Without this check, shapes that drew nothing at all would pass the final comparison.
    EXPECT_NE(d.banks(), before);
    d.run(shapes);
    EXPECT_EQ(d.banks(), before);
}

}  // namespace
