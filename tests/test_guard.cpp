// The memory guard itself; the guard around the operations that write
// through host pointers (LinkEntry, Open, AllocateBuffers, GetScreenExtent,
// ReadRows, and Close/ReleaseBuffers giving the blocks back); and
// determinism: one long mixed script replayed twice gives the same banks,
// machine trace, scratch contents and printed results.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "frame/operation_table.h"
#include "state/driver_state.h"
#include "testing/memory_guard.h"
#include "support.h"

using ncr::host::HostLayout;
using ncr::host::ParamKind;
using ncr::pc::CallGuard;
using ncr::pc::GuardReport;
using ncr::pc::HostCell;
using ncr::pc::MemoryGuard;
using ncr::test::Driver;

namespace {

// ---- The guard on its own ---------------------------------------------------

TEST(MemoryGuard, ReportsExactlyTheBytesOutsideItsRegions) {
    // The guard compares memory with what it held when the guard was built, so the Machine comes
    // first and the test's writes come after. Offsets are inclusive: four bytes from 0x2000:0x0010
    // end at 0x2000:0x0013, and the neighbours on either side are outside.
    ncr::pc::Machine m;
    MemoryGuard g(m);
    g.allow(0x2000, 0x0010, 4, "cells");  // linear 0x20010 .. 0x20013
    m.write8(0x2000, 0x0010, 1);
    m.write8(0x2000, 0x0013, 2);
    EXPECT_TRUE(g.check().ok()) << g.check().describe();

    m.write8(0x2000, 0x000F, 3);  // one below
    m.write8(0x2000, 0x0014, 4);  // one above
    // 0xFFFF * 16 + 0x000F = 0xFFFFF, so the comparison has to reach the very last address.
    m.write8(0xFFFF, 0x000F, 5);  // the last byte of the 1 MB space
    GuardReport r = g.check();
    EXPECT_FALSE(r.ok());
    ASSERT_EQ(r.changedBytes, 3u);
    EXPECT_EQ(r.changes[0].address, 0x2000Fu);
    EXPECT_EQ(r.changes[1].address, 0x20014u);
    EXPECT_EQ(r.changes[2].address, 0xFFFFFu);
    EXPECT_EQ(r.changes[2].after, 5);

    // Writing a byte back to its old value is no change.
    m.write8(0x2000, 0x000F, 0);
    m.write8(0x2000, 0x0014, 0);
    m.write8(0xFFFF, 0x000F, 0);
    EXPECT_TRUE(g.check().ok());
}

TEST(MemoryGuard, ListsTheFirstChangesAndCountsAll) {
    ncr::pc::Machine m;
    MemoryGuard g(m);
    g.allowBanks();
    for (uint16_t i = 0; i < 100; ++i) m.write8(0x3000, i, 0xAA);
    // These writes at the last offset of each 16 KB bank are covered by allowBanks, so the total
    // below stays at the 100 bytes written to segment 0x3000.
    for (uint16_t s : ncr::card::kBankSegments) m.write8(s, 0x3FFF, 0x55);
    GuardReport r = g.check();
    EXPECT_EQ(r.changedBytes, 100u);
    // The list stops at kListed entries while changedBytes goes on counting, so the description
    // can still give the full figure.
    EXPECT_EQ(r.changes.size(), GuardReport::kListed);
    EXPECT_NE(r.describe().find("100 byte(s)"), std::string::npos);
}

TEST(MemoryGuard, NoticesADamagedChainAndALostBlock) {
    ncr::pc::Machine m;
    // Both blocks exist before any guard is built. A guard can miss only a block that was
    // allocated when it took its snapshot.
    uint16_t a = m.allocate(0x100).value;
    uint16_t b = m.allocate(0x100).value;
    {
        MemoryGuard g(m);
        g.allowChainHeaders();
        m.free(b);  // a header byte changes, which allowChainHeaders covers
        // Two separate checks are at work: the changed header byte is excused, yet the
        // disappearance of b is still a chain problem, because nothing announced that it might be
        // released.
        GuardReport r = g.check();
        ASSERT_EQ(r.chainProblems.size(), 1u);
        EXPECT_NE(r.chainProblems[0].find("no longer allocated"), std::string::npos);
        EXPECT_EQ(r.changedBytes, 0u);
    }
    {
        // A new guard starts from the present state, in which b is already free, so b is not
        // reported again and only a matters here.
        MemoryGuard g(m);
        g.allowChainHeaders();
        // This must precede the check: with it, the loss of a that was reported for b above is
        // accepted.
        g.mayRelease(a);
        m.free(a);
        EXPECT_TRUE(g.check().ok());
    }
    {
        MemoryGuard g(m);
        g.allowChainHeaders();
        // A DOS memory control block starts with 'M' or 'Z', so 'X' breaks the chain at its first
        // block. The write itself lies in a header that allowChainHeaders covers, so only the
        // check of the chain can notice it.
        m.write8(ncr::pc::kFirstMcb, 0, 'X');
        GuardReport r = g.check();
        ASSERT_EQ(r.chainProblems.size(), 1u);
        EXPECT_NE(r.chainProblems[0].find("damaged"), std::string::npos);
    }
}

// A faulty operation, imitated by writes between the guard and its check.
TEST(CallGuard, CatchesWritesBesideTheNamedCellsAndIntoTheHostsMemory) {
    Driver d;
    // Open comes first because the cases below take the ScratchBuffer's segment from deviceInfo.
    d.run("Open 1\n");
    ncr::pc::Machine& m = d.host.machine();
    const uint16_t ds = d.host.dataSegment();
    ncr::FarPtr literal = d.host.placeLiteral(std::vector<uint8_t>{1, 2, 3});
    struct Case {
        const char* what;
        uint16_t segment, offset;
        bool allowed;
    };
    // The stack limit follows from the guard's 8 argument bytes: with the 4 bytes of a far return
    // address a call pushes 12, so SP-12 is the lowest byte allowed and SP-13 is outside. A bank
    // has 100 rows of 160 bytes, offsets 0 to 15999; offset 16000 is still inside the 16 KB bank
    // but holds no row. The ScratchBuffer is 0x4000 bytes, so 0x3FFF is its last offset.
    const Case cases[] = {
        {"the named cell", ds, HostLayout::kOutWord0, true},
        {"the byte after the named cell", ds, HostLayout::kOutWord0 + 2, false},
        {"the unnamed status byte", ds, HostLayout::kStatusByte, false},
        {"the literal the call reads", literal.segment, literal.offset, false},
        {"the host stack under SP", m.regs.ss, uint16_t(m.regs.sp - 1), true},
        {"the host stack below what the call pushes", m.regs.ss, uint16_t(m.regs.sp - 13), false},
        {"the ScratchBuffer", ncr::deviceInfo.scratchBuffer.segment, 0x3FFF, true},
        {"just past the ScratchBuffer", ncr::deviceInfo.scratchBuffer.segment, 0x4000, false},
        {"the driver's code", d.host.image().loadSegment, 0x10, false},
        {"the last row of bank 3", 0xAC00, 99 * 160 + 159, true},
        {"bank 3 past its 100 rows", 0xAC00, 100 * 160, false},
        {"between the banks", 0xB000, 0, false},
    };
    for (const Case& c : cases) {
        // One guard for each case, so that a report concerns that single write. Only the first out
        // word is named, as 2 bytes; its neighbours in the same data segment stay forbidden.
        CallGuard guard(d.host, 8, {{HostLayout::kOutWord0, 2}});
        uint8_t old = m.read8(c.segment, c.offset);
        // XOR with a non-zero value changes the byte whatever it held, so a missed report cannot
        // come from writing the same value again.
        m.write8(c.segment, c.offset, uint8_t(old ^ 0x5A));
        EXPECT_EQ(guard.check().ok(), c.allowed) << c.what;
        // Some cases hit the driver's code, the live stack or a literal, so the byte is put back
        // before the next guard takes its snapshot.
        m.write8(c.segment, c.offset, old);
    }
}

TEST(CallGuard, ReportsADanglingBlockAndAFreeThatDosRefuses) {
    Driver d;
    d.run("Open 1\n");
    CallGuard guard(d.host, 0);
    uint16_t scratch = ncr::deviceInfo.scratchBuffer.segment;
    // Freeing through the machine bypasses the driver, so deviceInfo goes on naming a segment that
    // is no longer allocated. That is the dangling block the guard has to find.
    d.host.machine().free(scratch);
    GuardReport once = guard.check();
    ASSERT_EQ(once.chainProblems.size(), 1u) << once.describe();
    EXPECT_NE(once.chainProblems[0].find("ScratchBuffer"), std::string::npos);
    d.host.machine().free(scratch);  // twice
    // The same guard is checked again against the same snapshot: the dangling ScratchBuffer is
    // still there, and the refused second free (int 21h, function 49h) adds the other problem.
    GuardReport twice = guard.check();
    ASSERT_EQ(twice.chainProblems.size(), 2u) << twice.describe();
    EXPECT_NE(twice.describe().find("refused a request: int21 49"), std::string::npos);
}

// ---- Operations that write through host pointers -------------------------------

struct Guarded {
    // What the operation returned, together with the guard's verdict taken directly after the
    // call, before the test touches memory again.
    ncr::host::CallResult result;
    GuardReport report;
};

// Calls an operation with its declared parameters under a CallGuard that
// names the host cells its output parameters point at, as a host would.
Guarded guardedCall(Driver& d, std::string_view name, const std::vector<uint16_t>& words) {
    // The name must be a known operation, since the result is dereferenced at once. The words are
    // used up in order by the Word parameters alone, so there must be one for each of them; output
    // pointers take nothing from the list.
    const ncr::host::Operation& op = *ncr::host::findOperation(name);
    ncr::pc::Machine& m = d.host.machine();
    const uint16_t ds = d.host.dataSegment();
    std::vector<ncr::host::Arg> args;
    std::vector<HostCell> cells;
    auto w = words.begin();
    int outWords = 0;
    for (const ncr::host::Param& p : op.params()) {
        switch (p.kind) {
            case ParamKind::Word: args.emplace_back(*w++); break;
            case ParamKind::OutWord: {
                // The first output word goes to kOutWord0 and a second to kOutWord1, so two
                // results of one call do not overwrite each other. GetScreenExtent relies on this.
                uint16_t cell = outWords++ == 0 ? HostLayout::kOutWord0 : HostLayout::kOutWord1;
                m.write16(ds, cell, 0);
                cells.push_back({cell, 2});
                args.emplace_back(d.host.record(cell));
                break;
            }
            case ParamKind::OutByte:
                m.write8(ds, HostLayout::kStatusByte, 0xEE);  // shows whether it is written
                cells.push_back({HostLayout::kStatusByte, 1});
                args.emplace_back(d.host.record(HostLayout::kStatusByte));
                break;
            case ParamKind::OutRecord:
                for (uint16_t i = 0; i < 6; ++i) m.write8(ds, uint16_t(HostLayout::kReadRowsRecord + i), 0);
                cells.push_back({HostLayout::kReadRowsRecord, 6});
                args.emplace_back(d.host.record(HostLayout::kReadRowsRecord));
                break;
            // CountedString, Text, DotList and Bytes would need literals placed in host memory,
            // which this helper does not do; it fails the test instead of passing a wrong argument
            // list.
            default: ADD_FAILURE() << "no literal parameters here"; break;
        }
    }
    // The guard is built after the cells above have been prepared, otherwise the helper's own
    // writes would be part of what it compares. The argument bytes set how far below SP the call
    // may write, and writesWholeBanks tells it whether this slot may go beyond the visible rows of
    // a bank.
    CallGuard guard(d.host, uint16_t(op.argumentBytes), cells, CallGuard::writesWholeBanks(op.slot));
    Guarded g;
    g.result = d.host.call(op.slot, std::span<const ncr::host::Arg>(args));
    g.report = guard.check();
    return g;
}

// Still 0xEE after a guardedCall if the operation never wrote its status, which then matches none
// of the expected values.
uint8_t statusByte(Driver& d) { return d.host.machine().read8(d.host.dataSegment(), HostLayout::kStatusByte); }
uint16_t outWord(Driver& d, uint16_t cell) { return d.host.machine().read16(d.host.dataSegment(), cell); }

TEST(GuardedOperations, LinkEntryWritesOnlyTheLinkRecordAndItsOwnBlock) {
    for (uint16_t magic : {ncr::kMagicQuiet, ncr::kMagicLoud, uint16_t(0x1234)}) {
        ncr::host::Host h;
        ncr::pc::Machine& m = h.machine();
        m.write16(h.dataSegment(), HostLayout::kLinkRecord + ncr::kLinkMagic, magic);
        // The 4 argument bytes are the far pointer to the record, and the named cell spans the
        // record's five words, offsets 0 to 9.
        CallGuard guard(h, 4, {{HostLayout::kLinkRecord, 10}});
        h.link(magic);
        GuardReport r = guard.check();
        EXPECT_TRUE(r.ok()) << std::hex << magic << ": " << r.describe();
        // Shows that LinkEntry really ran and filled the record; a call that did nothing would
        // also pass the guard.
        EXPECT_EQ(m.read16(h.dataSegment(), HostLayout::kLinkRecord + ncr::kLinkCode), 13);
    }
}

struct BufferCase {
    const char* name;
    const char* script;     // run before the guarded call
    const char* operation;  // Open or AllocateBuffers
    uint16_t zoomLimit;
    uint8_t status;         // expected status byte
    bool zoomTable;         // a ZoomTable block afterwards
};

class GuardedBuffers : public testing::TestWithParam<BufferCase> {};

TEST_P(GuardedBuffers, WriteOnlyTheirCellsBlocksAndBanks) {
    const BufferCase& c = GetParam();
    Driver d;
    // Runs before the guard exists. In the cases that open or allocate twice, the blocks of the
    // first call are thus part of the snapshot, and whatever the second call does with them must
    // not show up as a lost or dangling block.
    d.run(c.script);
    Guarded g = guardedCall(d, c.operation, {c.zoomLimit});
    EXPECT_TRUE(g.report.ok()) << g.report.describe();
    EXPECT_EQ(statusByte(d), c.status);
    // The driver's own globals are compared with what it told the host: a ZoomTable exists only
    // where the case expects one, and the out word must carry the same segment as deviceInfo.
    EXPECT_EQ(ncr::state.zoomTableSegment != 0, c.zoomTable);
    EXPECT_EQ(outWord(d, HostLayout::kOutWord0), ncr::deviceInfo.scratchBuffer.segment);
    EXPECT_NE(ncr::deviceInfo.scratchBuffer.segment, 0);
    // And giving it all back touches nothing but the control blocks.
    for (const char* release : {"Close", "ReleaseBuffers"}) {
        // Both releases run in sequence and the segments are checked only after the second.
        // Neither may free a block that is already gone, because the guard reports a free that DOS
        // refuses.
        Guarded back = guardedCall(d, release, {});
        EXPECT_TRUE(back.report.ok()) << release << ": " << back.report.describe();
    }
    EXPECT_EQ(ncr::state.zoomTableSegment, 0);
    EXPECT_EQ(ncr::deviceInfo.scratchBuffer.segment, 0);
}

// In these cases only a zoom limit of 1 goes without a ZoomTable; 0 and 65535, the two ends of the
// word, are expected to get one.
INSTANTIATE_TEST_SUITE_P(
    Cases, GuardedBuffers,
    testing::Values(BufferCase{"Open1", "", "Open", 1, 0, false}, BufferCase{"Open4", "", "Open", 4, 0, true},
                    BufferCase{"Open0", "", "Open", 0, 0, true},
                    BufferCase{"Open65535", "", "Open", 0xFFFF, 0, true},
                    BufferCase{"OpenTwice", "Open 3\n", "Open", 3, 0, true},
                    BufferCase{"AllocateBuffers2", "", "AllocateBuffers", 2, 0, true},
                    BufferCase{"AllocateBuffersTwice", "AllocateBuffers 2\n", "AllocateBuffers", 2, 0, true},
                    BufferCase{"AllocateAfterRelease", "Open 1\nReleaseBuffers\n", "AllocateBuffers", 1, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Short of memory: room for the ScratchBuffer but not for a ZoomTable of
// 60 x 640 entries, or room for neither. The operations that work in the
// ScratchBuffer then find none, and must write nowhere else.
TEST(GuardedOperations, OpenShortOfMemoryAndWhatFollowsWriteOnlyWhereTheyMay) {
    struct Case {
        uint16_t keepFree;
        uint8_t status;
        bool scratch;
    };
    // keepFree counts 16-byte paragraphs. 0x600 leaves 24576 bytes: the ScratchBuffer takes 16384,
    // and the remaining 8192 cannot hold 60 * 640 = 38400 entries. 0x100 leaves 4096 bytes, too
    // few even for the ScratchBuffer.
    for (const Case& c : {Case{0x600, 8, true}, Case{0x100, 8, false}}) {
        Driver d;
        ncr::pc::Machine& m = d.host.machine();
        // Takes all but keepFree paragraphs of the largest free block before the guarded Open, so
        // that this allocation belongs to the snapshot.
        ASSERT_TRUE(m.allocate(uint16_t(m.largestFree() - c.keepFree)).ok);
        Guarded g = guardedCall(d, "Open", {60});
        EXPECT_TRUE(g.report.ok()) << g.report.describe();
        EXPECT_EQ(statusByte(d), c.status);
        EXPECT_EQ(ncr::state.zoomTableSegment, 0);
        EXPECT_EQ(ncr::deviceInfo.scratchBuffer.segment != 0, c.scratch);
        d.run("SetClipWindow 0 0 639 399\nFillRect 0 0 639 399\n");
        // RestoreRect has no arguments of its own, so it follows SaveRect and works with whatever
        // that call left behind, including nothing when there is no ScratchBuffer.
        const std::pair<const char*, std::vector<uint16_t>> calls[] = {
            {"SaveRect", {10, 10, 300, 200}},    {"RestoreRect", {}},
            {"ReadRows", {0, 400}},              {"WideLine", {10, 10, 500, 300, 40, 1}},
            {"Ellipse", {320, 200, 200, 80, 1}}, {"DrawArc", {320, 200, 420, 200, 220, 200, 90, 30}},
        };
        // Every call gets its own guard through guardedCall, so a stray write is blamed on the
        // operation that made it.
        for (const auto& [name, words] : calls) {
            Guarded r = guardedCall(d, name, words);
            EXPECT_TRUE(r.report.ok()) << name << " with scratch " << c.scratch << ": " << r.report.describe();
        }
    }
}

TEST(GuardedOperations, GetScreenExtentWritesBothCells) {
    Driver d;
    for (const char* before : {"", "Open 2\n"}) {
        d.run(before);
        // The helper zeroes both cells before each call, so the second round cannot pass on values
        // left by the first.
        Guarded g = guardedCall(d, "GetScreenExtent", {});
        EXPECT_TRUE(g.report.ok()) << g.report.describe();
        EXPECT_EQ(outWord(d, HostLayout::kOutWord0), 639);
        EXPECT_EQ(outWord(d, HostLayout::kOutWord1), 399);
    }
}

TEST(GuardedOperations, ReadRowsWritesItsRecordAndTheScratchBuffer) {
    // The host throws NotAvailable for a slot without a routine, so the test has to skip before
    // the first call.
    if (!ncr::OperationTable[ncr::test::slotOf("ReadRows")].routine) GTEST_SKIP() << "ReadRows is not served yet";
    Driver d;
    d.run("Open 1\nSetClipWindow 0 0 639 399\nSetColor 15\nLine 0 0 639 399\nLine 0 399 639 0\n");
    // Besides ordinary ranges these try 395 + 10, which runs past row 399, an empty count, a start
    // below the screen, and values at the limits of 16 bits: 200 + 0xFFFF wraps to 199, and 0x7FFF
    // + 0x7FFF is -2 as a signed word. Only where ReadRows writes is checked here, not which rows
    // it returns.
    const uint16_t cases[][2] = {{0, 1}, {0, 400}, {399, 1}, {395, 10}, {0, 0}, {400, 5},
                                 {0xFFFF, 3}, {200, 0xFFFF}, {0x7FFF, 0x7FFF}};
    for (const auto& c : cases) {
        Guarded g = guardedCall(d, "ReadRows", {c[0], c[1]});
        EXPECT_TRUE(g.report.ok()) << "y " << c[0] << " count " << c[1] << ": " << g.report.describe();
    }
}

// ---- Determinism ---------------------------------------------------------------

// A long script of every served operation with pseudo-random but repeatable
// arguments, mostly inside the screen, with Open at the start.
std::string mixedScript(int calls) {
    // A fixed seed and a generator written out here give the same script in every process,
    // independent of any library's random numbers.
    uint32_t seed = 12345;
    auto next = [&](int lo, int hi) {
        // Unsigned arithmetic wraps at 32 bits by definition. The shift drops the low bits, which
        // repeat after short periods in such a generator. Both ends are included: for next(-40,
        // 680) the remainder runs from 0 to 720.
        seed = seed * 1103515245u + 12345u;
        return lo + int((seed >> 8) % uint32_t(hi - lo + 1));
    };
    std::ostringstream s;
    // The zoom limit of 3 goes with the factors 1 to 3 drawn below; raise both together.
    s << "Open 3\nSetClipWindow 0 0 639 399\n";
    for (int n = 0; n < calls; ++n) {
        const ncr::host::Operation* op = nullptr;
        // Draws again until it meets a served slot, so the script holds no call that the host
        // would refuse as not available.
        while (!op) {
            int slot = next(0, ncr::kSlotCount - 1);
            if (ncr::OperationTable[slot].routine) op = &ncr::host::operations()[slot];
        }
        std::string name(op->name);
        // A skipped operation still uses up one round of the loop, so the script has at most the
        // requested number of calls after its opening lines.
        if (name == "Close" || name == "ReleaseBuffers" || name == "Open" || name == "AllocateBuffers")
            continue;  // keep the screen and the blocks for the whole run
        // The window and origin stay on the screen, so that most calls draw.
        if (name == "SetClipWindow") {
            // The left edge is at most 100 and the right at least 400, and likewise 100 and 250
            // vertically, so the window is never reversed or empty. Since C++17 the operands of <<
            // are evaluated left to right, which fixes the order of the draws.
            s << "SetClipWindow " << next(0, 100) << ' ' << next(0, 100) << ' ' << next(400, 639) << ' '
              << next(250, 399) << '\n';
            continue;
        }
        if (name == "SetOrigin") {
            s << "SetOrigin " << next(0, 50) << ' ' << next(0, 50) << '\n';
            continue;
        }
        s << name;
        for (const ncr::host::Param& p : op->params()) {
            switch (p.kind) {
                // The range depends on the parameter's name. Factors, indexes and sizes stay
                // small; every other word runs from -40 to 680 and so can fall off the screen on
                // either side, which brings clipping into the comparison.
                case ParamKind::Word:
                    s << ' '
                      << (p.name == "factor" ? next(1, 3) : p.name == "index" ? next(0, 15)
                          : p.name == "size" || p.name == "width" || p.name == "innerRadius" ||
                                  p.name == "radiusX" || p.name == "radiusY" || p.name == "spacing"
                              ? next(1, 40)
                              : next(-40, 680));
                    break;
                case ParamKind::CountedString:
                case ParamKind::Text: s << " \"Hello " << next(0, 999) << "\""; break;
                case ParamKind::DotList: s << " [" << next(0, 600) << ' ' << next(0, 390) << ", 5 5, -3 7]"; break;
                case ParamKind::Bytes: {
                    // Sixteen bytes as 32 hexadecimal digits, each digit a draw of its own.
                    s << " bytes(";
                    for (int i = 0; i < 16; ++i) s << "0123456789ABCDEF"[next(0, 15)] << "0123456789ABCDEF"[next(0, 15)];
                    s << ')';
                    break;
                }
                default: break;  // host-supplied
            }
        }
        s << '\n';
    }
    return s.str();
}

struct RunRecord {
    std::vector<uint8_t> banks;
    std::vector<std::string> trace;
    std::vector<uint8_t> scratch;
    std::string printed;
};

// Each replay has its own Driver, and everything is copied out before that Driver and its
// machine's memory are destroyed.
RunRecord replay(const std::string& script) {
    Driver d;
    RunRecord r;
    r.printed = d.run(script);
    ncr::pc::Machine& m = d.host.machine();
    r.banks = m.banks();
    for (const ncr::pc::Event& e : m.events()) r.trace.push_back(e.text);
    // mixedScript leaves out Close and ReleaseBuffers, so the buffer from its opening line should
    // still be allocated here.
    uint16_t scratch = ncr::deviceInfo.scratchBuffer.segment;
    EXPECT_NE(scratch, 0);
    // The linear address is the segment times 16; the whole 16 KB buffer is compared, used or not.
    const uint8_t* at = m.data() + (uint32_t(scratch) << 4);
    r.scratch.assign(at, at + 0x4000);
    return r;
}

TEST(Determinism, ALongMixedScriptGivesTheSameResultEveryRun) {
    const std::string script = mixedScript(1500);
    RunRecord first = replay(script);
    RunRecord second = replay(script);
    // Compared inside EXPECT_TRUE, so a mismatch prints one line instead of two dumps of the
    // banks.
    EXPECT_TRUE(first.banks == second.banks) << "bank dumps differ";
    EXPECT_EQ(first.trace, second.trace);
    EXPECT_TRUE(first.scratch == second.scratch) << "scratch contents differ";
    EXPECT_EQ(first.printed, second.printed);
    // Enough happened for the comparison to mean something.
    EXPECT_GT(std::count_if(first.banks.begin(), first.banks.end(), [](uint8_t b) { return b != 0; }), 2000);
}

// The same across processes: two runs of the tool write the same bank dump,
// ScratchBuffer, picture and printed results.
TEST(Determinism, TheToolWritesTheSameFilesEveryRun) {
    namespace fs = std::filesystem;
    std::string dirTemplate = (fs::temp_directory_path() / "ncr640-determinism-XXXXXX").string();
    // mkdtemp replaces the X characters in the string itself, so the path may be built from it
    // only afterwards.
    ASSERT_NE(mkdtemp(dirTemplate.data()), nullptr);
    const fs::path dir = dirTemplate;
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the tool starts.
    std::ofstream(dir / "mixed.calls") << mixedScript(1500);
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Indexed by run, then by output in the order of the list below: banks, scratch, png, out.
    std::string outputs[2][4];
    for (int run = 0; run < 2; ++run) {
        const std::string n = std::to_string(run);
        // The quotes keep a temporary path with spaces in one piece. The printed results go to a
        // file of their own, so they are compared like the other three.
        std::string cmd = std::string(NCR640_TOOL) + " run '" + (dir / "mixed.calls").string() + "' --banks '" +
                          (dir / ("banks" + n)).string() + "' --scratch '" + (dir / ("scratch" + n)).string() +
                          "' --png '" + (dir / ("png" + n)).string() + "' >'" + (dir / ("out" + n)).string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        int i = 0;
        for (const char* f : {"banks", "scratch", "png", "out"}) outputs[run][i++] = read(dir / (f + n));
    }
    // An unreadable file is read as an empty string, and two of those would compare equal; the
    // sizes rule that out for the dumps. 65536 is four banks of 16 KB, and 16384 is the
    // ScratchBuffer.
    EXPECT_EQ(outputs[0][0].size(), 65536u);
    EXPECT_EQ(outputs[0][1].size(), 16384u);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(outputs[0][i] == outputs[1][i]) << "output " << i << " differs";
    fs::remove_all(dir);
}

}  // namespace
