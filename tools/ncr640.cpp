// ncr640: replays a host call script against the driver in the emulated PC
// and writes what is on the screen afterwards.
//
// Exit status: 0 success; 1 a call failed while the script ran (including
// an operation the driver does not serve); 2 a usage error, a script that
// does not parse or cannot be read, a driver image that cannot be loaded or
// linked, or an output (the result lines on standard output included) that
// cannot be written.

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
#include <string>
#include <string_view>
#include <vector>

#include "host/call_file.h"
#include "host/host.h"
#include "host/operations.h"
#include "host/output_file.h"
#include "host/png.h"
#include "host/script.h"
#if defined(NCR640_HAVE_UNICORN)
#include "host/unicorn_cpu.h"
#endif

namespace {

using namespace ncr::host;

constexpr int kExitCallFailed = 1;
constexpr int kExitUsage = 2;

// Anything that exits with status 2; the message is printed as it is.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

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
    std::optional<std::string> pngPath;
    std::optional<std::string> banksPath;
    std::optional<std::string> scratchPath;
    std::optional<std::string> imagePath;
    std::optional<std::string> dosCallsPath;
    std::vector<Output> outputs() const;
};

std::vector<Output> RunSettings::outputs() const {
    std::vector<Output> list;
    if (pngPath) {
        Palette p = palette;
        list.push_back({*pngPath, [p](Host& h, const std::string&) { return encodePng(h.machine().banks(), p); }});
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
    // The parsed script for the DOS host program; the script was checked
    // before the run, so it parses.
    if (dosCallsPath) {
        uint16_t magic = linkMagic;
        std::string name = script;
        list.push_back({*dosCallsPath, [magic, name](Host&, const std::string& text) {
                            return writeCallFile(parseScript(text, name), magic);
                        }});
    }
    return list;
}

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

// The options of `run`. A new option is one more entry here (and, for an
// output, one more case in RunSettings::outputs).
struct RunOption {
    std::string_view name;
    std::string_view valueName;
    std::string_view help;
    std::function<void(RunSettings&, std::string_view)> apply;
};

const std::vector<RunOption>& runOptions() {
    static const std::vector<RunOption> options{
        {"--png", "FILE", "write the 640x400 screen as a PNG picture",
         [](RunSettings& s, std::string_view v) { s.pngPath = std::string(v); }},
        {"--banks", "FILE", "write the 65536 bytes of the four video memory banks",
         [](RunSettings& s, std::string_view v) { s.banksPath = std::string(v); }},
        {"--scratch", "FILE", "write the 16384 bytes of the ScratchBuffer (none: no file)",
         [](RunSettings& s, std::string_view v) { s.scratchPath = std::string(v); }},
        {"--image", "FILE", "run the real-mode driver image FILE (ncr640.drv)\n"
         "under the CPU emulator in place of the native build",
         [](RunSettings& s, std::string_view v) { s.imagePath = std::string(v); }},
        {"--dos-calls", "FILE", "write the parsed calls as a call file for the DOS\n"
         "host program (examples/doshost)",
         [](RunSettings& s, std::string_view v) { s.dosCallsPath = std::string(v); }},
        {"--link-magic", "N", "linkMagic passed to LinkEntry (default 0xA55A)",
         [](RunSettings& s, std::string_view v) { s.linkMagic = parseLinkMagic(v); }},
        {"--palette", "RRGGBB,RRGGBB,RRGGBB,RRGGBB",
         "colours of pixel values 0 to 3 in the PNG\n"
         "(default 000000,00FFFF,FF00FF,FFFFFF)",
         [](RunSettings& s, std::string_view v) {
             try {
                 s.palette = parsePalette(v);
             } catch (const std::invalid_argument& e) {
                 throw UsageError(std::string("ncr640: ") + e.what());
             }
         }},
    };
    return options;
}

void printMainHelp(std::ostream& os) {
    os << "Usage: ncr640 run SCRIPT [options]\n"
          "       ncr640 run --help\n"
          "       ncr640 --help\n"
          "\n"
          "Loads the ncr640 display driver into an emulated PC, links it, and\n"
          "replays a host call script: one driver operation per line, such as\n"
          "'Open 4' or 'Line 0 0 100 50'. Results are printed one line per call.\n"
          "Afterwards the screen can be written as a PNG picture.\n"
          "\n"
          "Commands:\n"
          "  run SCRIPT   replay SCRIPT ('-' reads standard input)\n"
          "\n"
          "Exit status: 0 success, 1 a call failed while the script ran,\n"
          "2 bad usage, a script error or an output file that cannot be written.\n";
}

void printRunHelp(std::ostream& os) {
    os << "Usage: ncr640 run SCRIPT [options]\n"
          "\n"
          "Replays the host call script SCRIPT ('-' for standard input). The whole\n"
          "script is checked before the first call; output files are written only\n"
          "when every call succeeded.\n"
          "\n"
          "Options:\n";
    for (const RunOption& o : runOptions()) {
        std::string head = "  " + std::string(o.name) + " " + std::string(o.valueName);
        std::string_view help = o.help;
        bool first = true;
        while (!help.empty()) {
            size_t nl = help.find('\n');
            std::string_view part = help.substr(0, nl);
            help.remove_prefix(nl == std::string_view::npos ? help.size() : nl + 1);
            if (first && head.size() < 22) {
                os << head << std::string(22 - head.size(), ' ') << part << '\n';
            } else {
                if (first) os << head << '\n';
                os << std::string(22, ' ') << part << '\n';
            }
            first = false;
        }
    }
    os << "  -h, --help          show this help\n";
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

RunSettings parseRunArguments(const std::vector<std::string_view>& args) {
    RunSettings settings;
    std::optional<std::string> script;
    std::vector<std::string_view> seen;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        if (a == "-" || a.empty() || a[0] != '-') {
            if (script) throw UsageError("ncr640: run takes one SCRIPT, got also '" + std::string(a) + "'");
            script = std::string(a);
            continue;
        }
        std::string_view name = a;
        std::optional<std::string_view> value;
        if (size_t eq = a.find('='); eq != std::string_view::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
        }
        const RunOption* option = nullptr;
        for (const RunOption& o : runOptions())
            if (o.name == name) option = &o;
        if (!option)
            throw UsageError("ncr640: unknown option '" + std::string(name) +
                             "' (see ncr640 run --help)");
        for (std::string_view s : seen)
            if (s == option->name) throw UsageError("ncr640: " + std::string(name) + " given twice");
        seen.push_back(option->name);
        if (!value) {
            if (i + 1 == args.size())
                throw UsageError("ncr640: " + std::string(name) + " needs a value " +
                                 std::string(option->valueName));
            value = args[++i];
        }
        option->apply(settings, *value);
    }
    if (!script) throw UsageError("ncr640: run needs a SCRIPT (see ncr640 run --help)");
    settings.script = *script;
    return settings;
}

int run(const RunSettings& settings) {
    const std::string shownName = settings.script == "-" ? "<stdin>" : settings.script;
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
    try {
        checkScript(text, shownName);
    } catch (const ScriptError& e) {
        std::cerr << e.what() << '\n';
        return kExitUsage;
    }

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
        replayScript(*host, text, results, shownName);
        results.flush();
    } catch (const CallError& e) {
        bool flushed = results.rdbuf()->pubsync() == 0;
        std::cerr << e.what() << '\n';
        if (!flushed) resultsFailed();
        return kExitCallFailed;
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

int mainImpl(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty()) {
        printMainHelp(std::cerr);
        return kExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h") {
        printMainHelp(std::cout);
        return 0;
    }
    if (args[0] != "run") {
        std::string what = args[0].starts_with("-") ? "option" : "command";
        throw UsageError("ncr640: unknown " + what + " '" + std::string(args[0]) +
                         "' (see ncr640 --help)");
    }
    args.erase(args.begin());
    for (std::string_view a : args)
        if (a == "--help" || a == "-h") {
            printRunHelp(std::cout);
            return 0;
        }
    return run(parseRunArguments(args));
}

}  // namespace

int main(int argc, char** argv) {
    try {
        int status = mainImpl(argc, argv);
        // What went to standard output through stdio (the help).
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::cerr << "ncr640: cannot write standard output: " << std::strerror(errno) << '\n';
            return kExitUsage;
        }
        return status;
    } catch (const UsageError& e) {
        std::cerr << e.what() << '\n';
        return kExitUsage;
    } catch (const std::exception& e) {
        std::cerr << "ncr640: " << e.what() << '\n';
        return kExitCallFailed;
    }
}
