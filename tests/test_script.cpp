// The call script parser and runner.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "frame/operation_table.h"
#include "host/host.h"
#include "host/native_image.h"
#include "host/operations.h"
#include "host/script.h"

namespace {

using namespace ncr::host;
using Bytes = std::vector<uint8_t>;
using namespace std::string_literals;

// The fixed name "t.calls" is what the message checks below expect in front of line and column, so
// changing it here breaks those strings. An error leaves this helper as a ScriptError.
std::vector<ScriptCall> parse(std::string_view text) { return parseScript(text, "t.calls"); }

// The error a script gives, or "" when it parses.
std::string errorOf(std::string_view text) {
    // Only ScriptError is turned into text. Any other exception passes through and fails the
    // calling test, so a test that merely asks for a non-empty string still insists on the right
    // kind of error.
    try {
        parse(text);
    } catch (const ScriptError& e) {
        return e.what();
    }
    return "";
}

TEST(ScriptCatalog, LookupIsExactAndCaseSensitive) {
    ASSERT_NE(findOperation("ReadRows"), nullptr);
    EXPECT_EQ(findOperation("ReadRows")->slot, 51);
    // The addresses are compared, not the contents: findOperation hands out a pointer into the
    // table that operations() returns. Later tests rely on this when they identify a parsed call
    // by its operation pointer.
    EXPECT_EQ(findOperation("Open"), &operations()[0]);
    EXPECT_EQ(slotOf("ReadRows"), 51);
    for (const char* name : {"line", "LINE", "Line ", "", "LinkEntry"}) {
        EXPECT_EQ(findOperation(name), nullptr) << name;
        EXPECT_THROW(slotOf(name), std::invalid_argument) << name;
    }
}

TEST(ScriptCatalog, HostSuppliedOutputsAreNotWritten) {
    // The arity counts only what a script writes. Open takes its zoom limit, while the status and
    // scratch segment it reports are cells the host provides; ReadRows takes y and count but not
    // the record it fills; DrawBitmap takes one literal and seven words.
    struct Case {
        const char* name;
        int arity;
    } cases[] = {{"Open", 1}, {"AllocateBuffers", 1}, {"GetScreenExtent", 0},
                 {"ReadRows", 2}, {"DrawBitmap", 8}, {"TextAt", 4}};
    for (const Case& c : cases) EXPECT_EQ(findOperation(c.name)->scriptArity(), c.arity) << c.name;
}

TEST(ScriptParse, WordArguments) {
    // Accepted numbers run from -32768 to 65535 and are stored as 16 bits, so negative values
    // wrap: -0x10 becomes 0x10000 - 0x10 = 0xFFF0, and -1 gives the same word as 65535. The column
    // is an int so that -1 can mark an error without clashing with any word.
    struct Case {
        const char* text;
        int word;  // -1: a script error
    } cases[] = {
        {"0", 0},           {"640", 640},       {"65535", 0xFFFF},   {"-1", 0xFFFF},
        {"-32768", 0x8000}, {"0x1F", 0x1F},     {"0XfF", 0xFF},      {"-0x10", 0xFFF0},
        {"007", 7},         {"0xFFFF", 0xFFFF}, {"-0", 0},           {"65536", -1},
        {"-32769", -1},     {"0x10000", -1},    {"0x", -1},          {"1x", -1},
        {"--1", -1},        {"+1", -1},         {"1.5", -1},         {"0x1G", -1},
        {"99999999999999999999999", -1},        {"\"1\"", -1},       {"bytes(01)", -1},
    };
    for (const Case& c : cases) {
        std::string line = std::string("SetColor ") + c.text;
        if (c.word < 0) {
            EXPECT_NE(errorOf(line), "") << c.text;
            continue;
        }
        auto calls = parse(line);
        // This has to be an ASSERT, because the next line indexes the first call.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(std::get<uint16_t>(calls[0].args.at(0)), c.word) << c.text;
    }
}

TEST(ScriptParse, LiteralsBecomeTheBytesTheHostPlaces) {
    // The form depends on the parameter as well as on the literal. A quoted counted string gets a
    // length byte in front, quoted text gets a zero byte behind, and bytes(...) gets neither. Dot
    // lists become little-endian words, x before y: "-1 0x10" gives FF FF 10 00. A \x00 inside
    // quoted text is kept as data and the closing zero still follows it.
    struct Case {
        const char* line;
        size_t arg;  // index of the literal among the script arguments
        Bytes bytes;
    } cases[] = {
        {R"(GlyphStringAt "AB" 0 0)", 0, {2, 'A', 'B'}},
        {R"(GlyphStringAt "" 0 0)", 0, {0}},
        {R"(GlyphStringAt bytes(00 FF) 0 0)", 0, {0x00, 0xFF}},
        {R"(StrokeStringBy bytes(0141) 0 0 1)", 0, {0x01, 0x41}},
        {R"(TextAt 5 "AB" 0 0)", 1, {'A', 'B', 0}},
        {R"(TextBy 5 bytes(41 42) 0 0)", 1, {'A', 'B'}},
        {R"(ScaledTextAt 5 "a#b" 0 0 1)", 1, {'a', '#', 'b', 0}},
        {R"(TextAt 5 "\\\"\x41\x00\xff" 0 0)", 1, {'\\', '"', 'A', 0, 0xFF, 0}},
        {R"(TextAt 5 "	tab é" 0 0)", 1, {'\t', 't', 'a', 'b', ' ', 0xC3, 0xA9, 0}},
        {R"(DrawDotList 2 [1 2, -1 0x10])", 1, {1, 0, 2, 0, 0xFF, 0xFF, 0x10, 0}},
        {R"(DrawDotList 1 [ 3   4 ])", 1, {3, 0, 4, 0}},
        {R"(DrawDotList 2 [1 2,3 4])", 1, {1, 0, 2, 0, 3, 0, 4, 0}},
        {R"(DrawBitmap bytes( C0 ff  03 ) 1 1 0 0 0 0 0)", 0, {0xC0, 0xFF, 0x03}},
        {R"(DrawBitmap bytes() 1 1 0 0 0 0 0)", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto calls = parse(c.line);
        ASSERT_EQ(calls.size(), 1u);
        // std::get throws when the argument was stored as a word, so this line checks the kind of
        // the argument as well as its bytes.
        EXPECT_EQ(std::get<Bytes>(calls[0].args.at(c.arg)), c.bytes);
    }
}

TEST(ScriptParse, CountedStringHoldsAt255Characters) {
    std::string longest(255, 'x');
    auto calls = parse("GlyphStringAt \"" + longest + "\" 0 0");
    const Bytes& bytes = std::get<Bytes>(calls[0].args[0]);
    // The length sits in a single byte, which is why 255 is the most a quoted string can hold: one
    // length byte plus 255 characters makes 256 bytes.
    ASSERT_EQ(bytes.size(), 256u);
    EXPECT_EQ(bytes[0], 255);
    // Escapes count as the one byte they stand for.
    EXPECT_EQ(errorOf("GlyphStringAt \"" + std::string(254, 'x') + "\\x00\" 0 0"), "");
    EXPECT_NE(errorOf("GlyphStringAt \"" + longest + "x\" 0 0").find("255"), std::string::npos);
    // Text has no length byte, and bytes(...) is taken as written.
    EXPECT_EQ(errorOf("TextAt 0 \"" + std::string(300, 'x') + "\" 0 0"), "");
    // Two hex digits make one byte, so 600 digits are 300 bytes, more than a quoted counted string
    // may have. They pass because no length byte is derived from them.
    EXPECT_EQ(errorOf("GlyphStringAt bytes(" + std::string(600, 'F') + ") 0 0"), "");
}

// Lines are read by masks of whole lines and by names compared many bytes
// at a time where the text goes on far enough, by plainer readers near its
// end: a line means the same, or is refused with the same words, either way.
TEST(ScriptParse, ALineReadsTheSameWithMoreTextAfterIt) {
    const char* lines[] = {
        "Line 0 1 639 399",      "Line -32768 -1 65535 00007",   "Line 1 2 3 99999",     "Line 1 2 3 65536",
        "Line 1 2 3 -32769",     "Line 1 2 3 -",                 "Line 1 2 3 4-",        "Line 1 2 3 1-2",
        "Line 1 2 3 0x10",       "Line 1 2 3",                   "Line 1 2 3 4 5",       "  Line\t1  2\t3 4  ",
        "SetColor 6#comment",    "SetColor 6 # comment",         "Setcolor 6",           "SetColorX 6",
        "GetColor",              "GetScratchBuffer 1",           "ReadRows 396 10",      "SetHighlightMode",
        "TextAt 5 \"AB\" 0 0",   "GlyphStringAt bytes(41) 1 2",  "DrawDotList 2 [1 2, 3 4]", "Line a 2 3 4",
        "Line 1 2 3 +4",         "NullOperation 1 2 3",          "# only a comment",     "",
    };
    // Flattens a parse into one string that can be compared: each call as name@line with its
    // words, a literal only by its size, or the error message. parse finishes before the loop
    // writes anything, so a failed script gives a string that begins with "error" and holds no
    // calls; the comparison further down depends on that.
    auto outcome = [](const std::string& text) {
        std::ostringstream s;
        try {
            for (const ScriptCall& c : parse(text)) {
                s << c.operation->name << '@' << c.line;
                for (const ScriptArg& a : c.args) {
                    if (const uint16_t* w = std::get_if<uint16_t>(&a)) s << ' ' << *w;
                    else s << " [" << std::get<Bytes>(a).size() << " bytes]";
                }
                s << ';';
            }
        } catch (const ScriptError& e) {
            s << "error: " << e.what();
        }
        return s.str();
    };
    // A comment line adds 68 bytes of text but no call, so the outcome must not change. It only
    // moves the tested line away from the end of the input.
    const std::string after = "\n# " + std::string(64, '-') + "\n";
    for (const char* line : lines) {
        for (const char* ending : {"", "\r"}) {
            SCOPED_TRACE(std::string(line) + ending);
            const std::string alone = outcome(std::string(line) + ending);
            EXPECT_EQ(outcome(std::string(line) + ending + after), alone);
            EXPECT_EQ(outcome(std::string(line) + ending + "\n" + line + after),
                      alone.find("error") == 0 ? alone : outcome(std::string(line) + ending + "\n" + line));
        }
    }
}

TEST(ScriptParse, ArgumentsInDeclaredOrder) {
    auto calls = parse("DrawBitmap bytes(AA) 1 2 3 4 5 6 7\nReadRows 396 10\nOpen 4");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].operation->name, "DrawBitmap");
    EXPECT_EQ(std::get<Bytes>(calls[0].args[0]), Bytes{0xAA});
    // The literal is argument 0, so the numbers 1 to 7 in the script equal their own index, and a
    // swapped or shifted argument shows up at once.
    for (uint16_t i = 1; i <= 7; ++i) EXPECT_EQ(std::get<uint16_t>(calls[0].args[i]), i);
    EXPECT_EQ(calls[1].args, (std::vector<ScriptArg>{uint16_t(396), uint16_t(10)}));
    EXPECT_EQ(calls[2].args, (std::vector<ScriptArg>{uint16_t(4)}));
}

TEST(ScriptParse, LinesCommentsAndBlanks) {
    const char* script =
        "# a picture\n"
        "\n"
        "   \t  \n"
        "\tOpen 4   # zoom limit\r\n"
        "SetColor\t6#comment right after a token\n"
        "TextAt 0 \"#1\" 10 20 # the first # is text\n"
        "GetColor";  // no newline at the end
    auto calls = parse(script);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].line, 4);
    EXPECT_EQ(calls[1].line, 5);
    EXPECT_EQ(std::get<uint16_t>(calls[1].args[0]), 6);
    EXPECT_EQ(calls[2].line, 6);
    EXPECT_EQ(std::get<Bytes>(calls[2].args[1]), (Bytes{'#', '1', 0}));
    EXPECT_EQ(calls[3].line, 7);
    EXPECT_EQ(calls[3].operation->slot, 7);
    EXPECT_TRUE(parse("").empty());
    EXPECT_TRUE(parse("\n\n# only comments\n").empty());
}

