// The manual cannot drift from the driver: every example script beside it is
// rendered again through the ncr640 program and compared with its committed
// picture, and the operations' pages with what `ncr640 help --markdown`
// writes now. With NCR640_UPDATE_MANUAL=1 the pictures and operations.md are
// written afresh instead.
//
// An example draws a picture when it has a line `# crop X Y W H` (the screen
// region shown, in device pixels); `# scale N` enlarges every pixel to N by N.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "card/layout.h"
#include "host/operations.h"
#include "host/png.h"
#include "pc/card.h"

namespace {

namespace fs = std::filesystem;
using namespace ncr::host;

const fs::path kManual = fs::path(NCR640_SOURCE_DIR) / "docs" / "manual";
// Failure messages end with this command so it can be pasted as it stands. The -R Manual pattern
// also selects the ManualCli tests, which take no notice of the variable.
const std::string kRefresh = "NCR640_UPDATE_MANUAL=1 ctest --test-dir build -R Manual";

// Only the exact value 1 switches to writing. An unset variable, an empty one or "true" leaves the
// tests comparing.
bool updating() {
    const char* v = std::getenv("NCR640_UPDATE_MANUAL");
    return v && std::string(v) == "1";
}

// A missing or unreadable file gives an empty string, the same as an empty file, so callers for
// whom that matters test for empty. Binary mode keeps PNG and screen dump bytes unchanged.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& path, std::string_view bytes) {
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    // Inside single quotes the shell takes everything literally except the quote itself, so each
    // one closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Result {
    // The exit code, or -1 when there was no normal exit to take one from.
    int status = -1;
    std::string out, err;
};

// Runs the ncr640 program; its output goes through files in a directory of its own.
class Tool {
public:
    Tool() {
        std::string templ = (fs::temp_directory_path() / "ncr640-manual-XXXXXX").string();
        // mkdtemp replaces the six X in place, hence the writable string; dir_ can only be taken
        // from it afterwards.
        if (!mkdtemp(templ.data())) throw std::runtime_error("no temporary directory");
        dir_ = templ;
    }
    // Paths handed out by file() lead nowhere once the Tool is gone, so read what is needed while
    // it lives.
    ~Tool() { fs::remove_all(dir_); }

    // Every run overwrites the same two files, but the Result holds copies of their text, so
    // results of earlier runs stay valid. With /dev/null as input, a program that reads standard
    // input meets its end instead of waiting.
    Result run(const std::vector<std::string>& args) const {
        std::string command = shellQuoted(NCR640_TOOL);
        for (const std::string& a : args) command += " " + shellQuoted(a);
        command += " </dev/null >" + shellQuoted(file("out")) + " 2>" + shellQuoted(file("err"));
        int status = std::system(command.c_str());
        Result r;
        // std::system returns a wait status, not an exit code, so the tests' expected 2 has to be
        // unpacked first. The shell passes on the program's own exit code.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = readFile(file("out"));
        r.err = readFile(file("err"));
        return r;
    }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }

private:
    fs::path dir_;
};

// ---- Pictures ------------------------------------------------------------------

struct PictureCrop {
    // The region is in device pixels before enlargement: 40 by 20 at scale 4 gives a picture of
    // 160 by 80.
    int x = 0, y = 0, width = 0, height = 0, scale = 1;
};

// The crop and scale lines of an example; nullopt when it draws no picture.
std::optional<PictureCrop> pictureOf(const std::string& script, std::string& problem) {
    // The caller passes problem in empty. It is written only for a bad line, and a later bad line
    // replaces the message of an earlier one.
    std::optional<PictureCrop> crop;
    int scale = 1;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string hash, what;
        words >> hash >> what;
        // The mark must stand alone as a word: "# crop" is read, while "#crop" yields the single
        // word "#crop" and is skipped like a call. Comments whose second word is neither crop nor
        // scale fall through below.
        if (hash != "#") continue;
        if (what == "crop") {
            PictureCrop s;
            // The four numbers are read first, so the range checks see only values that were
            // really there. The far edge is exclusive: X 600 with W 40 reaches 640 and still fits,
            // W 41 does not.
            if (!(words >> s.x >> s.y >> s.width >> s.height) || s.x < 0 || s.y < 0 || s.width < 1 ||
                s.height < 1 || s.x + s.width > ncr::card::kScreenWidth ||
                s.y + s.height > ncr::card::kScreenHeight)
                problem = "bad crop line '" + line + "': X Y W H of a region of the 640x400 screen";
            // A bad crop is stored too, so the caller must check problem before using the result.
            // With several crop lines the last one counts.
            crop = s;
        } else if (what == "scale") {
            if (!(words >> scale) || scale < 1 || scale > 16)
                problem = "bad scale line '" + line + "': 1 to 16";
        }
    }
    // Applied after the loop so that the scale line may stand before or after the crop line. A
    // scale without a crop is dropped, and the example draws no picture.
    if (crop) crop->scale = scale;
    return crop;
}

