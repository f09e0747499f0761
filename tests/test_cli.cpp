// The ncr640 program, run as a separate process on small scripts.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "card/layout.h"
#include "frame/operation_table.h"
#include "host/operations.h"
#include "host/png.h"
#include "host/script.h"

namespace {

namespace fs = std::filesystem;
using namespace ncr::host;

std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Result {
    int status = -1;
    std::string out, err;
};

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = "ncr640-cli-XXXXXX";
        std::string templ = (fs::temp_directory_path() / name).string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir_ = templ;
        // Outside the work directory, so that stray files do not count.
        io_ = dir_ / ".io";
        fs::create_directory(io_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    std::string script(const std::string& text, const std::string& name = "s.calls") {
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }

    Result run(const std::vector<std::string>& args, const std::string& input = "") {
        std::ofstream(io_ / "in", std::ios::binary) << input;
        std::string command = shellQuoted(NCR640_TOOL);
        for (const std::string& a : args) command += " " + shellQuoted(a);
        command += " <" + shellQuoted((io_ / "in").string()) + " >" +
                   shellQuoted((io_ / "out").string()) + " 2>" + shellQuoted((io_ / "err").string());
        int status = std::system(command.c_str());
        Result r;
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = readFile(io_ / "out");
        r.err = readFile(io_ / "err");
        return r;
    }

    // Names of the files in the work directory.
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path() != io_) names.insert(e.path().filename().string());
        return names;
    }

    fs::path dir_, io_;
};

const char* const kPicture =
    "Open 1\n"
    "SetClipWindow 0 0 639 399\n"
    "SetColor 6        # pixel value 3\n"
    "Line 0 0 639 0\n"
    "SetColor 1        # pixel value 1\n"
    "Line 0 399 3 399\n";

TEST_F(Cli, HelpAndUsageErrors) {
    std::string ok = script("GetZoom\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        bool onStdout;
        std::string says;
    } cases[] = {
        {{"--help"}, 0, true, "Usage: ncr640 run SCRIPT"},
        {{"-h"}, 0, true, "Usage: ncr640 run SCRIPT"},
        {{"run", "--help"}, 0, true, "--palette RRGGBB,RRGGBB,RRGGBB,RRGGBB"},
        {{"run", ok, "--help"}, 0, true, "--link-magic"},
        {{}, 2, false, "Usage: ncr640"},
        {{"draw"}, 2, false, "unknown command 'draw'"},
        {{"--frobnicate"}, 2, false, "unknown option '--frobnicate'"},
        {{"run"}, 2, false, "run needs a SCRIPT"},
        {{"run", ok, "--frobnicate"}, 2, false, "unknown option '--frobnicate'"},
        {{"run", ok, ok}, 2, false, "one SCRIPT"},
        {{"run", ok, "--png"}, 2, false, "--png needs a value FILE"},
        {{"run", ok, "--png", path("a.png"), "--png", path("b.png")}, 2, false, "--png given twice"},
        {{"run", ok, "--link-magic", "65536"}, 2, false, "bad --link-magic '65536'"},
        {{"run", ok, "--link-magic", "-1"}, 2, false, "bad --link-magic"},
        {{"run", ok, "--link-magic", "0x"}, 2, false, "bad --link-magic"},
        {{"run", ok, "--link-magic", "0x10000"}, 2, false, "bad --link-magic"},
        {{"run", ok, "--link-magic", "12ab"}, 2, false, "bad --link-magic"},
        {{"run", ok, "--link-magic="}, 2, false, "bad --link-magic"},
        {{"run", ok, "--palette", "000000,FFFFFF"}, 2, false, "bad palette"},
        {{"run", ok, "--palette", "000000,FFFFFF,00FF00,GGGGGG"}, 2, false, "bad palette"},
        {{"run", path("none.calls")}, 2, false, "cannot read " + path("none.calls")},
        {{"run", dir_.string()}, 2, false, "cannot read " + dir_.string()},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        Result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        const std::string& stream = c.onStdout ? r.out : r.err;
        EXPECT_NE(stream.find(c.says), std::string::npos) << "stdout: " << r.out << "\nstderr: " << r.err;
    }
    EXPECT_EQ(files(), (std::set<std::string>{"s.calls"}));
}

