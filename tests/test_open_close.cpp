// Opening and closing the display: the port, BIOS and DOS sequences, the
// ZoomTable and ScratchBuffer blocks, and the status byte.
#include <sys/resource.h>

#include <cstdio>

#include "pc/hex.h"
#include "support.h"

using ncr::pc::Event;
using ncr::test::Driver;

namespace {

// Index and data writes for CRT controller registers 0, 1, ... in turn.
void appendCrtcWrites(std::vector<std::string>& s, std::initializer_list<int> values) {
    char buffer[24];
    int r = 0;
    for (int v : values) {
        std::snprintf(buffer, sizeof buffer, "out 3D4 %02X", r++);
        s.push_back(buffer);
        std::snprintf(buffer, sizeof buffer, "out 3D5 %02X", v);
        s.push_back(buffer);
    }
}

std::vector<std::string> graphicsModeSequence() {
    std::vector<std::string> s = {"int10 0F -> 03 00", "out 3D8 43"};
    appendCrtcWrites(s, {0x69, 0x50, 0x58, 0x0A, 0x6B, 0x00, 0x64, 0x64, 0x00, 0x03, 0x00, 0x00});
    s.push_back("out 3D8 4B");
    s.push_back("out 3D9 00");
    return s;
}

std::vector<std::string> textModeSequence(uint8_t mode, uint8_t page) {
    std::vector<std::string> s = {"out 3D8 43"};
    char buffer[24];
    if (mode != 7) {
        s.push_back("out 3D8 01");
        appendCrtcWrites(s, {0x69, 0x50, 0x58, 0x0A, 0x1A, 0x00, 0x19, 0x19, 0x00, 0x0F, 0x0B, 0x0C, 0x00});
        s.push_back("out 3D8 29");
        s.push_back("out 3D9 00");
    }
    std::snprintf(buffer, sizeof buffer, "int10 00 %02X", mode);
    s.push_back(buffer);
    std::snprintf(buffer, sizeof buffer, "int10 05 %02X", page);
    s.push_back(buffer);
    std::snprintf(buffer, sizeof buffer, "int10 02 %02X 00 00", page);
    s.push_back(buffer);
    return s;
}

std::vector<std::string> portsAndBios(const ncr::pc::Machine& m) {
    return m.eventTexts({Event::Kind::Port, Event::Kind::Bios});
}

// Paragraphs of the block that starts at `segment`, from the DOS chain.
int blockSize(const ncr::pc::Machine& m, uint16_t segment) {
    const auto chain = m.chain();
    for (const auto& b : *chain)
        if (b.segment + 1 == segment && b.owner != 0) return b.size;
    return -1;
}

TEST(OpenClose, OpenProgramsTheCardClearsTheScreenAndCloseRestoresText) {
    Driver d;
    auto& m = d.host.machine();
    m.setBiosState(3, 1);
    std::vector<uint8_t> junk(0x8000, 0x5A);
    m.writeBytes(0xB800, 0, junk);
    m.writeBytes(0xA800, 0, junk);
    m.clearEvents();

    EXPECT_EQ(d.run("Open 1\n").substr(0, 32), "Open -> AX=0x0000 status=0 scrat");
    auto seq = graphicsModeSequence();
    seq[0] = "int10 0F -> 03 01";
    EXPECT_EQ(portsAndBios(m), seq);
    for (uint8_t b : d.banks()) ASSERT_EQ(b, 0);
    EXPECT_EQ(d.host.machine().card().modeControl(), 0x4B);

    m.clearEvents();
    d.run("Close\n");
    EXPECT_EQ(portsAndBios(m), textModeSequence(3, 1));
    // The BIOS's mode set blanks all of B800 to BFFF; the other banks keep what Open left.
    for (int i = 0; i < 0x4000; ++i) ASSERT_EQ(m.read16(0xB800, uint16_t(2 * i)), 0x0720) << i;
    for (int i = 0; i < 0x8000; ++i) ASSERT_EQ(m.read8(0xA800, uint16_t(i)), 0) << i;
    EXPECT_EQ(m.biosMode(), 3);
    EXPECT_EQ(m.biosPage(), 1);
}

// The emulated BIOS, like a real one, clears the memory of the mode it sets
// unless bit 7 of AL says to keep it; the mode is AL without that bit.
TEST(EmulatedBios, AModeSetClearsItsVideoMemoryUnlessBit7KeepsIt) {
    struct Case {
        uint8_t al;
        uint16_t cleared;  // segment of 32 KB cleared, 0 for none
        uint16_t words;
        uint16_t fill;
    };
    const Case cases[] = {
        {0x03, 0xB800, 0x4000, 0x0720}, {0x00, 0xB800, 0x4000, 0x0720}, {0x83, 0, 0, 0},
        {0x07, 0xB000, 0x4000, 0x0720}, {0x87, 0, 0, 0},                {0x04, 0xB800, 0x2000, 0x0000},
        {0x13, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.al));
        ncr::pc::Machine m;
        const std::vector<uint8_t> junk(0x10000, 0x5A);
        for (uint16_t segment : {0xA000, 0xB000}) m.writeBytes(segment, 0, junk);
        m.setMode(c.al);
        EXPECT_EQ(m.biosMode(), c.al & 0x7F);
        EXPECT_EQ(m.eventTexts({Event::Kind::Bios}).back(), "int10 00 " + ncr::pc::hex(c.al, 2));
        const uint32_t start = uint32_t(c.cleared) * 16, end = start + 2u * c.words;
        for (uint32_t a = 0xA0000; a < 0xC0000; a += 2) {
            const uint16_t expected = c.cleared && a >= start && a < end ? c.fill : 0x5A5A;
            ASSERT_EQ(m.data()[a] | m.data()[a + 1] << 8, expected) << std::hex << a;
        }
    }
}