// Rows run from the top without padding, three bytes a pixel, so pixel (x, y) starts at 3 * (y *
// width + x). In a picture 10 wide, (2, 1) starts at byte 36.
struct Image {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// The cropped, enlarged screen through the default palette.
Image render(const std::string& banks, const PictureCrop& s) {
    // The span only views the bytes of banks and copies nothing.
    auto dump = std::span(reinterpret_cast<const uint8_t*>(banks.data()), banks.size());
    const ncr::pc::PixelDecoder screen = ncr::pc::PixelDecoder::ofDump(dump);
    Image image{unsigned(s.width * s.scale), unsigned(s.height * s.scale), {}};
    for (unsigned row = 0; row < image.height; ++row)
        for (unsigned col = 0; col < image.width; ++col) {
            // Integer division repeats each screen pixel scale times both ways: at scale 4,
            // columns 0 to 3 read s.x and columns 4 to 7 read s.x + 1.
            Rgb c = kDefaultPalette[screen.pixel(s.x + int(col) / s.scale, s.y + int(row) / s.scale)];
            image.rgb.insert(image.rgb.end(), {c.r, c.g, c.b});
        }
    return image;
}

std::optional<Image> readPng(const fs::path& path) {
    std::string bytes = readFile(path);
    // libpng's simplified API needs a zeroed structure with the version set before the first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (bytes.empty() || !png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return std::nullopt;
    // The format must be set between the two read calls: it decides PNG_IMAGE_SIZE below and makes
    // libpng expand the indexed file to the plain RGB that render() produces, so both can be
    // compared byte by byte.
    image.format = PNG_FORMAT_RGB;
    Image out{image.width, image.height, std::vector<uint8_t>(PNG_IMAGE_SIZE(image))};
    // The null arguments are background and colour map, and stride 0 means rows packed without
    // gaps, as Image expects.
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return std::nullopt;
    return out;
}

// An indexed PNG with the four palette colours.
void writePng(const fs::path& path, const Image& picture) {
    std::vector<uint8_t> indices;
    for (size_t i = 0; i < picture.rgb.size(); i += 3) {
        Rgb c{picture.rgb[i], picture.rgb[i + 1], picture.rgb[i + 2]};
        // The search stops at 3 without comparing the last entry, so a colour that matches none of
        // the first three is stored as index 3. Pictures from render() hold palette colours only.
        uint8_t v = 0;
        while (v < 3 && !(kDefaultPalette[v] == c)) ++v;
        indices.push_back(v);
    }
    // Four entries of three bytes, red first, as PNG_FORMAT_RGB_COLORMAP lays them out. The order
    // must match the indices above.
    uint8_t colormap[12];
    for (int v = 0; v < 4; ++v) {
        colormap[3 * v] = kDefaultPalette[v].r;
        colormap[3 * v + 1] = kDefaultPalette[v].g;
        colormap[3 * v + 2] = kDefaultPalette[v].b;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 4;
    // A fatal assertion leaves only this function, so after a failed write the calling test is
    // marked failed but goes on to the next example. ASSERT macros also require the function to
    // return void.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, indices.data(), 0, colormap))
        << "cannot write " << path;
}

// What differs between the committed picture and the new one, or "".
std::string difference(const std::optional<Image>& committed, const Image& now) {
    if (!committed) return "it is missing or not a PNG";
    // Besides giving a clearer message, this keeps the loop below inside the committed pixels,
    // since it indexes both images by the size of the new one.
    if (committed->width != now.width || committed->height != now.height)
        return "it is " + std::to_string(committed->width) + "x" + std::to_string(committed->height) +
               ", the example's picture is " + std::to_string(now.width) + "x" + std::to_string(now.height);
    // Both count pixels, not bytes: a first difference at byte 36 gives first = 12, reported as
    // (2, 1) in a picture 10 wide. The position is in the enlarged picture, so divide by the scale
    // to get the offset within the crop.
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < now.rgb.size(); i += 3)
        if (!std::equal(now.rgb.begin() + i, now.rgb.begin() + i + 3, committed->rgb.begin() + i))
            if (differing++ == 0) first = i / 3;
    if (differing == 0) return "";
    return std::to_string(differing) + " of " + std::to_string(now.rgb.size() / 3) +
           " pixels differ, the first at (" + std::to_string(first % now.width) + ", " +
           std::to_string(first / now.width) + ") of the picture";
}

std::vector<fs::path> examples() {
    std::vector<fs::path> list;
    for (const auto& entry : fs::directory_iterator(kManual / "examples"))
        if (entry.path().extension() == ".calls") list.push_back(entry.path());
    // Directory iteration has no defined order; sorting makes failures come in the same order on
    // each run.
    std::sort(list.begin(), list.end());
    return list;
}

// A line of the script calls the operation.
bool calls(const std::string& script, std::string_view name) {
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first;
        // The whole first word must match, so LineBy does not count as a call of Line, and a
        // comment line begins with "#" and never matches.
        if (words >> first && first == name) return true;
    }
    return false;
}