TEST_F(Cli, PrintsResultsInCallOrder) {
    Result r = run({"run", script("Open 4\nSetColor 3\nGetColor\nGetScreenExtent\nLine 0 0 100 50\n"
                                  "GetZoom\n")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(std::regex_match(r.out, std::regex("Open -> AX=0x0000 status=0 scratchSegment=0x[0-9A-F]{4}\n"
                                                   "GetColor -> AL=0x02\n"
                                                   "GetScreenExtent -> maxX=639 maxY=399\n"
                                                   "GetZoom -> AX=0x0001\n")))
        << r.out;
}

TEST_F(Cli, LinkMagicInDecimalOrHex) {
    std::string s = script("GetZoom\n");
    for (const char* magic : {"0", "0xA55B", "0XA55a", "42330", "65535"}) {
        Result r = run({"run", s, "--link-magic", magic});
        EXPECT_EQ(r.status, 0) << magic << ": " << r.err;
        EXPECT_EQ(r.out, "GetZoom -> AX=0x0001\n") << magic;
    }
}

TEST_F(Cli, ScriptFromStandardInput) {
    Result good = run({"run", "-"}, "GetZoom\n");
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.out, "GetZoom -> AX=0x0001\n");

    Result bad = run({"run", "-"}, "GetZoom\nLine 1 2\n");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "<stdin>:2: Line takes 4 arguments (x1 y1 x2 y2), got 2\n");
    EXPECT_EQ(bad.out, "") << "nothing runs before the whole script parsed";
}

