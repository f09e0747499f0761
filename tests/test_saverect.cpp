// SaveRect, RestoreRect and ReadRows as the host calls them: whole bytes
// saved and put back once, rows delivered one bit per pixel, and the
// requests the ScratchBuffer cannot hold refused with nothing written.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support.h"

using ncr::test::Driver;
using ncr::test::picture;

namespace {

constexpr const char* kOpen = "Open 1\nSetClipWindow 0 0 639 399\n";

uint16_t scratchSegment(Driver& d) { return d.call("GetScratchBuffer").dx; }

// Marks the whole ScratchBuffer, so that what a call wrote shows.
void markScratch(Driver& d, uint8_t mark) {
    uint16_t seg = scratchSegment(d);
    for (uint32_t i = 0; i < 16384; ++i) d.host.machine().write8(seg, uint16_t(i), mark);
}

std::vector<uint8_t> scratch(Driver& d) {
    std::vector<uint8_t> out(16384);
    uint16_t seg = scratchSegment(d);
    for (uint32_t i = 0; i < 16384; ++i) out[i] = d.host.machine().read8(seg, uint16_t(i));
    return out;
}

TEST(SaveRect, SavesWholeBytesAndRestoresThemOnce) {
    Driver d;
    d.run(std::string(kOpen) + "FillRect 0 9 15 11\n");
    // (5, 10)-(6, 10) saves the byte of pixels 4 to 7; (3, 10)-(4, 10) two bytes.
    d.run("SaveRect 5 10 6 10\nClearRect 0 0 639 399\nRestoreRect\n");
    EXPECT_EQ(d.region(0, 9, 12, 3), picture({"............", "....3333....", "............"}));
    d.run("FillRect 0 9 15 11\nSaveRect 3 10 4 10\nClearRect 0 0 639 399\nRestoreRect\n");
    EXPECT_EQ(d.region(0, 9, 12, 3), picture({"............", "33333333....", "............"}));
    // The second RestoreRect finds nothing to restore.
    d.run("ClearRect 0 0 639 399\nRestoreRect\n");
    EXPECT_EQ(d.litPixels(), 0);
}

TEST(SaveRect, FullRowsComeFromTheirBanksRowAfterRow) {
    Driver d;
    d.run(std::string(kOpen) + "SetColor 2\nLine 0 0 639 0\nSetColor 4\nLine 0 1 639 1\n"
          "SetColor 6\nLine 0 2 639 2\n");
    markScratch(d, 0x5A);
    d.run("SaveRect 0 0 639 1\n");
    std::vector<uint8_t> s = scratch(d);
    EXPECT_EQ(std::count(s.begin(), s.begin() + 160, 0x55), 160);
    EXPECT_EQ(std::count(s.begin() + 160, s.begin() + 320, 0xAA), 160);
    EXPECT_EQ(std::count(s.begin() + 320, s.end(), 0x5A), 16384 - 320);
    // Restored at the place it came from, whatever was drawn between.
    std::vector<uint8_t> saved = d.banks();
    d.run("InvertRect 0 0 639 5\nRestoreRect\nInvertRect 0 2 639 5\n");
    EXPECT_EQ(d.banks(), saved);
}

TEST(SaveRect, RestoreWithoutSaveChangesNothing) {
    Driver d;
    d.run(std::string(kOpen) + "Line 0 0 639 399\n");
    std::vector<uint8_t> before = d.banks();
    d.run("RestoreRect\n");
    EXPECT_EQ(d.banks(), before);
}

// Requests the buffer cannot hold, reversed or off the screen: refused,
// nothing written to the buffer, the screen or the saved rectangle.
TEST(SaveRect, RefusedRequestsWriteNothing) {
    const char* refused[] = {
        "SaveRect 0 0 639 102\n",   // 103 full rows: 16480 bytes
        "SaveRect 10 0 5 3\n", "SaveRect 0 9 5 3\n",
        "SaveRect 0 0 640 0\n", "SaveRect 0 399 3 400\n",
        "ReadRows 0 205\n",         // 16400 bytes
        "ReadRows 0 0\n", "ReadRows 400 1\n",
    };
    for (const char* call : refused) {
        Driver d;
        d.run(std::string(kOpen) + "FillRect 0 0 7 0\nSaveRect 0 0 7 0\nClearRect 0 0 639 399\n");
        markScratch(d, 0x5A);
        std::string out = d.run(call);
        std::vector<uint8_t> s = scratch(d);
        EXPECT_EQ(std::count(s.begin(), s.end(), 0x5A), 16384) << call;
        // The record stays as the host left it (the script host zeroes it).
        if (out.size()) {
            EXPECT_EQ(out, "ReadRows -> data=0x0000:0x0000 bytesPerRow=0\n") << call;
        }
        EXPECT_EQ(d.litPixels(), 0) << call;
        // The earlier save still stands: RestoreRect puts back its two
        // bytes, which now hold the mark.
        d.run("RestoreRect\n");
        EXPECT_EQ(d.region(0, 0, 9, 1), "11221122.\n") << call;
    }
    // The largest requests that fit are served.
    Driver d;
    d.run(kOpen);
    markScratch(d, 0x5A);
    d.run("SaveRect 0 0 639 101\n");
    EXPECT_EQ(scratch(d)[16319], 0);
    EXPECT_EQ(scratch(d)[16320], 0x5A);
    EXPECT_EQ(d.run("ReadRows 0 204\n"), "ReadRows -> data=0x" + [&] {
        char buf[8];
        snprintf(buf, sizeof buf, "%04X", scratchSegment(d));
        return std::string(buf);
    }() + ":0x0000 bytesPerRow=80\n");
}

TEST(SaveRect, RefusedBeforeOpenAndAfterRelease) {
    Driver d;
    EXPECT_EQ(d.run("SaveRect 0 0 7 0\nRestoreRect\nReadRows 0 1\n"), "ReadRows -> data=0x0000:0x0000 bytesPerRow=0\n");
    EXPECT_EQ(d.litPixels(), 0);
    d.run(std::string(kOpen) + "FillRect 0 0 7 0\nSaveRect 0 0 7 0\nReleaseBuffers\nClearRect 0 0 639 399\n"
          "RestoreRect\n");
    EXPECT_EQ(d.litPixels(), 0);
}

TEST(ReadRows, OneBitPerPixelAndZerosBelowTheScreen) {
    Driver d;
    d.run(kOpen);
    markScratch(d, 0x5A);
    ncr::pc::Machine& m = d.host.machine();
    // Row 396 is in bank 0, 399 in bank 3, both at offset 99 * 160.
    m.write8(0xB800, 99 * 160 + 0, 0x40);
    m.write8(0xB800, 99 * 160 + 1, 0x03);
    m.write8(0xB800, 99 * 160 + 2, 0xAA);
    m.write8(0xB800, 99 * 160 + 3, 0x00);
    m.write8(0xAC00, 99 * 160 + 158, 0x01);
    m.write8(0xAC00, 99 * 160 + 159, 0xC0);
    d.run("FillRect 0 397 7 397\n");
    std::string out = d.run("ReadRows 396 10\n");
    char expected[64];
    snprintf(expected, sizeof expected, "ReadRows -> data=0x%04X:0x0000 bytesPerRow=80\n", scratchSegment(d));
    EXPECT_EQ(out, expected);
    std::vector<uint8_t> s = scratch(d);
    EXPECT_EQ(s[0], 0x81);
    EXPECT_EQ(s[1], 0xF0);
    EXPECT_EQ(std::count(s.begin() + 2, s.begin() + 80, 0), 78);
    EXPECT_EQ(s[80], 0xFF);
    EXPECT_EQ(std::count(s.begin() + 81, s.begin() + 319, 0), 238);
    EXPECT_EQ(s[319], 0x18);
    // The six rows asked for below row 399 are zeros, and nothing beyond.
    EXPECT_EQ(std::count(s.begin() + 320, s.begin() + 800, 0), 480);
    EXPECT_EQ(std::count(s.begin() + 800, s.end(), 0x5A), 16384 - 800);
}

}  // namespace