TEST(ScriptParse, ErrorsNameFileLineAndProblem) {
    struct Case {
        const char* script;
        int line, column;
        const char* says;
    } cases[] = {
        {"Open 4\nFrobnicate 1", 2, 1, "unknown operation 'Frobnicate'"},
        {"line 0 0 1 1", 1, 1, "unknown operation 'line'; did you mean Line?"},
        {"\"Line\" 0 0 1 1", 1, 1, "operation name"},
        {"# c\n\nLine 0 0 1", 3, 11, "Line takes 4 arguments (x1 y1 x2 y2), got 3"},
        {"GetColor 1", 1, 10, "GetColor takes no arguments, got 1"},
        {"SetColor", 1, 9, "SetColor takes 1 argument (index), got 0"},
        {"Open", 1, 5, "Open takes 1 argument (zoomLimit), got 0"},
        {"GetScreenExtent 0 0", 1, 17, "takes no arguments"},
        {"ReadRows 1 2 3", 1, 14, "takes 2 arguments (y count)"},
        {"Line 0 0 70000 1", 1, 10, "Line: x2: 70000 is out of range"},
        {"Line 0 zero 1 1", 1, 8, "Line: y1: 'zero' is not an integer"},
        {"Line \"a\" 0 1 1", 1, 6, "Line: x1: expected an integer, got a \"...\" literal"},
        {"MoveTo [1 2] 0", 1, 8, "MoveTo: x: expected an integer"},
        {"TextAt 0 7 0 0", 1, 10, "TextAt: text: expected a \"...\" or bytes(...) literal, got '7'"},
        {"TextAt 0 [1 2] 0 0", 1, 10, "TextAt: text: expected"},
        {"DrawDotList 1 \"ab\"", 1, 15, "DrawDotList: list: expected a [x y, ...] dot list"},
        {"DrawDotList 1 bytes(00)", 1, 15, "expected a [x y, ...] dot list"},
        {"DrawBitmap \"x\" 1 1 0 0 0 0 0", 1, 12, "DrawBitmap: image: expected a bytes(...) literal"},
        {"TextAt 0 \"abc 0 0", 1, 10, "unterminated \"...\" literal"},
        {"TextAt 0 \"abc\\", 1, 10, "unterminated"},
        {"TextAt 0 \"a\\n\" 0 0", 1, 12, "unknown escape '\\n'"},
        {"TextAt 0 \"\\x4\" 0 0", 1, 11, "\\x needs two hex digits"},
        {"TextAt 0 \"a\"b 0 0", 1, 13, "a blank must follow the literal"},
        {"TextAt 0 bytes(41 00", 1, 10, "unterminated bytes(...)"},
        {"TextAt 0 bytes(4 1) 0 0", 1, 16, "two hex digits per byte"},
        {"TextAt 0 bytes(414) 0 0", 1, 18, "two hex digits per byte"},
        {"TextAt 0 bytes(GG) 0 0", 1, 16, "two hex digits per byte"},
        {"TextAt 0 bytes(41)) 0 0", 1, 19, "a blank must follow"},
        {"DrawDotList 1 []", 1, 15, "empty dot list"},
        {"DrawDotList 1 [1]", 1, 17, "two numbers"},
        {"DrawDotList 1 [1 2 3]", 1, 20, "separate points with ','"},
        {"DrawDotList 1 [1 2,]", 1, 20, "two numbers"},
        {"DrawDotList 1 [1 2, 3 4", 1, 15, "unterminated [...] dot list"},
        {"DrawDotList 1 [1 x]", 1, 18, "'x' is not an integer"},
        {"DrawDotList 1 [1 99999]", 1, 18, "99999 is out of range"},
        {"DrawDotList 1 [1 2 # 3 4]", 1, 20, "separate points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        try {
            parse(c.script);
            // Reached only when the script parsed. Without it, a bad script that was wrongly
            // accepted would pass in silence.
            ADD_FAILURE() << "parsed";
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.line, c.line);
            EXPECT_EQ(e.column, c.column);
            EXPECT_EQ(e.file, "t.calls");
            std::string prefix = "t.calls:" + std::to_string(c.line) + ":" + std::to_string(c.column) + ": error: ";
            // rfind with start position 0 can match only at the front, so this tests that the
            // message begins with the prefix.
            EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
            // The problem field is searched instead of the whole message, so a match cannot come
            // from the echoed script line.
            EXPECT_NE(e.problem.find(c.says), std::string::npos) << e.what();
        }
    }
}

