#include "host/cli.h"

#include <algorithm>

#include "ncr640/version.h"

namespace ncr::host::cli {
namespace {

constexpr std::string_view kName = "replay host call scripts against the ncr640 display driver";

constexpr std::string_view kDescription =
    "ncr640 loads the ncr640 display driver for a 640x400 4-colour card into an emulated PC, links it and "
    "replays host call scripts against it: what a drawing program asks of the driver, written down one "
    "operation call per line, such as 'Open 4' or 'Line 0 0 100 50'. It prints the results of the calls "
    "and writes the screen as a PNG picture or as a dump of the card's four video memory banks.\n\n"
    "Around a run it turns bank dumps into pictures, compares two screens, and describes the driver's 52 "
    "operations. Options may come before or after the operands and may also be written --name=VALUE; each "
    "may be given once, and -- ends the options.";

constexpr std::string_view kRunOperands[] = {"SCRIPT"};
constexpr Option kRunOptions[] = {
    {"--png", "FILE", "after the run, write the 640x400 screen as an indexed PNG picture (2 bits per pixel)"},
    {"--banks", "FILE", "after the run, write the 65536 bytes of video memory: banks 0 to 3, 16 KB each"},
    {"--scratch", "FILE",
     "after the run, write the 16384 bytes of the ScratchBuffer as GetScratchBuffer shows it to the host; "
     "when there is none, no file is written and a message says so"},
    {"--dos-calls", "FILE", "write the parsed calls as a call file for the DOS host program (examples/doshost)"},
    {"--image", "FILE",
     "run the real-mode driver image FILE (build/ncr640.drv) under the CPU emulator in place of the native "
     "build"},
    {"--link-magic", "N",
     "the linkMagic passed to LinkEntry; decimal or 0x hexadecimal, 0 to 65535 (default 0xA55A)"},
    {"--palette", "RRGGBB,RRGGBB,RRGGBB,RRGGBB",
     "the colours of pixel values 0 to 3 in the PNG (default 000000,00FFFF,FF00FF,FFFFFF: black, cyan, "
     "magenta, white)"},
    {"--scale", "N", "enlarge the PNG N times, every pixel a square of N by N (1 to 16, default 1)"},
    {"--trace", "",
     "after each call print its line and the state it leaves: pen, clip window, origin, zoom, colour code "
     "and the pixel value it draws, and the write mode (the native driver only, not with --image)"},
    {"--stop-at", "LINE",
     "make the calls up to script line LINE only, and write the outputs as the screen is there"},
    {"--no-warnings", "", "do not print warnings"},
    {"--werror", "",
     "treat warnings as errors: the first one is printed and stops the run before any call, with exit "
     "status 1 and no output file"},
};

constexpr std::string_view kPngOperands[] = {"BANKS", "OUT.png"};
constexpr Option kPngOptions[] = {
    kRunOptions[6],  // --palette
    kRunOptions[7],  // --scale
};

constexpr std::string_view kDiffOperands[] = {"A", "B"};
constexpr Option kDiffOptions[] = {
    {"--png", "FILE",
     "write a picture of the screen that marks each differing pixel red, and the equal ones black (value 0) "
     "or grey"},
    kRunOptions[7],  // --scale
};

constexpr std::string_view kHelpOperands[] = {"NAME"};
constexpr Option kHelpOptions[] = {
    {"--markdown", "", "write every operation's page as Markdown, as docs/manual/operations.md holds them"},
};

constexpr Command kCommands[] = {
    {"run", kRunOperands, 1, "replay the host call script SCRIPT ('-' reads standard input)",
     "Boots the emulated PC, loads the driver image, calls LinkEntry and replays the host call script "
     "SCRIPT, one operation call per line; '-' reads the script from standard input. Each call that has a "
     "result prints one line on standard output. The whole script is parsed before the first call: a line "
     "that does not parse is reported as FILE:LINE:COLUMN: error: followed by what is wrong, the line and a "
     "caret under the bad token, and nothing is called.\n\n"
     "Warnings, on standard error as FILE:LINE: warning: followed by the problem, point at calls the driver "
     "accepts that are most likely mistakes: drawing while no clip window has been set (after Open the "
     "window is a single point until SetClipWindow) or in an empty one, SetColor above 15, a DrawDotList "
     "count beyond the points given, bitmap text (TextAt, TextBy, GlyphStringAt, GlyphStringBy) at a zoom "
     "other than 1, a SetZoom the driver ignores (beyond the zoom limit Open allowed, or with no ZoomTable), "
     "a DrawBitmap whose sizes need more bytes than its literal gives, and an operation that needs the "
     "ScratchBuffer before one exists. They follow from the script alone and are printed before the first "
     "call; the run still succeeds.\n\n"
     "Output files are written only when every call succeeded, all of them or none, each replaced whole. "
     "An output '-' is standard output; the result lines then go to standard error. Two outputs naming the "
     "same file, or an output naming the script or the --image file, is a usage error.",
     kRunOptions},
    {"png", kPngOperands, 2, "write the bank dump BANKS as the PNG picture OUT.png",
     "Writes the screen held in BANKS, a bank dump of 65536 bytes as run --banks writes it, as the PNG "
     "picture OUT.png. Either may be '-', for standard input or standard output.",
     kPngOptions},
    {"diff", kDiffOperands, 2, "compare two screens, each a bank dump or a script",
     "Compares two screens pixel by pixel and prints how many pixels differ and the box that holds them, or "
     "that the screens are equal. Each of A and B is a bank dump of 65536 bytes, or a host call script (a "
     "file whose name ends in .calls, or '-' for standard input), which is run on the native driver as run "
     "runs it, without its result lines and warnings. Bank bytes that hold no pixel are compared too. The "
     "exit status is 0 when the screens are equal, 1 when they differ, and 2 when a screen cannot be had (a "
     "file that cannot be read, a script that does not parse or whose call fails).",
     kDiffOptions},
    {"ops", {}, 0, "list the 52 operations with their script arguments",
     "Lists the driver's 52 operations, one line each: the name and the arguments a script line gives, in "
     "order, literals shown in their form (\"text\", [list], bytes(image)).",
     {}},
    {"help", kHelpOperands, 0, "describe the operation NAME: arguments, pen, result, an example",
     "Prints the page of the operation NAME from the manual: what it does, each argument with its unit and "
     "range, where the pen ends, its result, how the clip window, origin, zoom, colour and mode act on it, "
     "what it does with input out of range, and an example script. NAME may also be a command, for its "
     "help; without NAME this program's help is printed.",
     kHelpOptions},
};

constexpr Option kProgramOptions[] = {
    {"--help", "", "show this help; ncr640 COMMAND --help shows a command's"},
    {"--version", "", "print the program's version"},
};

constexpr ExitStatus kExitStatuses[] = {
    {0, "success: the script ran to its end and every output was written; for diff, the screens are equal"},
    {1, "a call failed while the script ran (the driver does not serve the operation, or the host's call "
        "model reported an error), or --werror met a warning; the result lines of the calls before it have "
        "been printed, and no output file is written. For diff, the screens differ"},
    {2, "bad usage (an unknown command or option, a missing or bad value, the same file twice), a script "
        "that cannot be read, is too large or does not parse (nothing is called), a driver image that cannot "
        "be loaded or linked, or an output that cannot be written, the result lines included"},
};

struct Example {
    std::string_view command;
    std::string_view what;
};
constexpr Example kExamples[] = {
    {"ncr640 run examples/demo.calls --png demo.png", "draw the demo picture"},
    {"ncr640 run pic.calls --trace --stop-at 12", "follow the state line by line up to line 12"},
    {"ncr640 run pic.calls --banks pic.banks", "keep the screen as a bank dump"},
    {"ncr640 png pic.banks pic.png --scale 2", "the dump as a picture twice the size"},
    {"ncr640 diff old.banks pic.calls --png changes.png", "what a script changed against a dump"},
    {"ncr640 help DrawBitmap", "one operation's page"},
};

// `text` filled to `width` columns, its lines indented by `indent`, the
// first one by `first`; paragraphs are kept apart by a blank line.
std::string fill(std::string_view text, size_t width, size_t indent, size_t first) {
    std::string out, line(first, ' ');
    bool empty = true;
    auto endLine = [&] {
        out += line + "\n";
        line.assign(indent, ' ');
        empty = true;
    };
    while (!text.empty()) {
        if (text.starts_with("\n\n")) {
            endLine();
            out += "\n";
            text.remove_prefix(2);
            continue;
        }
        if (text[0] == ' ' || text[0] == '\n') {
            text.remove_prefix(1);
            continue;
        }
        size_t end = text.find_first_of(" \n");
        std::string_view word = text.substr(0, end);
        text.remove_prefix(word.size());
        if (!empty && line.size() + 1 + word.size() > width) endLine();
        if (!empty) line += ' ';
        line += word;
        empty = false;
    }
    if (!empty) endLine();
    return out;
}

constexpr size_t kWidth = 78;
constexpr size_t kHelpColumn = 24;

std::string optionHead(const Option& o) {
    std::string head(o.name);
    if (!o.value.empty()) head += " " + std::string(o.value);
    return head;
}

// An option table as --help shows it: the name and value, the help beside
// them, or below when they are too long.
std::string optionLines(std::span<const Option> options, bool withHelp) {
    std::string out;
    auto entry = [&](std::string head, std::string_view help) {
        head = "  " + head;
        std::string text = fill(help, kWidth, kHelpColumn, kHelpColumn);
        if (head.size() + 2 <= kHelpColumn) out += head + text.substr(head.size());
        else out += head + "\n" + text;
    };
    for (const Option& o : options) entry(o.name == "--help" ? "-h, --help" : optionHead(o), o.help);
    if (withHelp) entry("-h, --help", "show this help");
    return out;
}

// Roff: a backslash and a minus are escaped, and a line may not start
// with a control character.
std::string roff(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    std::string safe;
    bool lineStart = true;
    for (char c : out) {
        if (lineStart && (c == '.' || c == '\'')) safe += "\\&";
        safe += c;
        lineStart = c == '\n';
    }
    return safe;
}

// Paragraphs as roff, one per .PP.
std::string roffParagraphs(std::string_view text) {
    std::string out;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find("\n\n", start);
        if (end == std::string_view::npos) end = text.size();
        if (!out.empty()) out += ".PP\n";
        out += roff(text.substr(start, end - start)) + "\n";
        start = end + 2;
    }
    return out;
}

std::string roffOption(const Option& o) {
    std::string s = ".TP\n";
    if (o.name == "--help") s += "\\fB\\-h\\fR, ";
    s += "\\fB" + roff(o.name) + "\\fR";
    if (!o.value.empty()) s += " \\fI" + roff(o.value) + "\\fR";
    return s + "\n" + roff(o.help) + "\n";
}

std::string roffSynopsis(const Command& c) {
    std::string s = "\\fBncr640 " + roff(c.name) + "\\fR";
    for (size_t i = 0; i < c.operands.size(); ++i) {
        std::string operand = "\\fI" + roff(c.operands[i]) + "\\fR";
        s += " " + (i < c.requiredOperands ? operand : "[" + operand + "]");
    }
    if (!c.options.empty()) s += " [\\fIoptions\\fR]";
    return s;
}

}  // namespace