TEST(OpenClose, MonochromeModeIsLeftToTheBios) {
    Driver d;
    auto& m = d.host.machine();
    m.setBiosState(7, 0);
    d.run("Open 1\n");
    m.clearEvents();
    d.run("Close\n");
    EXPECT_EQ(portsAndBios(m), textModeSequence(7, 0));
}

TEST(OpenClose, OpenTwiceNeitherReprogramsNorClears) {
    Driver d;
    d.run("Open 1\nSetClipWindow 0 0 639 399\nLine 0 0 9 0\n");
    d.host.machine().clearEvents();
    EXPECT_EQ(d.run("Open 1\n").substr(0, 27), "Open -> AX=0x0000 status=0 ");
    EXPECT_TRUE(portsAndBios(d.host.machine()).empty());
    EXPECT_EQ(d.region(0, 0, 10, 1), "3333333333\n");
}

TEST(OpenClose, CloseWithoutOpenTouchesNeitherCardNorBios) {
    Driver d;
    d.run("AllocateBuffers 4\n");
    auto& m = d.host.machine();
    m.clearEvents();
    d.run("Close\n");
    EXPECT_TRUE(portsAndBios(m).empty());
    EXPECT_EQ(m.eventTexts({Event::Kind::Dos}).size(), 2u);  // the two blocks freed
    EXPECT_EQ(d.call("GetScratchBuffer").dx, 0);
}

struct TableSize {
    uint16_t zoomLimit;
    int paragraphs;  // -1: no table
};

class ZoomTableSize : public ::testing::TestWithParam<TableSize> {};

TEST_P(ZoomTableSize, FollowsTheZoomLimit) {
    Driver d;
    d.call("Open", {d.host.record(0x10), GetParam().zoomLimit, d.host.record(0x14)});
    uint16_t segment = ncr::state.zoomTableSegment;
    if (GetParam().paragraphs < 0) {
        EXPECT_EQ(segment, 0);
        return;
    }
    ASSERT_NE(segment, 0);
    EXPECT_EQ(blockSize(d.host.machine(), segment), GetParam().paragraphs);
    // Identity after allocation, for every entry the block holds (at most 32768).
    int entries = std::min(GetParam().paragraphs * 8, 32768);
    for (int i = 0; i < entries; i += 97) ASSERT_EQ(d.host.machine().read16(segment, uint16_t(2 * i)), i);
    EXPECT_EQ(d.host.machine().read16(segment, uint16_t(2 * (entries - 1))), entries - 1);
    EXPECT_EQ(ncr::state.zoomTableFactor, 0xFFFF);
}

INSTANTIATE_TEST_SUITE_P(OpenClose, ZoomTableSize,
                         ::testing::Values(TableSize{1, -1}, TableSize{2, 161}, TableSize{4, 321},
                                           TableSize{102, 8161}, TableSize{103, 4097}, TableSize{0, 4097},
                                           TableSize{65535, 4097}),
                         [](const auto& info) { return "Limit" + std::to_string(info.param.zoomLimit); });

