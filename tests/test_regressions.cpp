// What the fuzzers found, kept as tests: every input in the seed corpora
// and in fuzz/regressions/ must replay cleanly (operation sequences under
// the memory guard and, where this build has the image and the emulator,
// the same on both builds; scripts to a clean run or a clean script error),
// plus named cases for faults that are easier to read as a test of their
// own, and the fuzzers' input encoding itself.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "../fuzz/operation_sequence.h"
#include "support.h"
#if defined(NCR640_HAVE_UNICORN) && defined(NCR640_IMAGE_FILE)
#include "../fuzz/differential.h"
#endif

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> inputsOf(const std::string& kind) {
    std::vector<fs::path> files;
    for (const char* dir : {"fuzz/corpus/", "fuzz/regressions/"}) {
        fs::path d = fs::path(NCR640_SOURCE_DIR) / (std::string(dir) + kind);
        if (!fs::is_directory(d)) continue;
        for (const fs::directory_entry& e : fs::directory_iterator(d))
            if (e.is_regular_file() && e.path().filename().string()[0] != '.' && e.path().extension() != ".md")
                files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FuzzRegressions, OperationSequencesKeepTheGuard) {
    std::vector<fs::path> files = inputsOf("operations");
    ASSERT_FALSE(files.empty());
    for (const fs::path& p : files) {
        std::string bytes = contents(p);
        ncr::fuzz::SequenceOutcome r = ncr::fuzz::runOperationSequence(
            reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), true);
        EXPECT_TRUE(r.ok) << p.filename() << ": " << r.failure << "\ncalls:\n" << r.script;
    }
}

#if defined(NCR640_HAVE_UNICORN) && defined(NCR640_IMAGE_FILE)
std::vector<uint8_t> realModeImage() {
    std::string bytes = contents(NCR640_IMAGE_FILE);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::vector<uint8_t> asBytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(FuzzRegressions, OperationSequencesRunAlikeOnTheImage) {
    std::vector<fs::path> files = inputsOf("operations");
    for (const fs::path& p : inputsOf("differential")) files.push_back(p);
    const std::vector<uint8_t> image = realModeImage();
    ASSERT_FALSE(image.empty());
    for (const fs::path& p : files) {
        std::vector<uint8_t> bytes = asBytes(contents(p));
        ncr::fuzz::SequenceOutcome r = ncr::fuzz::runDifferential(image, bytes.data(), bytes.size(), true);
        EXPECT_TRUE(r.ok) << p.filename() << ": " << r.failure << "\ncalls:\n" << r.script;
    }
}

// The differential run notices an image that behaves otherwise: here the
// table sends SetXorMode to SetNormalMode, so a second FillRect fills where
// the native build's clears.
TEST(FuzzRegressions, TheDifferentialRunCatchesAnImageThatDrawsOtherwise) {
    std::vector<uint8_t> image = realModeImage();
    ASSERT_GT(image.size(), 0x200u);
    const size_t table = 16 * size_t(image[8] | image[9] << 8) + ncr::kOperationTableOffset;
    const int xorSlot = ncr::host::slotOf("SetXorMode"), normalSlot = ncr::host::slotOf("SetNormalMode");
    image[table + 2 * xorSlot] = image[table + 2 * normalSlot];
    image[table + 2 * xorSlot + 1] = image[table + 2 * normalSlot + 1];
    const std::vector<uint8_t> input = ncr::fuzz::encodeSequence(ncr::host::parseScript(
        "Open 1\nSetClipWindow 0 0 639 399\nSetXorMode\nFillRect 10 10 50 50\nFillRect 10 10 50 50\n", "t"));
    ncr::fuzz::SequenceOutcome same = ncr::fuzz::runDifferential(realModeImage(), input.data(), input.size());
    EXPECT_TRUE(same.ok) << same.failure;
    ncr::fuzz::SequenceOutcome r = ncr::fuzz::runDifferential(image, input.data(), input.size());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure.rfind("FillRect 10 10 50 50: the banks differ: first at ", 0), 0u) << r.failure;
    EXPECT_EQ(r.calls, 6);  // LinkEntry to the second FillRect
}
#endif

