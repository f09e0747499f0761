// The real-mode driver image (ncr640.drv) run under the CPU emulator, held
// to the same expectations as the native build: LinkEntry, the calling
// convention of every slot and the Open and Close sequences of port, BIOS
// and DOS calls on both backends; bank dumps identical to the native build's
// for the example scripts and a generated corpus of mixed scripts; the image
// file's header, stubs and table, and the oldest processor its code runs on;
// the emulator backend's write watch, instruction limit and lazily loaded
// library; the layout and instruction counts docs/realmode.md quotes.
//
// What needs the image or the emulator is skipped when this build has none.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "frame/image_header.h"
#include "frame/operation_table.h"
#include "host/host.h"
#include "host/native_image.h"
#include "host/operations.h"
#include "host/script.h"
#include "pc/address.h"
#include "pc/hex.h"
#include "platform/realmode/image_layout.h"
#include "state/driver_state.h"
#include "support.h"
#include "testing/memory_guard.h"
#if defined(NCR640_HAVE_UNICORN)
#include "host/unicorn_cpu.h"
#endif

namespace ncr::test {
namespace {

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The image as built, or empty when this build has none (a compiler
// without -m16 builds no image; its tests skip).
#if defined(NCR640_IMAGE_FILE)
constexpr const char* kImagePath = NCR640_IMAGE_FILE;
constexpr const char* kImageElf = NCR640_IMAGE_ELF;
#else
constexpr const char* kImagePath = "";
constexpr const char* kImageElf = "";
#endif

const std::vector<uint8_t>& imageFile() {
    static const std::vector<uint8_t> image = *kImagePath ? readFile(kImagePath) : std::vector<uint8_t>{};
    return image;
}

#define NEED_IMAGE()                                                      \
    do {                                                                  \
        if (imageFile().empty()) GTEST_SKIP() << "no real-mode image in this build"; \
    } while (0)

#if defined(NCR640_HAVE_UNICORN)
#define NEED_EMULATOR() NEED_IMAGE()
#else
#define NEED_EMULATOR() GTEST_SKIP() << "the emulator backend is not part of this build"
#endif

enum class Backend { Native, Image };

std::string backendName(const testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Native ? "Native" : "Image";
}

// The driver image each backend runs.
std::vector<uint8_t> imageOf(Backend b) { return b == Backend::Native ? host::buildDriverImage() : imageFile(); }

// A host on the chosen backend, not yet linked.
std::unique_ptr<host::Host> makeHost(Backend b, const std::vector<uint8_t>& image) {
    if (b == Backend::Native) return std::make_unique<host::Host>(image);
#if defined(NCR640_HAVE_UNICORN)
    return std::make_unique<host::Host>(image, std::make_shared<host::UnicornCpu>());
#else
    return nullptr;
#endif
}
std::unique_ptr<host::Host> makeHost(Backend b) { return makeHost(b, imageOf(b)); }

uint16_t word(const std::vector<uint8_t>& v, size_t at) { return uint16_t(v[at] | v[at + 1] << 8); }

// Replays a script on a fresh linked host and returns the four banks.
// The ScratchBuffer as the host sees it (GetScratchBuffer), empty without one.
std::vector<uint8_t> scratchOf(host::Host& h) {
    host::CallResult r = h.call(host::slotOf("GetScratchBuffer"), {});
    std::vector<uint8_t> bytes;
    if (r.dx == 0) return bytes;
    for (uint32_t i = 0; i < 16384; ++i) bytes.push_back(h.machine().read8(r.dx, uint16_t(r.ax + i)));
    return bytes;
}

std::vector<uint8_t> banksAfter(Backend b, const std::string& script, std::string* printed = nullptr,
                                std::vector<uint8_t>* scratch = nullptr) {
    std::unique_ptr<host::Host> h = makeHost(b);
    h->link(kMagicQuiet);
    std::ostringstream out;
    host::runScript(*h, host::parseScript(script, "script"), out, "script");
    if (printed) *printed = out.str();
    if (scratch) *scratch = scratchOf(*h);
    return h->machine().banks();
}

// How many bytes of the driver's private stack a host's calls have used: the
// stack is the zeroed end of the data segment, filled from the top down.
uint32_t stackBytesUsed(host::Host& h) {
    uint32_t end = uint32_t(h.image().loadSegment) * 16 + h.image().moduleSize;
    uint32_t bottom = end - NCR_IMAGE_STACK_BYTES;
    uint32_t a = bottom;
    while (a < end && h.machine().data()[a] == 0) ++a;
    return end - a;
}

// The deepest any call of a host went must leave the stack's margin free
// (image_layout.h): the image's stack is sized from what these tests see.
void expectStackMarginKept(host::Host& h) {
    const uint32_t used = stackBytesUsed(h);
    EXPECT_LE(used, uint32_t(NCR_IMAGE_STACK_BYTES - NCR_IMAGE_STACK_MARGIN))
        << "a call used " << used << " bytes of the driver's " << NCR_IMAGE_STACK_BYTES
        << "-byte stack, which must keep " << NCR_IMAGE_STACK_MARGIN << " free";
}

class BothBackends : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::Image) NEED_EMULATOR();
    }
    std::unique_ptr<host::Host> linked(uint16_t magic = kMagicQuiet) {
        std::unique_ptr<host::Host> h = makeHost(GetParam());
        h->link(magic);
        return h;
    }
};

// The layout the loaded image shows: code paragraphs up to the data segment
// (the card name pointer's fixed-up segment), data bytes to the module's end.
struct LoadedLayout {
    uint16_t codeParagraphs;
    uint16_t dataLastOffset;
};
LoadedLayout loadedLayout(host::Host& h) {
    uint16_t load = h.image().loadSegment;
    uint16_t code = uint16_t(h.machine().read16(load, kHeaderCardName + 2) - load);
    return LoadedLayout{code, uint16_t(h.image().moduleSize - uint32_t(code) * 16 - 1)};
}

struct LinkCase {
    uint16_t magic;
    bool colorCount;
    bool resizeAndBanner;
};

TEST_P(BothBackends, LinkEntryFillsTheRecordAndReturnsTheResidentSize) {
    const LinkCase cases[] = {{0xA55A, true, false}, {0xA55B, true, true}, {0x0000, false, true}};
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.magic);
        std::unique_ptr<host::Host> h = makeHost(GetParam());
        pc::Machine& m = h->machine();
        m.write16(h->dataSegment(), kLinkColorCount, 0x7777);
        m.clearEvents();  // the loader's own request
        const pc::Registers before = m.regs;
        uint16_t p = h->link(c.magic);
        LoadedLayout layout = loadedLayout(*h);
        EXPECT_EQ(p, layout.codeParagraphs + layout.dataLastOffset / 16 + 2);
        uint16_t ds = h->dataSegment();
        EXPECT_EQ(m.read16(ds, kLinkCode), 13);
        EXPECT_EQ(m.read16(ds, kLinkTableOffset), kOperationTableOffset);
        EXPECT_EQ(m.read16(ds, kLinkTableSegment), h->image().loadSegment);
        EXPECT_EQ(m.read16(ds, kLinkColorCount), c.colorCount ? 4 : 0x7777);
        EXPECT_EQ(m.regs.bp, before.bp);
        EXPECT_EQ(m.regs.si, before.si);
        EXPECT_EQ(m.regs.ds, before.ds);
        EXPECT_EQ(m.regs.sp, before.sp);
        char resize[48];
        std::snprintf(resize, sizeof resize, "int21 4A %04X %04X", h->image().loadSegment, p);
        std::vector<std::string> dos = m.eventTexts({pc::Event::Kind::Dos});
        if (c.resizeAndBanner) {
            ASSERT_EQ(dos.size(), 2u);
            EXPECT_EQ(dos[0].substr(0, 18), resize);
            EXPECT_EQ(m.console(), std::string(kBanner, kBannerLength - 1));
        } else {
            EXPECT_TRUE(dos.empty());
            EXPECT_EQ(m.console(), "");
        }
    }
}

