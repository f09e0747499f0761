// The call file that `ncr640 run --dos-calls` writes for the DOS host
// program: byte for byte for each kind of parameter, and from the tool.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/call_file.h"
#include "host/script.h"

namespace {

namespace fs = std::filesystem;
using namespace ncr::host;
using Bytes = std::vector<uint8_t>;

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Every kind of parameter the host places, in one call or another.
TEST(CallFile, HoldsEachCallAsTheHostMakesIt) {
    std::string script =
        "Open 4\n"
        "\n"
        "TextAt 30 \"Hi\" -1 0x10\n"
        "GlyphStringAt \"A\" 1 2\n"
        "DrawDotList 1 [5 -6]\n"
        "DrawBitmap bytes(FF 00) 2 1 0 0 1 2 3\n"
        "GetScreenExtent\n"
        "ReadRows 7 8\n";
    Bytes expected = concat({
        text("NCRCALLS"), {1, 0, 0x34, 0x12, 7, 0, 0, 0},
        // line, slot, argument bytes, result kind, name; parameters: kind then value
        {1, 0, 0, 0, 0, 10, 4, 4}, text("Open"), {3, 5, 0, 4, 0, 6},
        {3, 0, 0, 0, 33, 10, 0, 6}, text("TextAt"), {4, 0, 30, 0, 2, 3, 0, 'H', 'i', 0, 0, 0xFF, 0xFF, 0, 0x10, 0},
        {4, 0, 0, 0, 37, 8, 0, 13}, text("GlyphStringAt"), {3, 1, 2, 0, 1, 'A', 0, 1, 0, 0, 2, 0},
        {5, 0, 0, 0, 27, 6, 0, 11}, text("DrawDotList"), {2, 0, 1, 0, 3, 4, 0, 5, 0, 0xFA, 0xFF},
        {6, 0, 0, 0, 32, 18, 0, 10}, text("DrawBitmap"),
        {8, 4, 2, 0, 0xFF, 0x00, 0, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0},
        {7, 0, 0, 0, 6, 8, 5, 15}, text("GetScreenExtent"), {2, 5, 5},
        {8, 0, 0, 0, 51, 8, 6, 8}, text("ReadRows"), {3, 0, 7, 0, 0, 8, 0, 7},
    });
    EXPECT_EQ(writeCallFile(parseScript(script, "s.calls"), 0x1234), expected);
}

Bytes readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

int runTool(const std::string& args) {
    int status = std::system((std::string(NCR640_TOOL) + " " + args + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The tool writes what the parser gave, with its link magic, and like its
// other outputs only after a run that succeeded.
TEST(CallFile, TheToolWritesItFromTheParsedScript) {
    fs::path dir = fs::temp_directory_path() / ("ncr640-callfile-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string good = "Open 1\nSetColor 6\nTextAt 9 \"x\" 3 4\nGetColor\n";
    std::ofstream(dir / "good.calls") << good;
    std::ofstream(dir / "bad.calls") << "Open 1\nLine 1 2 3\n";

    ASSERT_EQ(runTool("run " + (dir / "good.calls").string() + " --link-magic 0xA55B --dos-calls " +
                      (dir / "good.cls").string()), 0);
    EXPECT_EQ(readBytes(dir / "good.cls"), writeCallFile(parseScript(good, "good.calls"), 0xA55B));

    EXPECT_EQ(runTool("run " + (dir / "bad.calls").string() + " --dos-calls " + (dir / "bad.cls").string()), 2);
    EXPECT_FALSE(fs::exists(dir / "bad.cls"));
    fs::remove_all(dir);
}

}  // namespace
