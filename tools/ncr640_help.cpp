/*
 * Builds help text from the operation catalogue and the manual's example scripts: a list of script
 * lines, a page for the terminal, and the whole manual in Markdown. Each text grows front to back
 * in one string that is returned. Page and Markdown read the same catalogue entry, but the page
 * drops backticks and wraps its prose, while the Markdown passes paragraphs on as they are.
 * Arguments the host supplies are left out of the script lines and argument tables and come back
 * under the host call. Only the Markdown runs examples, to show what they print.
 */
#include "ncr640_help.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "host/host.h"
#include "host/script.h"

namespace ncr::tool {
namespace {

using host::Operation;
using host::Param;
using host::ParamKind;

// Columns of a filled line, its indent included. Only fill keeps to it: usage lines and example
// scripts are shown unwrapped, since a break would change what the reader copies.
constexpr size_t kWidth = 78;

// The argument as a script line writes it.
std::string shownParam(const Param& p) {
    switch (p.kind) {
        case ParamKind::CountedString:
        case ParamKind::Text: return "\"" + std::string(p.name) + "\"";
        case ParamKind::DotList: return "[" + std::string(p.name) + "]";
        case ParamKind::Bytes: return "bytes(" + std::string(p.name) + ")";
        // Other kinds, a plain word among them, are written bare.
        default: return std::string(p.name);
    }
}

// Splits at blank lines: "a\n\nb" gives "a" and "b", and empty text gives no paragraphs, which
// operationsMarkdown relies on to leave out empty points. The pieces are views into the text, so
// it must outlive them.
std::vector<std::string_view> paragraphs(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        size_t end = text.find("\n\n");
        out.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
    }
    return out;
}

std::string withoutBackticks(std::string_view text) {
    std::string s;
    for (char c : text)
        if (c != '`') s += c;
    return s;
}

// Words of a paragraph filled into lines of kWidth, every line starting
// with `indent` spaces (the first after `lead`, which is that wide).
std::string fill(std::string_view text, size_t indent, std::string lead = {}) {
    std::string plain = withoutBackticks(text);
    std::istringstream words(plain);
    std::string out = lead.empty() ? std::string(indent, ' ') : lead;
    // Counts what is already on the line, so a lead uses up width like any word.
    size_t column = out.size();
    bool first = true;
    for (std::string word; words >> word;) {
        // The 1 is the space before the word: at column 70 a word of 7 still fits (78), one of 8
        // moves down. A word too long for any line is kept whole, because the first word of a line
        // is never wrapped.
        if (!first && column + 1 + word.size() > kWidth) {
            out += '\n' + std::string(indent, ' ');
            column = indent;
            // The new line has its indent already, so its first word gets no space before it.
            first = true;
        }
        if (!first) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        first = false;
    }
    return out + '\n';
}

// Puts a blank line between paragraphs but none after the last; empty text gives an empty string.
std::string fillParagraphs(std::string_view text, size_t indent) {
    std::string out;
    bool first = true;
    for (std::string_view p : paragraphs(text)) {
        if (!first) out += '\n';
        out += fill(p, indent);
        first = false;
    }
    return out;
}

// Picture lines of an example are for the manual's renderer, not for the reader.
bool isPictureLine(std::string_view line) {
    return line.starts_with("# crop ") || line.starts_with("# scale ");
}

// Ends each kept line with a newline, even if the script's last line had none. The Markdown needs
// this: its closing fence must start a line of its own.
std::string shownScript(std::string_view script) {
    std::string out;
    while (!script.empty()) {
        size_t end = script.find('\n');
        std::string_view line = script.substr(0, end);
        script.remove_prefix(end == std::string_view::npos ? script.size() : end + 1);
        if (!isPictureLine(line)) (out += line) += '\n';
    }
    return out;
}

// Looks for the mark at the start of the script or just after a newline, so the same words inside
// a line do not count. A "# scale " line alone makes no picture.
bool hasPicture(std::string_view script) {
    return script.starts_with("# crop ") || script.find("\n# crop ") != std::string_view::npos;
}

// Returns the result lines the script prints, empty if there are none. The file name serves only
// to name the script in messages; the text comes from the example itself.
std::string runExample(const ManualExample& e) {
    const std::string file = "examples/" + std::string(e.name) + ".calls";
    host::Host h;
    h.link();
    std::ostringstream out;
    host::runScript(h, host::parseScript(e.script, file), out, file);
    return out.str();
}

// How the host declares the call: every argument with what it pushes.
std::string hostSignature(const Operation& op) {
    std::string s = std::string(op.name) + " (";
    bool first = true;
    for (const Param& p : op.params()) {
        if (!first) s += ", ";
        // Anything but a word goes as a far pointer, so a word x and a text s give "x: word, s:
        // far pointer". Host-supplied arguments are listed too, since a host program has to push
        // them.
        s += std::string(p.name) + (p.kind == ParamKind::Word ? ": word" : ": far pointer");
        first = false;
    }
    return s + ")";
}

// Written with backticks for the Markdown; operationPage passes it through fill, which removes
// them.
std::string hostCall(const Operation& op) {
    std::string s = "Slot " + std::to_string(op.slot) + " of the OperationTable; ";
    if (op.params().empty()) return s + "it takes no arguments.";
    s += "it removes " + std::to_string(op.argumentBytes) + " bytes of arguments.";
    s += " `" + hostSignature(op) + "`, pushed in this order";
    bool farPointer = false;
    for (const Param& p : op.params()) farPointer |= p.kind != ParamKind::Word;
    return s + (farPointer ? " (a far pointer segment first)." : ".");
}


// Must give the same id as the Markdown renderer gives the heading, or the links in the contents
// break. "Lines, arcs" becomes "lines-arcs": letters are lowered, spaces and hyphens become
// hyphens, the rest is dropped.
std::string anchor(std::string_view title) {
    std::string a;
    for (char c : title) {
        // The character functions are undefined for negative values, which a plain char may hold.
        auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u)) a += char(std::tolower(u));
        else if (c == ' ' || c == '-') a += '-';
    }
    return a;
}

}  // namespace

