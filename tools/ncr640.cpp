// ncr640: replays host call scripts against the driver in the emulated PC
// and writes what is on the screen afterwards; around a run it turns bank
// dumps into pictures, compares screens and shows the operations' pages.
// The commands, their options and texts are the tables of host/cli.h;
// this file carries them out.
//
// Exit status: 0 success (diff: equal screens); 1 a call failed while the
// script ran, or a warning under --werror (diff: the screens differ); 2 a
// usage error, a script that does not parse or cannot be read, a driver
// image that cannot be loaded or linked, or an output (the result lines on
// standard output included) that cannot be written.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "card/layout.h"
#include "host/call_file.h"
#include "host/cli.h"
#include "host/diff.h"
#include "host/host.h"
#include "host/operations.h"
#include "host/output_file.h"
#include "host/png.h"
#include "host/script.h"
#include "host/trace.h"
#include "host/warnings.h"
#include "ncr640_help.h"
#if defined(NCR640_HAVE_UNICORN)
#include "host/unicorn_cpu.h"
#endif

namespace {

using namespace ncr::host;
using cli::UsageError;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

std::string shownPath(const std::string& path) { return path == "-" ? "<stdin>" : path; }

uint16_t parseLinkMagic(std::string_view text) {
    std::string_view digits = text;
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    unsigned long value = 0;
    bool ok = !digits.empty();
    for (char c : digits) {
        int d = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : 99;
        if (d >= base) {
            ok = false;
            break;
        }
        value = value * base + d;
        if (value > 0xFFFF) {
            ok = false;
            break;
        }
    }
    if (!ok)
        throw UsageError("ncr640: bad --link-magic '" + std::string(text) +
                         "': expected 0 to 65535, decimal or 0x hexadecimal");
    return static_cast<uint16_t>(value);
}

// A whole number from first to last, for an option.
int parseCount(std::string_view option, std::string_view text, int first, int last) {
    int value = 0;
    bool ok = !text.empty() && text.size() <= 9;
    for (char c : text) ok = ok && c >= '0' && c <= '9';
    if (ok) value = std::stoi(std::string(text));
    if (!ok || value < first || value > last)
        throw UsageError("ncr640: bad " + std::string(option) + " '" + std::string(text) + "': expected " +
                         std::to_string(first) + " to " + std::to_string(last));
    return value;
}

Palette paletteOf(const cli::Arguments& args) {
    std::optional<std::string> text = args.value("--palette");
    if (!text) return kDefaultPalette;
    try {
        return parsePalette(*text);
    } catch (const std::invalid_argument& e) {
        throw UsageError(std::string("ncr640: ") + e.what());
    }
}

int scaleOf(const cli::Arguments& args) {
    std::optional<std::string> text = args.value("--scale");
    return text ? parseCount("--scale", *text, 1, kMaxPngScale) : 1;
}

// A whole input file ('-': standard input), at most kMaxScriptBytes. For a
// script it stops reading once a line grows past kMaxLineBytes, so that
// endless input without newlines ends at once; the parser then refuses that
// line, after any error in the lines before it.
std::string readInput(const std::string& path, bool script) {
    const std::string shown = path == "-" ? "<stdin>" : path;
    auto fail = [&](int error) { return UsageError("ncr640: cannot read " + shown + ": " + std::strerror(error)); };
    const UsageError tooLarge("ncr640: cannot read " + shown + ": larger than the " +
                              std::to_string(kMaxScriptBytes >> 20) + " MiB " +
                              (script ? "a script" : "an input") + " may have");
    int fd = path == "-" ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw fail(errno);
    struct Closer {
        int fd;
        ~Closer() {
            if (fd > 0) ::close(fd);
        }
    } closer{fd};
    std::string text;
    try {
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            if (uint64_t(st.st_size) > kMaxScriptBytes) throw tooLarge;
            text.reserve(size_t(st.st_size));
        }
        size_t lineStart = 0;
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw fail(errno);
            if (n == 0) break;
            if (text.size() + size_t(n) > kMaxScriptBytes) throw tooLarge;
            if (size_t nl = std::string_view(buf, size_t(n)).rfind('\n'); nl != std::string_view::npos)
                lineStart = text.size() + nl + 1;
            text.append(buf, size_t(n));
            // One byte more for a CR before the newline.
            if (script && text.size() - lineStart > kMaxLineBytes + 1) break;
        }
    } catch (const std::bad_alloc&) {
        throw fail(ENOMEM);
    }
    return text;
}