TEST(ScriptParse, MessagesShowGarbageReadably) {
    std::string garbage = "\x01\xFF" + std::string(500, 'z');
    std::string message = errorOf(garbage);
    EXPECT_NE(message.find("'\\x01\\xFFzzz"), std::string::npos) << message;
    // The first line must stay short although the unknown name has over 500 bytes, so the name is
    // cut as well. If the message had no newline, find would return npos and the check would fail,
    // so it also requires that the script line is shown below.
    EXPECT_LT(message.find('\n'), 120u);
    EXPECT_LT(message.size(), 300u) << "the line shown is cut";
}

// The line under the message, with the caret under the bad byte: tabs stay
// tabs, a UTF-8 character is one column, other bytes are escaped, and a long
// line is cut around the caret.
TEST(ScriptParse, MessagesShowTheLineWithACaret) {
    const std::string far(200, ' ');
    // The caret is placed by what is displayed, not by byte count. In the third script 18
    // positions come before y: 11 up to and including h, one for the two-byte character, four for
    // the escape \x01, then the quote and the blank. In the last one the 200 blanks are cut to 60
    // behind "...", which puts the caret after 63 positions.
    struct Case {
        std::string script;
        std::string shown;  // what follows the first line of the message
    } cases[] = {
        {"Line 0 0 1", "    1 | Line 0 0 1\n      |           ^"},
        {"GetZoom\n\tLine\t0 zero 1 1", "    2 | \tLine\t0 zero 1 1\n      | \t    \t  ^"},
        {"TextAt 0 \"h\xC3\xA9\x01\" y 0", "    1 | TextAt 0 \"h\xC3\xA9\\x01\" y 0\n      | " + std::string(18, ' ') + "^"},
        {"Line 0 0 1 1" + far + "2", "    1 | ..." + std::string(60, ' ') + "2\n      | " + std::string(63, ' ') + "^"},
    };
    for (const Case& c : cases) {
        std::string message = errorOf(c.script);
        EXPECT_EQ(message.substr(message.find('\n') + 1), c.shown) << message;
    }
}