// Every slot removes exactly its argument bytes and keeps the caller's
// registers; each runs on a freshly opened display with harmless arguments
// (words of 1, pointers into a zeroed host area).
TEST_P(BothBackends, EverySlotKeepsTheCallersRegistersAndRemovesItsArguments) {
    for (const host::Operation& op : host::operations()) {
        SCOPED_TRACE(std::string(op.name));
        std::unique_ptr<host::Host> h = linked();
        h->call(host::slotOf("Open"), {FarPtr{host::HostLayout::kOutWord0, h->dataSegment()}, uint16_t(1),
                                       FarPtr{host::HostLayout::kStatusByte, h->dataSegment()}});
        h->call(host::slotOf("SetClipWindow"), {uint16_t(0), uint16_t(0), uint16_t(639), uint16_t(399)});
        std::vector<host::Arg> args;
        for (const host::Param& param : op.params()) {
            if (param.kind == host::ParamKind::Word) args.push_back(uint16_t(1));
            else args.push_back(FarPtr{0x0100, h->dataSegment()});
        }
        pc::Machine& m = h->machine();
        m.regs.ax = 0xA0A0;
        m.regs.dx = 0xD0D0;
        const pc::Registers before = m.regs;
        host::CallResult r = h->call(op.slot, std::span<const host::Arg>(args));
        EXPECT_EQ(r.after.sp, before.sp);
        EXPECT_EQ(r.after.ss, before.ss);
        EXPECT_EQ(r.after.ds, before.ds);
        EXPECT_EQ(r.after.bx, before.bx);
        EXPECT_EQ(r.after.cx, before.cx);
        EXPECT_EQ(r.after.si, before.si);
        EXPECT_EQ(r.after.di, before.di);
        EXPECT_EQ(r.after.bp, before.bp);
        EXPECT_EQ(r.after.flags & pc::kDirectionFlag, 0);
        EXPECT_EQ(r.after.cs, host::kReturnSegment);
        if (GetParam() == Backend::Image) expectStackMarginKept(*h);
    }
}

// Gives both hosts the same free memory from the same segment on, so that
// DOS answers the driver's requests alike whatever the image's size.
void freeMemoryFrom(pc::Machine& m, uint16_t start) {
    std::optional<std::vector<pc::McbInfo>> chain = m.chain();
    ASSERT_TRUE(chain.has_value());
    for (const pc::McbInfo& b : *chain)
        if (b.owner == 0 && b.segment < start) {
            ASSERT_TRUE(m.allocate(uint16_t(start - b.segment - 1)).ok);
            return;
        }
    FAIL() << "no free block below " << start;
}

TEST_P(BothBackends, OpenAndCloseMakeTheSamePortBiosAndDosCalls) {
    const char* script =
        "Open 3\nSetXorMode\nSetHighlightMode\nSetNormalMode\nClose\n"
        "AllocateBuffers 2\nReleaseBuffers\nOpen 1\nOpen 1\nClose\nClose\n";
    auto events = [&](Backend b) {
        std::unique_ptr<host::Host> h = makeHost(b);
        h->link(kMagicQuiet);
        freeMemoryFrom(h->machine(), 0x4000);
        h->machine().clearEvents();
        std::ostringstream out;
        host::runScript(*h, host::parseScript(script, "script"), out, "script");
        std::vector<std::string> texts;
        for (const pc::Event& e : h->machine().events()) texts.push_back(e.text);
        texts.push_back(out.str());
        return texts;
    };
    std::vector<std::string> native = events(Backend::Native);
    EXPECT_GT(native.size(), 60u);
    EXPECT_EQ(events(GetParam()), native);
}

// A slot whose table word is the header's far-return stub for its argument
// bytes has nothing behind it, as in an image built without the operation:
// the host reports it as not served and calls nothing; the other slots run.
TEST_P(BothBackends, ASlotOnAFarReturnStubIsNotServed) {
    const host::Operation& fill = *host::findOperation("FillRect");
    std::vector<uint8_t> image = imageOf(GetParam());
    const size_t entry = 16 * size_t(word(image, 8)) + kOperationTableOffset + 2 * fill.slot;
    image[entry] = uint8_t(StubOffset(fill.argumentBytes));
    image[entry + 1] = uint8_t(StubOffset(fill.argumentBytes) >> 8);
    std::unique_ptr<host::Host> h = makeHost(GetParam(), image);
    h->link(kMagicQuiet);
    std::ostringstream out;
    host::runScript(*h, host::parseScript("Open 1\nSetClipWindow 0 0 639 399\n", "setup"), out);
    pc::Machine& m = h->machine();
    const pc::Registers before = m.regs;
    const std::vector<uint8_t> banks = m.banks();
    m.clearEvents();
    EXPECT_THROW(h->call(fill.slot, {uint16_t(0), uint16_t(0), uint16_t(9), uint16_t(9)}), host::NotAvailable);
    EXPECT_EQ(m.regs.sp, before.sp);
    EXPECT_EQ(m.regs.ss, before.ss);
    EXPECT_EQ(m.regs.ax, before.ax);
    EXPECT_EQ(m.banks(), banks);
    EXPECT_TRUE(m.events().empty());
    h->call(host::slotOf("Line"), {uint16_t(0), uint16_t(0), uint16_t(9), uint16_t(9)});
    EXPECT_NE(m.banks(), banks);
}

INSTANTIATE_TEST_SUITE_P(Realmode, BothBackends, testing::Values(Backend::Native, Backend::Image), backendName);

// ---- Bank dumps: the image against the native build ------------------------

std::string readText(const std::string& path) {
    std::vector<uint8_t> bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Replays a script on both backends; the banks, the ScratchBuffer (the rows
// ReadRows converted, a saved rectangle, an EdgeList) and the printed
// results must agree. Returns how many bank bytes the script left non-zero.
int expectSameAsNative(const std::string& script, const std::string& name, uint32_t* stackUsed = nullptr) {
    SCOPED_TRACE(name);
    std::string nativeOut;
    std::vector<uint8_t> nativeScratch;
    std::vector<uint8_t> native = banksAfter(Backend::Native, script, &nativeOut, &nativeScratch);
    int lit = int(native.size() - std::count(native.begin(), native.end(), 0));
#if defined(NCR640_HAVE_UNICORN)
    auto h = makeHost(Backend::Image);
    h->link(kMagicQuiet);
    // Besides the emulator's own watch: nothing changes in free memory.
    pc::MemoryGuard guard(h->machine());
    std::ostringstream out;
    host::runScript(*h, host::parseScript(script, name), out, name);
    EXPECT_EQ(out.str(), nativeOut);
    guard.allowBanks();
    guard.allowChainHeaders();
    for (const pc::McbInfo& b : h->machine().chain().value_or(std::vector<pc::McbInfo>{}))
        if (b.owner != 0) guard.allowBlock(uint16_t(b.segment + 1), "block");
    pc::GuardReport report = guard.check();
    EXPECT_TRUE(report.ok()) << report.describe();
    std::vector<uint8_t> image = h->machine().banks();
    EXPECT_EQ(image.size(), native.size());
    size_t first = 0;
    while (first < image.size() && first < native.size() && image[first] == native[first]) ++first;
    EXPECT_EQ(first, image.size()) << "first differing bank byte at " << first;
    EXPECT_TRUE(scratchOf(*h) == nativeScratch) << "the ScratchBuffers differ";
    if (stackUsed) *stackUsed = std::max(*stackUsed, stackBytesUsed(*h));
    expectStackMarginKept(*h);
#endif
    return lit;
}

TEST(RealmodeBanks, ExamplesMatchTheNativeBuild) {
    NEED_EMULATOR();
    int scripts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(NCR640_SOURCE_DIR) + "/examples"))
        if (entry.path().extension() == ".calls") {
            expectSameAsNative(readText(entry.path().string()), entry.path().filename().string());
            ++scripts;
        }
    EXPECT_GE(scripts, 2);
}