// ---- run ----------------------------------------------------------------------

// An output the run produces after the script succeeded: where it goes and
// how to make its bytes from the host (and the script's text).
struct Output {
    std::string path;
    std::function<std::vector<uint8_t>(Host&, const std::string& script)> make;
};

struct RunSettings {
    std::string script;
    uint16_t linkMagic = 0xA55A;
    Palette palette = kDefaultPalette;
    int scale = 1;
    std::optional<std::string> pngPath, banksPath, scratchPath, imagePath, dosCallsPath;
    bool trace = false;
    int stopAt = 0;  // the last line run; 0: all of them
    bool warnings = true, warningsStop = false;

    explicit RunSettings(const cli::Arguments& args);
    std::vector<Output> outputs() const;
    bool stepByStep() const { return trace || stopAt != 0; }
};

RunSettings::RunSettings(const cli::Arguments& args)
    : script(args.operands.at(0)),
      palette(paletteOf(args)),
      scale(scaleOf(args)),
      pngPath(args.value("--png")),
      banksPath(args.value("--banks")),
      scratchPath(args.value("--scratch")),
      imagePath(args.value("--image")),
      dosCallsPath(args.value("--dos-calls")),
      trace(args.has("--trace")),
      warnings(!args.has("--no-warnings")),
      warningsStop(args.has("--werror")) {
    if (std::optional<std::string> magic = args.value("--link-magic")) linkMagic = parseLinkMagic(*magic);
    if (std::optional<std::string> line = args.value("--stop-at"))
        stopAt = parseCount("--stop-at", *line, 1, 1 << 30);
    if (!warnings && warningsStop) throw UsageError("ncr640: --no-warnings and --werror cannot go together");
    // The trace reads the native driver's own data; the image keeps its
    // state in the emulated memory, at places only its build knows.
    if (trace && imagePath)
        throw UsageError("ncr640: --trace shows the native driver's state; it cannot be used with --image");
}

std::vector<Output> RunSettings::outputs() const {
    std::vector<Output> list;
    if (pngPath) {
        Palette p = palette;
        int n = scale;
        list.push_back({*pngPath, [p, n](Host& h, const std::string&) { return encodePng(h.machine().banks(), p, n); }});
    }
    if (banksPath) list.push_back({*banksPath, [](Host& h, const std::string&) { return h.machine().banks(); }});
    // The ScratchBuffer as the host reaches it (GetScratchBuffer);
    // without one there is nothing to write, and an empty result says so.
    if (scratchPath)
        list.push_back({*scratchPath, [](Host& h, const std::string&) {
                            CallResult r = h.call(slotOf("GetScratchBuffer"), {});
                            std::vector<uint8_t> bytes;
                            if (r.dx == 0) return bytes;
                            bytes.resize(16384);
                            for (uint32_t i = 0; i < bytes.size(); ++i)
                                bytes[i] = h.machine().read8(r.dx, uint16_t(r.ax + i));
                            return bytes;
                        }});
    // The parsed script for the DOS host program, the calls that ran; the
    // script was checked before the run, so it parses.
    if (dosCallsPath) {
        uint16_t magic = linkMagic;
        std::string name = script;
        int last = stopAt;
        list.push_back({*dosCallsPath, [magic, name, last](Host&, const std::string& text) {
                            std::vector<ScriptCall> calls = parseScript(text, name);
                            if (last != 0) std::erase_if(calls, [&](const ScriptCall& c) { return c.line > last; });
                            return writeCallFile(calls, magic);
                        }});
    }
    return list;
}

// The script's lines in turn, for the trace: the text of line n, as
// written, for n growing.
class LineTexts {
public:
    explicit LineTexts(std::string_view text) : rest_(withoutByteOrderMark(text)) {}
    std::string_view line(int n) {
        for (; line_ < n && !rest_.empty(); ++line_) {
            size_t end = rest_.find('\n');
            current_ = rest_.substr(0, end);
            rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
        }
        std::string_view shown = current_;
        while (!shown.empty() && (shown.back() == '\r' || shown.back() == ' ' || shown.back() == '\t'))
            shown.remove_suffix(1);
        return shown.substr(0, 200);
    }

private:
    std::string_view rest_, current_;
    int line_ = 0;
};