TEST(ScriptParse, HintsForCommonSlips) {
    // An empty expectation means the script must parse: commas between points are proper syntax,
    // so the hint about commas must not turn them into an error. The newline after 'Frobnicate'
    // proves that no suggestion is added when no name is close.
    struct Case {
        const char* script;
        const char* says;
    } cases[] = {
        {"Line 0, 0, 9, 9", "t.calls:1:6: error: Line: x1: '0,' is not an integer (separate arguments with "
                            "blanks, not commas)"},
        {"Line 0,0,9,9", "t.calls:1:13: error: Line takes 4 arguments (x1 y1 x2 y2), got 1 (separate "
                         "arguments with blanks, not commas)"},
        {"TextAt 0, \"a\" 0 0", "'0,' is not an integer (separate arguments with blanks, not commas)"},
        {"DrawDotList 2 [1 2, 3 4]", ""},
        {"Elipse 1 1 1 1 1", "t.calls:1:1: error: unknown operation 'Elipse'; did you mean Ellipse?"},
        {"Text 0 \"a\" 0 0", "unknown operation 'Text'; did you mean TextAt or TextBy?"},
        {"Frobnicate", "unknown operation 'Frobnicate'\n"},
    };
    for (const Case& c : cases) {
        std::string message = errorOf(c.script);
        // An empty string is found in any message, so this case needs an exact comparison instead
        // of the search below.
        if (*c.says == 0) EXPECT_EQ(message, "") << c.script;
        else EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

TEST(ScriptParse, AByteOrderMarkStartsTheText) {
    auto calls = parse("\xEF\xBB\xBFSetColor 3\nGetZoom\n");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].operation, findOperation("SetColor"));
    // Only at the start: elsewhere it is part of the line.
    EXPECT_NE(errorOf("GetZoom\n\xEF\xBB\xBFGetZoom"), "");
}

