// DrawBitmap: placement, the overhangs at zoom 1 and 2, the whole-width and
// row-by-row paths, the eight orientation codes, and the refusals that keep
// TransformBitmap inside its half of the ScratchBuffer.
#include "support.h"

using ncr::test::Driver;
using ncr::test::picture;

namespace {

constexpr const char* kScreen = "Open 4\nSetClipWindow 0 0 639 399\n";

// 16 x 3 pixels: every pixel of both bytes on.
constexpr const char* kBlock = "bytes(FF FF FF FF FF FF)";

std::string n(int v) { return std::to_string(v); }

// The ScratchBuffer's 16 KB as the host sees them.
std::vector<uint8_t> scratch(Driver& d) {
    uint16_t segment = d.call("GetScratchBuffer").dx;
    const uint8_t* p = d.host.machine().data() + (uint32_t(segment) << 4);
    return std::vector<uint8_t>(p, p + 0x4000);
}

}  // namespace

TEST(DrawBitmap, PlacedAtThePenMovedByTheOffset) {
    Driver d;
    d.run(std::string(kScreen) + "MoveTo 90 45\nDrawBitmap " + kBlock + " 3 2 10 5 0 0 0\n");
    EXPECT_EQ(d.litPixels(), 48);
    EXPECT_EQ(d.region(99, 49, 18, 5), picture({"..................", ".3333333333333333.",
                                                ".3333333333333333.", ".3333333333333333.",
                                                ".................."}));
    // The pen moved to (100, 50) and stays there.
    d.run("SetXorMode\nLineBy 0 -1\n");
    EXPECT_EQ(d.region(100, 49, 1, 2), picture({"3", "."}));
}