TEST(Manual, EveryOperationHasAnExampleThatCallsIt) {
    for (const Operation& op : operations()) {
        // The file must bear the operation's exact name. Examples with other names are allowed and
        // are not looked at here.
        fs::path file = kManual / "examples" / (std::string(op.name) + ".calls");
        ASSERT_TRUE(fs::exists(file)) << op.name << " has no example: write " << file;
        EXPECT_TRUE(calls(readFile(file), op.name)) << file << " does not call " << op.name;
    }
}

TEST(Manual, PicturesAreWhatTheirExamplesDraw) {
    Tool tool;
    std::set<std::string> pictures;
    for (const fs::path& example : examples()) {
        const std::string name = example.stem().string();
        SCOPED_TRACE(example.string());
        // Examples without a crop line are run as well, so they too must finish with status 0. The
        // banks file is shared by all examples and has to be read before the next run.
        Result r = tool.run({"run", example.string(), "--banks", tool.file("banks")});
        ASSERT_EQ(r.status, 0) << "the example does not run: " << r.err;
        std::string problem;
        std::optional<PictureCrop> crop = pictureOf(readFile(example), problem);
        ASSERT_EQ(problem, "");
        if (!crop) continue;
        // Recorded before the branch on updating(), because the check after the loop needs the
        // full set in both modes.
        pictures.insert(name + ".png");
        const fs::path picture = kManual / "pictures" / (name + ".png");
        Image now = render(readFile(tool.file("banks")), *crop);
        if (updating()) {
            writePng(picture, now);
            continue;
        }
        EXPECT_EQ(difference(readPng(picture), now), "")
            << picture.string() << " is not what " << example.string()
            << " draws now. If the change is meant, write the pictures again: " << kRefresh;
    }
    // The reverse direction: a picture left behind by a renamed or deleted example fails here.
    // This also runs while updating, which writes pictures but removes none.
    for (const auto& entry : fs::directory_iterator(kManual / "pictures"))
        EXPECT_TRUE(pictures.count(entry.path().filename().string()))
            << entry.path() << " belongs to no example with a '# crop' line: remove it";
}

TEST(Manual, OperationsPageIsWhatTheProgramWrites) {
    Tool tool;
    Result r = tool.run({"help", "--markdown"});
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path page = kManual / "operations.md";
    if (updating()) {
        writeFile(page, r.out);
        return;
    }
    std::string committed = readFile(page);
    // Equality of the whole text decides the test; the walk through the lines below only finds the
    // place to report.
    if (committed == r.out) return;
    std::istringstream a(committed), b(r.out);
    std::string lineA, lineB;
    int line = 0;
    while (true) {
        ++line;
        // Both streams are read before either result is tested, which keeps them on the same line
        // number. Comparing moreA with moreB catches a text that ends early even where the other
        // one goes on with an empty line.
        bool moreA = bool(std::getline(a, lineA)), moreB = bool(std::getline(b, lineB));
        if (!moreA && !moreB) break;
        if (lineA != lineB || moreA != moreB) {
            ADD_FAILURE() << page.string() << " is not what `ncr640 help --markdown` writes; line "
                          << line << " is\n  " << lineA << "\nand should be\n  " << lineB
                          << "\nThe file is written from src/host/operations.cpp and the examples: "
                          << kRefresh;
            return;
        }
    }
    // Reached when all lines are equal though the texts are not: getline drops the newline, so the
    // difference is a final newline that one of them lacks.
    ADD_FAILURE() << page.string() << " differs from `ncr640 help --markdown` at its end: " << kRefresh;
}