// The image draws lines with its own loops (a block per bank, the decision
// in registers), the native build with loops tuned to each shape (runs,
// bytes, groups of four rows, the short-line table): the pixels must be the
// same, for solid and dashed lines of every shape and direction, and for
// lines that reach off the screen, of which the image draws only the stretch
// on it. In XOR mode no line covers another's mistake.
TEST(RealmodeBanks, LinesOfEveryShapeMatchTheNativeBuild) {
    NEED_EMULATOR();
    std::ostringstream s;
    // Host units are device pixels; the window reaches 1000 pixels past the screen.
    s << "Open 4\nSetClipWindow -1000 -1000 1639 1399\nSetOrigin -1000 -1000\nSetXorMode\n";
    uint32_t seed = 640400;
    auto below = [&](int n) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(n));
    };
    auto near = [&](int v, int spread, int lo, int hi) { return std::clamp(v + below(2 * spread + 1) - spread, lo, hi); };
    for (int i = 0; i < 1600; ++i) {
        if (i % 100 == 0) s << "SetColor " << 1 + i / 100 % 15 << "\n";
        // Every fourth hundred reaches off the screen: ends anywhere in the window.
        const bool off = i / 100 % 4 == 3;
        const int lo = off ? -1000 : 0, right = off ? 1639 : 639, bottom = off ? 1399 : 399;
        int x1 = lo + below(right - lo + 1), y1 = lo + below(bottom - lo + 1), x2, y2;
        switch (i % 4) {
        case 0: x2 = lo + below(right - lo + 1), y2 = lo + below(bottom - lo + 1); break;  // anywhere
        case 1: x2 = near(x1, 16, lo, right), y2 = near(y1, 16, lo, bottom); break;      // short
        case 2: x2 = lo + below(right - lo + 1), y2 = near(y1, 40, lo, bottom); break;   // shallow
        default: x2 = near(x1, 40, lo, right), y2 = lo + below(bottom - lo + 1); break;  // steep
        }
        s << (i % 3 == 2 ? "DashedLine " : "Line ") << x1 << " " << y1 << " " << x2 << " " << y2 << "\n";
    }
    EXPECT_GT(expectSameAsNative(s.str(), "lines"), 10000);
}

// The image hands the scan fill's rows straight to its row loop, the native
// build draws each as a device line: wide lines of every slope and width,
// filled with and without caps, partly off the screen and across the
// window's edges, at zoom 1 and 2, in XOR mode, where no line covers
// another's mistake; the EdgeList left in the ScratchBuffer is compared too.
TEST(RealmodeBanks, WideLinesMatchTheNativeBuild) {
    NEED_EMULATOR();
    const char* const windows[] = {"SetClipWindow 0 0 639 399\n", "SetClipWindow 100 50 500 350\nSetOrigin 30 -40\n",
                                   "SetClipWindow -300 -200 900 700\nSetOrigin -300 -200\n",
                                   "SetZoom 2\nSetClipWindow 100 60 1100 700\nSetOrigin -20 10\n",
                                   // wider than the ZoomTable's build: columns past it read what lies there
                                   "SetClipWindow -1000 -200 30000 30000\nSetOrigin 100 0\n"};
    std::ostringstream s;
    s << "Open 4\nSetXorMode\n";
    uint32_t seed = 41;
    auto below = [&](int n) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(n));
    };
    for (int i = 0; i < 1000; ++i) {
        if (i % 200 == 0) s << "SetColor " << 1 + i / 200 << "\n" << windows[i / 200];
        const int spread = i % 3 ? 60 : 700;
        const int x = below(1000) - 200, y = below(700) - 150;
        // Every fifth is shallow and reaches far to the right.
        const int x2 = i % 5 ? x + below(2 * spread + 1) - spread : x + below(3000);
        const int y2 = i % 5 ? y + below(2 * spread + 1) - spread : y + below(5) - 2;
        s << "WideLine " << x << " " << y << " " << x2 << " " << y2 << " " << below(i % 4 ? 16 : 50) << " "
          << 1 + below(2) << "\n";
    }
    EXPECT_GT(expectSameAsNative(s.str(), "wide lines"), 10000);
}

// The native build draws circles, oblong outlines and rectangles that lie
// wholly on the screen straight into the banks (raster/direct.h); the
// image takes the general routines or, for circles and rectangles at zoom
// 1, loops of its own binding. Shapes inside the
// window and crossing its edges, in windows with an origin, rectangles of
// every width; in XOR mode, where no shape hides another's mistake, and in
// normal mode, where points drawn twice do not cancel. A LineBy after each
// circle shows where it left the pen.
TEST(RealmodeBanks, DirectShapesMatchTheNativeBuild) {
    NEED_EMULATOR();
    for (const char* mode : {"SetXorMode", "SetNormalMode"}) {
        std::ostringstream s;
        s << "Open 4\n" << mode << "\n";
        uint32_t seed = 400640;
        auto below = [&](int n) {
            seed = seed * 1664525u + 1013904223u;
            return int((seed >> 8) % uint32_t(n));
        };
        // Normal mode: outlines only, few enough that they rarely cover each other.
        const bool xorMode = std::string(mode) == "SetXorMode";
        for (int i = 0; i < (xorMode ? 900 : 300); ++i) {
            if (i % 150 == 0) {
                int x = below(200), y = below(120);
                s << "SetColor " << 1 + i / 150 << "\nSetClipWindow " << x - 50 << " " << y - 30 << " " << x + 400
                  << " " << y + 250 << "\nSetOrigin " << below(100) << " " << below(80) << "\n";
            }
            int x = below(560) - 40, y = below(340) - 20;
            if (xorMode && i % 5 == 0) {
                // Strings of the 8x8 font, with barred codes and codes below the font's first.
                static const char* const texts[] = {"\"Hello, world\"", "\"\\xC1\\xE2 x\\x01y\"", "\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"",
                                                    "\"\\xFF\\x80\\xA0.\""};
                s << (i % 2 ? "TextAt 60 " : "GlyphStringAt ") << texts[below(4)] << " " << x << " " << y + 8 << "\n";
                continue;
            }
            switch (xorMode ? i % 6 : 2 * (i % 2)) {
            case 0: case 1: {
                int r = 1 + below(i % 2 ? 12 : 90);
                s << "Ellipse " << x << " " << y << " " << r << " " << r << " " << (xorMode ? below(2) : 0)
                  << "\nLineBy 3 5\n";
                break;
            }
            case 2: s << "Ellipse " << x << " " << y << " " << 1 + below(70) << " " << 1 + below(70) << " 0\n"; break;
            case 3: s << "FillRect " << x << " " << y << " " << x + below(i % 4 ? 40 : 640) << " " << y + below(90) << "\n"; break;
            case 4: s << "InvertRect " << x << " " << y << " " << x + below(200) << " " << y + below(60) << "\n"; break;
            default: s << "ClearRect " << x << " " << y << " " << x + below(9) << " " << y + below(120) << "\n"; break;
            }
        }
        if (xorMode) {
            s << "SetClipWindow 0 0 639 399\nSetOrigin 0 0\nFillRect 0 0 639 399\nFillRect 0 7 639 393\n"
              << "ClearRect 0 100 639 103\nInvertRect 1 0 638 399\nFillRect 3 0 636 399\n";
            // 45-degree lines every way, of every length to a screen's height.
            for (int i = 0; i < 200; ++i) {
                int n = 1 + below(399), x = below(640 - n), y = below(400 - n);
                s << "Line " << x + (i % 2 ? n : 0) << " " << y << " " << x + (i % 2 ? 0 : n) << " " << y + n << "\n";
                if (i % 3 == 0) s << "Line " << x << " " << y + n << " " << x + n << " " << y << "\n";
            }
        }
        EXPECT_GT(expectSameAsNative(s.str(), std::string("direct shapes, ") + mode), 10000);
    }
    // A window of the whole 16-bit range: shapes around its corners wrap
    // round and reach the screen from both sides.
    std::ostringstream s;
    s << "Open 4\nSetXorMode\nSetClipWindow -32768 -32768 32767 32767\nSetOrigin 320 200\n";
    uint32_t seed = 65536;
    auto below = [&](int n) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(n));
    };
    for (int i = 0; i < 120; ++i) {
        int x = (below(2) ? 32767 : -32768) + below(641) - 320, y = (below(2) ? 32767 : -32768) + below(401) - 200;
        s << "Ellipse " << int16_t(x) << " " << int16_t(y) << " " << 1 + below(300) << " " << 1 + below(300) << " "
          << below(2) << "\nLineBy 5 3\n";
    }
    EXPECT_GT(expectSameAsNative(s.str(), "direct shapes around the 16-bit corners"), 10000);
}