// The name must match exactly. Without an example the result is null, and both pages then leave
// that part out.
const ManualExample* findExample(std::string_view name) {
    for (const ManualExample& e : manualExamples())
        if (e.name == name) return &e;
    return nullptr;
}

std::string usageLine(const Operation& op) {
    std::string s(op.name);
    for (const Param& p : op.params())
        if (!host::isHostSupplied(p.kind)) s += " " + shownParam(p);
    return s;
}

// Follows the order of the manual's sections, so an operation appears only if a section names it.
// Each name there must be one findOperation knows, as the result is used unchecked.
std::string operationList() {
    std::string out;
    for (const host::ManualSection& section : host::manualSections())
        for (std::string_view name : section.names) out += usageLine(*host::findOperation(name)) + '\n';
    return out;
}

std::string operationPage(const Operation& op) {
    const host::OperationDoc& d = op.doc;
    std::string out = usageLine(op) + "\n\n" + fillParagraphs(d.summary, 2);

    // The widest name shown sets the column where the descriptions start, so host-supplied names
    // must not count.
    size_t nameWidth = 0;
    bool anyArgument = false;
    for (const Param& p : op.params())
        if (!host::isHostSupplied(p.kind)) {
            nameWidth = std::max(nameWidth, p.name.size());
            anyArgument = true;
        }
    out += "\nArguments:\n";
    if (!anyArgument) out += "  none\n";
    for (const Param& p : op.params()) {
        if (host::isHostSupplied(p.kind)) continue;
        std::string lead = "  " + std::string(p.name);
        // Two spaces before the name and at least two after: with "x" and "width" the lead is 9
        // columns, so "x" gets 6 spaces. The unsigned subtraction cannot wrap, because nameWidth
        // covers each name that reaches this line.
        lead += std::string(nameWidth + 4 - lead.size(), ' ');
        out += fill(p.about, nameWidth + 4, lead);
    }
    const std::pair<const char*, std::string_view> points[] = {
        {"Pen", d.pen},
        {"Result", d.result},
        {"Clip window, origin and zoom", d.placement},
        {"Colour and mode", d.ink},
        {"Out of range", d.limits},
    };
    // The title appears even when its text is empty, unlike in the Markdown.
    for (const auto& [title, text] : points)
        out += std::string("\n") + title + ":\n" + fillParagraphs(text, 2);
    if (const ManualExample* e = findExample(op.name)) {
        out += "\nExample (docs/manual/examples/" + std::string(op.name) + ".calls):\n";
        std::string script = shownScript(e->script);
        std::istringstream lines(script);
        for (std::string line; std::getline(lines, line);) out += "  " + line + '\n';
    }
    out += "\nHost call:\n" + fill(hostCall(op), 2);
    // The lead is narrower than the indent here, so continuation lines hang two columns deeper
    // than the name.
    for (const Param& p : op.params())
        if (host::isHostSupplied(p.kind))
            out += fill(std::string(p.name) + ": " + std::string(p.about), 4, "  ");
    return out;
}