std::span<const Command> commands() { return kCommands; }

const Command* findCommand(std::string_view name) {
    for (const Command& c : kCommands)
        if (c.name == name) return &c;
    return nullptr;
}

std::span<const Option> programOptions() { return kProgramOptions; }
std::span<const ExitStatus> exitStatuses() { return kExitStatuses; }
std::string_view version() { return NCR640_VERSION_STRING; }

bool Arguments::has(std::string_view name) const {
    return std::any_of(options.begin(), options.end(), [&](const auto& o) { return o.first == name; });
}

std::optional<std::string> Arguments::value(std::string_view name) const {
    for (const auto& [n, v] : options)
        if (n == name) return v;
    return std::nullopt;
}

Arguments parseArguments(const Command& command, std::span<const std::string_view> args) {
    Arguments parsed;
    const std::string see = " (see ncr640 " + std::string(command.name) + " --help)";
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || a == "-" || a.empty() || a[0] != '-') {
            parsed.operands.emplace_back(a);
            continue;
        }
        if (a == "-h" || a == "--help") {
            parsed.help = true;
            continue;
        }
        std::string_view name = a;
        std::optional<std::string_view> value;
        if (size_t eq = a.find('='); eq != std::string_view::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
        }
        const Option* option = nullptr;
        for (const Option& o : command.options)
            if (o.name == name) option = &o;
        if (!option) throw UsageError("ncr640: unknown option '" + std::string(name) + "'" + see);
        if (parsed.has(option->name)) throw UsageError("ncr640: " + std::string(name) + " given twice");
        if (option->value.empty()) {
            if (value) throw UsageError("ncr640: " + std::string(name) + " takes no value");
            value = "";
        } else if (!value) {
            if (i + 1 == args.size())
                throw UsageError("ncr640: " + std::string(name) + " needs a value " + std::string(option->value));
            value = args[++i];
        }
        parsed.options.emplace_back(option->name, std::string(*value));
    }
    if (parsed.help) return parsed;
    auto listed = [&](size_t from, size_t to) {
        std::string s;
        for (size_t i = from; i < to; ++i)
            s += (i == from ? "" : i + 1 == to ? " and " : ", ") + std::string(command.operands[i]);
        return s;
    };
    if (parsed.operands.size() > command.operands.size()) {
        std::string takes = command.operands.empty()       ? "no operands"
                            : command.operands.size() == 1 ? "one " + std::string(command.operands[0])
                                                           : listed(0, command.operands.size());
        throw UsageError("ncr640: " + std::string(command.name) + " takes " + takes + ", got also '" +
                         parsed.operands[command.operands.size()] + "'");
    }
    if (parsed.operands.size() < command.requiredOperands)
        throw UsageError("ncr640: " + std::string(command.name) + " needs " +
                         (command.requiredOperands == 1 ? "a " : "") +
                         listed(parsed.operands.size(), command.requiredOperands) + see);
    return parsed;
}