// The image draws circles, outlines and stroke text whose points lie inside
// the window and the screen in loops of its own, without the clip, map and
// screen test of each point, row or stroke, and cuts rectangles at zoom 1
// itself: boxes, rectangles and strings that touch each edge from inside
// and that cross it by a pixel, for window edges on the screen and for
// screen edges inside the window, at zoom 1 and 2, in XOR and normal mode.
TEST(RealmodeBanks, ShapesAtTheWindowAndScreenEdgesMatchTheNativeBuild) {
    NEED_EMULATOR();
    struct Window {
        const char* set;           // window, origin and zoom
        int left, top, right, bottom;  // the host edges of what is drawn
    };
    const Window windows[] = {
        {"SetZoom 1\nSetClipWindow 100 50 500 350\nSetOrigin 20 10", 100, 50, 500, 350},
        {"SetZoom 1\nSetClipWindow -200 -100 900 600\nSetOrigin -150 -80", -50, -20, 589, 379},
        {"SetZoom 2\nSetClipWindow 0 0 1279 799\nSetOrigin 0 0", 0, 0, 1279, 799},
    };
    struct Shape {
        int rx, ry, fill;
    };
    const Shape shapes[] = {{20, 20, 0}, {30, 12, 0}, {12, 30, 0}, {1, 1, 0}, {20, 20, 1}, {1, 1, 1}, {30, 12, 1}};
    for (const char* mode : {"SetXorMode", "SetNormalMode"}) {
        std::ostringstream s;
        s << "Open 4\n" << mode << "\nSetColor 6\n";
        for (const Window& w : windows) {
            s << w.set << "\n";
            const int midX = (w.left + w.right) / 2, midY = (w.top + w.bottom) / 2;
            for (const Shape& e : shapes)
                for (int cross = 0; cross <= 1; ++cross) {
                    const int at[4][2] = {{w.left + e.rx - cross, midY - 60},
                                          {w.right - e.rx + cross, midY + 60},
                                          {midX - 90, w.top + e.ry - cross},
                                          {midX + 90, w.bottom - e.ry + cross}};
                    for (const auto& c : at)
                        s << "Ellipse " << c[0] << " " << c[1] << " " << e.rx << " " << e.ry << " " << e.fill
                          << "\nLineBy 3 5\n";
                }
            // "A" at size k reaches 4k right of and 7k above its start.
            for (int k = 2; k <= 3; ++k)
                for (int cross = 0; cross <= 1; ++cross) {
                    const int at[4][2] = {{w.left - cross, midY},
                                          {w.right - 4 * k + cross, midY + 30},
                                          {midX, w.top + 7 * k - cross},
                                          {midX + 40, w.bottom + cross}};
                    for (const auto& c : at)
                        s << "StrokeStringAt \"A\" " << c[0] << " " << c[1] << " " << k << "\nLineBy 2 1\n";
                }
            // Strings of several glyphs, drawn by the image in one call: a
            // later glyph leaving the box, a barred glyph (0x80 and above)
            // inside, an alternate glyph first, sizes stacked downwards and
            // sizes whose products wrap 16 bits, a string wider than the box.
            struct Text {
                const char* text;
                int x, y, size;
            };
            const Text texts[] = {
                {"\"AAAA\"", w.right - 20, midY - 40, 2},
                {"\"AAAA\"", w.left + 4, w.top + 13, 2},
                {"\"AB\\xC1C\\x80\"", midX - 30, w.top + 20, 2},
                {"\"AAAA\"", w.left + 40, w.bottom - 30, -2},
                {"\"AWAW\"", midX + 50, midY - 50, -3},
                {"\"AAAA\"", midX, midY, 16384},
                {"\"AWAW\"", midX, midY, 8193},
                {"\"AAAA\"", midX, midY, -16383},
                {"\"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\"", w.left - 5, midY + 50, 3},
            };
            s << "StrokeStringAt bytes(00 FF) 0 0 1\n";
            for (const Text& t : texts)
                s << "StrokeStringAt " << t.text << " " << t.x << " " << t.y << " " << t.size << "\nLineBy 2 1\n";
        }
        EXPECT_GT(expectSameAsNative(s.str(), std::string("shapes at the edges, ") + mode), 1000);
        // Rectangles one byte wide or two (the image's own rows) and wider,
        // of each kind, touching and crossing each edge, one window at a
        // time over a window filled with one pixel value and in another,
        // so that ORing shows the first through; one given corners the
        // wrong way round draws nothing.
        for (const Window& w : windows) {
            std::ostringstream r;
            r << "Open 4\n" << mode << "\n" << w.set << "\nSetColor 2\nFillRect -32768 -32768 32767 32767\nSetColor 4\n";
            static const char* const rects[] = {"ClearRect", "InvertRect", "FillRect"};
            const int midX = (w.left + w.right) / 2, midY = (w.top + w.bottom) / 2;
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < 4; ++i)
                    for (int cross = 0; cross <= 1; ++cross) {
                        const int width = i == 3 ? 40 : 1 + 3 * i, slot = cross + 2 * (i + 4 * k);
                        const int at[4][2] = {{w.left - cross, midY - 72 + 6 * slot},
                                              {w.right - width + 1 + cross, midY - 72 + 6 * slot},
                                              {midX - 140 + 12 * slot, w.top - cross},
                                              {midX - 140 + 12 * slot, w.bottom - 4 + cross}};
                        for (const auto& c : at)
                            r << rects[k] << " " << c[0] << " " << c[1] << " " << c[0] + width - 1 << " " << c[1] + 4
                              << "\n";
                    }
            r << "FillRect " << midX + 9 << " " << midY << " " << midX << " " << midY + 9 << "\n";
            expectSameAsNative(r.str(), std::string("rectangles at the edges, ") + mode + ", " + w.set);
        }
    }
}

// A small deterministic generator of mixed scripts that stay inside the
// driver's contract: the clip window maps onto the screen, shapes may reach
// past it.
class ScriptGenerator {
public:
    explicit ScriptGenerator(uint32_t seed) : state_(seed * 2654435761u + 1) {}

    std::string script(int calls) {
        std::ostringstream s;
        s << "Open " << range(1, 8) << "\n";
        window(s);
        for (int i = 0; i < calls; ++i) call(s);
        return s.str();
    }

private:
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    int range(int lo, int hi) { return lo + int(next() % uint32_t(hi - lo + 1)); }
    int x() { return range(-100, 740); }
    int y() { return range(-100, 500); }
    int d() { return range(-200, 200); }

    // Zoom 1 with a window anywhere on the screen, or zoom 2 over the whole screen.
    void window(std::ostringstream& s) {
        if (range(0, 3) == 0) {
            s << "SetZoom 2\nSetOrigin 0 0\nSetClipWindow 0 0 1279 799\n";
            zoom_ = 2;
        } else {
            int x1 = range(0, 300), y1 = range(0, 200);
            s << "SetZoom 1\nSetOrigin " << x1 << " " << y1 << "\nSetClipWindow 0 0 " << range(150, 639 - x1)
              << " " << range(100, 399 - y1) << "\n";
            zoom_ = 1;
        }
    }

    std::string text() {
        static const char* const texts[] = {"\"A_A\"", "\"Hello, world\"", "\"\\xC1 bar\"", "\"\""};
        return texts[range(0, 3)];
    }
    std::string bytes(int n) {
        std::ostringstream b;
        b << "bytes(";
        char hex[4];
        for (int i = 0; i < n; ++i) {
            std::snprintf(hex, sizeof hex, "%02X", range(0, 255));
            b << (i ? " " : "") << hex;
        }
        b << ")";
        return b.str();
    }