std::string operationsMarkdown() {
    std::string out =
        "<!-- Written by `ncr640 help --markdown` from src/host/operations.cpp and the scripts in\n"
        "     docs/manual/examples/; change those, not this file. -->\n\n"
        "# The 52 operations\n\n"
        "Each operation's page gives its script line, what it does, its arguments with their units "
        "and ranges, where the pen is afterwards, what comes back, how the clip window, origin and "
        "zoom act on it, how the colour and the mode act on it, what it does with input out of "
        "range, and an example with the picture it draws. The words used here (host units, the "
        "clip window, the origin, zoom, colour indices, modes, the pen, the ScratchBuffer) are "
        "explained in [the concepts](concepts.md). `ncr640 help NAME` shows the same page.\n\n";
    // The contents come first, linking to headings the second loop writes; both walk the same
    // sections, so titles and names must reach anchor unchanged.
    for (const host::ManualSection& section : host::manualSections()) {
        out += "- [" + std::string(section.title) + "](#" + anchor(section.title) + "): ";
        bool first = true;
        for (std::string_view name : section.names) {
            out += std::string(first ? "" : ", ") + "[" + std::string(name) + "](#" + anchor(name) + ")";
            first = false;
        }
        out += "\n";
    }
    out += "\n";
    for (const host::ManualSection& section : host::manualSections()) {
        out += "## " + std::string(section.title) + "\n\n";
        if (!section.intro.empty()) out += std::string(section.intro) + "\n\n";
        for (std::string_view name : section.names) {
            const Operation& op = *host::findOperation(name);
            const host::OperationDoc& d = op.doc;
            out += "### " + std::string(op.name) + "\n\n`" + usageLine(op) + "`\n\n";
            for (std::string_view p : paragraphs(d.summary)) out += std::string(p) + "\n\n";
            if (op.scriptArity() == 0) {
                out += "No arguments.\n\n";
            } else {
                out += "| Argument | Meaning |\n|---|---|\n";
                // One table row per argument: a line break or a bar in the description would break
                // the table.
                for (const Param& p : op.params())
                    if (!host::isHostSupplied(p.kind))
                        out += "| `" + std::string(p.name) + "` | " + std::string(p.about) + " |\n";
                out += "\n";
            }
            const std::pair<const char*, std::string_view> points[] = {
                {"Pen", d.pen},
                {"Result", d.result},
                {"Clip window, origin and zoom", d.placement},
                {"Colour and mode", d.ink},
                {"Out of range", d.limits},
            };
            for (const auto& [title, text] : points) {
                bool firstParagraph = true;
                for (std::string_view p : paragraphs(text)) {
                    // Only the first paragraph carries the bold title; a point without text adds
                    // nothing.
                    out += firstParagraph ? "**" + std::string(title) + ":** " : std::string();
                    out += std::string(p) + "\n\n";
                    firstParagraph = false;
                }
            }
            if (const ManualExample* e = findExample(op.name)) {
                const std::string file = std::string(op.name) + ".calls";
                out += "**Example** ([examples/" + file + "](examples/" + file + ")):\n\n```\n" +
                       shownScript(e->script) + "```\n\n";
                if (hasPicture(e->script))
                    out += "![What examples/" + file + " draws](pictures/" + std::string(op.name) +
                           ".png)\n\n";
                // What it prints, where that is the point: no picture, or a result.
                if (!hasPicture(e->script) || op.result != host::ResultKind::None)
                    if (std::string printed = runExample(*e); !printed.empty())
                        out += "It prints:\n\n```\n" + printed + "```\n\n";
            }
            out += "**For host programs:** " + hostCall(op);
            for (const Param& p : op.params())
                if (host::isHostSupplied(p.kind))
                    out += " `" + std::string(p.name) + "`: " + std::string(p.about);
            out += "\n\n";
        }
    }
    while (out.ends_with("\n\n")) out.pop_back();
    // The blank line that closed the last operation is gone by now, so the text ends in a single
    // newline.
    return out;
}


}  // namespace ncr::tool