std::string synopsis(const Command& c) {
    std::string s = "ncr640 " + std::string(c.name);
    for (size_t i = 0; i < c.operands.size(); ++i)
        s += " " + (i < c.requiredOperands ? std::string(c.operands[i]) : "[" + std::string(c.operands[i]) + "]");
    if (!c.options.empty()) s += " [options]";
    return s;
}

std::string programHelp() {
    std::string out;
    for (const Command& c : kCommands) out += (out.empty() ? "Usage: " : "       ") + synopsis(c) + "\n";
    out += "       ncr640 --help | --version\n\n";
    out += fill(kDescription, kWidth, 0, 0) + "\nCommands:\n";
    for (const Command& c : kCommands) {
        std::string head = "  " + std::string(c.name);
        for (size_t i = 0; i < c.operands.size(); ++i)
            head += " " + (i < c.requiredOperands ? std::string(c.operands[i]) : "[" + std::string(c.operands[i]) + "]");
        std::string text = fill(c.summary, kWidth, kHelpColumn, kHelpColumn);
        out += head.size() + 2 <= kHelpColumn ? head + text.substr(head.size()) : head + "\n" + text;
    }
    out += "\nOptions:\n" + optionLines(kProgramOptions, false) + "\nExit status:\n";
    for (const ExitStatus& e : kExitStatuses)
        out += "  " + std::to_string(e.code) + fill(e.meaning, kWidth, 5, 5).substr(3);
    return out;
}

