// The ncr640 program, run as a separate process on small scripts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <png.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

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

#include "ncr640/version.h"
#include "card/layout.h"
#include "frame/operation_table.h"
#include "frame/image_header.h"
#include "host/cli.h"
#include "host/diff.h"
#include "host/operations.h"
#include "host/png.h"
#include "host/script.h"

namespace {

namespace fs = std::filesystem;
using namespace ncr::host;

// Wraps an argument in single quotes for the shell. A quote inside closes the quoting, adds an
// escaped quote and opens it again, so a'b becomes 'a'\''b'. An empty string becomes '', which
// still reaches the tool as an argument of its own; the case of an empty --banks name depends on
// that.
std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Gives the raw bytes of a file. A file that cannot be opened gives an empty string and no error,
// so a test that compares two files should also check the exit status, the size or the existence
// of what it reads.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What one run of the tool left behind. The status keeps -1 when the command did not end by
// exiting, a value no exit code can have, so it matches no expected status.
struct Result {
    int status = -1;
    std::string out, err;
};

// Gives each test an empty directory of its own and a way to run the tool in a shell. A test
// writes scripts with script(), runs the tool with run(), then checks the status, both output
// streams and, through files(), which names exist afterwards. That last check shows that a failed
// run left neither outputs nor temporary files.
class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = "ncr640-cli-XXXXXX";
        std::string templ = (fs::temp_directory_path() / name).string();
        // mkdtemp writes the chosen name over the X's inside templ, so templ is the real path only
        // after this call. It creates the directory with access for its owner alone, which matters
        // to the test that runs the tool as another user.
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir_ = templ;
        // Outside the work directory, so that stray files do not count.
        io_ = dir_ / ".io";
        // The input and captured output of each run lie in this subdirectory. It goes away with
        // dir_ in TearDown, and files() leaves it out by comparing paths, so tests can also keep
        // helper files here unseen.
        fs::create_directory(io_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Writes the text as it stands, in binary, so that carriage returns and a byte-order mark
    // reach the tool unchanged. A second call with the same name overwrites the first script;
    // tests that need two scripts at once pass a name.
    std::string script(const std::string& text, const std::string& name = "s.calls") {
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }

    // Runs the tool; its standard output goes to `stdoutTo` when given.
    Result run(const std::vector<std::string>& args, const std::string& input = "",
               const std::string& stdoutTo = "") {
        // The input file is written even when the input is empty. The tool then reads an end of
        // file at once instead of waiting on the terminal of whoever runs the tests.
        std::ofstream(io_ / "in", std::ios::binary) << input;
        // runAs_ goes in unquoted so that the shell splits it into a command and its options. It
        // therefore has to end in a space, or it would run together with the tool's path.
        std::string command = runAs_ + shellQuoted(NCR640_TOOL);
        for (const std::string& a : args) command += " " + shellQuoted(a);
        // With stdoutTo given, the "out" file is not touched. Result::out then holds what an
        // earlier run of the same test printed, or nothing if there was none, so a test that
        // redirects should check the status and the error text instead.
        command += " <" + shellQuoted((io_ / "in").string()) + " >" +
                   shellQuoted(stdoutTo.empty() ? (io_ / "out").string() : stdoutTo) + " 2>" +
                   shellQuoted((io_ / "err").string());
        int status = std::system(command.c_str());
        Result r;
        // system() returns a wait status, not an exit code: an exit with 2 is not the number 2
        // until WEXITSTATUS has taken it out.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = readFile(io_ / "out");
        r.err = readFile(io_ / "err");
        return r;
    }

    // Names of the files in the work directory.
    std::set<std::string> files() const {
        // Lists one level only, and directories count as names too. Tests compare the whole set,
        // so an extra file fails them just as a missing one does.
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path() != io_) names.insert(e.path().filename().string());
        return names;
    }

    // A character device like /dev/null (minor 3) or /dev/full (minor 7).
    // As root, a node of our own, so that a tool that wrongly replaced it
    // would harm nothing else; otherwise the system's, which it could not
    // replace. "" when neither can be had.
    std::string device(const std::string& name, unsigned minor) {
        // Without root the path is returned unchecked. Making a node needs a privilege that root
        // can lack, in a container for example; the result is then empty and the callers skip what
        // needs the device.
        if (::geteuid() != 0) return "/dev/" + name;
        std::string p = path(name);
        return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0 ? p : "";
    }

    fs::path dir_, io_;
    std::string runAs_;  // a command the tool runs under, such as setpriv
};

// The picture most screen tests share. Row 0 is filled with pixel value 3 from edge to edge, and
// row 399 has value 1 in pixels 0 to 3 only, so both corners, the last row and the end of a short
// line can be checked against untouched neighbours. It sets a clip window first and so draws no
// warnings, and it has six lines, a number the --stop-at test relies on.
const char* const kPicture =
    "Open 1\n"
    "SetClipWindow 0 0 639 399\n"
    "SetColor 6        # pixel value 3\n"
    "Line 0 0 639 0\n"
    "SetColor 1        # pixel value 1\n"
    "Line 0 399 3 399\n";