TEST(ScriptParse, LiteralLargerThanTheLiteralAreaIsAnError) {
    std::string hex;
    for (size_t i = 0; i < kMaxLiteralBytes + 1; ++i) hex += "00";
    EXPECT_NE(errorOf("DrawBitmap bytes(" + hex + ") 1 1 0 0 0 0 0").find("more than"), std::string::npos);
    // Dropping two hex digits takes off one byte, which leaves exactly kMaxLiteralBytes, the
    // largest size accepted.
    hex.resize(hex.size() - 2);
    EXPECT_EQ(errorOf("DrawBitmap bytes(" + hex + ") 1 1 0 0 0 0 0"), "");
}

// What the parser accepts the host places: each kind of literal at the most
// it may hold passes both, one byte more is a script error.
TEST(ScriptParse, ParserAndHostShareTheLiteralLimit) {
    auto hex = [](size_t n) {
        std::string h;
        for (size_t i = 0; i < n; ++i) h += "41";
        return h;
    };
    // Builds a list of n points, n being at least 1. Every point takes four bytes, two for each
    // coordinate, so max / 4 points fill the limit exactly: 65520 / 4 = 16380. The size check in
    // the loop would fail if the limit were not a multiple of four.
    auto points = [](size_t n) {
        std::string list = "[0 0";
        for (size_t i = 1; i < n; ++i) list += ", 0 0";
        return list + "]";
    };
    const size_t max = kMaxLiteralBytes;
    struct Case {
        std::string fits, over;  // lines whose literal is argument `arg`
        size_t arg;
    } cases[] = {
        // A text's zero byte counts.
        {"TextAt 0 \"" + std::string(max - 1, 'x') + "\" 0 0", "TextAt 0 \"" + std::string(max, 'x') + "\" 0 0", 1},
        {"TextAt 0 bytes(" + hex(max) + ") 0 0", "TextAt 0 bytes(" + hex(max + 1) + ") 0 0", 1},
        {"GlyphStringAt bytes(" + hex(max) + ") 0 0", "GlyphStringAt bytes(" + hex(max + 1) + ") 0 0", 0},
        {"DrawDotList 1 " + points(max / 4), "DrawDotList 1 " + points(max / 4 + 1), 1},
    };
    Host host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fits.substr(0, 20));
        auto calls = parse(c.fits);
        const Bytes& bytes = std::get<Bytes>(calls.at(0).args.at(c.arg));
        EXPECT_EQ(bytes.size(), max);
        // The host is used without link() and takes the four largest literals one after the other,
        // so placing a literal needs neither a linked driver nor a fresh host.
        EXPECT_NO_THROW(host.placeLiteral(bytes));
        EXPECT_NE(errorOf(c.over), "");
    }
    // For quoted text the message gives the room left for characters: 65520 bytes less the added
    // zero byte is 65519. The refused line has 65520 characters before that byte is added.
    EXPECT_NE(errorOf(cases[0].over).find("at most 65519 bytes (the host adds a zero byte), this one has 65520"),
              std::string::npos);
}