TEST(OpenClose, BuffersSitAtTheTopOfMemoryWithTheScratchBufferBelowTheTable) {
    Driver d;
    d.run("Open 4\n");
    auto chain = *d.host.machine().chain();
    uint16_t zoom = ncr::state.zoomTableSegment;
    uint16_t scratch = ncr::deviceInfo.scratchBuffer.segment;
    EXPECT_EQ(blockSize(d.host.machine(), scratch), 0x400);
    // Above each block only the empty header DOS made when it split it off;
    // below the buffers the free memory is one piece.
    EXPECT_EQ(scratch + 0x400 + 2, zoom);
    EXPECT_EQ(zoom + 321, 0xA000 - 1);
    int freeBlocks = 0;
    for (const auto& b : chain) freeBlocks += b.owner == 0 && b.size > 0;
    EXPECT_EQ(freeBlocks, 1);
    EXPECT_EQ(ncr::deviceInfo.scratchUpperHalf.segment, scratch);
    EXPECT_EQ(ncr::deviceInfo.scratchUpperHalf.offset, 0x2000);
}

TEST(OpenClose, EachBufferTakesThreeRequestsAndOneRelease) {
    Driver d;
    auto& m = d.host.machine();
    m.clearEvents();
    d.run("AllocateBuffers 4\n");
    auto dos = m.eventTexts({Event::Kind::Dos});
    ASSERT_EQ(dos.size(), 8u);
    EXPECT_EQ(dos[0].substr(0, 24), "int21 48 FF00 -> error 8");
    EXPECT_EQ(dos[4].substr(0, 24), "int21 48 FF00 -> error 8");
    EXPECT_EQ(dos[3].substr(0, 8), "int21 49");
    EXPECT_EQ(dos[7].substr(0, 8), "int21 49");
    // The ScratchBuffer is taken once however often Open follows.
    m.clearEvents();
    d.run("Open 8\nOpen 8\nAllocateBuffers 8\n");
    EXPECT_TRUE(m.eventTexts({Event::Kind::Dos}).empty());
}

TEST(OpenClose, AnExistingTableIsKeptWhateverTheNewLimit) {
    Driver d;
    d.run("AllocateBuffers 2\n");
    uint16_t segment = ncr::state.zoomTableSegment;
    d.run("Open 8\n");
    EXPECT_EQ(ncr::state.zoomTableSegment, segment);
    EXPECT_EQ(blockSize(d.host.machine(), segment), 161);
}

// Fills memory with a host block so that only `free` paragraphs stay free.
void leaveFree(ncr::pc::Machine& m, uint16_t paragraphs) {
    uint16_t largest = m.largestFree();
    ASSERT_TRUE(m.allocate(uint16_t(largest - paragraphs - 1)).ok);
    ASSERT_EQ(m.largestFree(), paragraphs);
}

TEST(OpenClose, TooLittleMemoryForTheScratchBufferLeavesTheDisplayOff) {
    Driver d;
    leaveFree(d.host.machine(), 1000);
    d.host.machine().clearEvents();
    EXPECT_EQ(d.run("Open 1\n"), "Open -> AX=0x0000 status=8 scratchSegment=-\n");
    auto seq = portsAndBios(d.host.machine());
    EXPECT_EQ(seq.back(), "out 3D5 00");  // the display was never enabled
    EXPECT_EQ(ncr::state.graphicsActive, 0xFF);
    // Close still restores text mode.
    d.host.machine().clearEvents();
    d.run("Close\n");
    EXPECT_EQ(portsAndBios(d.host.machine()), textModeSequence(3, 0));
}

TEST(OpenClose, ScratchBufferFitsExactlyInTheLargestBlock) {
    Driver d;
    leaveFree(d.host.machine(), 1026);
    EXPECT_EQ(d.run("Open 1\n").substr(0, 27), "Open -> AX=0x0000 status=0 ");
}

TEST(OpenClose, MissingZoomTableIsReportedEvenWhenTheScratchBufferSucceeds) {
    Driver d;
    leaveFree(d.host.machine(), 1100);  // room for the ScratchBuffer, not for an 8161-paragraph table
    std::string out = d.run("Open 102\n");
    EXPECT_EQ(out.substr(0, 27), "Open -> AX=0x0000 status=8 ");
    EXPECT_NE(out.find("scratchSegment=0x"), std::string::npos);
    EXPECT_EQ(ncr::state.zoomTableSegment, 0);
    // Drawing still works at zoom 1; other factors are refused without a table.
    d.run("SetZoom 2\nSetClipWindow 0 0 639 399\nLine 0 0 3 0\n");
    EXPECT_EQ(d.call("GetZoom").ax, 1);
    EXPECT_EQ(d.region(0, 0, 4, 1), "3333\n");
}

TEST(OpenClose, AllocateBuffersWithoutRoomForTheTableSkipsTheScratchBuffer) {
    Driver d;
    leaveFree(d.host.machine(), 200);
    EXPECT_EQ(d.run("AllocateBuffers 4\n"), "AllocateBuffers -> AX=0x0000 status=8 scratchSegment=-\n");
    EXPECT_EQ(ncr::deviceInfo.scratchBuffer.segment, 0);
}