TEST_F(Cli, HelpAndUsageErrors) {
    // The script is 8 bytes long, and the case that passes it as a bank dump expects that number
    // in the message. Changing this text means changing that case.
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
        {{"png", "--help"}, 0, true, "Usage: ncr640 png BANKS OUT.png [options]"},
        {{"help", "diff"}, 0, true, "Usage: ncr640 diff A B [options]"},
        {{"--version"}, 0, true, "ncr640 " NCR640_VERSION_STRING "\n"},
        {{"--version", "run"}, 2, false, "--version takes no arguments"},
        {{}, 2, false, "Usage: ncr640"},
        {{"draw"}, 2, false, "unknown command 'draw'"},
        {{"--frobnicate"}, 2, false, "unknown option '--frobnicate'"},
        {{"run"}, 2, false, "run needs a SCRIPT"},
        {{"run", ok, "--frobnicate"}, 2, false, "unknown option '--frobnicate'"},
        {{"run", ok, ok}, 2, false, "run takes one SCRIPT, got also '" + ok + "'"},
        {{"run", "--", "--png"}, 2, false, "cannot read --png"},
        {{"run", ok, "--trace=yes"}, 2, false, "--trace takes no value"},
        {{"run", ok, "--scale", "0"}, 2, false, "bad --scale '0': expected 1 to 16"},
        {{"run", ok, "--scale", "17"}, 2, false, "bad --scale '17'"},
        {{"run", ok, "--stop-at", "0"}, 2, false, "bad --stop-at '0'"},
        {{"run", ok, "--stop-at", "x"}, 2, false, "bad --stop-at 'x'"},
        {{"run", ok, "--no-warnings", "--werror"}, 2, false, "cannot go together"},
        {{"run", ok, "--trace", "--image", ok}, 2, false, "--trace shows the native driver's state"},
        {{"png", ok}, 2, false, "png needs OUT.png"},
        {{"png", ok, path("p.png"), "x"}, 2, false, "png takes BANKS and OUT.png, got also 'x'"},
        {{"png", ok, path("p.png")}, 2, false, ok + " is not a bank dump: it has 8 bytes, a dump 65536"},
        {{"png", ok, ok}, 2, false, "same file"},
        {{"diff", ok}, 2, false, "diff needs B"},
        {{"diff", "-", "-"}, 2, false, "only one of A and B"},
        {{"diff", ok, dir_.string()}, 2, false, "cannot read " + dir_.string()},
        {{"ops", "Line"}, 2, false, "ops takes no operands, got also 'Line'"},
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
        // The expected text is looked for in one stream alone, so help that went to standard
        // error, or a usage error on standard output, fails the case. The failure message shows
        // both streams to make such a mix-up plain.
        const std::string& stream = c.onStdout ? r.out : r.err;
        EXPECT_NE(stream.find(c.says), std::string::npos) << "stdout: " << r.out << "\nstderr: " << r.err;
    }
    // Several cases name output files together with a bad option. Finding only the script at the
    // end shows that none of them got as far as creating a file.
    EXPECT_EQ(files(), (std::set<std::string>{"s.calls"}));
}