TEST(ScriptParse, LinesHaveALimit) {
    // "GetZoom" has 7 characters, so the blanks bring the line to exactly kMaxLineBytes. Trailing
    // blanks count towards the limit, and in the refusal below a single extra blank is enough.
    const std::string longest = "GetZoom" + std::string(kMaxLineBytes - 7, ' ');
    EXPECT_EQ(errorOf("GetZoom\n" + longest + "\nGetZoom"), "");
    EXPECT_EQ(errorOf(longest + "\r\n"), "") << "a CR is not part of the line";
    // A line that is too long is reported with its number but no column, unlike the errors found
    // while reading a line.
    EXPECT_EQ(errorOf("GetZoom\n" + longest + " \nGetZoom"),
              "t.calls:2: error: a line may hold at most 1048576 bytes, this one has more");
    // Arguments past those the operation takes are counted, not kept.
    std::string many = "Line 0 0 1 1";
    // The first surplus argument starts at column 14, behind the 12 characters of the valid call
    // and a blank. The total reported is 4 + 100000. The line grows to 200012 bytes, well below
    // the line limit, so it is the argument count that gets reported.
    for (int i = 0; i < 100000; ++i) many += " 0";
    std::string message = errorOf(many);
    EXPECT_EQ(message.substr(0, message.find('\n')),
              "t.calls:1:14: error: Line takes 4 arguments (x1 y1 x2 y2), got 100004");
}

// Any input gives calls or a clean ScriptError: random scripts made of the
// characters that matter to the syntax, plus some raw bytes.
TEST(ScriptParse, AnyInputParsesOrFailsCleanly) {
    // The s suffix keeps the two bytes at the end. Built from a plain literal, the string would
    // stop at \x00 and lose both that byte and \xFF.
    const std::string alphabet = "  \t\n\r#\"\\x()[],-0123456789abcdefABCDEFbytes\x00\xFF"s;
    const char* words[] = {"Open ", "Line ", "TextAt ", "DrawDotList ", "GlyphStringAt ",
                           "bytes(", "DrawBitmap ", "0x", "\\x", "\""};
    // The fixed seed makes every run produce the same scripts, so a failure can be repeated.
    std::mt19937 rng(640400);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        int length = int(rng() % 80);
        for (int i = 0; i < length; ++i) {
            // One step in four adds a whole word, one in four any byte value, and the remaining
            // half a syntax character, which gets many scripts past the operation name and into
            // the literals.
            switch (rng() % 4) {
                case 0: text += words[rng() % std::size(words)]; break;
                case 1: text += char(rng() % 256); break;
                default: text += alphabet[rng() % alphabet.size()];
            }
        }
        try {
            parse(text);
        } catch (const ScriptError& e) {
            EXPECT_GE(e.line, 1);
        }
    }
    // These inputs lie on both sides of the line limit of 1048576 bytes. With a call in front of
    // it the run of quotes or brackets is over the limit, while the bare run of brackets just
    // reaches it and has to be refused for its content.
    const std::string huge(1 << 20, '"');
    EXPECT_NE(errorOf("TextAt 0 " + huge), "");
    EXPECT_NE(errorOf(std::string(1 << 20, '[')), "");
    EXPECT_NE(errorOf("DrawDotList 1 " + std::string(1 << 20, '[')), "");
}

// A script argument list that parses for any operation.
std::string someArguments(const Operation& op) {
    std::string args;
    // Parameters are visited in declared order, which is the order a script writes them. Kinds
    // that fall to the default are supplied by the host and add nothing. A new kind that scripts
    // do write needs a case here, or the line built has too few arguments and no longer parses.
    for (const Param& p : op.params()) {
        switch (p.kind) {
            case ParamKind::Word: args += " 0"; break;
            case ParamKind::CountedString:
            case ParamKind::Text: args += " \"A\""; break;
            case ParamKind::DotList: args += " [0 0]"; break;
            case ParamKind::Bytes: args += " bytes(00)"; break;
            default: break;
        }
    }
    return args;
}

TEST(ScriptParse, EveryOperationParsesWithItsArguments) {
    for (const Operation& op : operations()) {
        std::string line = std::string(op.name) + someArguments(op);
        auto calls = parse(line);
        ASSERT_EQ(calls.size(), 1u) << line;
        EXPECT_EQ(calls[0].operation, &op);
        EXPECT_EQ(int(calls[0].args.size()), op.scriptArity());
    }
}

class ScriptRun : public ::testing::Test {
protected:
    // Googletest builds a new fixture for each test, so every test starts with its own freshly
    // linked host and no drawing state carries over.
    void SetUp() override { host.link(); }

    std::string run(std::string_view script) {
        std::ostringstream out;
        // The name goes to the parser for its syntax errors and again to the runner, which puts it
        // into the message of a call that fails while running.
        runScript(host, parseScript(script, "t.calls"), out, "t.calls");
        return out.str();
    }

    Host host;
};