TEST_F(Cli, ScriptErrorRunsNothingAndWritesNothing) {
    std::string s = script("Open 4\nGetZoom\nSetColor 70000\n");
    Result r = run({"run", s, "--png", path("p.png"), "--banks", path("b.bin")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, s + ":3: SetColor: index: 70000 is out of range (-32768 to 65535)\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(files(), (std::set<std::string>{"s.calls"}));
}

TEST_F(Cli, UnservedOperationFailsWithStatus1AndWritesNothing) {
    const Operation* op = nullptr;
    for (const Operation& o : operations())
        if (!ncr::OperationTable[o.slot].routine) op = &o;
    if (!op) GTEST_SKIP() << "the driver serves every operation";
    // Arguments that parse for any operation.
    std::string line(op->name);
    for (const Param& p : op->params()) {
        switch (p.kind) {
            case ParamKind::Word: line += " 0"; break;
            case ParamKind::DotList: line += " [0 0]"; break;
            case ParamKind::Bytes: line += " bytes(00)"; break;
            default: line += isLiteral(p.kind) ? " \"A\"" : ""; break;
        }
    }
    std::string s = script("GetZoom\n# then\n" + line + "\nGetZoom\n");
    Result r = run({"run", s, "--png", path("p.png")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, s + ":3: " + std::string(op->name) + " is not available in this driver\n");
    EXPECT_EQ(r.out, "GetZoom -> AX=0x0001\n");
    EXPECT_EQ(files(), (std::set<std::string>{"s.calls"}));
}

struct Picture {
    unsigned width = 0, height = 0;
    bool indexed = false;
    int bitDepth = 0;
    std::vector<uint8_t> rgb;
    Rgb at(int x, int y) const {
        size_t i = (size_t(y) * width + size_t(x)) * 3;
        return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

Picture readPng(const std::string& path) {
    Picture p;
    std::string bytes = readFile(path);
    if (bytes.size() > 25) {
        p.bitDepth = uint8_t(bytes[24]);  // IHDR: bit depth, then colour type
        p.indexed = uint8_t(bytes[25]) == PNG_COLOR_TYPE_PALETTE;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return p;
    image.format = PNG_FORMAT_RGB;
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) return p;
    p.width = image.width;
    p.height = image.height;
    return p;
}

TEST_F(Cli, WritesPngThroughThePalette) {
    const Palette custom{{{0x10, 0x20, 0x30}, {0x40, 0x50, 0x60}, {0x70, 0x80, 0x90}, {0xA0, 0xB0, 0xC0}}};
    struct Case {
        std::vector<std::string> extra;
        Palette palette;
    } cases[] = {
        {{}, kDefaultPalette},
        {{"--palette", "102030,405060,708090,a0b0c0"}, custom},
    };
    std::string s = script(kPicture);
    for (const Case& c : cases) {
        std::vector<std::string> args{"run", s, "--png=" + path("p.png")};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        Result r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        Picture p = readPng(path("p.png"));
        ASSERT_EQ(p.width, 640u);
        ASSERT_EQ(p.height, 400u);
        EXPECT_TRUE(p.indexed);
        EXPECT_EQ(p.bitDepth, 2);
        EXPECT_EQ(p.at(0, 0), c.palette[3]);
        EXPECT_EQ(p.at(639, 0), c.palette[3]);
        EXPECT_EQ(p.at(0, 1), c.palette[0]);
        EXPECT_EQ(p.at(0, 399), c.palette[1]);
        EXPECT_EQ(p.at(3, 399), c.palette[1]);
        EXPECT_EQ(p.at(4, 399), c.palette[0]);
        EXPECT_EQ(p.at(320, 200), c.palette[0]);
    }
    EXPECT_EQ(files(), (std::set<std::string>{"s.calls", "p.png"}));
}

TEST_F(Cli, WritesTheBanks) {
    Result r = run({"run", script(kPicture), "--banks", path("b.bin"), "--png", path("p.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string banks = readFile(path("b.bin"));
    ASSERT_EQ(banks.size(), ncr::card::kBankDumpBytes);
    // Row 0 opens bank 0; row 399 is the last row of bank 3.
    EXPECT_EQ(banks.substr(0, 160), std::string(160, '\xFF'));
    EXPECT_EQ(uint8_t(banks[3 * 0x4000 + 99 * 160]), 0x55);
    EXPECT_EQ(uint8_t(banks[3 * 0x4000 + 99 * 160 + 1]), 0x00);
    EXPECT_EQ(uint8_t(banks[0x4000]), 0x00);
}

TEST_F(Cli, UnwritableOutputIsStatus2AndLeavesNoPartialFile) {
    std::string s = script(kPicture);
    std::string missingDir = path("no/such/dir/p.png");
    Result r = run({"run", s, "--png", missingDir});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot write " + missingDir), std::string::npos) << r.err;

    // The target is a directory: the staged file cannot replace it, and the
    // other output is not put in place either.
    fs::create_directory(path("taken"));
    r = run({"run", s, "--png", path("p.png"), "--banks", path("taken")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(path("taken")), std::string::npos) << r.err;
    EXPECT_EQ(files(), (std::set<std::string>{"s.calls", "taken"}));
    EXPECT_TRUE(fs::is_empty(path("taken")));
}

TEST_F(Cli, ScriptsHaveBounds) {
    // Endless input without a newline ends at once, at the overlong line.
    auto start = std::chrono::steady_clock::now();
    Result r = run({"run", "/dev/zero"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "/dev/zero:1: a line may hold at most 1048576 bytes, this one has more\n");

    r = run({"run", "-"}, "GetZoom\n" + std::string(kMaxLineBytes + 2, ' '));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("<stdin>:2: a line may hold at most"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");

    // A script too large to hold is refused before it is read.
    const std::string huge = path("huge.calls");
    std::ofstream(huge).close();
    fs::resize_file(huge, kMaxScriptBytes + 1);
    r = run({"run", huge});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("larger than the 256 MiB a script may have"), std::string::npos) << r.err;
    fs::remove(huge);

#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps what is freed";
#endif
    // Memory stays near the script's size, not a multiple of it.
    // (Written bit by bit: the children's peak counts this process too.)
    const size_t size = size_t(16) << 20;
    {
        std::ofstream big(path("big.calls"));
        for (size_t written = 0; written < size; written += 25) big << "SetColor 1\nLine 0 0 9 9\n";
    }
    r = run({"run", path("big.calls")});
    EXPECT_EQ(r.status, 0) << r.err;
    struct rusage usage;
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(size_t(usage.ru_maxrss) * 1024, size + (size_t(32) << 20));
}

}  // namespace