TEST_F(Cli, PrintsResultsInCallOrder) {
    // SetColor and Line stand between the calls with results to show that they print nothing.
    // --no-warnings is needed because Line draws here with no clip window set, and standard error
    // is expected to be empty.
    Result r = run({"run", script("Open 4\nSetColor 3\nGetColor\nGetScreenExtent\nLine 0 0 100 50\n"
                                  "GetZoom\n"), "--no-warnings"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // regex_match must cover the whole output, so one line too many or in the wrong order fails.
    // The scratch segment is matched by its form, four hex digits, because its value is not fixed
    // by the script.
    EXPECT_TRUE(std::regex_match(r.out, std::regex("Open -> AX=0x0000 status=0 scratchSegment=0x[0-9A-F]{4}\n"
                                                   "GetColor -> AL=0x02\n"
                                                   "GetScreenExtent -> maxX=639 maxY=399\n"
                                                   "GetZoom -> AX=0x0001\n")))
        << r.out;
}

// The checks and the replay read the script alike: a byte-order mark at the
// start, which the checks skipped, once made the replay fail after them.
TEST_F(Cli, AByteOrderMarkIsSkippedByEveryReader) {
    // The clip window is set before the line is drawn because one of the passes uses --werror,
    // where a warning would end the run with status 1.
    const std::string body = "Open 4\nSetClipWindow 0 0 639 399\nLine 0 0 100 50\nGetColor\n";
    const Result plain = run({"run", script(body), "--banks", path("plain.banks")});
    ASSERT_EQ(plain.status, 0) << plain.err;
    for (const char* extra : {"--no-warnings", "--werror", "--trace"}) {
        Result r = run({"run", script("\xEF\xBB\xBF" + body, "bom.calls"), "--banks", path("bom.banks"), extra});
        EXPECT_EQ(r.status, 0) << extra << ": " << r.err;
        // A trace also prints the script lines and the state after each, so its output cannot
        // equal the plain one. The banks are still compared for that pass.
        if (std::string(extra) != "--trace") {
            EXPECT_EQ(r.out, plain.out) << extra;
        }
        EXPECT_EQ(readFile(path("bom.banks")), readFile(path("plain.banks"))) << extra;
    }
}

TEST_F(Cli, LinkMagicInDecimalOrHex) {
    std::string s = script("GetZoom\n");
    // The values cover both ends of the 16-bit range, both spellings of the hex prefix and digits
    // in either case. 42330 is 0xA55A, so the third and fourth entries are the same number written
    // two ways.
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
    EXPECT_EQ(bad.err, "<stdin>:2:9: error: Line takes 4 arguments (x1 y1 x2 y2), got 2\n"
                       "    2 | Line 1 2\n"
                       "      |         ^\n");
    EXPECT_EQ(bad.out, "") << "nothing runs before the whole script parsed";
}

TEST_F(Cli, ScriptErrorRunsNothingAndWritesNothing) {
    std::string s = script("Open 4\nGetZoom\nSetColor 70000\n");
    Result r = run({"run", s, "--png", path("p.png"), "--banks", path("b.bin")});
    EXPECT_EQ(r.status, 2);
    // "SetColor " takes 9 characters, so the number starts in column 10 and the error points at
    // the argument rather than the call. The range spans signed and unsigned 16-bit values
    // together, -32768 to 65535; 70000 lies outside both.
    EXPECT_EQ(r.err, s + ":3:10: error: SetColor: index: 70000 is out of range (-32768 to 65535)\n"
                        "    3 | SetColor 70000\n"
                        "      |          ^\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(files(), (std::set<std::string>{"s.calls"}));
}

// The driver serves every operation; a driver without one is a copy of the
// real-mode image whose table sends the slot to the header's far-return stub
// for its argument bytes, as an image built without the operation would.
TEST_F(Cli, UnservedOperationFailsWithStatus1AndWritesNothing) {
#if !defined(NCR640_IMAGE_FILE)
    GTEST_SKIP() << "no real-mode image in this build to take an operation out of";
#elif !defined(NCR640_HAVE_UNICORN)
    GTEST_SKIP() << "the real-mode image needs the emulator backend, which this build does not have";
#else
    // The slot and the argument byte count come from the operation table, so the patched copy
    // follows the table if either changes.
    const Operation& op = *findOperation("DrawArc");
    std::string image = readFile(NCR640_IMAGE_FILE);
    // The size is checked before the bytes of the header are indexed below. As an ASSERT it ends
    // the test when the image cannot be read, because readFile then gives an empty string.
    ASSERT_GT(image.size(), 0x200u) << NCR640_IMAGE_FILE;
    // Bytes 8 and 9 of the DOS executable header hold the header's length in 16-byte paragraphs,
    // low byte first. A header of 0x20 paragraphs puts the module at file offset 512. The casts to
    // uint8_t keep a byte of 0x80 or more from being widened as a negative char.
    const size_t module = 16 * size_t(uint8_t(image[8]) | uint8_t(image[9]) << 8);
    // Table entries are two bytes wide, so slot 5 would be found 10 bytes into the table. The
    // offset in the table counts from the module, not from the start of the file, which is why the
    // header length is added.
    const size_t entry = module + ncr::kOperationTableOffset + 2 * op.slot;
    const uint16_t stub = ncr::StubOffset(op.argumentBytes);
    // The entry is stored low byte first, the order in which the processor reads a 16-bit word.
    // The file keeps its length; just these two bytes differ from the original image.
    image[entry] = char(stub & 0xFF);
    image[entry + 1] = char(stub >> 8);
    const std::string drv = (io_ / "without-DrawArc.drv").string();
    // The patched driver goes into the capture directory so that the list of files below still
    // shows the script alone.
    std::ofstream(drv, std::ios::binary) << image;

    std::string s = script("GetZoom\n# then\nDrawArc 0 0 10 0 0 10 10 1\nGetZoom\n");
    Result r = run({"run", s, "--image", drv, "--png", path("p.png"), "--banks", path("b.banks"), "--no-warnings"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, s + ":3: error: DrawArc is not available in this driver\n");
    EXPECT_EQ(r.out, "GetZoom -> AX=0x0001\n");
    EXPECT_EQ(files(), (std::set<std::string>{"s.calls"}));
    // The same copy runs every other operation.
    r = run({"run", script("GetZoom\nFillRect 0 0 9 9\n"), "--image", drv});
    // FillRect draws with no clip window set and so brings a warning, but a warning leaves the
    // status at 0 unless --werror is given.
    EXPECT_EQ(r.status, 0) << r.err;
#endif
}

// A decoded PNG as rows of RGB triples. Width and height stay 0 when decoding failed. at() does no
// bounds check, so callers assert the size before asking for a pixel. In a picture 640 wide, pixel
// (3, 2) starts at byte (2 * 640 + 3) * 3 = 3849.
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

// libpng's simplified interface converts to the format asked for and so hides how the file stores
// its pixels. Bit depth and colour type are therefore taken from the raw header: 8 bytes of
// signature, 4 of chunk length, 4 of chunk type, then width and height with 4 each, which puts the
// depth at byte 24 and the type at 25.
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
    // The format has to be set before the buffer is sized, because PNG_IMAGE_SIZE computes from
    // it. RGB takes three bytes a pixel, so 640 by 400 needs 768000 bytes.
    image.format = PNG_FORMAT_RGB;
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) return p;
    // The size is filled in only after the pixels were read. A file that breaks off in the middle
    // therefore returns with size 0 and fails the caller's size check.
    p.width = image.width;
    p.height = image.height;
    return p;
}

TEST_F(Cli, WritesPngThroughThePalette) {
    // The same four colours as in the option string below, which writes the last one in lower case
    // to show that the case of hex digits does not matter.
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
        // Passes the file name in the --name=value form, while --palette takes its value as the
        // next argument, so both forms are covered in one run.
        std::vector<std::string> args{"run", s, "--png=" + path("p.png")};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        Result r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        Picture p = readPng(path("p.png"));
        ASSERT_EQ(p.width, 640u);
        ASSERT_EQ(p.height, 400u);
        EXPECT_TRUE(p.indexed);
        EXPECT_EQ(p.bitDepth, 2);
        // The points lie in pairs on either side of each line's edge: row 0 against row 1, and
        // pixel 3 against pixel 4 of row 399. A line one pixel too long or in the wrong row
        // changes at least one of them.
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
    // A bank takes 0x4000 bytes and a row 160, so the last of bank 3's 100 rows starts at 49152 +
    // 15840 = 64992. Pixels take two bits each, so four pixels of value 1 make the byte 01010101,
    // or 0x55. The next byte holds pixels 4 to 7, which the line does not reach.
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
    // The picture is named first and could be written without trouble. That it is absent from the
    // list below shows that a failure of the second output holds back the first.
    r = run({"run", s, "--png", path("p.png"), "--banks", path("taken")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(path("taken")), std::string::npos) << r.err;
    EXPECT_EQ(files(), (std::set<std::string>{"s.calls", "taken"}));
    // Looks inside the directory too, since a temporary file placed there would not appear in
    // files().
    EXPECT_TRUE(fs::is_empty(path("taken")));
}

TEST_F(Cli, OutputsGoIntoWhatIsAtThePath) {
    const std::string s = script(std::string("GetZoom\n") + kPicture);
    // This run supplies both things the later ones are compared with: the bytes of the picture and
    // the result lines.
    const Result plain = run({"run", s, "--png", path("p.png")});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::string picture = readFile(path("p.png"));

    // A device is written to, not replaced.
    const std::string null = device("null", 3);
    if (null.empty()) GTEST_SKIP() << "no device node to write to";
    Result r = run({"run", s, "--banks", null});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_character_file(null));

    // A FIFO: its reader gets the picture.
    const std::string fifo = path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    // The reading end has to be open before the tool starts, because opening a FIFO for writing
    // waits for a reader and run() returns only when the tool has ended. O_NONBLOCK keeps this
    // open from waiting for a writer in turn. Nothing is read until the tool is done, so the whole
    // picture must fit into the pipe's buffer.
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    r = run({"run", s, "--png", fifo});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string got;
    char buf[4096];
    // read() gives 0 once the pipe is empty and the tool has closed its end, which ends the loop.
    for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    ::close(reader);
    EXPECT_EQ(got, picture);
    EXPECT_TRUE(fs::is_fifo(fifo));

    // A symlink (relative to its own directory) stays; the file it names is
    // replaced and keeps its mode and owner.
    fs::create_directory(path("sub"));
    std::ofstream(path("f")) << "old";
    fs::permissions(path("f"), fs::perms(0640));
    const bool root = ::geteuid() == 0;
    // Only root may give a file to another user, so ownership is checked only then. The mode is
    // checked in either case.
    if (root) {
        ASSERT_EQ(::chown(path("f").c_str(), 65534, 65534), 0);
    }
    // The link's target is relative, so it means the file beside "sub". Resolved from the tool's
    // current directory it would name something else.
    fs::create_symlink("../f", path("sub/link"));
    r = run({"run", s, "--banks", path("sub/link")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(path("sub/link")));
    EXPECT_EQ(readFile(path("f")).size(), ncr::card::kBankDumpBytes);
    struct stat st;
    ASSERT_EQ(::stat(path("f").c_str(), &st), 0);
    // st_mode also holds the file type, so it is masked down to the permission bits before
    // comparing.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }

    // "-" is standard output; the result lines move to standard error.
    r = run({"run", s, "--png", "-", "--banks", path("b.bin")});
    EXPECT_EQ(r.status, 0) << r.err;
    // Compared inside EXPECT_TRUE so that a mismatch does not print the binary data of two
    // pictures. The next check expects the result lines, unchanged, on standard error.
    EXPECT_TRUE(r.out == picture) << "standard output holds the picture alone";
    EXPECT_EQ(r.err, plain.out);
    EXPECT_EQ(readFile(path("b.bin")).size(), ncr::card::kBankDumpBytes);

    std::set<std::string> expected{"s.calls", "p.png", "fifo", "sub", "f", "b.bin"};
    // The node lies in the work directory only when device() made one there; the system's own
    // device adds no name to the list.
    if (null.starts_with(dir_.string())) expected.insert("null");
    EXPECT_EQ(files(), expected) << "nothing left under a temporary name";
}

TEST_F(Cli, WriteErrorsOnStandardOutputAreStatus2) {
    const std::string full = device("full", 7);
    if (full.empty()) GTEST_SKIP() << "no full device";
    // Every write to this device fails for lack of space. Standard output carries the results
    // here, while the banks go to a good path, so the failure can come from the results alone.
    Result r = run({"run", script("GetZoom\n"), "--banks", path("b.bin")}, "", full);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot write the results to standard output: No space left on device"),
              std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(path("b.bin"))) << "results that cannot be written fail the run";
    // Help has no results to write, so it fails with its own message, but with the same status.
    r = run({"--help"}, "", full);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot write standard output"), std::string::npos) << r.err;
}

TEST_F(Cli, OutputsAreReplacedAllOrNone) {
    const std::string s = script(kPicture);
    std::ofstream(path("old.png")) << "old";
    const std::string full = device("full", 7);
    struct Case {
        std::string banks;  // --banks, after --png old.png
        std::string says;
    } cases[] = {
        {"", "an output needs a file name"},
        {path("no/such/dir/b.bin"), "cannot write " + path("no/such/dir/b.bin")},
        // A device cannot be taken back, so it is written first; when it
        // fails nothing has been replaced.
        {full, "no output was written"},
    };
    for (const Case& c : cases) {
        if (c.banks == full && full.empty()) continue;
        SCOPED_TRACE(c.banks);
        // The picture has an existing file as its target and is named first, and the banks fail in
        // a different way in each case. Each pass checks that the old contents are still there, so
        // the cases can share the one file.
        Result r = run({"run", s, "--png", path("old.png"), "--banks", c.banks});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(readFile(path("old.png")), "old");
    }

    // A rename that fails is undone: an immutable target refuses it (and a
    // second name), after the picture was renamed into place.
    const std::string locked = path("locked.bin");
    std::ofstream(locked) << "locked";
    int fd = ::open(locked.c_str(), O_RDONLY);
    int flags = 0;
    // The flags are read first and the immutable bit is added to them, so that the file's other
    // attributes survive. Setting it needs privilege and a filesystem that supports it; if either
    // is lacking, this part is passed over and the test goes on.
    bool immutable = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                     (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    if (immutable) {
        Result r = run({"run", s, "--png", path("old.png"), "--banks", locked});
        // The bit is cleared right after the run and before the checks. An immutable file cannot
        // be deleted even by root, so TearDown would fail on it.
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("cannot write " + locked + ": Operation not permitted; no output was written"),
                  std::string::npos) << r.err;
        EXPECT_EQ(readFile(path("old.png")), "old");
        EXPECT_EQ(readFile(locked), "locked");
    }
    if (fd >= 0) ::close(fd);
    std::set<std::string> expected{"s.calls", "old.png", "locked.bin"};
    if (full.starts_with(dir_.string())) expected.insert("full");
    EXPECT_EQ(files(), expected);

    // In a sticky directory someone else's file cannot be replaced; mine,
    // named first, stays as it was.
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) return;
    // The work directory was created for its owner alone. Other users need to pass through it to
    // reach the script and the shared directory.
    fs::permissions(dir_, fs::perms(0755));
    runAs_ = "/usr/bin/setpriv --reuid=65533 --regid=65533 --clear-groups ";
    // A trial run shows whether the other user can start the tool at all; the build directory may
    // be closed to them. The shell opens the redirections before it starts setpriv, so the capture
    // files need not be writable for that user.
    if (run({"--help"}).status != 0) GTEST_SKIP() << "the tool cannot run as another user";
    const std::string shared = path("shared");
    fs::create_directory(shared);
    // Mode 01777 lets anyone create files here, but the sticky bit lets a file be renamed over or
    // removed only by its owner, the directory's owner or root. User 65533 can thus replace
    // mine.png but not theirs.bin, which belongs to 65534.
    fs::permissions(shared, fs::perms(01777));
    std::ofstream(shared + "/mine.png") << "mine";
    std::ofstream(shared + "/theirs.bin") << "theirs";
    ASSERT_EQ(::chown((shared + "/mine.png").c_str(), 65533, 65533), 0);
    ASSERT_EQ(::chown((shared + "/theirs.bin").c_str(), 65534, 65534), 0);
    Result r = run({"run", s, "--png", shared + "/mine.png", "--banks", shared + "/theirs.bin"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot write " + shared + "/theirs.bin"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(shared + "/mine.png"), "mine");
    EXPECT_EQ(readFile(shared + "/theirs.bin"), "theirs");
    // Exactly the two original files remain, so neither a staged output nor a saved copy of the
    // first was left in the shared directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 2);
}

TEST_F(Cli, TheSameFileTwiceIsAUsageError) {
    const std::string s = script(kPicture);
    std::ofstream(path("a.png")) << "keep";
    fs::create_hard_link(path("a.png"), path("hard.png"));
    fs::create_symlink("s.calls", path("to-script"));
    // Ways for two names to mean one file: the same text, a detour through a directory that does
    // not exist, a hard link, the script itself, a symlink to the script, and standard output
    // twice. Comparing the names as strings would catch only the first and the last of the paths
    // given twice.
    const std::vector<std::string> cases[] = {
        {"--png", path("x"), "--banks", path("x")},
        {"--png", path("x"), "--scratch", path("y/../x")},
        {"--png", path("a.png"), "--banks", path("hard.png")},
        {"--banks", s},
        {"--png", path("to-script")},
        {"--png", "-", "--banks", "-"},
    };
    for (const auto& extra : cases) {
        std::vector<std::string> args{"run", s};
        args.insert(args.end(), extra.begin(), extra.end());
        SCOPED_TRACE(extra[1] + " " + extra.back());
        Result r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("same file"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << "nothing runs";
    }
    EXPECT_EQ(readFile(path("a.png")), "keep");
    // Two of the cases aim an output at the script, directly or through the symlink, so its
    // contents are checked as well. The list below then shows that "x" was never created.
    EXPECT_EQ(readFile(s), kPicture);
    EXPECT_EQ(files(), (std::set<std::string>{"s.calls", "a.png", "hard.png", "to-script"}));
}

TEST_F(Cli, ScriptsHaveBounds) {
    // Endless input without a newline ends at once, at the overlong line.
    auto start = std::chrono::steady_clock::now();
    Result r = run({"run", "/dev/zero"});
    // /dev/zero never ends and holds no newline. A reader that collected the whole line before
    // checking its length would not finish, so the time limit is part of the test.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "/dev/zero:1: error: a line may hold at most 1048576 bytes, this one has more\n");

    // The overlong line is the second one, which shows that the length is counted for each line
    // and that the message names the right one. The valid first line still prints nothing.
    r = run({"run", "-"}, "GetZoom\n" + std::string(kMaxLineBytes + 2, ' '));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("<stdin>:2: error: a line may hold at most"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");

    // A script too large to hold is refused before it is read.
    const std::string huge = path("huge.calls");
    std::ofstream(huge).close();
    // resize_file only sets the length, so the file holds no written data and takes next to no
    // time or disk space, though it is one byte over the limit.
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
        // The surrounding block closes the stream before the tool runs, so that the last buffered
        // lines are in the file.
        std::ofstream big(path("big.calls"));
        for (size_t written = 0; written < size; written += 25) big << "SetColor 1\nLine 0 0 9 9\n";
    }
    r = run({"run", path("big.calls")});
    EXPECT_EQ(r.status, 0) << r.err;
    struct rusage usage;
    // RUSAGE_CHILDREN gives the largest peak of any child waited for so far, including those of
    // earlier tests in this process. Linux counts ru_maxrss in KiB, hence the factor 1024. The
    // limit is 16 MiB of script plus 32 MiB for everything else.
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(size_t(usage.ru_maxrss) * 1024, size + (size_t(32) << 20));
}

TEST_F(Cli, LongestOutputNameStillWorks) {
    // 251 characters and ".png" make 255, the most a file name may have on Linux. A temporary name
    // made by adding to the output's own name would be too long.
    const std::string name = std::string(251, 'p') + ".png";  // NAME_MAX
    Result r = run({"run", script(kPicture), "--png", path(name)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(files(), (std::set<std::string>{"s.calls", name}));
}


// ---- warnings ----------------------------------------------------------------

// '@' stands for the script's path.
std::string withPath(std::string text, const std::string& path) {
    // The search starts again from the beginning after each replacement, so the path must not
    // contain '@' itself, or the loop would not end.
    for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, path);
    return text;
}

TEST_F(Cli, WarningsNameTheLineAndTheRunStillSucceeds) {
    const std::string noClip = "draws, but no clip window was set: the window is still the single point (0, 0) "
                               "(SetClipWindow sets it)\n";
    struct Case {
        std::string script;
        std::string warnings;
    } cases[] = {
        {kPicture, ""},
        {"Open 1\nLine 0 0 9 9\nLine 0 0 9 9\nSetClipWindow 5 5 1 1\nFillRect 0 0 9 9\n"
         "SetClipWindow 0 0 639 399\nRestoreState\nDrawGrid 8\n",
         "@:2: warning: Line " + noClip +
             "@:5: warning: FillRect draws in an empty clip window (5, 5)-(1, 1): x1 is above x2 or y1 above y2\n"
             "@:8: warning: DrawGrid " + noClip},
        {"SetColor 15\nSetColor 16\nSetColor 0x0105\n",
         "@:2: warning: SetColor 16 changes nothing: colour indices are 0 to 15 (the low byte counts)\n"
         "@:3: warning: SetColor 261: only the low byte counts, so this is index 5\n"},
        {"Open 1\nSetClipWindow 0 0 639 399\nDrawDotList 2 [1 1, 2 2]\nDrawDotList 3 [1 1, 2 2]\n",
         "@:4: warning: DrawDotList: count 3 is more than the 2 points in the list; the driver reads past its end\n"},
        {"Open 4\nSetClipWindow 0 0 639 399\nSetZoom 2\nTextAt 9 \"a\" 0 9\nGlyphStringAt \"a\" 0 9\n"
         "StrokeStringAt \"a\" 0 9 1\nSetZoom 1\nTextBy 9 \"a\" 0 0\nSetZoom 2\nGlyphStringBy \"a\" 0 0\n",
         "@:4: warning: TextAt draws nothing at zoom 2: the bitmap font is drawn only at zoom 1 (the pen still "
         "moves)\n"
         "@:10: warning: GlyphStringBy draws nothing at zoom 2: the bitmap font is drawn only at zoom 1 (the pen "
         "still moves)\n"},
        {"Open 1\nSetClipWindow 0 0 639 399\nDrawBitmap bytes(FF FF) 2 1 0 0 0 0 0\n"
         "DrawBitmap bytes(FF) 2 1 0 0 0 0 0\nDrawBitmap bytes(FF FF FF) 2 1 0 0 15 1 1\n",
         "@:4: warning: DrawBitmap: rows 2 and rowBytes 1 need 2 bytes of image, the literal gives 1; the driver "
         "reads past its end\n"
         "@:5: warning: DrawBitmap: lastRow 1 and lastColumn 15 need 4 bytes of image, the literal gives 3; the "
         "driver reads past its end\n"},
        {"SaveRect 0 0 7 7\nReadRows 0 1\nOpen 1\nSetClipWindow 0 0 639 399\nSaveRect 0 0 7 7\n"
         "Close\nWideLine 0 0 100 0 9 1\nWideLine 0 0 100 50 9 0\nWideLine 0 0 100 50 9 1\n",
         "@:1: warning: SaveRect needs the ScratchBuffer, and there is none yet (Open or AllocateBuffers makes it)\n"
         "@:9: warning: WideLine needs the ScratchBuffer, and there is none since the buffers were released (Open "
         "or AllocateBuffers makes it)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const std::string s = script(c.script);
        // Removes the banks of the case before, so that finding the file afterwards shows this run
        // wrote it.
        fs::remove(path("b.banks"));
        Result r = run({"run", s, "--banks", path("b.banks")});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, withPath(c.warnings, s));
        EXPECT_TRUE(fs::exists(path("b.banks")));
    }
}

// A SetZoom warned about is one the driver ignores, and only such: the
// GetZoom after each tells.
TEST_F(Cli, WarnedZoomsAreTheOnesTheDriverIgnores) {
    const std::string text =
        "SetZoom 2\nGetZoom\n"
        "Open 4\nSetZoom 4\nGetZoom\nSetZoom 5\nGetZoom\nSetZoom 0\nGetZoom\nSetZoom 3\nGetZoom\n"
        "Open 8\nSetZoom 8\nGetZoom\n"  // the table of zoom limit 4 stays
        "Close\nOpen 1\nSetZoom 2\nGetZoom\n"
        "ReleaseBuffers\nAllocateBuffers 60\nSetZoom 100\nGetZoom\nSetZoom 61\nGetZoom\n"
        "SaveState\nSetZoom 1\nGetZoom\nRestoreState\nGetZoom\nReleaseBuffers\nSetZoom 61\nGetZoom\n";
    const std::string s = script(text);
    Result r = run({"run", s});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream out(r.out), lines(text);
    // factor holds the value of a SetZoom whose effect has not been checked yet, and -1 when there
    // is none. setAt is the script line of that call, where its warning is expected.
    int line = 0, zooms = 0, factor = -1, setAt = 0;
    for (std::string call; std::getline(lines, call);) {
        ++line;
        if (call.starts_with("SetZoom ")) {
            factor = std::stoi(call.substr(8));
            setAt = line;
        }
        if (call != "GetZoom") continue;
        std::string result;
        // Reads the output in step with the script. Calls such as Open print result lines too, so
        // lines are skipped until the next one from GetZoom; running out of output ends the test.
        do ASSERT_TRUE(std::getline(out, result));
        while (!result.starts_with("GetZoom"));
        // A GetZoom that follows RestoreState has no new SetZoom before it. Its output line must
        // still be read to keep the two streams in step, but there is nothing to judge.
        if (factor < 0) continue;
        // The number after '=' is hexadecimal, with a 0x prefix that stoi accepts in base 16.
        // After SetZoom 5 beyond a limit of 4, the zoom read back is not 5, so the call counts as
        // ignored and a warning must exist; an accepted value must have none.
        const bool ignored = std::stoi(result.substr(result.find('=') + 1), nullptr, 16) != factor;
        const std::string warning = s + ":" + std::to_string(setAt) + ": warning: SetZoom ";
        EXPECT_EQ(r.err.find(warning) != std::string::npos, ignored) << "SetZoom " << factor << " at line " << setAt;
        factor = -1;
        ++zooms;
    }
    // Eleven SetZoom calls in the script are followed by a GetZoom. The count guards against a
    // loop that passes because it compared nothing, and it has to be changed along with the
    // script.
    EXPECT_EQ(zooms, 11);
    EXPECT_NE(r.err.find(":6: warning: SetZoom 5 is ignored: it is beyond the zoom limit 4 that Open allowed\n"),
              std::string::npos) << r.err;
    EXPECT_NE(r.err.find(":17: warning: SetZoom 2 is ignored: Open was given zoom limit 1, which allows no zooming\n"),
              std::string::npos) << r.err;
}

TEST_F(Cli, WarningsCanBeSilencedOrMadeErrors) {
    const std::string s = script("Open 1\nLine 0 0 9 9\nSetColor 99\n");
    Result r = run({"run", s, "--no-warnings", "--png", path("p.png")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::exists(path("p.png")));

    // The first warning stops the run before anything is called.
    r = run({"run", s, "--werror", "--png", path("q.png")});
    // A warning made an error gives status 1, while a script that does not parse gives 2.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, s + ":2: warning: Line draws, but no clip window was set: the window is still the single point "
                         "(0, 0) (SetClipWindow sets it)\n");
    EXPECT_EQ(r.out, "") << "Open was not called";
    EXPECT_FALSE(fs::exists(path("q.png")));

    // Lines past the stop line are not run, and not warned about.
    r = run({"run", s, "--werror", "--stop-at", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
}

// ---- trace and stop-at ------------------------------------------------------------

TEST_F(Cli, TraceShowsEachLineAndTheStateAfterIt) {
    const std::string s = script("Open 4   # open\r\nSetClipWindow 10 20 629 389\n\nSetOrigin 3 4\nSetColor 4\n"
                                 "MoveTo 5 6\nSetZoom 2\nGetZoom\nSetXorMode\nSetHighlightMode\nLine 20 30 100 100\n");
    const Result plain = run({"run", s});
    ASSERT_EQ(plain.status, 0) << plain.err;
    // The result line of Open contains a segment that is not fixed, so it is taken from a plain
    // run instead of being written out here.
    const std::string opened = plain.out.substr(0, plain.out.find('\n') + 1);
    const std::string state = "clip 10,20..629,389  origin 3,4  zoom ";
    const std::string trace =
        "1: Open 4   # open\n" + opened +
        "    pen 0,0  clip 0,0..0,0  origin 0,0  zoom 1  colour code 15 (pixel 3)  mode OR\n"
        "2: SetClipWindow 10 20 629 389\n"
        "    pen 0,0  clip 10,20..629,389  origin 0,0  zoom 1  colour code 15 (pixel 3)  mode OR\n"
        "4: SetOrigin 3 4\n"
        "    pen 0,0  " + state + "1  colour code 15 (pixel 3)  mode OR\n"
        "5: SetColor 4\n"
        "    pen 0,0  " + state + "1  colour code 4 (pixel 2)  mode OR\n"
        "6: MoveTo 5 6\n"
        "    pen 5,6  " + state + "1  colour code 4 (pixel 2)  mode OR\n"
        "7: SetZoom 2\n"
        "    pen 5,6  " + state + "2  colour code 4 (pixel 2)  mode OR\n"
        "8: GetZoom\n"
        "GetZoom -> AX=0x0002\n"
        "    pen 5,6  " + state + "2  colour code 4 (pixel 2)  mode OR\n"
        "9: SetXorMode\n"
        "    pen 5,6  " + state + "2  colour code 4 (pixel 2)  mode XOR\n"
        "10: SetHighlightMode\n"
        "    pen 5,6  " + state + "2  colour code 4 (pixel 3)  mode highlight\n"
        "11: Line 20 30 100 100\n"
        "    pen 100,100  " + state + "2  colour code 4 (pixel 3)  mode highlight\n";
    Result r = run({"run", s, "--trace"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, trace);

    r = run({"run", s, "--trace", "--stop-at", "6"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, trace.substr(0, trace.find("7: SetZoom")));
}

TEST_F(Cli, StopAtWritesTheScreenOfThatLine) {
    const std::string whole = std::string(kPicture) + "FillRect 0 0 639 399\n";
    const std::string upTo = kPicture;  // six lines
    ASSERT_EQ(run({"run", script(upTo, "part.calls"), "--banks", path("part.banks")}).status, 0);
    // This script has the default name s.calls, which the loop below runs again; the shorter one
    // was given another name so as not to be overwritten.
    ASSERT_EQ(run({"run", script(whole), "--banks", path("whole.banks")}).status, 0);
    // Makes sure that the seventh line changes the screen. If it did not, the comparisons below
    // could not tell where the run stopped.
    ASSERT_NE(readFile(path("part.banks")), readFile(path("whole.banks")));
    struct Case {
        std::string stopAt, same;
    } cases[] = {{"6", "part.banks"}, {"7", "whole.banks"}, {"1000", "whole.banks"}};
    for (const Case& c : cases) {
        Result r = run({"run", path("s.calls"), "--stop-at", c.stopAt, "--banks", path("b.banks")});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(readFile(path("b.banks")) == readFile(path(c.same))) << "--stop-at " << c.stopAt;
    }
}

// ---- png and diff --------------------------------------------------------------------

TEST_F(Cli, PngCommandDrawsABankDumpAsRunDoes) {
    const std::string palette = "102030,405060,708090,a0b0c0";
    const Palette colours{{{0x10, 0x20, 0x30}, {0x40, 0x50, 0x60}, {0x70, 0x80, 0x90}, {0xA0, 0xB0, 0xC0}}};
    Result r = run({"run", script(kPicture), "--banks", path("b.banks"), "--png", path("run.png"), "--scale", "3",
                    "--palette", palette});
    ASSERT_EQ(r.status, 0) << r.err;
    r = run({"png", path("b.banks"), path("dump.png"), "--scale=3", "--palette", palette});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(readFile(path("dump.png")) == readFile(path("run.png")));

    // Each pixel is a 3 by 3 square of its own colour.
    Picture p = readPng(path("dump.png"));
    // 640 * 3 is 1920 and 400 * 3 is 1200. The sizes are asserted because the pixel loop below
    // reads at() without a bounds check.
    ASSERT_EQ(p.width, 1920u);
    ASSERT_EQ(p.height, 1200u);
    struct Pixel {
        int x, y, value;
    } pixels[] = {{0, 0, 3}, {639, 0, 3}, {0, 1, 0}, {3, 399, 1}, {4, 399, 0}, {320, 200, 0}};
    // k counts through the nine pixels of a square: k % 3 is the column and k / 3 the row, so k =
    // 5 is column 2 of row 1. The chosen points sit on both sides of the lines' edges, where a
    // wrong scaling would mix two colours.
    for (const Pixel& px : pixels)
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(p.at(3 * px.x + k % 3, 3 * px.y + k / 3), colours[size_t(px.value)]) << px.x << "," << px.y;

    // Standard input to standard output.
    r = run({"png", "-", "-", "--scale", "3", "--palette", palette}, readFile(path("b.banks")));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == readFile(path("run.png")));
}

TEST_F(Cli, DiffCountsAndMarksTheDifferingPixels) {
    // Against kPicture: pixels 0 to 3 of row 399 are value 1; here 2 to 5 are value 3.
    const std::string a = script(kPicture, "a.calls");
    const std::string b = script("Open 1\nSetClipWindow 0 0 639 399\nSetColor 6\nLine 0 0 639 0\nLine 2 399 5 399\n",
                                 "b.calls");
    const std::string bad = script("Open 1\nLine 0 0\n", "bad.calls");
    ASSERT_EQ(run({"run", a, "--banks", path("a.banks")}).status, 0);
    std::string hidden = readFile(path("a.banks"));
    // Bank 0's 100 rows of 160 bytes fill offsets 0 to 15999, so offset 16000 is the first byte
    // that belongs to no pixel. The screens stay equal while the dumps differ in one byte.
    hidden[16000] = '\x01';  // after bank 0's rows
    std::ofstream(path("hidden.banks"), std::ios::binary) << hidden;
    struct Case {
        std::string a, b;
        int status;
        std::string says;
    } cases[] = {
        {path("a.banks"), a, 0, "the screens are equal\n"},
        {a, b, 1, "6 pixels differ, within x 0 to 5 and y 399 to 399\n"},
        {path("a.banks"), b, 1, "6 pixels differ, within x 0 to 5 and y 399 to 399\n"},
        {path("a.banks"), path("hidden.banks"), 1, "no pixel differs, but 1 bank byte that holds no pixel differs\n"},
        {a, bad, 2, ""},
    };
    // A script and a bank dump can stand on either side. The six pixels between a and b are 0 and
    // 1, drawn only in a, 2 and 3, drawn in both with different values, and 4 and 5, drawn only in
    // b. Status 0 means equal, 1 different and 2 that one side could not be used.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " " + c.b);
        Result r = run({"diff", c.a, c.b});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, c.says);
        if (c.status == 2) {
            EXPECT_NE(r.err.find(bad + ":2:"), std::string::npos) << r.err;
        }
    }

    Result r = run({"diff", a, b, "--png", path("d.png")});
    EXPECT_EQ(r.status, 1);
    Picture p = readPng(path("d.png"));
    ASSERT_EQ(p.width, 640u);
    // Pixels 0 and 5 are the ends of the differing range and 6 is the first one past it. Equal
    // pixels have two marks: pixel 6 has value 0 in both screens, while (10, 0) has value 3 in
    // both.
    EXPECT_EQ(p.at(0, 399), kMarkPalette[kMarkDiffers]);
    EXPECT_EQ(p.at(5, 399), kMarkPalette[kMarkDiffers]);
    EXPECT_EQ(p.at(6, 399), kMarkPalette[kMarkSame0]);
    EXPECT_EQ(p.at(10, 0), kMarkPalette[kMarkSame]);
}

// ---- the program's texts ---------------------------------------------------------------

// docs/ncr640.1 is what the program writes, and the README's synopsis names
// every command and option the program has, its table every option of run.
TEST_F(Cli, ManPageAndReadmeFollowTheProgram) {
    Result r = run({"--man"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(readFile(fs::path(NCR640_SOURCE_DIR) / "docs" / "ncr640.1") == r.out)
        << "docs/ncr640.1 is not what the program writes: build/ncr640 --man > docs/ncr640.1";
    EXPECT_NE(r.out.find(".TH NCR640 1 \"\" \"ncr640 " NCR640_VERSION_STRING "\""), std::string::npos);

    const std::string readme = readFile(fs::path(NCR640_SOURCE_DIR) / "README.md");
    const size_t from = readme.find("## Command line\n"), to = readme.find("## Script format\n");
    // A missing first heading gives npos and fails here, before substr could throw on it.
    ASSERT_LT(from, to);
    const std::string section = readme.substr(from, to - from);
    // The inner find gives the opening fence of the first code block, and the outer one, started 3
    // characters later, its closing fence. The synopsis is thus all text up to the end of that
    // block.
    const std::string synopsis = section.substr(0, section.find("```", section.find("```") + 3));
    for (const ncr::host::cli::Command& c : ncr::host::cli::commands()) {
        // The newline in front makes the command start a line of the synopsis, so a mention in the
        // middle of a sentence does not count.
        EXPECT_NE(synopsis.find("\nncr640 " + std::string(c.name)), std::string::npos) << c.name;
        for (const ncr::host::cli::Option& o : c.options) {
            EXPECT_NE(synopsis.find(std::string(o.name)), std::string::npos) << c.name << " " << o.name;
            if (c.name == "run") {
                // The table is searched in the whole section because it lies outside the synopsis
                // block. A row has to open with the option in backquotes; a mention in another
                // cell is not enough.
                EXPECT_NE(section.find("| `" + std::string(o.name)), std::string::npos) << "no table row: " << o.name;
            }
        }
    }
    // These options belong to the program rather than to a command, so the loop above does not see
    // them.
    for (const ncr::host::cli::Option& o : ncr::host::cli::programOptions())
        EXPECT_NE(synopsis.find(std::string(o.name)), std::string::npos) << o.name;
}

}  // namespace