TEST(DrawBitmap, OverhangsLeaveOutWholeBytesAndRows) {
    struct Case {
        const char* name;
        std::string script;  // after the window (20, 20, 200, 200) at origin (20, 20)
        int x, y, w, h;      // region to compare
        std::string expect;
    } cases[] = {
        {"left by 3: first byte out, the rest in place",
         "MoveTo 17 30\nDrawBitmap bytes(FF 81 FF 81) 2 2 0 0 0 0 0", 16, 30, 18, 2,
         picture({".........3......3.", ".........3......3."})},
        {"right by 3: last byte out",
         "MoveTo 188 30\nDrawBitmap bytes(81 FF 81 FF) 2 2 0 0 0 0 0", 187, 30, 18, 2,
         picture({".3......3.........", ".3......3........."})},
        {"top by 2: third row on the window's top",
         "MoveTo 50 18\nDrawBitmap bytes(FF 81 18 3C) 4 1 0 0 0 0 0", 50, 19, 8, 4,
         picture({"........", "...33...", "..3333..", "........"})},
        {"bottom by 1: last row out",
         "MoveTo 50 199\nDrawBitmap bytes(18 3C FF) 3 1 0 0 0 0 0", 50, 198, 8, 4,
         picture({"........", "...33...", "..3333..", "........"})},
        {"left and right take every byte",
         "SetClipWindow 20 20 26 200\nMoveTo 17 30\nDrawBitmap bytes(FF FF) 1 2 0 0 0 0 0", 0, 0, 1,
         1, picture({"."})},
        {"top and bottom take every row (ceil at zoom 2)",
         "SetZoom 2\nSetClipWindow 20 20 200 21\nMoveTo 50 19\nDrawBitmap bytes(FF) 1 1 0 0 0 0 0",
         0, 0, 1, 1, picture({"."})},
        {"outside to the right", "MoveTo 201 30\nDrawBitmap bytes(FF) 1 1 0 0 0 0 0", 0, 0, 1, 1,
         picture({"."})},
        {"ending just left of the window", "MoveTo 12 30\nDrawBitmap bytes(FF) 1 1 0 0 0 0 0", 0,
         0, 1, 1, picture({"."})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Driver d;
        d.run("Open 4\nSetClipWindow 20 20 200 200\nSetOrigin 20 20\n" + c.script + "\n");
        EXPECT_EQ(d.region(c.x, c.y, c.w, c.h), c.expect);
        if (c.w == 1) {
            EXPECT_EQ(d.litPixels(), 0);
        }
    }
}

TEST(DrawBitmap, ZoomConvertsPositionAndOverhangsButNotThePixels) {
    struct Case {
        const char* name;
        std::string script;
        int x, y, w, h;
        std::string expect;
    } cases[] = {
        // 8 by 8 pixels for 16 by 16 host units, at (20 + 20 / 2, 20 + 20 / 2).
        {"drawn unscaled", "MoveTo 40 40\nDrawBitmap bytes(FF 81 81 81 81 81 81 FF) 8 1 0 0 0 0 0",
         29, 29, 10, 10,
         picture({"..........", ".33333333.", ".3......3.", ".3......3.", ".3......3.",
                  ".3......3.", ".3......3.", ".3......3.", ".33333333.", ".........."})},
        // 3 host units above the window: ceil(3 / 2) = 2 rows out, the third on origin + 1.
        {"top by 3 host units", "MoveTo 40 17\nDrawBitmap bytes(FF 81 18 3C) 4 1 0 0 0 0 0", 30,
         20, 8, 4, picture({"........", "...33...", "..3333..", "........"})},
        // ceil(15 / 2) = 8 pixels out: the first byte. The image's corner
        // maps to 20 + (-15 / 2, truncated) = 13, so the second byte lands
        // on 21.
        {"left by 15 host units: the byte is out",
         "MoveTo 5 40\nDrawBitmap bytes(FF FF) 1 2 0 0 0 0 0", 10, 30, 20, 1,
         picture({"...........33333333."})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Driver d;
        d.run("Open 4\nSetZoom 2\nSetClipWindow 20 20 400 400\nSetOrigin 20 20\n" + c.script + "\n");
        EXPECT_EQ(d.region(c.x, c.y, c.w, c.h), c.expect);
    }
    Driver d;
    d.run("Open 4\nSetZoom 2\nSetClipWindow 20 20 400 400\nSetOrigin 20 20\n"
          "MoveTo 4 40\nDrawBitmap bytes(FF) 1 1 0 0 0 0 0\n");  // ends at 20: rejected
    EXPECT_EQ(d.litPixels(), 0);
}

TEST(DrawBitmap, EightOrientations) {
    // Stored 5 x 3 (A = 4, C = 2): 10000, 11000, 11101.
    struct Case {
        int code, w, h;
        std::string expect;  // the drawn image, 5 wide where it has 3 columns
    } cases[] = {
        {0, 1, 3, picture({"3....", "33...", "333.3"})},
        {1, 1, 5, picture({"..3..", ".....", "..3..", ".33..", "333.."})},
        {2, 1, 3, picture({"3.333", "...33", "....3"})},
        {3, 1, 5, picture({"333..", "33...", "3....", ".....", "3...."})},
        {4, 1, 3, picture({"....3", "...33", "3.333"})},
        {5, 1, 5, picture({"333..", ".33..", "..3..", ".....", "..3.."})},
        {6, 1, 3, picture({"333.3", "33...", "3...."})},
        {7, 1, 5, picture({"3....", ".....", "3....", "33...", "333.."})},
        {10, 1, 3, picture({"3.333", "...33", "....3"})},   // no mirror bit, not 1 or 3: half turn
        {0x10D, 1, 5, picture({"333..", ".33..", "..3..", ".....", "..3.."})},  // low byte 13 = 5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Driver d;
        d.run(std::string(kScreen) + "MoveTo 40 40\nDrawBitmap bytes(80 C0 E8) " + n(c.h) + " " + n(c.w) +
              " 0 0 4 2 " + n(c.code) + "\n");
        EXPECT_EQ(d.region(40, 40, 5, c.h), c.expect);
        EXPECT_EQ(d.region(40, 40 + c.h, 8, 1), picture({"........"}));
    }
}

TEST(DrawBitmap, TurnedImageOverhangsAndXorTwiceRestores) {
    // A quarter turn of 16 x 3 bits gives 16 rows of one byte; the top four
    // rows lie above the window.
    Driver d;
    d.run("Open 4\nSetClipWindow 0 20 639 399\nSetOrigin 0 20\nMoveTo 40 16\n"
          "DrawBitmap bytes(C0 03 C0 03 C0 03) 16 1 0 0 15 2 3\n");
    EXPECT_EQ(d.region(40, 20, 4, 14), picture({"....", "....", "....", "....", "....", "....",
                                                "....", "....", "....", "....", "333.", "333.",
                                                "....", "...."}));
    auto before = d.banks();
    d.run("SetXorMode\nMoveTo 100 100\nDrawBitmap bytes(80 C0 E8) 5 1 0 0 4 2 5\n"
          "DrawBitmap bytes(80 C0 E8) 5 1 0 0 4 2 5\n");
    EXPECT_EQ(d.banks(), before);
}

TEST(DrawBitmap, RefusedImagesDrawAndWriteNothing) {
    std::string big(2 * 8200, 'F');
    struct Case {
        const char* name;
        std::string call;
    } cases[] = {
        {"W of 0", "DrawBitmap bytes(FF) 1 0 0 0 0 0 0"},
        {"W above 255", "DrawBitmap bytes(FF) 1 256 0 0 0 0 0"},
        {"stored image over 8192 bytes", "DrawBitmap bytes(" + big + ") 1 1 0 0 7 8192 2"},
        {"drawn image over 8192 bytes", "DrawBitmap bytes(FF) 8193 1 0 0 7 0 1"},
        {"(A + 9)(C + 9) over 65527", "DrawBitmap bytes(FF) 1 1 0 0 255 247 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Driver d;
        d.run(std::string(kScreen) + "MoveTo 10 10\n");
        auto before = scratch(d);
        d.run(c.call + "\n");
        EXPECT_EQ(d.litPixels(), 0);
        EXPECT_EQ(scratch(d), before);
    }
    // The largest turn allowed clears and fills the lower half only.
    Driver d;
    d.run(std::string(kScreen));
    auto before = scratch(d);
    // A = C = 246: (255)(255) = 65025; 31 bytes by 247 rows either way.
    d.run("MoveTo 0 0\nDrawBitmap bytes(" + std::string(2 * 31 * 247, 'F') + ") 247 31 0 0 246 246 1\n");
    auto after = scratch(d);
    EXPECT_EQ(d.pixel(246, 246), 3);
    EXPECT_EQ(d.pixel(247, 246), 0);
    EXPECT_TRUE(std::equal(before.begin() + 0x2000, before.end(), after.begin() + 0x2000));
}

TEST(DrawBitmap, NoScratchBufferNoTransform) {
    Driver d;
    d.run(std::string(kScreen) + "ReleaseBuffers\nMoveTo 40 40\nDrawBitmap bytes(80 C0 E8) 5 1 0 0 4 2 1\n");
    EXPECT_EQ(d.litPixels(), 0);
    d.run("DrawBitmap bytes(80 C0 E8) 3 1 0 0 4 2 0\n");  // as stored it needs no buffer
    EXPECT_EQ(d.litPixels(), 7);
}