// Relative links of the manual's pages and the README lead to files that exist.
TEST(Manual, LinksLeadToFiles) {
    const fs::path pages[] = {kManual / "README.md", kManual / "concepts.md", kManual / "operations.md",
                              fs::path(NCR640_SOURCE_DIR) / "README.md"};
    // The first group ends at a "#", so concepts.md#pen is checked as concepts.md and the anchor
    // itself is not. A link to an anchor on the same page has nothing before the "#" and does not
    // match.
    const std::regex link(R"(\]\(([^)#\s]+)(#[^)]*)?\))");
    for (const fs::path& page : pages) {
        std::string text = readFile(page);
        // Without this a missing page would read as empty text, contain no links and pass.
        ASSERT_FALSE(text.empty()) << page;
        for (std::sregex_iterator m(text.begin(), text.end(), link), end; m != end; ++m) {
            std::string target = (*m)[1];
            if (target.starts_with("http")) continue;
            // Targets are resolved from the page's own directory, as a Markdown viewer does, so
            // the same picture has different paths in the two READMEs.
            EXPECT_TRUE(fs::exists(page.parent_path() / target)) << page << " links to " << target;
        }
    }
}

// The READMEs' first picture is the script they show.
TEST(Manual, ReadmesShowTheFirstExample) {
    std::string script;
    // Lines starting with "#" are left out, so the READMEs show the calls without the crop line.
    // Blank lines stay and must appear in the READMEs too.
    std::istringstream lines(readFile(kManual / "examples" / "first.calls"));
    for (std::string line; std::getline(lines, line);)
        if (!line.starts_with("#")) script += line + "\n";
    const std::pair<fs::path, std::string> readmes[] = {
        {fs::path(NCR640_SOURCE_DIR) / "README.md", "](docs/manual/pictures/first.png)"},
        {kManual / "README.md", "](pictures/first.png)"},
    };
    for (const auto& [path, picture] : readmes) {
        std::string readme = readFile(path);
        // This finds three backticks directly followed by a newline, so the script must be the
        // first code block and its opening fence must name no language. With a tagged fence the
        // search would stop at the closing one instead.
        size_t start = readme.find("```\n");
        ASSERT_NE(start, std::string::npos) << path;
        // Skips the three backticks and the newline. The text shown then ends with the newline
        // before the closing fence, just as script does.
        start += 4;
        std::string shown = readme.substr(start, readme.find("```", start) - start);
        EXPECT_EQ(shown, script) << path << ": its first code block and docs/manual/examples/first.calls";
        EXPECT_NE(readme.find(picture), std::string::npos) << path;
    }
}

// ---- ncr640 ops and ncr640 help ----------------------------------------------------