TEST_F(ScriptRun, ResultLines) {
    std::string out = run(
        "Open 4\n"
        "Close\n"  // prints nothing
        "AllocateBuffers 1\n"
        "SetColor 6\n"
        "GetColor\n"
        "GetZoom\n"
        "GetScreenExtent\n"
        "GetScratchBuffer\n"
        "SetClipWindow 0 0 639 399\n"
        "MoveTo 5 5\n");
    std::smatch m;
    // regex_match must cover the whole output, so a line printed by Close, SetColor, SetClipWindow
    // or MoveTo would fail it. The segments are matched by pattern because their values depend on
    // where memory was allocated.
    ASSERT_TRUE(std::regex_match(out, m, std::regex(
        "Open -> AX=0x0000 status=0 scratchSegment=(0x[0-9A-F]{4})\n"
        "AllocateBuffers -> AX=0x0000 status=0 scratchSegment=(0x[0-9A-F]{4})\n"
        "GetColor -> AL=0x06\n"
        "GetZoom -> AX=0x0001\n"
        "GetScreenExtent -> maxX=639 maxY=399\n"
        "GetScratchBuffer -> DX:AX=(0x[0-9A-F]{4}):0x0000\n")))
        << out;
    EXPECT_EQ(m[2], m[3]) << "the scratch segment reported and the one GetScratchBuffer gives";
}

TEST_F(ScriptRun, OutputCellsArePresetSoUnwrittenOnesShow) {
    ncr::pc::Machine& machine = host.machine();
    const uint16_t ds = host.dataSegment();
    // Put recognisable values into cells that Open reports from. If the runner did not preset
    // them, 0x1234 would appear as the scratch segment in place of the dash, and a status that was
    // never written could show the old 0x77.
    machine.write16(ds, HostLayout::kOutWord0, 0x1234);
    machine.write8(ds, HostLayout::kStatusByte, 0x77);
    // Leave no room for the scratch buffer: Open reports DOS's error and
    // does not write scratchSegmentOut.
    ASSERT_TRUE(machine.allocate(machine.largestFree()).ok);
    // Status 8 is the DOS code for insufficient memory. The dash stands for a cell the driver left
    // unwritten.
    EXPECT_EQ(run("Open 1\n"), "Open -> AX=0x0000 status=8 scratchSegment=-\n");
}

TEST_F(ScriptRun, DrawsIntoTheFrameBuffer) {
    run("Open 1\nSetClipWindow 0 0 639 399\nSetColor 4\nLine 0 2 9 2\n");
    const ncr::pc::Machine& m = host.machine();
    // Color 4 is stored as pixel value 2. The line includes both of its end points, so pixel 9 is
    // lit and pixel 10 is the first one beyond it.
    EXPECT_EQ(m.pixel(0, 2), 2);
    EXPECT_EQ(m.pixel(9, 2), 2);
    EXPECT_EQ(m.pixel(10, 2), 0);
    EXPECT_EQ(m.pixel(0, 1), 0);
}

TEST_F(ScriptRun, LiteralsReachTheDriver) {
    // The same text given as a counted string, as NUL-terminated text and
    // as raw bytes must draw the same pixels, and differ from no text.
    const char* forms[] = {"GlyphStringAt \"Hi\" 20 30", "GlyphStringAt bytes(02 48 69) 20 30",
                           "TextAt 5 \"Hi\" 20 30", "TextAt 1 bytes(48 69 00) 20 30"};
    std::vector<std::vector<uint8_t>> screens;
    for (const char* form : forms) {
        // Each form gets its own host instead of the fixture's, so all screens start out the same
        // and hold only their own text.
        Host h;
        h.link();
        std::ostringstream out;
        try {
            runScript(h, parseScript(std::string("Open 1\nSetClipWindow 0 0 639 399\n") + form, "t"), out);
        } catch (const CallError& e) {
            // A driver without the operation skips the test; every other call error is thrown on
            // and fails it.
            if (e.notAvailable) GTEST_SKIP() << e.what();
            throw;
        }
        screens.push_back(h.machine().banks());
    }
    for (size_t i = 1; i < screens.size(); ++i) EXPECT_EQ(screens[i], screens[0]) << forms[i];
    // Four blank screens would also equal one another, so the first one must show that something
    // was drawn.
    EXPECT_NE(screens[0], std::vector<uint8_t>(screens[0].size(), 0));
}

TEST_F(ScriptRun, ReadRowsRecord) {
    std::string out;
    try {
        out = run("Open 1\nGetScratchBuffer\nReadRows 396 10\n");
    } catch (const CallError& e) {
        if (e.notAvailable) GTEST_SKIP() << e.what();
        throw;
    }
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("DX:AX=(0x[0-9A-F]{4}):0x0000\n"
                                                     "ReadRows -> data=(0x[0-9A-F]{4}):0x0000 "
                                                     "bytesPerRow=80\n$")))
        << out;
    // The rows are delivered at the start of the ScratchBuffer, so the record has to name the
    // segment that GetScratchBuffer returned just before. The 80 bytes per row are 640 pixels at
    // eight to a byte.
    EXPECT_EQ(m[1], m[2]);
}