// The whole script parsed, and its warnings given, before the first call.
// Returns an exit status when the run must not go on.
std::optional<int> checkBeforeRunning(const RunSettings& s, std::string_view text, const std::string& shownName,
                                      std::optional<CheckedScript>& checked) {
    try {
        if (!s.warnings) {
            checked.emplace(text, shownName);
            return std::nullopt;
        }
        ScriptChecker checker;
        checked.emplace(text, shownName, [&](const ScriptCall& call) {
            if (s.stopAt != 0 && call.line > s.stopAt) return true;
            for (const std::string& w : checker.check(call)) {
                std::cerr << shownName << ':' << call.line << ": warning: " << w << '\n';
                if (s.warningsStop) return false;
            }
            return true;
        });
        if (checked->stopped()) return kExitFailed;
    } catch (const ScriptError& e) {
        std::cerr << e.what() << '\n';
        return kExitUsage;
    }
    return std::nullopt;
}

// The calls one at a time, for --trace and --stop-at: each line and the
// state after it, and no call past the stop line.
void runStepByStep(const RunSettings& s, Host& host, std::string_view text, std::ostream& out,
                   const std::string& shownName) {
    LineTexts lines(text);
    ScriptReader reader(text, shownName);
    std::vector<ScriptCall> one(1);
    while (std::optional<ScriptCall> call = reader.next()) {
        if (s.stopAt != 0 && call->line > s.stopAt) break;
        const int line = call->line;
        if (s.trace) out << line << ": " << lines.line(line) << '\n';
        one[0] = std::move(*call);
        runScript(host, one, out, shownName);
        if (s.trace) out << "    " << nativeStateLine() << '\n';
    }
}

int runCommand(const cli::Arguments& args) {
    const RunSettings settings(args);
    const std::string shownName = shownPath(settings.script);
    // Where the outputs go is settled before the run: a name given twice,
    // or one that is an input, is a usage error.
    const std::vector<Output> outputs = settings.outputs();
    std::unique_ptr<OutputSet> files;
    try {
        std::vector<std::string> paths, inputs;
        for (const Output& o : outputs) paths.push_back(o.path);
        if (settings.script != "-") inputs.push_back(settings.script);
        if (settings.imagePath) inputs.push_back(*settings.imagePath);
        files = std::make_unique<OutputSet>(paths, inputs);
    } catch (const OutputError& e) {
        std::cerr << "ncr640: " << e.what() << '\n';
        return kExitUsage;
    }

    const std::string text = readInput(settings.script, true);
    std::optional<CheckedScript> checked;
    if (std::optional<int> stop = checkBeforeRunning(settings, text, shownName, checked)) return *stop;

    // The real-mode image runs under the CPU emulator; the native build otherwise.
    std::vector<uint8_t> image;
    std::shared_ptr<CpuBackend> cpu;
    if (settings.imagePath) {
        std::string bytes = readInput(*settings.imagePath, false);
        image.assign(bytes.begin(), bytes.end());
#if defined(NCR640_HAVE_UNICORN)
        try {
            cpu = std::make_shared<UnicornCpu>();
        } catch (const EmulatorUnavailable& e) {
            std::cerr << "ncr640: " << e.what() << '\n';
            return kExitUsage;
        }
#else
        std::cerr << "ncr640: --image needs the emulator backend, which this build does not have\n";
        return kExitUsage;
#endif
    }

    std::unique_ptr<Host> host;
    try {
        host = cpu ? std::make_unique<Host>(image, cpu) : std::make_unique<Host>();
        host->link(settings.linkMagic);
    } catch (const std::runtime_error& e) {
        // An image that cannot be used is the caller's to fix, like any bad argument.
        std::cerr << "ncr640: cannot load and link the driver: " << e.what() << '\n';
        return kExitUsage;
    }

    // The result lines, every write checked. When an output goes to
    // standard output they go to standard error, so as not to mix with it.
    const int resultsFd = files->toStandardOutput() ? 2 : 1;
    FdStream results(resultsFd);
    results.exceptions(std::ios::badbit);
    auto resultsFailed = [&] {
        std::cerr << "ncr640: cannot write the results to " << (resultsFd == 1 ? "standard output" : "standard error")
                  << ": " << std::strerror(results.error()) << '\n';
        return kExitUsage;
    };
    try {
        if (settings.stepByStep()) runStepByStep(settings, *host, text, results, shownName);
        else checked->replay(*host, results);
        results.flush();
    } catch (const CallError& e) {
        bool flushed = results.rdbuf()->pubsync() == 0;
        std::cerr << e.what() << '\n';
        if (!flushed) resultsFailed();
        return kExitFailed;
    } catch (const std::ios_base::failure&) {
        return resultsFailed();
    }

    // Every output is staged first and put in place only when all of them
    // were written.
    try {
        for (size_t i = 0; i < outputs.size(); ++i) {
            std::vector<uint8_t> bytes = outputs[i].make(*host, text);
            if (bytes.empty()) {
                std::cerr << "ncr640: no ScratchBuffer at the end of the run: " << outputs[i].path << " not written\n";
                continue;
            }
            files->stage(i, std::move(bytes));
        }
        files->commit();
    } catch (const OutputError& e) {
        std::cerr << "ncr640: " << e.what() << '\n';
        return kExitUsage;
    }
    return 0;
}