TEST(ManualCli, OpsListsEveryOperationOnceWithItsArguments) {
    Tool tool;
    Result r = tool.run({"ops"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> lines;
    std::istringstream out(r.out);
    for (std::string line; std::getline(out, line);) {
        // For an operation without arguments find returns npos, and substr then takes the whole
        // line as the name.
        std::string name = line.substr(0, line.find(' '));
        EXPECT_TRUE(lines.emplace(name, line).second) << name << " listed twice";
    }
    // Together with the duplicate check above and the lookup of each name below, the equal count
    // leaves no room for an extra line.
    EXPECT_EQ(lines.size(), size_t(kOperationCount));
    for (const Operation& op : operations()) {
        ASSERT_TRUE(lines.count(std::string(op.name))) << op.name;
        std::istringstream words(lines[std::string(op.name)]);
        std::string word;
        words >> word;
        for (const Param& p : op.params()) {
            // A script does not write these parameters, so the listing must not show them;
            // skipping them keeps words and parameters in step.
            if (isHostSupplied(p.kind)) continue;
            ASSERT_TRUE(words >> word) << op.name;
            // A substring is enough because the listing may dress the name up, as in "text" with
            // its quotes or [list] with its brackets.
            EXPECT_NE(word.find(p.name), std::string::npos) << op.name << ": " << word;
        }
        EXPECT_FALSE(words >> word) << op.name << " lists more than its script arguments";
    }
    // Open is checked as the first line because the searches below need a newline on both sides to
    // pin a whole line.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Open zoomLimit");
    EXPECT_NE(r.out.find("\nTextAt limit \"text\" x y\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nDrawDotList count [list]\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nDrawBitmap bytes(image) rows rowBytes dx dy lastColumn lastRow orientation\n"),
              std::string::npos);
    EXPECT_EQ(tool.run({"ops", "Line"}).status, 2);
}

TEST(ManualCli, HelpShowsEveryOperationsPage) {
    Tool tool;
    for (const Operation& op : operations()) {
        Result r = tool.run({"help", std::string(op.name)});
        ASSERT_EQ(r.status, 0) << op.name << ": " << r.err;
        // The character after the name is compared too, so the page of LineBy cannot pass for that
        // of Line. A newline follows at once when a script gives no arguments.
        EXPECT_EQ(r.out.substr(0, op.name.size() + 1),
                  std::string(op.name) + (op.scriptArity() ? " " : "\n"));
        // The last two headings are left open at the end because the text after them varies with
        // the operation.
        for (const char* heading :
             {"\nArguments:\n", "\nPen:\n", "\nResult:\n", "\nClip window, origin and zoom:\n",
              "\nColour and mode:\n", "\nOut of range:\n", "\nExample (docs/manual/examples/",
              "\nHost call:\n  Slot "})
            EXPECT_NE(r.out.find(heading), std::string::npos) << op.name << " has no " << heading;
        EXPECT_EQ(r.out.find('`'), std::string::npos) << op.name << ": plain text has no Markdown";
        // The prose is filled to 78 columns; example lines stay as written.
        std::istringstream lines(r.out.substr(0, r.out.find("\nExample (")));
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), 78u) << op.name << ": " << line;
    }
    Result line = tool.run({"help", "Line"});
    EXPECT_NE(line.out.find("  x2  x of the second end, host units, -32768 to 32767.\n"), std::string::npos)
        << line.out;
    EXPECT_NE(line.out.find("Pen:\n  At (x2, y2), also when nothing is drawn.\n"), std::string::npos);
}

TEST(ManualCli, HelpForAnUnknownNameIsAUsageErrorWithSuggestions) {
    Tool tool;
    // The names cover a misspelling, wrong case, a beginning shared by two operations, another
    // spelling, and one too far from any operation to get a suggestion.
    struct Case {
        std::string name;
        std::string says;
    } cases[] = {
        {"Elipse", "ncr640: no operation 'Elipse'; did you mean Ellipse? (ncr640 ops lists them all)\n"},
        {"line", "ncr640: no operation 'line'; did you mean Line? (ncr640 ops lists them all)\n"},
        {"Text", "ncr640: no operation 'Text'; did you mean TextAt or TextBy? (ncr640 ops lists them all)\n"},
        {"SetColour",
         "ncr640: no operation 'SetColour'; did you mean SetColor? (ncr640 ops lists them all)\n"},
        {"Frobnicate", "ncr640: no operation 'Frobnicate' (ncr640 ops lists them all)\n"},
    };
    for (const Case& c : cases) {
        Result r = tool.run({"help", c.name});
        EXPECT_EQ(r.status, 2) << c.name;
        // The message must match in full, and nothing may go to standard output, so a script
        // reading that never mistakes an error for a page.
        EXPECT_EQ(r.err, c.says);
        EXPECT_EQ(r.out, "");
    }
    // More than one name is a usage error, whereas help without a name succeeds and prints the
    // general usage.
    EXPECT_EQ(tool.run({"help", "Line", "Open"}).status, 2);
    Result bare = tool.run({"help"});
    EXPECT_EQ(bare.status, 0);
    EXPECT_NE(bare.out.find("ncr640 help [NAME]"), std::string::npos);
}

}  // namespace
