// The driver image, LinkEntry, the calling convention of every slot and the
// slot that does nothing.
#include <cstdio>
#include <cstring>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "frame/image_header.h"
#include "frame/operation_table.h"
#include "host/native_image.h"
#include "support.h"

using ncr::host::Host;
using ncr::test::Driver;

namespace {

struct LinkCase {
    uint16_t magic;
    bool colorCountWritten;
    bool resized;
};

class LinkEntryMagic : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkEntryMagic, FillsTheRecordAndActsOnTheMagic) {
    const LinkCase c = GetParam();
    Host host;
    auto& m = host.machine();
    ncr::FarPtr rec = host.linkRecord();
    m.write16(rec.segment, 8, 0x7777);  // colorCount: kept unless the magic asks for it
    m.clearEvents();

    uint16_t p = host.link(c.magic);

    EXPECT_EQ(p, ncr::host::nativeImageLayout().codeParagraphs +
                     (ncr::host::nativeImageLayout().dataBytes - 1) / 16 + 2);
    EXPECT_EQ(m.read16(rec.segment, 0), 13);
    EXPECT_EQ(m.read16(rec.segment, 2), 0x0073);
    EXPECT_EQ(m.read16(rec.segment, 4), host.image().loadSegment);
    EXPECT_EQ(m.read16(rec.segment, 6), c.magic);
    EXPECT_EQ(m.read16(rec.segment, 8), c.colorCountWritten ? 4 : 0x7777);