TEST(OpenClose, ADamagedChainIsReportedAsError7) {
    Driver d;
    d.host.machine().write8(ncr::pc::kFirstMcb, 0, 'X');
    EXPECT_EQ(d.run("AllocateBuffers 1\n"), "AllocateBuffers -> AX=0x0000 status=7 scratchSegment=-\n");
}

// A hostile driver may cut memory into tens of thousands of blocks: DOS walks
// such a chain in bounded memory and still gives the right answers.
TEST(OpenClose, AChainOfThirtyThousandEmptyBlocksIsServedInBoundedMemory) {
    auto peakKb = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return long(u.ru_maxrss);
    };
    const long before = peakKb();
    // Pairs of free empty blocks between owned empty ones, then one owned
    // block to the end of conventional memory.
    auto build = [](ncr::pc::Machine& m, bool ended) {
        uint16_t segment = ncr::pc::kFirstMcb;
        for (int i = 0; i < 30000; ++i, ++segment) {
            m.write8(segment, 0, 'M');
            m.write16(segment, 1, i % 3 == 2 ? ncr::pc::kHostPsp : 0);
            m.write16(segment, 3, 0);
        }
        m.write8(segment, 0, ended ? 'Z' : 'M');
        m.write16(segment, 1, ncr::pc::kHostPsp);
        m.write16(segment, 3, uint16_t(ncr::pc::kConventionalEnd - segment - 1));
    };
    ncr::pc::Machine m;
    build(m, true);
    EXPECT_EQ(m.largestFree(), 1);
    ncr::DosResult r = m.allocate(2);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.value, 8);
    EXPECT_EQ(r.largest, 1);
    ASSERT_EQ(m.chain()->size(), 20001u);  // each pair joined into one block
    r = m.allocate(1);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.value, ncr::pc::kFirstMcb + 1);
    EXPECT_TRUE(m.free(r.value).ok);
    EXPECT_FALSE(m.resize(uint16_t(ncr::pc::kFirstMcb + 4), 1).ok);  // free, not a block of the host's
    // The same chain with its last block not marked last: damaged.
    ncr::pc::Machine damaged;
    build(damaged, false);
    EXPECT_EQ(damaged.allocate(1).value, 7);
    EXPECT_EQ(damaged.free(uint16_t(ncr::pc::kFirstMcb + 3)).value, 7);
    EXPECT_EQ(damaged.largestFree(), 0);
    EXPECT_LT(peakKb() - before, 64 * 1024);
}

TEST(OpenClose, ReleaseBuffersGivesEverythingBack) {
    Driver d;
    uint16_t before = d.host.machine().largestFree();
    d.run("Open 8\nSetZoom 2\nReleaseBuffers\n");
    EXPECT_EQ(d.host.machine().largestFree(), before);
    EXPECT_EQ(ncr::state.zoomTableSegment, 0);
    EXPECT_EQ(ncr::state.zoomTableFactor, 0xFFFF);
    EXPECT_EQ(ncr::state.graphicsActive, 0xFF);  // Open, unbuffered
    EXPECT_EQ(d.call("GetScratchBuffer").dx, 0);
}

// Once the table is gone the driver maps one to one and says so, whichever
// way the table went and even when a saved zoom is restored.
TEST(OpenClose, WithoutItsZoomTableTheDriverIsAtZoom1) {
    const char* const endings[] = {"ReleaseBuffers\n", "Close\n", "ReleaseBuffers\nRestoreState\n"};
    for (const char* ending : endings) {
        SCOPED_TRACE(ending);
        Driver d;
        d.run("Open 4\nSetClipWindow 0 0 639 399\nSetZoom 2\nSaveState\n");
        ASSERT_EQ(d.call("GetZoom").ax, 2);
        d.run(ending);
        EXPECT_EQ(d.call("GetZoom").ax, 1);
        if (ncr::state.graphicsActive) {
            d.run("Line 0 0 7 0\n");
            EXPECT_EQ(d.region(0, 0, 9, 1), "33333333.\n");
        }
    }
}

TEST(OpenClose, OpenResetsZoomAndSelectsNormalMode) {
    Driver d;
    d.run("Open 4\nSetZoom 3\nSetHighlightMode\nOpen 4\n");
    EXPECT_EQ(d.call("GetZoom").ax, 1);
    EXPECT_EQ(ncr::state.zoomTableFactor, 3);  // the table is not touched
    EXPECT_EQ(ncr::color.combineOp, ncr::CombineOp::Or);
    EXPECT_EQ(ncr::color.colorMap[1], 2);
}

}  // namespace