// An image whose table sends one slot to the shared entry of operations the
// driver does not serve, as a driver without that operation would.
std::vector<uint8_t> imageWithoutSlot(int slot) {
    std::vector<uint8_t> image = ncr::host::buildDriverImage();
    // The little-endian word at offset 8 gives the size of the header in 16-byte paragraphs, so
    // multiplying by 16 yields the file offset where the loaded module begins. The table offset
    // used below counts from there.
    const size_t module = size_t(image[8] | image[9] << 8) * 16;
    const uint16_t unserved = uint16_t(ncr::host::nativeImageLayout().codeBytes - 5);
    // Table entries are two bytes wide, low byte first, so the entry of a slot lies at 2 * slot.
    // The image has to be patched before a Host is built from it.
    image[module + ncr::kOperationTableOffset + 2 * slot] = uint8_t(unserved);
    image[module + ncr::kOperationTableOffset + 2 * slot + 1] = uint8_t(unserved >> 8);
    return image;
}

TEST(ScriptRunUnserved, UnservedOperationStopsTheRunAtItsLine) {
    const Operation* op = findOperation("DrawArc");
    Host host(imageWithoutSlot(op->slot));
    host.link();
    std::ostringstream out;
    auto calls = parseScript("GetZoom\n\n" + std::string(op->name) + someArguments(*op) + "\nGetColor\n",
                             "pic.calls");
    try {
        runScript(host, calls, out, "pic.calls");
        FAIL() << "ran through";
    } catch (const CallError& e) {
        EXPECT_TRUE(e.notAvailable);
        EXPECT_EQ(e.line, 3);
        EXPECT_EQ(std::string(e.what()),
                  "pic.calls:3: error: " + std::string(op->name) + " is not available in this driver");
    }
    // Results of the calls before the failure stay in the output, and GetColor after it never
    // runs.
    EXPECT_EQ(out.str(), "GetZoom -> AX=0x0001\n");
}

TEST_F(ScriptRun, RejectsCallsThatDoNotMatchTheirOperation) {
    std::ostringstream out;
    // These calls are built by hand because the parser would not produce them: an argument
    // missing, a literal where a word belongs, words where TextAt needs its text, one argument too
    // many, and no operation at all. The runner has to check them itself.
    const std::vector<ScriptCall> bad[] = {
        {{1, findOperation("SetColor"), {}}},
        {{1, findOperation("SetColor"), {Bytes{1}}}},
        {{1, findOperation("TextAt"), {uint16_t(0), uint16_t(0), uint16_t(0), uint16_t(0)}}},
        {{1, findOperation("GetColor"), {uint16_t(0)}}},
        {{1, nullptr, {}}},
    };
    for (const auto& calls : bad) EXPECT_THROW(runScript(host, calls, out), std::invalid_argument);
    EXPECT_EQ(out.str(), "");
}

}  // namespace

// The calls kept by the check replay as the text read again does, results
// and screen; past the bound the replay reads the text again.
TEST(ScriptReplay, KeptCallsReplayAsTheTextDoes) {
    auto readText = [](const char* name) {
        std::ifstream in(std::filesystem::path(NCR640_SOURCE_DIR) / "examples" / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Covers the forms of argument a kept call must preserve: negative and hexadecimal words, text
    // with escapes, raw bytes and a dot list, with a comment and an empty line between them.
    const std::string kinds =
        "Open 2  # comment\nSetClipWindow 0 0 639 399\nLine -5 0x10 700 -32768\n\n"
        "TextAt 40 \"A\\x41\\\"\" 100 100\nGlyphStringAt bytes(41 42) 1 20\n"
        "DrawDotList 2 [1 2, 3 4]\nGetScreenExtent\nReadRows 0 3\nGetZoom\n";
    std::string big = "Open 1\n";
    // Each round adds 60027 bytes, and the loop stops only once the text is longer than
    // kKeptBytes, so this script is the one expected not to be kept.
    const std::string line = "TextAt 1 \"" + std::string(60000, 'x') + "\" 10 10\nGetColor\n";
    while (big.size() <= CheckedScript::kKeptBytes) big += line;
    const struct {
        std::string text;
        bool kept;
    } cases[] = {{readText("demo.calls"), true}, {readText("fonts.calls"), true}, {kinds, true}, {big, false}};
    for (const auto& c : cases) {
        CheckedScript checked(c.text, "s.calls");
        EXPECT_EQ(checked.kept(), c.kept);
        // One host after the other: each fresh one loads the driver's data anew.
        auto run = [&](bool kept) {
            Host h;
            h.link();
            std::ostringstream results;
            // Even when the calls were not kept, replay is used here and has to give what reading
            // the text gives, so the large script checks that path too.
            if (kept) checked.replay(h, results);
            else replayScript(h, c.text, results, "s.calls");
            return std::make_pair(results.str(), h.machine().banks());
        };
        const auto fromKept = run(true), fromText = run(false);
        EXPECT_EQ(fromKept.first, fromText.first);
        EXPECT_TRUE(fromKept.second == fromText.second);
    }
}