std::string commandHelp(const Command& c) {
    std::string out = "Usage: " + synopsis(c) + "\n\n" + fill(c.description, kWidth, 0, 0);
    out += "\nOptions:\n" + optionLines(c.options, true);
    return out;
}

std::string manPage() {
    std::string out = ".\\\" Written by ncr640 --man from the program's own tables; do not edit.\n";
    out += ".TH NCR640 1 \"\" \"ncr640 " + std::string(version()) + "\" \"User Commands\"\n";
    out += ".SH NAME\nncr640 \\- " + roff(kName) + "\n";
    out += ".SH SYNOPSIS\n.nf\n";
    for (const Command& c : kCommands) out += roffSynopsis(c) + "\n";
    out += "\\fBncr640 \\-\\-help\\fR | \\fB\\-\\-version\\fR\n.fi\n";
    out += ".SH DESCRIPTION\n" + roffParagraphs(kDescription);
    out += ".SH COMMANDS\n";
    for (const Command& c : kCommands) {
        out += ".SS \"" + roffSynopsis(c) + "\"\n" + roffParagraphs(c.description);
        for (const Option& o : c.options) out += roffOption(o);
    }
    out += ".SH OPTIONS\n";
    for (const Option& o : kProgramOptions) out += roffOption(o);
    out += ".SH \"EXIT STATUS\"\n";
    for (const ExitStatus& e : kExitStatuses) out += ".TP\n.B " + std::to_string(e.code) + "\n" + roff(e.meaning) + ".\n";
    out += ".SH EXAMPLES\n";
    for (const Example& e : kExamples) out += ".TP\n.B " + roff(e.command) + "\n" + roff(e.what) + ".\n";
    out += ".SH \"SEE ALSO\"\n"
           "The manual of the driver's operations and of the script format, docs/manual/README.md in the\n"
           "source tree; \\fBncr640 ops\\fR and \\fBncr640 help\\fR \\fINAME\\fR show the same pages.\n";
    return out;
}

}  // namespace ncr::host::cli