    void call(std::ostringstream& s) {
        switch (range(0, 27)) {
        case 0: s << "Line " << x() << " " << y() << " " << x() << " " << y() << "\n"; break;
        case 1: s << "LineBy " << d() << " " << d() << "\n"; break;
        case 2: s << "DashedLine " << x() << " " << y() << " " << x() << " " << y() << "\n"; break;
        case 3: s << "ThickLine " << x() << " " << y() << " " << x() << " " << y() << "\n"; break;
        case 4: s << "WideLine " << x() << " " << y() << " " << x() << " " << y() << " " << range(1, 30) << " " << range(0, 1) << "\n"; break;
        case 5: s << "Ellipse " << x() << " " << y() << " " << range(0, 120) << " " << range(0, 120) << " " << range(0, 1) << "\n"; break;
        case 6: s << "DrawArc " << x() << " " << y() << " " << x() << " " << y() << " " << x() << " " << y() << " " << range(1, 100) << " " << range(1, 20) << "\n"; break;
        case 7: s << "FillRect " << x() << " " << y() << " " << x() << " " << y() << "\n"; break;
        case 8: s << "ClearRect " << x() << " " << y() << " " << range(-100, 100) << " " << range(-100, 100) << "\n"; break;
        case 9: s << "InvertRect " << x() << " " << y() << " " << x() << " " << y() << "\n"; break;
        case 10: s << "SetColor " << (range(0, 7) ? range(1, 15) : range(0, 17)) << "\n"; break;
        case 11: s << (range(0, 2) == 0 ? "SetXorMode\n" : range(0, 1) ? "SetNormalMode\n" : "SetHighlightMode\n"); break;
        case 12: s << "DrawGrid " << range(4, 40) << "\n"; break;
        case 13: s << "TextAt 40 " << text() << " " << x() << " " << y() << "\n"; break;
        case 14: s << "ScaledTextAt 40 " << text() << " " << x() << " " << y() << " " << range(1, 6) << "\n"; break;
        case 15: s << "StrokeStringAt \"AA A\" " << x() << " " << y() << " " << range(1, 5) << "\n"; break;
        case 16: s << "GlyphStringAt \"A_A\" " << x() << " " << y() << "\n"; break;
        case 17: {
            int h = range(1, 12), w = range(1, 3);
            s << "DrawBitmap " << bytes(h * w) << " " << h << " " << w << " " << x() << " " << y() << " "
              << range(0, 3) << " " << range(0, 3) << " " << range(0, 7) << "\n";
            break;
        }
        case 18: s << "DrawDotList 3 [" << x() << " " << y() << ", " << d() << " " << d() << ", " << d() << " " << d() << "]\n"; break;
        case 19: {
            int x1 = range(0, 600), y1 = range(0, 380);
            s << "SaveRect " << x1 << " " << y1 << " " << range(x1, 639) << " " << range(y1, 399) << "\n";
            break;
        }
        case 20: s << "RestoreRect\n"; break;
        case 21: s << "ReadRows " << range(0, 399) << " " << range(0, 20) << "\n"; break;
        case 22: s << "DrawCursor " << range(0, 1) << " " << range(0, 639) * zoom_ << " " << range(0, 399) * zoom_ << "\n"; break;
        case 23: s << "SetCursorShape " << range(0, 1) << " " << range(2, 30) << "\n"; break;
        case 24: s << (range(0, 1) ? "SaveState\n" : "RestoreState\n"); break;
        case 25: s << "MoveTo " << x() << " " << y() << "\n"; break;
        case 26: s << "EllipseBy " << d() << " " << d() << " " << range(0, 80) << " " << range(0, 80) << " " << range(0, 1) << "\n"; break;
        case 27: window(s); break;
        }
    }

    uint32_t state_;
    int zoom_ = 1;
};

TEST(RealmodeBanks, AGeneratedCorpusMatchesTheNativeBuild) {
    NEED_EMULATOR();
    uint32_t stackUsed = 0;
    int busy = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        std::string script = ScriptGenerator(seed).script(60);
        int lit = expectSameAsNative(script, "corpus-" + std::to_string(seed), &stackUsed);
        busy += lit > 1000;
        if (HasFailure()) {
            std::printf("first failing script (seed %u):\n%s", seed, script.c_str());
            break;
        }
    }
    EXPECT_GE(busy, 30) << "the generated scripts draw too little to compare";
    std::printf("deepest use of the driver's stack: %u of %d bytes\n", stackUsed, NCR_IMAGE_STACK_BYTES);
}

// ---- The image file itself -----------------------------------------------------

// The load module of an MZ file: everything after the header paragraphs.
std::vector<uint8_t> loadModule(const std::vector<uint8_t>& file) {
    return std::vector<uint8_t>(file.begin() + 16 * word(file, 8), file.end());
}

TEST(RealmodeImage, HeaderStubsAndTableAreWhereTheHostLooks) {
    NEED_IMAGE();
    const std::vector<uint8_t>& file = imageFile();
    ASSERT_EQ(file[0], 'M');
    ASSERT_EQ(file[1], 'Z');
    EXPECT_EQ(word(file, 20), 0);  // IP
    EXPECT_EQ(word(file, 22), 0);  // CS
    // Two fix-ups: the card name pointer's segment and the entry path's data segment load.
    ASSERT_EQ(word(file, 6), 2);
    EXPECT_EQ(word(file, word(file, 24)), kHeaderCardName + 2);
    const std::vector<uint8_t> code = loadModule(file);

    EXPECT_EQ(code[0], 0xE9);  // a 3-byte near jump to LinkEntry
    EXPECT_EQ(3 + word(code, 1), kLinkEntryOffset);
    EXPECT_EQ(std::string(code.begin() + kHeaderBanner, code.begin() + kHeaderBanner + kBannerLength),
              std::string(kBanner, kBannerLength));
    EXPECT_EQ(code[kHeaderStubs], 0xCB);
    for (int bytes = 2; bytes <= 18; bytes += 2) {
        EXPECT_EQ(code[StubOffset(bytes)], 0xCA);
        EXPECT_EQ(word(code, StubOffset(bytes) + 1), bytes);
    }
    // Each stub: CALL the entry path; RETF n with the slot's argument bytes;
    // then its tail, which ends in a call of or jump to the routine.
    auto expectEntry = [&](uint16_t at, int bytes) {
        ASSERT_LT(at + 6u, code.size());
        EXPECT_EQ(code[at], 0xE8);
        EXPECT_EQ(uint16_t(at + 3 + word(code, at + 1)), NCR_IMAGE_ENTRY_PATH);
        EXPECT_EQ(code[at + 3], 0xCA);
        EXPECT_EQ(word(code, at + 4), bytes);
    };
    // LinkEntry: a near jump to its stub.
    ASSERT_EQ(code[kLinkEntryOffset], 0xE9);
    {
        SCOPED_TRACE("LinkEntry");
        expectEntry(uint16_t(kLinkEntryOffset + 3 + word(code, kLinkEntryOffset + 1)), 4);
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        SCOPED_TRACE(slot);
        expectEntry(word(code, kOperationTableOffset + 2 * slot), OperationTable[slot].argumentBytes);
    }
}

TEST(RealmodeImage, TheCardNamePointerResolvesAfterLoading) {
    NEED_IMAGE();
    host::Host h(imageFile());  // loading needs no processor
    uint16_t load = h.image().loadSegment;
    FarPtr name{h.machine().read16(load, kHeaderCardName), h.machine().read16(load, kHeaderCardName + 2)};
    EXPECT_GT(name.segment, load);
    EXPECT_NE(name.offset, 0);  // offset 0 of the data segment holds nothing
    std::string text;
    for (int i = 0; i <= kCardNameLength; ++i) text += char(h.machine().read8(name.segment, uint16_t(name.offset + i)));
    EXPECT_EQ(text, std::string("NCR Graphics Card 640x400  4 Color") + '\0');
}

