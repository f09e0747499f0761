// What the fuzzers found, kept as tests: every input in the seed corpora
// and in fuzz/regressions/ must replay cleanly (operation sequences under
// the memory guard; scripts to a clean run or a clean script error), plus
// named cases for faults that are easier to read as a test of their own.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "../fuzz/operation_sequence.h"
#include "support.h"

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