// Encoding calls as a fuzz input and decoding it gives the same calls back,
// so that seeds made from scripts draw what the scripts draw.
TEST(FuzzRegressions, ScriptsEncodeToInputsThatDecodeToTheSameCalls) {
    std::vector<fs::path> files = inputsOf("script");
    for (const auto& e : fs::directory_iterator(fs::path(NCR640_SOURCE_DIR) / "examples"))
        if (e.path().extension() == ".calls") files.push_back(e.path());
    int encoded = 0;
    for (const fs::path& p : files) {
        std::vector<ncr::host::ScriptCall> calls;
        try {
            calls = ncr::host::parseScript(contents(p), p.string());
        } catch (const ncr::host::ScriptError&) {
            continue;
        }
        // A script not starting with Open has its calls after flags that skip it.
        for (bool loud : {false, true}) {
            std::vector<uint8_t> input = ncr::fuzz::encodeSequence(calls, loud ? ncr::kMagicLoud : ncr::kMagicQuiet);
            ncr::fuzz::Sequence seq =
                ncr::fuzz::decodeSequence(input.data(), input.size(), {int(calls.size()), ncr::host::kMaxLiteralBytes});
            EXPECT_EQ(seq.linkMagic, loud ? ncr::kMagicLoud : ncr::kMagicQuiet);
            ASSERT_EQ(seq.calls.size(), calls.size()) << p.filename();
            for (size_t i = 0; i < calls.size(); ++i)
                EXPECT_EQ(ncr::fuzz::scriptLine(seq.calls[i]), ncr::fuzz::scriptLine(calls[i]))
                    << p.filename() << " call " << i;
        }
        ++encoded;
    }
    EXPECT_GE(encoded, 8);
}

// A long literal is a pattern repeated to its length, up to the host's
// whole limit: a text of 65520 bytes ends in the zero paragraph after the
// literal area, and the driver draws it under the guard.
TEST(FuzzRegressions, ALongLiteralReachesTheHostsLimit) {
    const auto& served = ncr::fuzz::servedSlots();
    const uint8_t textAt = uint8_t(std::find(served.begin(), served.end(), ncr::host::slotOf("TextAt")) - served.begin());
    // Open 1; TextAt limit 0xFFFF, a long literal asking for 0xFFFF bytes of "AB", x 0, y 8.
    const std::vector<uint8_t> input = {0x00, 0x21, textAt, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 'A', 'B', 0x40, 0x48};
    ncr::fuzz::Sequence seq = ncr::fuzz::decodeSequence(input.data(), input.size());
    ASSERT_EQ(seq.calls.size(), 2u);
    const auto& text = std::get<std::vector<uint8_t>>(seq.calls[1].args[1]);
    ASSERT_EQ(text.size(), ncr::host::kMaxLiteralBytes);
    EXPECT_EQ(text[0], 'A');
    EXPECT_EQ(text.back(), 'B');
    ncr::fuzz::SequenceOutcome r = ncr::fuzz::runOperationSequence(input.data(), input.size());
    EXPECT_TRUE(r.ok) << r.failure;
    EXPECT_EQ(r.calls, 3);
}

TEST(FuzzRegressions, ScriptsRunOrFailCleanly) {
    std::vector<fs::path> files = inputsOf("script");
    ASSERT_FALSE(files.empty());
    for (const fs::path& p : files) {
        try {
            ncr::test::Driver d;
            d.run(contents(p));
        } catch (const ncr::host::ScriptError&) {
            // a clean refusal
        } catch (const std::exception& e) {
            ADD_FAILURE() << p.filename() << ": " << e.what();
        }
    }
}

// An empty literal (a script's bytes()) has no data to copy: placing it must
// not hand a null pointer to memcpy. Only the sanitizer build sees the fault.
TEST(FuzzRegressions, AnEmptyBytesLiteralIsPlacedWithoutACopyFromNull) {
    ncr::test::Driver d;
    d.run("Open 1\nSetClipWindow 0 0 639 399\nTextAt 5 bytes() 10 10\n");
    ncr::FarPtr p = d.host.placeLiteral(std::vector<uint8_t>{});
    EXPECT_EQ(d.host.machine().read8(p.segment, p.offset), 0);
}

// Found by fuzz_operations: with a ZoomTable the zoom may be set up to
// 65535, and DrawBitmap's bottom edge y + h * zoom passes 32 bits for
// h = zoom = 65534. Only the sanitizer build sees the overflow.
TEST(FuzzRegressions, DrawBitmapAtTheLargestZoomFormsItsExtentWithoutOverflow) {
    ncr::test::Driver d;
    std::string out = d.run("Open 0\nSetClipWindow 0 0 639 399\nSetZoom 65534\nGetZoom\n"
                            "DrawBitmap bytes(FF) 65534 1 0 0 0 0 0\n");
    EXPECT_NE(out.find("GetZoom -> AX=0xFFFE\n"), std::string::npos) << out;
    // Its one byte overhangs the window's right edge (each pixel is 65534
    // host units wide), and overhanging bytes are left out whole: nothing is drawn.
    EXPECT_EQ(d.litPixels(), 0);
}

}  // namespace