// The oldest processor the image's code runs on, from its instructions:
// every one is classified by its opcode bytes (8086, 80186, 80386, or later),
// and the answer is the newest class found.
TEST(RealmodeImage, NamesTheOldestProcessorItRunsOn) {
    NEED_IMAGE();
    // From LinkEntry's stub on: before it lie the header's data and the
    // jump and far returns the header test checks byte by byte.
    char start[32];
    std::snprintf(start, sizeof start, " --start-address=0x%X ", kLinkEntryOffset);
    std::string command =
        std::string("objdump -d -m i8086 --insn-width=16 -j .text") + start + kImageElf + " 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) GTEST_SKIP() << "objdump is not available";
    enum Level { k8086, k186, k386, k486, kPentium, kPentiumPro, kUnknown };
    const char* const names[] = {"8086", "80186", "80386", "80486", "Pentium", "Pentium Pro", "unknown"};
    auto classify = [](const std::vector<uint8_t>& b) -> Level {
        Level level = k8086;
        size_t i = 0;
        for (; i < b.size(); ++i) {
            uint8_t p = b[i];
            if (p == 0x64 || p == 0x65 || p == 0x66 || p == 0x67) level = k386;  // FS, GS, operand and address size
            else if (!(p == 0x26 || p == 0x2E || p == 0x36 || p == 0x3E || p == 0xF0 || p == 0xF2 || p == 0xF3)) break;
        }
        if (i == b.size()) return level;
        uint8_t op = b[i];
        auto atLeast = [&](Level l) { return std::max(level, l); };
        if (op == 0x0F) {
            if (i + 1 >= b.size()) return kUnknown;
            uint8_t x = b[i + 1];
            if ((x >= 0x80 && x <= 0x9F) || x == 0xA0 || x == 0xA1 || x == 0xA8 || x == 0xA9 || x == 0xA3 ||
                x == 0xAB || x == 0xB3 || x == 0xBB || x == 0xBA || x == 0xA4 || x == 0xA5 || x == 0xAC ||
                x == 0xAD || x == 0xAF || x == 0xB2 || x == 0xB4 || x == 0xB5 || x == 0xB6 || x == 0xB7 ||
                x == 0xBC || x == 0xBD || x == 0xBE || x == 0xBF)
                return atLeast(k386);
            if (x == 0x08 || x == 0x09 || x == 0xB0 || x == 0xB1 || x == 0xC0 || x == 0xC1 || (x >= 0xC8 && x <= 0xCF))
                return atLeast(k486);
            if (x == 0x31 || x == 0xA2 || x == 0xC7 || x == 0x30 || x == 0x32) return atLeast(kPentium);
            if (x >= 0x40 && x <= 0x4F) return atLeast(kPentiumPro);
            return kUnknown;
        }
        if ((op >= 0x60 && op <= 0x62) || (op >= 0x68 && op <= 0x6F) || op == 0xC0 || op == 0xC1 || op == 0xC8 ||
            op == 0xC9)
            return atLeast(k186);
        if ((op >= 0xD8 && op <= 0xDF) || op == 0x63 || op == 0xD6 || op == 0xF1 || op == 0x0F) return kUnknown;
        return level;
    };
    Level oldest = k8086;
    int instructions = 0;
    std::vector<std::string> unknown;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        // "   addr:\tbytes \tmnemonic operands"
        std::string text = line;
        size_t tab1 = text.find(":\t");
        if (tab1 == std::string::npos) continue;
        size_t tab2 = text.find('\t', tab1 + 2);
        std::istringstream hex(text.substr(tab1 + 2, tab2 - tab1 - 2));
        std::vector<uint8_t> bytes;
        std::string b;
        while (hex >> b) bytes.push_back(uint8_t(std::stoul(b, nullptr, 16)));
        Level l = classify(bytes);
        if (l == kUnknown || text.find("(bad)") != std::string::npos) unknown.push_back(text);
        else oldest = std::max(oldest, l);
        ++instructions;
    }
    pclose(pipe);
    if (instructions == 0) GTEST_SKIP() << "objdump gave no disassembly";
    EXPECT_TRUE(unknown.empty()) << "unclassified instruction: " << unknown.front();
    EXPECT_EQ(std::string(names[oldest]), "80386");
    std::printf("%d instructions; the image needs an %s or later\n", instructions, names[oldest]);
}

#if defined(NCR640_HAVE_UNICORN)
// The load module of an image that links properly and whose every
// operation runs `routine` (at most 32 bytes, at offset 0020h).
std::vector<uint8_t> everyOperationRuns(const std::vector<uint8_t>& routine) {
    std::vector<uint8_t> module(0xA8, 0x90);
    // LinkEntry: PUSH BP; MOV BP,SP; PUSH DS; PUSH BX; LDS BX,[BP+6]; MOV [BX],13;
    // MOV [BX+2],0040h; MOV [BX+4],CS; POP BX; POP DS; POP BP; RETF 4.
    const uint8_t link[] = {0x55, 0x89, 0xE5, 0x1E, 0x53, 0xC5, 0x5E, 0x06, 0xC7, 0x07, 0x0D, 0x00, 0xC7,
                            0x47, 0x02, 0x40, 0x00, 0x8C, 0x4F, 0x04, 0x5B, 0x1F, 0x5D, 0xCA, 0x04, 0x00};
    std::copy(std::begin(link), std::end(link), module.begin());
    EXPECT_LE(routine.size(), 0x20u);
    std::copy(routine.begin(), routine.begin() + std::min<size_t>(routine.size(), 0x20), module.begin() + 0x20);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        module[0x40 + 2 * slot] = 0x20;
        module[0x41 + 2 * slot] = 0x00;
    }
    return module;
}
#endif

#if defined(NCR640_HAVE_UNICORN) && defined(NCR640_TOOL)
// A scratch directory for runs of the tool, removed afterwards.
class ToolRun {
public:
    ToolRun() : dir_(testing::TempDir() + "ncr640-realmode-" + std::to_string(::getpid())) {
        std::filesystem::create_directories(dir_);
    }
    ~ToolRun() { std::filesystem::remove_all(dir_); }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::string read(const std::string& name) const {
        std::vector<uint8_t> bytes = readFile(path(name));
        return std::string(bytes.begin(), bytes.end());
    }
    // ncr640 run s.calls --banks NAME.banks EXTRA, printing to NAME.out and NAME.err.
    int run(const std::string& extra, const std::string& name) const {
        std::string command = std::string("'") + NCR640_TOOL + "' run '" + path("s.calls") + "' --banks '" +
                              path(name + ".banks") + "'" + extra + " >'" + path(name + ".out") + "' 2>'" +
                              path(name + ".err") + "'";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    std::string dir_;
};

// ncr640 run --image FILE replays a script against the image: the same
// results and the same banks as the native run; a missing image, or one
// that does not link, is a usage error.
TEST(RealmodeImage, TheToolRunsAScriptAgainstTheImage) {
    NEED_EMULATOR();
    ToolRun t;
    std::ofstream(t.path("s.calls")) << "Open 1\nSetClipWindow 0 0 639 399\nEllipse 320 200 150 90 1\nGetColor\n";
    ASSERT_EQ(t.run("", "native"), 0);
    ASSERT_EQ(t.run(std::string(" --image '") + kImagePath + "'", "image"), 0);
    EXPECT_EQ(readFile(t.path("image.banks")), readFile(t.path("native.banks")));
    EXPECT_EQ(t.read("image.out"), t.read("native.out"));
    EXPECT_EQ(t.run(" --image '" + t.path("missing.drv") + "'", "missing"), 2);
    // An image whose LinkEntry is RETF 4 alone: nothing is called, no file is written.
    t.write("unlinked.drv", tinyImage({0xCA, 0x04, 0x00}));
    EXPECT_EQ(t.run(" --image '" + t.path("unlinked.drv") + "'", "unlinked"), 2);
    EXPECT_EQ(t.read("unlinked.err"),
              "ncr640: cannot load and link the driver: LinkEntry did not fill the LinkRecord (linkCode, "
              "tableOffset, tableSegment left as they were)\n");
    EXPECT_EQ(t.read("unlinked.out"), "");
    EXPECT_FALSE(std::filesystem::exists(t.path("unlinked.banks")));
}

// An image that links properly but whose every operation writes a byte into
// free memory: the first call fails (status 1) and names the address.
TEST(RealmodeImage, TheToolFailsACallThatWritesOutsideWhatItMay) {
    NEED_EMULATOR();
    // MOV AX,9000h; MOV ES,AX; MOV ES:[0000],AL; RETF.
    const std::vector<uint8_t> module = everyOperationRuns({0xB8, 0x00, 0x90, 0x8E, 0xC0, 0x26, 0xA2, 0x00, 0x00, 0xCB});
    ToolRun t;
    t.write("stray.drv", tinyImage(module));
    std::ofstream(t.path("s.calls")) << "GetColor\nGetColor\n";
    EXPECT_EQ(t.run(" --image '" + t.path("stray.drv") + "'", "stray"), 1);
    EXPECT_EQ(t.read("stray.out"), "");
    const std::string err = t.read("stray.err");
    // The store is refused before it is made; the emulator names the start
    // of the routine's block of code, not the instruction.
    EXPECT_NE(err.find(t.path("s.calls") + ":1: error: GetColor: image in the code block at "), std::string::npos) << err;
    EXPECT_NE(err.find(":0020: write of 1 byte at 90000, outside the memory a driver call may write"),
              std::string::npos)
        << err;
    EXPECT_FALSE(std::filesystem::exists(t.path("stray.banks")));
}
#endif

#if defined(NCR640_HAVE_UNICORN)
// Under the emulator too, LinkEntry must hand back a table inside the image
// whose every word leads into the image's code.
TEST(RealmodeImage, AnImageThatDoesNotLinkIsRefused) {
    NEED_EMULATOR();
    // LinkEntry filling the record with a table offset past the image's end:
    // PUSH BP; MOV BP,SP; PUSH DS; PUSH BX; LDS BX,[BP+6]; MOV [BX],13;
    // MOV [BX+2],0FF00h; MOV [BX+4],CS; POP BX; POP DS; POP BP; RETF 4.
    const std::vector<uint8_t> tableOutside = tinyImage({0x55, 0x89, 0xE5, 0x1E, 0x53, 0xC5, 0x5E, 0x06, 0xC7,
                                                         0x07, 0x0D, 0x00, 0xC7, 0x47, 0x02, 0x00, 0xFF, 0x8C,
                                                         0x4F, 0x04, 0x5B, 0x1F, 0x5D, 0xCA, 0x04, 0x00});
    // The real image with Line's table word past the end of its code.
    std::vector<uint8_t> wordOutside = imageFile();
    const size_t at = size_t(word(wordOutside, 8)) * 16 + kOperationTableOffset + 2 * host::slotOf("Line");
    wordOutside[at] = 0xF0;
    wordOutside[at + 1] = 0xFF;
    const std::pair<const std::vector<uint8_t>*, std::string> cases[] = {
        {&tableOutside, "the OperationTable at "},
        {&wordOutside, "OperationTable slot 28 (Line) leads to "},
    };
    for (const auto& [image, message] : cases) {
        SCOPED_TRACE(message);
        host::Host h(*image, std::make_shared<host::UnicornCpu>());
        try {
            h.link(kMagicQuiet);
            ADD_FAILURE() << "linked";
        } catch (const host::UnusableImage& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, message.size()), message);
        }
        EXPECT_FALSE(h.linked());
    }
}