// ---- png and diff ---------------------------------------------------------------

// A bank dump read whole; anything of another size is not one.
std::vector<uint8_t> readBanks(const std::string& path, std::string_view hint = "") {
    std::string bytes = readInput(path, false);
    if (bytes.size() != ncr::card::kBankDumpBytes)
        throw UsageError("ncr640: " + shownPath(path) + " is not a bank dump: it has " + std::to_string(bytes.size()) +
                         " bytes, a dump " + std::to_string(ncr::card::kBankDumpBytes) + std::string(hint));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Writes one output (or, for diff, none) and returns the exit status.
int writeOutputs(OutputSet& files, std::vector<std::vector<uint8_t>> contents) {
    try {
        for (size_t i = 0; i < contents.size(); ++i) files.stage(i, std::move(contents[i]));
        files.commit();
    } catch (const OutputError& e) {
        std::cerr << "ncr640: " << e.what() << '\n';
        return kExitUsage;
    }
    return 0;
}

std::unique_ptr<OutputSet> outputSet(const std::vector<std::string>& paths, const std::vector<std::string>& inputs) {
    try {
        return std::make_unique<OutputSet>(paths, inputs);
    } catch (const OutputError& e) {
        throw UsageError("ncr640: " + std::string(e.what()));
    }
}

std::vector<std::string> namedInputs(std::initializer_list<std::string> paths) {
    std::vector<std::string> named;
    for (const std::string& p : paths)
        if (p != "-") named.push_back(p);
    return named;
}

int pngCommand(const cli::Arguments& args) {
    const std::string& in = args.operands[0];
    const std::string& out = args.operands[1];
    const Palette palette = paletteOf(args);
    const int scale = scaleOf(args);
    std::unique_ptr<OutputSet> files = outputSet({out}, namedInputs({in}));
    const std::vector<uint8_t> banks = readBanks(in);
    return writeOutputs(*files, {encodePng(banks, palette, scale)});
}

// One side of a diff: a bank dump, or a script run on the native driver.
std::vector<uint8_t> screenOf(const std::string& path) {
    if (path != "-" && !path.ends_with(".calls")) return readBanks(path, " (a script's name ends in .calls)");
    const std::string name = shownPath(path);
    const std::string text = readInput(path, true);
    checkScript(text, name);
    Host host;
    host.link();
    std::ostringstream results;
    replayScript(host, text, results, name);
    return host.machine().banks();
}

int diffCommand(const cli::Arguments& args) {
    const std::string& a = args.operands[0];
    const std::string& b = args.operands[1];
    if (a == "-" && b == "-") throw UsageError("ncr640: only one of A and B can be standard input");
    const int scale = scaleOf(args);
    std::optional<std::string> png = args.value("--png");
    std::unique_ptr<OutputSet> files =
        outputSet(png ? std::vector<std::string>{*png} : std::vector<std::string>{}, namedInputs({a, b}));
    ScreenDifference d;
    try {
        const std::vector<uint8_t> left = screenOf(a);
        const std::vector<uint8_t> right = screenOf(b);
        d = compareScreens(left, right);
    } catch (const ScriptError& e) {
        // A script that does not parse or whose call fails gives no screen.
        std::cerr << e.what() << '\n';
        return kExitUsage;
    }
    std::ostream& out = files->toStandardOutput() ? std::cerr : std::cout;
    if (d.pixels == 0 && d.offScreenBytes == 0) out << "the screens are equal\n";
    if (d.pixels != 0)
        out << d.pixels << (d.pixels == 1 ? " pixel differs" : " pixels differ") << ", within x " << d.x1 << " to "
            << d.x2 << " and y " << d.y1 << " to " << d.y2 << '\n';
    if (d.offScreenBytes != 0)
        out << (d.pixels == 0 ? "no pixel differs, but " : "and ") << d.offScreenBytes
            << (d.offScreenBytes == 1 ? " bank byte that holds no pixel differs\n"
                                      : " bank bytes that hold no pixel differ\n");
    std::vector<std::vector<uint8_t>> contents;
    if (png) contents.push_back(encodePng(d.marks, kMarkPalette, scale));
    if (int status = writeOutputs(*files, std::move(contents)); status != 0) return status;
    return d.pixels == 0 && d.offScreenBytes == 0 ? 0 : kExitFailed;
}

// ---- ops and help ---------------------------------------------------------------

int opsCommand(const cli::Arguments&) {
    std::cout << ncr::tool::operationList();
    return 0;
}

// `ncr640 help [NAME | --markdown]`: an operation's page from the catalogue,
// or a command's help.
int helpCommand(const cli::Arguments& args) {
    if (args.has("--markdown")) {
        if (!args.operands.empty()) throw UsageError("ncr640: help --markdown takes no NAME");
        std::cout << ncr::tool::operationsMarkdown();
        return 0;
    }
    if (args.operands.empty()) {
        std::cout << cli::programHelp();
        return 0;
    }
    const std::string& name = args.operands[0];
    if (const cli::Command* c = cli::findCommand(name)) {
        std::cout << cli::commandHelp(*c);
        return 0;
    }
    if (const Operation* op = findOperation(name)) {
        std::cout << ncr::tool::operationPage(*op);
        return 0;
    }
    const std::string suggestion = didYouMean(name);
    throw UsageError("ncr640: no operation '" + name + "'" + (suggestion.empty() ? "" : "; " + suggestion) +
                     " (ncr640 ops lists them all)");
}

// What carries out each command of the table.
struct Handler {
    std::string_view command;
    int (*run)(const cli::Arguments&);
};
constexpr Handler kHandlers[] = {
    {"run", runCommand}, {"png", pngCommand}, {"diff", diffCommand}, {"ops", opsCommand}, {"help", helpCommand},
};

int mainImpl(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << cli::programHelp();
        return kExitUsage;
    }
    const std::string_view first = args[0];
    if (first == "--help" || first == "-h") {
        std::cout << cli::programHelp();
        return 0;
    }
    if (first == "--version" || first == "--man") {
        if (args.size() > 1) throw UsageError("ncr640: " + std::string(first) + " takes no arguments");
        if (first == "--version") std::cout << "ncr640 " << cli::version() << '\n';
        else std::cout << cli::manPage();  // the source of docs/ncr640.1
        return 0;
    }
    const cli::Command* command = cli::findCommand(first);
    if (!command) {
        std::string what = first.starts_with("-") ? "option" : "command";
        throw UsageError("ncr640: unknown " + what + " '" + std::string(first) + "' (see ncr640 --help)");
    }
    const cli::Arguments parsed = cli::parseArguments(*command, std::span(args).subspan(1));
    if (parsed.help) {
        std::cout << cli::commandHelp(*command);
        return 0;
    }
    for (const Handler& h : kHandlers)
        if (h.command == command->name) return h.run(parsed);
    throw std::logic_error("no handler for the command " + std::string(command->name));
}

}  // namespace

int main(int argc, char** argv) {
    try {
        int status = mainImpl(argc, argv);
        // What went to standard output through the standard streams (the help, diff's summary).
        std::cout.flush();
        if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::cerr << "ncr640: cannot write standard output: " << std::strerror(errno) << '\n';
            return kExitUsage;
        }
        return status;
    } catch (const UsageError& e) {
        std::cerr << e.what() << '\n';
        return kExitUsage;
    } catch (const std::exception& e) {
        std::cerr << "ncr640: " << e.what() << '\n';
        return kExitFailed;
    }
}