// `ncr640 run --scratch FILE`: the host's view of the ScratchBuffer after
// the run, or no file and a message when there is none.
TEST(ScratchOption, WritesTheBufferOrSaysThereIsNone) {
    namespace fs = std::filesystem;
    std::string dirTemplate = (fs::temp_directory_path() / "ncr640-scratch-XXXXXX").string();
    ASSERT_NE(mkdtemp(dirTemplate.data()), nullptr);
    fs::path dir = dirTemplate;
    auto runTool = [&](const std::string& text, const fs::path& out) {
        std::ofstream(dir / "s.calls") << text;
        std::string cmd = std::string(NCR640_TOOL) + " run '" + (dir / "s.calls").string() + "' --scratch '" +
                          out.string() + "' >/dev/null 2>'" + (dir / "err").string() + "'";
        return std::system(cmd.c_str());
    };
    ASSERT_EQ(runTool("Open 1\nSetClipWindow 0 0 639 399\nFillRect 8 1 15 1\nReadRows 0 2\n", dir / "a.bin"), 0);
    std::ifstream in(dir / "a.bin", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 16384u);
    EXPECT_EQ(bytes[80], 0x00);
    EXPECT_EQ(bytes[81], 0xFF);
    EXPECT_EQ(std::count(bytes.begin(), bytes.begin() + 160, 0), 159);

    EXPECT_EQ(runTool("ReadRows 0 2\n", dir / "b.bin"), 0);
    EXPECT_FALSE(fs::exists(dir / "b.bin"));
    std::ifstream err(dir / "err");
    std::string message((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_NE(message.find("no ScratchBuffer"), std::string::npos);
    fs::remove_all(dir);
}