// The emulator does not enforce segment limits, so the backend watches every
// write: GetScreenExtent may write through its pointers into the cells the
// host names and the memory any call may write, and nowhere else.
TEST(RealmodeImage, AWriteOutsideWhatTheCallMayWriteIsCaught) {
    NEED_EMULATOR();
    struct Case {
        const char* what;
        std::function<FarPtr(host::Host&)> target;
        bool allowed;
    };
    const Case cases[] = {
        {"a host cell", [](host::Host& h) { return h.record(host::HostLayout::kOutWord0); }, true},
        {"the last shown row of a bank", [](host::Host&) { return FarPtr{0x3E7E, 0xB800}; }, true},
        {"the ScratchBuffer", [](host::Host& h) { return FarPtr{0, h.call(host::slotOf("GetScratchBuffer"), {}).dx}; }, true},
        {"the interrupt vectors", [](host::Host&) { return FarPtr{0x0100, 0x0000}; }, false},
        {"the host's literal area", [](host::Host& h) { return h.placeLiteral(std::vector<uint8_t>{1}); }, false},
        {"free memory", [](host::Host&) { return FarPtr{0, 0x9000}; }, false},
        {"the driver's code", [](host::Host& h) { return FarPtr{0x0100, h.image().loadSegment}; }, false},
        {"a bank past its shown rows", [](host::Host&) { return FarPtr{0x3E80, 0xAC00}; }, false},
        {"between the banks", [](host::Host&) { return FarPtr{0, 0xB000}; }, false},
        {"the ROM", [](host::Host&) { return FarPtr{0, 0xF000}; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto h = makeHost(Backend::Image);
        h->link(kMagicQuiet);
        std::ostringstream ignored;
        host::runScript(*h, host::parseScript("Open 4\n", "open"), ignored);
        const FarPtr target = c.target(*h);
        const FarPtr other = h->record(host::HostLayout::kOutWord1);
        const uint32_t at = pc::linear(target.segment, target.offset);
        const uint16_t before = h->machine().read16(target.segment, target.offset);
        try {
            h->call(host::slotOf("GetScreenExtent"), {target, other});
            EXPECT_TRUE(c.allowed) << "not caught";
            EXPECT_EQ(h->machine().read16(target.segment, target.offset), 639);
        } catch (const std::runtime_error& e) {
            EXPECT_FALSE(c.allowed) << e.what();
            // Refused, not made.
            EXPECT_EQ(h->machine().read16(target.segment, target.offset), before);
            // The image writes a word through a far pointer at once.
            EXPECT_NE(std::string(e.what()).find("write of 2 bytes at " + pc::hex(at, 5) + ", outside the memory"),
                      std::string::npos)
                << e.what();
        }
    }
}

// A call that runs for ever ends after the backend's instruction limit,
// whatever the machine's load; one that halts anywhere but at the host's
// return address fails too.
TEST(RealmodeImage, ACallThatDoesNotReturnFailsAtTheInstructionLimit) {
    NEED_EMULATOR();
    struct Case {
        const char* what;
        std::vector<uint8_t> routine;
        const char* message;
    };
    // Thirty NOPs and a JMP back to them: 31 instructions a pass.
    std::vector<uint8_t> loop(32, 0x90);
    loop[30] = 0xEB;
    loop[31] = 0xE0;
    const Case cases[] = {
        {"a loop", loop, ": the call did not return within 100,000,000 instructions"},
        {"a HLT", {0xF4}, ": the call halted without returning"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto cpu = std::make_shared<host::UnicornCpu>();
        host::Host h(tinyImage(everyOperationRuns(c.routine)), cpu);
        h.link(kMagicQuiet);
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                h.call(host::slotOf("GetColor"), {});
                ADD_FAILURE() << "returned";
            } catch (const std::runtime_error& e) {
                EXPECT_TRUE(std::string(e.what()).ends_with(c.message)) << e.what();
            }
        }
        if (c.routine.size() > 1) {
            EXPECT_GT(cpu->lastInstructions(), host::UnicornCpu::kInstructionLimit);
            EXPECT_LE(cpu->lastInstructions(), host::UnicornCpu::kInstructionLimit + 31);
        }
    }
}

// The limit counts whole translated blocks; over the examples and part of
// the corpus its count of every call equals the count taken instruction by
// instruction, so the limit is one of instructions.
TEST(RealmodeImage, TheLimitCountsEveryInstruction) {
    NEED_EMULATOR();
    std::vector<std::pair<std::string, std::string>> scripts;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(NCR640_SOURCE_DIR) + "/examples"))
        if (entry.path().extension() == ".calls")
            scripts.emplace_back(entry.path().filename().string(), readText(entry.path().string()));
    for (uint32_t seed = 1; seed <= 8; ++seed)
        scripts.emplace_back("corpus-" + std::to_string(seed), ScriptGenerator(seed).script(60));
    uint64_t total = 0;
    for (const auto& [name, script] : scripts) {
        SCOPED_TRACE(name);
        auto blocks = std::make_shared<host::UnicornCpu>(), each = std::make_shared<host::UnicornCpu>();
        host::Host a(imageFile(), blocks), b(imageFile(), each);
        a.link(kMagicQuiet);
        b.link(kMagicQuiet);
        each->countInstructions(true);
        std::ostringstream ignored;
        for (const host::ScriptCall& call : host::parseScript(script, name)) {
            const std::vector<host::ScriptCall> one{call};
            host::runScript(a, one, ignored, name);
            host::runScript(b, one, ignored, name);
            ASSERT_EQ(blocks->lastInstructions(), each->lastInstructions()) << "line " << call.line;
            total += blocks->lastInstructions();
        }
    }
    EXPECT_GT(total, 1'000'000u);
}