    auto dos = m.eventTexts({ncr::pc::Event::Kind::Dos});
    if (c.resized) {
        char resize[32];
        std::snprintf(resize, sizeof resize, "int21 4A %04X %04X -> ok", host.image().loadSegment, p);
        ASSERT_EQ(dos.size(), 2u);
        EXPECT_EQ(dos[0], resize);
        EXPECT_EQ(dos[1].substr(0, 8), "int21 09");
        EXPECT_EQ(m.console(), std::string(ncr::kBanner, 77) + "\r\n");
        // The trimmed block still holds the whole image and one spare paragraph.
        auto chain = m.chain();
        ASSERT_TRUE(chain);
        bool found = false;
        for (const auto& b : *chain)
            if (b.segment + 1 == host.image().loadSegment) found = b.size == p;
        EXPECT_TRUE(found);
    } else {
        EXPECT_TRUE(dos.empty());
        EXPECT_EQ(m.console(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Frame, LinkEntryMagic,
                         ::testing::Values(LinkCase{0xA55A, true, false}, LinkCase{0xA55B, true, true},
                                           LinkCase{0x0000, false, true}, LinkCase{0xA55C, false, true}),
                         [](const auto& info) {
                             char name[16];
                             std::snprintf(name, sizeof name, "Magic%04X", info.param.magic);
                             return std::string(name);
                         });

// The host calls nothing through a table LinkEntry did not hand back, or
// one that leads outside the image's code.
TEST(Frame, AnImageThatDoesNotLinkIsRefused) {
    auto withTableWord = [](std::string_view name, uint16_t word) {
        std::vector<uint8_t> image = ncr::host::buildDriverImage();
        const size_t at = 32 + ncr::kOperationTableOffset + 2 * ncr::host::slotOf(name);  // past the two header paragraphs
        image[at] = uint8_t(word);
        image[at + 1] = uint8_t(word >> 8);
        return image;
    };
    const uint16_t dataStart = uint16_t(ncr::host::nativeImageLayout().codeParagraphs * 16);
    struct Case {
        std::vector<uint8_t> image;
        std::string message;
    };
    const Case cases[] = {
        {ncr::test::tinyImage({0xCA, 0x04, 0x00}),  // RETF 4 and nothing else
         "LinkEntry did not fill the LinkRecord (linkCode, tableOffset, tableSegment left as they were)"},
        {withTableWord("Line", dataStart), "OperationTable slot 28 (Line) leads to "},
        {withTableWord("Open", 0xFFFF), "OperationTable slot 0 (Open) leads to "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Host host(c.image);
        try {
            host.link();
            ADD_FAILURE() << "linked";
        } catch (const ncr::host::UnusableImage& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message);
        }
        EXPECT_FALSE(host.linked());
        EXPECT_THROW(host.call(ncr::host::slotOf("GetColor"), {}), std::runtime_error);
    }
    // The table word just below the data segment is still code.
    Host edge(withTableWord("Line", uint16_t(dataStart - 1)));
    EXPECT_NO_THROW(edge.link());
}

TEST(Frame, LinkingTwiceGivesTheSameRecordAndSize) {
    Host host;
    uint16_t first = host.link(0xA55A);
    auto& m = host.machine();
    std::vector<uint8_t> record(10);
    for (int i = 0; i < 10; ++i) record[i] = m.read8(host.dataSegment(), uint16_t(i));
    EXPECT_EQ(host.link(0xA55A), first);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(m.read8(host.dataSegment(), uint16_t(i)), record[i]);
}

TEST(Frame, HeaderLayout) {
    Host host;
    host.link();
    auto& m = host.machine();
    uint16_t cs = host.image().loadSegment;
    // A forced 3-byte near jump to LinkEntry.
    EXPECT_EQ(m.read8(cs, 0), 0xE9);
    EXPECT_EQ(uint16_t(3 + m.read16(cs, 1)), ncr::kLinkEntryOffset);
    // The card-name pointer was fixed up to the loaded data segment.
    uint16_t nameOffset = m.read16(cs, 3), nameSegment = m.read16(cs, 5);
    EXPECT_EQ(nameSegment, cs + ncr::host::nativeImageLayout().codeParagraphs);
    std::string name;
    for (uint16_t i = 0; m.read8(nameSegment, uint16_t(nameOffset + i)) != 0 && i < 100; ++i)
        name += char(m.read8(nameSegment, uint16_t(nameOffset + i)));
    EXPECT_EQ(name, "NCR Graphics Card 640x400  4 Color");
    EXPECT_EQ(name.size(), 34u);
    // The banner: 80 bytes ending CR LF '$', naming no maker.
    EXPECT_EQ(m.read8(cs, 0x54), 0x0D);
    EXPECT_EQ(m.read8(cs, 0x55), 0x0A);
    EXPECT_EQ(m.read8(cs, 0x56), '$');
    // The ten far-return stubs.
    EXPECT_EQ(m.read8(cs, 0x57), 0xCB);
    for (int k = 1; k <= 9; ++k) {
        uint16_t at = uint16_t(0x58 + 3 * (k - 1));
        EXPECT_EQ(m.read8(cs, at), 0xCA) << at;
        EXPECT_EQ(m.read16(cs, uint16_t(at + 1)), 2 * k) << at;
    }
}

// Every slot: served ones point into the code segment and remove exactly
// their argument bytes, keeping BX, CX, SI, DI, BP, DS, SS and SP; the others
// are reported as not available, never silently skipped.
TEST(Frame, CallingConventionOfEverySlot) {
    Driver d;
    d.run("Open 4\n");
    auto& m = d.host.machine();
    const auto& layout = ncr::host::nativeImageLayout();
    std::set<uint16_t> entries;
    for (int slot = 0; slot < ncr::kSlotCount; ++slot) {
        const ncr::host::Operation& op = ncr::host::operations()[slot];
        EXPECT_EQ(op.argumentBytes, ncr::OperationTable[slot].argumentBytes) << op.name;
        uint16_t word = d.host.tableWord(slot);
        EXPECT_GE(word, ncr::kLinkEntryOffset) << op.name;
        EXPECT_LT(word, layout.codeBytes) << op.name;
        if (op.name == "Close" || op.name == "ReleaseBuffers") continue;  // keep the buffers for the rest

        // Harmless arguments: pointers at a host cell, words 1.
        std::vector<ncr::host::Arg> args;
        for (const auto& p : op.params()) {
            if (p.kind == ncr::host::ParamKind::Word) args.emplace_back(uint16_t(1));
            else args.emplace_back(d.host.record(0x40));
        }
        ncr::pc::Registers before = m.regs;
        if (!ncr::OperationTable[slot].routine) {
            EXPECT_THROW(d.host.call(slot, args), ncr::host::NotAvailable) << op.name;
            EXPECT_EQ(m.regs.sp, before.sp) << op.name;
            continue;
        }
        EXPECT_TRUE(entries.insert(word).second) << op.name << " shares an entry";
        auto r = d.host.call(slot, args);
        EXPECT_EQ(r.after.sp, before.sp) << op.name;
        EXPECT_EQ(r.after.ss, before.ss) << op.name;
        EXPECT_EQ(r.after.ds, before.ds) << op.name;
        EXPECT_EQ(r.after.bx, before.bx) << op.name;
        EXPECT_EQ(r.after.cx, before.cx) << op.name;
        EXPECT_EQ(r.after.si, before.si) << op.name;
        EXPECT_EQ(r.after.di, before.di) << op.name;
        EXPECT_EQ(r.after.bp, before.bp) << op.name;
        EXPECT_EQ(r.after.flags & ncr::pc::kDirectionFlag, 0) << op.name;
    }
}

// The host's stack may sit anywhere in its segment: words pushed across
// offset 0 wrap to the segment's top, as on the processor.
TEST(Frame, CallsWorkWithAStackThatWrapsInItsSegment) {
    for (uint16_t sp : {uint16_t(0x0000), uint16_t(0x0006), uint16_t(0x000B)}) {
        Driver d;
        d.run("Open 1\nSetClipWindow 0 0 639 399\n");
        ncr::pc::Machine& m = d.host.machine();
        m.regs.sp = sp;
        auto r = d.call("Line", {uint16_t(2), uint16_t(1), uint16_t(9), uint16_t(3)});
        EXPECT_EQ(r.after.sp, sp);
        EXPECT_EQ(d.region(0, 0, 12, 4),
                  ncr::test::picture({"............", "..33........", "....3333....", "........33.."}))
            << "sp " << sp;
        // The pushed words lie at the top of the segment, the first one highest.
        if (sp == 0) {
            EXPECT_EQ(m.read16(m.regs.ss, 0xFFFE), 2);
        }
    }
}

TEST(Frame, ResultsComeBackInTheirRegisters) {
    Driver d;
    EXPECT_EQ(d.call("GetColor").al(), 15);
    EXPECT_EQ(d.call("GetZoom").ax, 1);
    auto r = d.call("GetScratchBuffer");
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(r.dx, 0);
    d.run("Open 1\n");
    r = d.call("GetScratchBuffer");
    EXPECT_EQ(r.ax, 0);
    EXPECT_NE(r.dx, 0);
}

TEST(Frame, NullOperationChangesNothingNotEvenThePen) {
    // The pen is plotted afterwards, so that where the call left it shows.
    const std::string open = "Open 4\nSetClipWindow 0 0 639 399\nMoveTo 40 50\n";
    const std::string pen = "SetColor 2\nLineBy 3 0\n";
    Driver a;
    a.run(open + "NullOperation 1 2 3\n" + pen);
    Driver b;
    b.run(open + pen);
    EXPECT_EQ(a.banks(), b.banks());
}

TEST(Frame, CallsBeforeLinkingAreRefused) {
    Host host;
    EXPECT_THROW(host.call(ncr::host::slotOf("GetColor"), {}), std::runtime_error);
}

// Calls no table slot can take are refused with what is wrong, and leave the
// registers as they were.
TEST(Frame, CallsNoSlotCanTakeAreRefused) {
    Host host;
    host.link();
    const std::vector<ncr::host::Arg> seventeen(17, ncr::host::Arg(uint16_t(1)));
    const std::vector<ncr::host::Arg> pointers(9, ncr::host::Arg(host.record(0x40)));
    struct Case {
        int slot;
        std::span<const ncr::host::Arg> args;
        std::string message;
    };
    const Case cases[] = {
        {-1, {}, "host: no slot -1"},
        {ncr::kSlotCount, {}, "host: no slot 52"},
        {ncr::host::slotOf("Line"), seventeen, "host: too many arguments for slot 28"},
        {ncr::host::slotOf("Line"), pointers, "host: too many arguments for slot 28"},
    };
    for (const Case& c : cases) {
        const ncr::pc::Registers before = host.machine().regs;
        try {
            host.call(c.slot, c.args);
            ADD_FAILURE() << c.message << ": the call was made";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), c.message);
        }
        EXPECT_EQ(std::memcmp(&host.machine().regs, &before, sizeof before), 0) << c.message;
    }
}

}  // namespace