// The emulator library is loaded when the backend is first made: the tool
// does not depend on it, and a library that cannot be loaded is named.
TEST(RealmodeImage, TheEmulatorLibraryIsLoadedOnlyWhenUsed) {
    NEED_EMULATOR();
    EXPECT_NO_THROW(host::UnicornCpu::probeLibrary(host::kUnicornLibrary));
    try {
        host::UnicornCpu::probeLibrary("libunicorn-absent.so.2");
        ADD_FAILURE() << "loaded";
    } catch (const host::EmulatorUnavailable& e) {
        const std::string start = "--image needs the emulator library libunicorn (libunicorn-absent.so.2): ";
        EXPECT_EQ(std::string(e.what()).substr(0, start.size()), start);
    }
#if defined(NCR640_TOOL)
    std::FILE* pipe = popen((std::string("objdump -p '") + NCR640_TOOL + "' 2>/dev/null").c_str(), "r");
    if (!pipe) GTEST_SKIP() << "objdump is not available";
    std::string needed;
    char line[512];
    while (std::fgets(line, sizeof line, pipe))
        if (std::string(line).find("NEEDED") != std::string::npos) needed += line;
    pclose(pipe);
    if (needed.empty()) GTEST_SKIP() << "objdump shows no needed libraries";
    EXPECT_NE(needed.find("libc.so"), std::string::npos) << needed;
    EXPECT_EQ(needed.find("libunicorn"), std::string::npos) << needed;
#endif
}

// ---- The figures docs/realmode.md quotes ------------------------------------------
//
// The document's generated blocks hold the image's layout and the
// instructions typical calls execute, as this build has them: the test
// renders the blocks and fails when the committed text differs, and writes
// them into the document instead when NCR640_UPDATE_DOCS=1.

constexpr const char* kRefreshDocs = "NCR640_UPDATE_DOCS=1 build/ncr640_tests --gtest_filter='RealmodeDocs.*'";

// The calls whose instructions the document counts, in this order from a
// freshly linked image (the first two open the display and put the clip
// window on the whole screen), with what it says of them: the count before
// the image had loops of its own, and the most it is to take now.
struct CountedCall {
    const char* call;
    const char* note;
    uint32_t before;
    uint32_t atMost;
};
const CountedCall kCountedCalls[] = {
    {"Open 1", "the frame buffer cleared", 262812, 40000},
    {"SetClipWindow 0 0 639 399", "", 173, 86},
    {"GetColor", "", 73, 45},
    {"SetColor 4", "", 110, 55},
    {"MoveTo 10 10", "", 126, 63},
    {"Line 0 200 639 200", "horizontal, 640 pixels", 598, 299},
    {"Line 0 0 639 399", "diagonal, 640 pixels", 17802, 6400},
    {"DashedLine 0 0 639 399", "", 20978, 10489},
    {"FillRect 100 100 107 107", "", 633, 316},
    {"FillRect 0 0 639 399", "whole screen, 64,000 bytes", 96437, 24000},
    {"ClearRect 0 0 639 399", "whole screen", 96424, 20000},
    {"Ellipse 320 200 100 100 0", "circle outline", 35894, 17947},
    {"Ellipse 320 200 100 60 1", "filled ellipse", 68830, 34415},
    {"WideLine 10 10 600 300 9 1", "filled", 174662, 87331},
    {"TextAt 40 \"Hello, world\" 100 100", "", 3875, 1937},
    {"StrokeStringAt \"AAAA\" 100 200 2", "", 6742, 3371},
    {"DrawCursor 1 320 200", "", 604, 302},
    {"SaveRect 0 0 255 127", "8 KB to the ScratchBuffer", 85507, 42753},
    {"SetXorMode", "", 160, 80},
};

// 21753 as "21,753".
std::string grouped(uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Holds each named block of the document to its expected text, between the
// lines "<!-- begin generated: NAME ... -->" and "<!-- end generated: NAME -->".
void expectGeneratedBlocks(const std::string& path, const std::vector<std::pair<std::string, std::string>>& blocks) {
    std::string text = readText(path);
    const char* update = std::getenv("NCR640_UPDATE_DOCS");
    const bool rewrite = update && std::string(update) == "1";
    bool changed = false;
    for (const auto& [name, expected] : blocks) {
        size_t begin = text.find("<!-- begin generated: " + name + " ");
        if (begin != std::string::npos) begin = text.find('\n', begin);
        size_t end = begin == std::string::npos ? begin : text.find("<!-- end generated: " + name + " -->", begin);
        if (end == std::string::npos) {
            ADD_FAILURE() << path << " has no generated block '" << name << "'";
            continue;
        }
        ++begin;
        if (text.compare(begin, end - begin, expected) == 0) continue;
        if (rewrite) {
            text.replace(begin, end - begin, expected);
            changed = true;
        } else {
            ADD_FAILURE() << path << ": the generated block '" << name << "' is not this build's; it should read\n"
                          << expected << "Refresh the document with " << kRefreshDocs;
        }
    }
    if (changed) {
        std::ofstream out(path, std::ios::binary);
        out << text;
        EXPECT_TRUE(out.good()) << "cannot write " << path;
    }
}

TEST(RealmodeDocs, FiguresAreThoseOfThisBuild) {
    NEED_EMULATOR();
    auto cpu = std::make_shared<host::UnicornCpu>();
    host::Host h(imageFile(), cpu);
    const uint16_t p = h.link(kMagicQuiet);
    const LoadedLayout layout = loadedLayout(h);
    char text[512];
    std::snprintf(text, sizeof text,
                  "| | this image |\n"
                  "|---|---|\n"
                  "| file | %s bytes, %u fix-ups |\n"
                  "| code segment | %u paragraphs (0x%04X bytes) |\n"
                  "| data segment, last byte | 0x%04X (the last %s bytes are the stack) |\n"
                  "| P | %u |\n",
                  grouped(imageFile().size()).c_str(), unsigned(word(imageFile(), 6)), unsigned(layout.codeParagraphs),
                  unsigned(layout.codeParagraphs) * 16, unsigned(layout.dataLastOffset),
                  grouped(NCR_IMAGE_STACK_BYTES).c_str(), unsigned(p));
    const std::string layoutBlock = text;

    std::ostringstream ignored;
    std::string counts = "| call | instructions | before | at most |\n|---|---:|---:|---:|\n";
    cpu->countInstructions(true);
    for (const CountedCall& c : kCountedCalls) {
        host::runScript(h, host::parseScript(c.call, "count"), ignored);
        uint64_t n = cpu->lastInstructions();
        EXPECT_GT(n, 20u) << c.call;  // the entry path alone is more
        counts += std::string("| `") + c.call + "`" + (*c.note ? std::string(" (") + c.note + ")" : "") + " | " +
                  grouped(n) + " | " + grouped(c.before) + " | " + grouped(c.atMost) + " |\n";
    }
    expectGeneratedBlocks(std::string(NCR640_SOURCE_DIR) + "/docs/realmode.md",
                          {{"layout", layoutBlock}, {"instructions", counts}});
}

#if defined(NCR640_IMAGE_SIZES)
// The code and data bytes of each subsystem, as mkmz found them in the link
// map while it wrote the image.
TEST(RealmodeDocs, SizesAreThoseOfThisBuild) {
    NEED_IMAGE();
    const std::string sizes = readText(NCR640_IMAGE_SIZES);
    ASSERT_NE(sizes.find("| the image |"), std::string::npos) << "mkmz wrote no size table";
    expectGeneratedBlocks(std::string(NCR640_SOURCE_DIR) + "/docs/realmode.md", {{"sizes", sizes}});
}
#endif
#endif

}  // namespace
}  // namespace ncr::test
