#include "host/script.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

namespace ncr::host {

namespace {

// The line as a message shows it, with a caret under byte `at`: printable
// text as it is, other bytes escaped, a long line cut around the caret.
// Tabs stay tabs in both lines so that the caret stays under its byte.
std::string excerpt(int lineNo, std::string_view line, size_t at) {
    constexpr size_t kBefore = 60, kAfter = 40;
    size_t from = at > kBefore ? at - kBefore : 0;
    while (from < at && (static_cast<unsigned char>(line[from]) & 0xC0) == 0x80) ++from;
    const size_t to = std::min(line.size(), at + kAfter);
    std::string text = from > 0 ? "..." : "", caret = from > 0 ? "   " : "";
    for (size_t i = from; i < to;) {
        auto c = static_cast<unsigned char>(line[i]);
        // A whole UTF-8 sequence takes one column.
        size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 1;
        for (size_t k = 1; k < n; ++k)
            if (i + k >= to || (static_cast<unsigned char>(line[i + k]) & 0xC0) != 0x80) n = 1;
        std::string_view shown = line.substr(i, n);
        char escaped[8];
        if (n == 1 && c != '\t' && (c < 0x20 || c >= 0x7F)) {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown = escaped;
        }
        text += shown;
        if (i < at) caret += c == '\t' ? std::string("\t") : std::string(n == 1 ? shown.size() : 1, ' ');
        i += n;
    }
    if (to < line.size()) text += "...";
    std::string number = std::to_string(lineNo);
    if (number.size() < 4) number.insert(0, 4 - number.size(), ' ');
    return " " + number + " | " + text + "\n " + std::string(number.size(), ' ') + " | " + caret + "^";
}

}  // namespace

ScriptError::ScriptError(std::string file_, int line_, std::string problem_)
    : std::runtime_error(file_ + ":" + std::to_string(line_) + ": error: " + problem_),
      file(std::move(file_)),
      line(line_),
      problem(std::move(problem_)) {}

ScriptError::ScriptError(std::string file_, int line_, std::string problem_, int column_, std::string_view source)
    : std::runtime_error(file_ + ":" + std::to_string(line_) + ":" + std::to_string(column_) + ": error: " +
                         problem_ + "\n" + excerpt(line_, source, size_t(column_ - 1))),
      file(std::move(file_)),
      line(line_),
      problem(std::move(problem_)),
      column(column_) {}

CallError::CallError(std::string file_, int line_, std::string problem_, bool notAvailable_)
    : ScriptError(std::move(file_), line_, std::move(problem_)), notAvailable(notAvailable_) {}

namespace {

constexpr bool isBlank(char c) { return c == ' ' || c == '\t'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Script text quoted for a message: printable ASCII as is, other bytes
// escaped, long runs cut, so that garbage input gives a readable line.
std::string quoted(std::string_view text) {
    constexpr size_t kShown = 40;
    std::string s = "'";
    for (size_t i = 0; i < text.size() && i < kShown; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            s += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            s += buf;
        }
    }
    if (text.size() > kShown) s += "...";
    return s + "'";
}

// Integers: decimal or 0x hexadecimal, optionally negative, -32768 to 65535.
enum class IntStatus { Ok, NotInteger, OutOfRange };

IntStatus parseInteger(std::string_view t, uint16_t& word) {
    bool negative = false;
    if (!t.empty() && t[0] == '-') {
        negative = true;
        t.remove_prefix(1);
    }
    int base = 10;
    if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t.remove_prefix(2);
    }
    if (t.empty()) return IntStatus::NotInteger;
    int64_t value = 0;
    bool tooBig = false;
    for (char c : t) {
        int d = hexValue(c);
        if (d < 0 || d >= base) return IntStatus::NotInteger;
        if (!tooBig) {
            value = value * base + d;
            tooBig = value > 0x10000;
        }
    }
    if (negative) value = -value;
    if (tooBig || value < -32768 || value > 65535) return IntStatus::OutOfRange;
    word = static_cast<uint16_t>(value);
    return IntStatus::Ok;
}

struct Token {
    enum class Kind { Bare, String, Bytes, DotList } kind;
    std::string_view text;       // as written
    std::vector<uint8_t> bytes;  // literal contents (a dot list already encoded)
};

const char* describe(Token::Kind kind) {
    switch (kind) {
        case Token::Kind::String: return "a \"...\" literal";
        case Token::Kind::Bytes: return "a bytes(...) literal";
        case Token::Kind::DotList: return "a [...] dot list";
        case Token::Kind::Bare: break;
    }
    return "a word";
}

// Splits one line (without its newline) into tokens.
class LineScanner {
public:
    LineScanner(std::string_view line, const std::string& file, int lineNo)
        : s_(line), file_(file), line_(lineNo) {}

    // The next token, or nothing at the end of the line or at a comment.
    std::optional<Token> next() {
        while (pos_ < s_.size() && isBlank(s_[pos_])) ++pos_;
        if (pos_ == s_.size() || s_[pos_] == '#') return std::nullopt;
        const size_t start = start_ = pos_;
        Token t{Token::Kind::Bare, {}, {}};
        if (s_[pos_] == '"') {
            t.kind = Token::Kind::String;
            scanString(t.bytes);
        } else if (s_.substr(pos_, 6) == "bytes(") {
            t.kind = Token::Kind::Bytes;
            scanBytes(t.bytes);
        } else if (s_[pos_] == '[') {
            t.kind = Token::Kind::DotList;
            scanDotList(t.bytes);
        } else {
            while (pos_ < s_.size() && !isBlank(s_[pos_]) && s_[pos_] != '#') ++pos_;
        }
        t.text = s_.substr(start, pos_ - start);
        if (t.kind != Token::Kind::Bare) {
            if (pos_ < s_.size() && !isBlank(s_[pos_]) && s_[pos_] != '#')
                failAt(pos_, "a blank must follow the literal " + quoted(t.text) + ", not " +
                                 quoted(s_.substr(pos_, 1)));
            if (t.bytes.size() > kMaxLiteralBytes)
                fail("a literal of " + std::to_string(t.bytes.size()) + " bytes is more than " +
                     std::to_string(kMaxLiteralBytes) + " bytes");
        }
        return t;
    }

    // Errors point at the token being read, or at byte `at` of the line.
    [[noreturn]] void fail(const std::string& problem) const { failAt(start_, problem); }
    [[noreturn]] void failAt(size_t at, const std::string& problem) const {
        throw ScriptError(file_, line_, problem, int(at + 1), s_);
    }
    size_t offsetOf(std::string_view part) const { return size_t(part.data() - s_.data()); }
    std::string_view line() const { return s_; }

private:
    bool more() const { return pos_ < s_.size(); }

    void scanString(std::vector<uint8_t>& out) {
        ++pos_;  // opening quote
        for (;;) {
            if (!more()) fail("unterminated \"...\" literal");
            char c = s_[pos_++];
            if (c == '"') return;
            if (c != '\\') {
                out.push_back(static_cast<uint8_t>(c));
                continue;
            }
            if (!more()) fail("unterminated \"...\" literal");
            char e = s_[pos_++];
            if (e == '\\' || e == '"') {
                out.push_back(static_cast<uint8_t>(e));
            } else if (e == 'x') {
                int hi = more() ? hexValue(s_[pos_]) : -1;
                int lo = pos_ + 1 < s_.size() ? hexValue(s_[pos_ + 1]) : -1;
                if (hi < 0 || lo < 0) failAt(pos_ - 2, "\\x needs two hex digits");
                out.push_back(static_cast<uint8_t>(hi * 16 + lo));
                pos_ += 2;
            } else {
                failAt(pos_ - 2, "unknown escape " + quoted(s_.substr(pos_ - 2, 2)) +
                                     " (use \\\\, \\\" or \\xHH)");
            }
        }
    }

    void scanBytes(std::vector<uint8_t>& out) {
        pos_ += 6;  // "bytes("
        for (;;) {
            while (more() && isBlank(s_[pos_])) ++pos_;
            if (!more()) fail("unterminated bytes(...) literal");
            if (s_[pos_] == ')') {
                ++pos_;
                return;
            }
            int hi = hexValue(s_[pos_]);
            int lo = pos_ + 1 < s_.size() ? hexValue(s_[pos_ + 1]) : -1;
            if (hi < 0 || lo < 0)
                failAt(pos_, "bytes(...) takes two hex digits per byte, not " + quoted(s_.substr(pos_, 2)));
            out.push_back(static_cast<uint8_t>(hi * 16 + lo));
            pos_ += 2;
        }
    }

    // One number of a dot list point, as a word.
    uint16_t dotNumber() {
        while (more() && isBlank(s_[pos_])) ++pos_;
        size_t start = pos_;
        while (more() && !isBlank(s_[pos_]) && s_[pos_] != ',' && s_[pos_] != ']') ++pos_;
        if (start == pos_) {
            if (!more()) fail("unterminated [...] dot list");
            failAt(pos_, "a dot list point is two numbers, x and y; found " + quoted(s_.substr(pos_, 1)));
        }
        std::string_view t = s_.substr(start, pos_ - start);
        uint16_t word = 0;
        switch (parseInteger(t, word)) {
            case IntStatus::Ok: return word;
            case IntStatus::NotInteger: failAt(start, "dot list: " + quoted(t) + " is not an integer");
            case IntStatus::OutOfRange:
                failAt(start, "dot list: " + std::string(t) + " is out of range (-32768 to 65535)");
        }
        return 0;
    }

    void scanDotList(std::vector<uint8_t>& out) {
        ++pos_;  // '['
        while (more() && isBlank(s_[pos_])) ++pos_;
        if (more() && s_[pos_] == ']') fail("empty dot list: it needs at least the start point");
        for (;;) {
            for (int i = 0; i < 2; ++i) {
                uint16_t v = dotNumber();
                out.push_back(static_cast<uint8_t>(v));
                out.push_back(static_cast<uint8_t>(v >> 8));
            }
            while (more() && isBlank(s_[pos_])) ++pos_;
            if (!more()) fail("unterminated [...] dot list");
            char c = s_[pos_++];
            if (c == ']') return;
            if (c != ',')
                failAt(pos_ - 1, "a dot list point is two numbers, x and y; separate points with ','");
        }
    }

    std::string_view s_;
    size_t pos_ = 0;
    size_t start_ = 0;  // of the token being read
    const std::string& file_;
    int line_;
};

std::string argumentList(const Operation& op) {
    std::string names;
    for (const Param& p : op.params()) {
        if (isHostSupplied(p.kind)) continue;
        if (!names.empty()) names += ' ';
        names += p.name;
    }
    return names;
}

const char* acceptedLiterals(ParamKind kind) {
    switch (kind) {
        case ParamKind::CountedString:
        case ParamKind::Text: return "a \"...\" or bytes(...) literal";
        case ParamKind::DotList: return "a [x y, ...] dot list";
        case ParamKind::Bytes: return "a bytes(...) literal";
        default: return "an integer";
    }
}

bool accepts(ParamKind kind, Token::Kind token) {
    switch (kind) {
        case ParamKind::CountedString:
        case ParamKind::Text:
            return token == Token::Kind::String || token == Token::Kind::Bytes;
        case ParamKind::DotList: return token == Token::Kind::DotList;
        case ParamKind::Bytes: return token == Token::Kind::Bytes;
        default: return token == Token::Kind::Bare;
    }
}

// Arguments written with commas between them, as in other languages.
std::string commaHint(std::string_view bare) {
    return bare.find(',') == std::string_view::npos ? "" : " (separate arguments with blanks, not commas)";
}

ScriptArg convert(const LineScanner& scanner, const Operation& op, const Param& param, Token& t) {
    // Built only for a message: most arguments never need it.
    auto where = [&] { return std::string(op.name) + ": " + std::string(param.name) + ": "; };
    auto fail = [&](const std::string& problem) { scanner.failAt(scanner.offsetOf(t.text), where() + problem); };
    if (!accepts(param.kind, t.kind)) {
        std::string got = t.kind == Token::Kind::Bare ? quoted(t.text) : describe(t.kind);
        fail("expected " + std::string(acceptedLiterals(param.kind)) + ", got " + got + commaHint(t.text));
    }
    if (param.kind == ParamKind::Word) {
        uint16_t word = 0;
        const IntStatus status = parseInteger(t.text, word);
        if (status == IntStatus::Ok) return word;
        fail(status == IntStatus::NotInteger ? quoted(t.text) + " is not an integer" + commaHint(t.text)
                                             : std::string(t.text) + " is out of range (-32768 to 65535)");
    }
    std::vector<uint8_t> bytes = std::move(t.bytes);
    if (t.kind == Token::Kind::String) {
        if (param.kind == ParamKind::CountedString) {
            if (bytes.size() > 255)
                fail("a counted string holds at most 255 characters, this one has " + std::to_string(bytes.size()));
            bytes.insert(bytes.begin(), static_cast<uint8_t>(bytes.size()));
        } else if (param.kind == ParamKind::Text) {
            if (bytes.size() >= kMaxLiteralBytes)
                fail("a \"...\" text holds at most " + std::to_string(kMaxLiteralBytes - 1) +
                     " bytes (the host adds a zero byte), this one has " + std::to_string(bytes.size()));
            bytes.push_back(0);
        }
    }
    return bytes;
}

std::optional<ScriptCall> parseLine(std::string_view text, const std::string& file, int lineNo) {
    LineScanner scanner(text, file, lineNo);
    std::optional<Token> name = scanner.next();
    if (!name) return std::nullopt;
    if (name->kind != Token::Kind::Bare)
        scanner.fail("a line starts with an operation name, not " + std::string(describe(name->kind)));
    const Operation* op = findOperation(name->text);
    if (!op) {
        std::string suggestion = didYouMean(name->text);
        scanner.fail("unknown operation " + quoted(name->text) + (suggestion.empty() ? "" : "; " + suggestion) +
                     commaHint(name->text));
    }

    // No more tokens are kept than the operation takes; the rest are only
    // counted for the message.
    const int arity = op->scriptArity();
    std::vector<Token> tokens;
    tokens.reserve(size_t(arity));
    size_t extra = 0, firstExtra = 0;
    while (std::optional<Token> t = scanner.next()) {
        if (static_cast<int>(tokens.size()) < arity) tokens.push_back(std::move(*t));
        else if (extra++ == 0) firstExtra = scanner.offsetOf(t->text);
    }
    if (extra > 0 || static_cast<int>(tokens.size()) != arity) {
        std::string expected = arity == 0   ? "no arguments"
                               : arity == 1 ? "1 argument (" + argumentList(*op) + ")"
                                            : std::to_string(arity) + " arguments (" +
                                                  argumentList(*op) + ")";
        // The caret goes under the first argument too many, or just past
        // the last one given.
        std::string_view last = tokens.empty() ? name->text : tokens.back().text;
        size_t at = extra > 0 ? firstExtra : scanner.offsetOf(last) + last.size();
        std::string hint;
        for (LineScanner again(text, file, lineNo); std::optional<Token> t = again.next();)
            if (t->kind == Token::Kind::Bare && hint.empty()) hint = commaHint(t->text);
        scanner.failAt(at, std::string(op->name) + " takes " + expected + ", got " +
                               std::to_string(tokens.size() + extra) + hint);
    }

    ScriptCall call{lineNo, op, {}};
    call.args.reserve(tokens.size());
    size_t next = 0;
    for (const Param& p : op->params()) {
        if (isHostSupplied(p.kind)) continue;
        call.args.push_back(convert(scanner, *op, p, tokens[next++]));
    }
    return call;
}

std::string hex4(uint16_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", v);
    return buf;
}

std::string hex2(uint8_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", v);
    return buf;
}

void checkShape(const ScriptCall& call) {
    const Operation* op = call.operation;
    if (!op) throw std::invalid_argument("script call without an operation");
    size_t next = 0;
    for (const Param& p : op->params()) {
        if (isHostSupplied(p.kind)) continue;
        bool ok = next < call.args.size() &&
                  (p.kind == ParamKind::Word
                       ? std::holds_alternative<uint16_t>(call.args[next])
                       : std::holds_alternative<std::vector<uint8_t>>(call.args[next]));
        if (!ok)
            throw std::invalid_argument("script call of " + std::string(op->name) +
                                        " does not match its parameters");
        ++next;
    }
    if (next != call.args.size())
        throw std::invalid_argument("script call of " + std::string(op->name) +
                                    " has too many arguments");
}

// Makes the calls next() gives, in turn, until it gives none, and prints
// their result lines. The calls have the shapes of their operations.
template <class Next>
void runCalls(Host& host, Next next, std::ostream& out, const std::string& fileName) {
    pc::Machine& m = host.machine();
    const uint16_t ds = host.dataSegment();
    std::vector<Arg> args;
    while (const ScriptCall* current = next()) {
        const ScriptCall& call = *current;
        const Operation& op = *call.operation;
        CallResult r;
        try {
            args.clear();
            size_t next = 0;
            int outWords = 0;
            for (const Param& p : op.params()) {
                switch (p.kind) {
                    case ParamKind::Word:
                        args.emplace_back(std::get<uint16_t>(call.args[next++]));
                        break;
                    case ParamKind::CountedString:
                    case ParamKind::Text:
                    case ParamKind::DotList:
                    case ParamKind::Bytes:
                        args.emplace_back(
                            host.placeLiteral(std::get<std::vector<uint8_t>>(call.args[next++])));
                        break;
                    case ParamKind::OutWord: {
                        uint16_t cell = outWords++ == 0 ? HostLayout::kOutWord0 : HostLayout::kOutWord1;
                        m.write16(ds, cell, 0);
                        args.emplace_back(host.record(cell));
                        break;
                    }
                    case ParamKind::OutByte:
                        m.write8(ds, HostLayout::kStatusByte, 0);
                        args.emplace_back(host.record(HostLayout::kStatusByte));
                        break;
                    case ParamKind::OutRecord:
                        for (uint16_t i = 0; i < 6; ++i)
                            m.write8(ds, uint16_t(HostLayout::kReadRowsRecord + i), 0);
                        args.emplace_back(host.record(HostLayout::kReadRowsRecord));
                        break;
                }
            }
            r = host.call(op.slot, std::span<const Arg>(args));
        } catch (const NotAvailable&) {
            throw CallError(fileName, call.line,
                            std::string(op.name) + " is not available in this driver", true);
        } catch (const std::runtime_error& e) {
            throw CallError(fileName, call.line, std::string(op.name) + ": " + e.what(), false);
        }

        const std::string name(op.name);
        switch (op.result) {
            case ResultKind::None: break;
            case ResultKind::Ax: out << name << " -> AX=" << hex4(r.ax) << '\n'; break;
            case ResultKind::Al: out << name << " -> AL=" << hex2(r.al()) << '\n'; break;
            case ResultKind::FarPointer:
                out << name << " -> DX:AX=" << hex4(r.dx) << ':' << hex4(r.ax) << '\n';
                break;
            case ResultKind::Buffers: {
                uint16_t segment = m.read16(ds, HostLayout::kOutWord0);
                out << name << " -> AX=" << hex4(r.ax)
                    << " status=" << unsigned(m.read8(ds, HostLayout::kStatusByte))
                    << " scratchSegment=" << (segment == 0 ? std::string("-") : hex4(segment))
                    << '\n';
                break;
            }
            case ResultKind::ScreenExtent:
                out << name << " -> maxX=" << int16_t(m.read16(ds, HostLayout::kOutWord0))
                    << " maxY=" << int16_t(m.read16(ds, HostLayout::kOutWord1)) << '\n';
                break;
            case ResultKind::ReadRows: {
                const uint16_t rec = HostLayout::kReadRowsRecord;
                out << name << " -> data=" << hex4(m.read16(ds, uint16_t(rec + 2))) << ':'
                    << hex4(m.read16(ds, rec))
                    << " bytesPerRow=" << m.read16(ds, uint16_t(rec + 4)) << '\n';
                break;
            }
        }
    }
}

}  // namespace

ScriptReader::ScriptReader(std::string_view text, std::string fileName)
    : rest_(text), file_(std::move(fileName)) {
    // A byte-order mark, as some editors write at the start of UTF-8 text.
    if (rest_.starts_with("\xEF\xBB\xBF")) rest_.remove_prefix(3);
}

std::optional<ScriptCall> ScriptReader::next() {
    while (!rest_.empty()) {
        ++line_;
        size_t end = rest_.find('\n');
        std::string_view line = rest_.substr(0, end);
        rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > kMaxLineBytes)
            throw ScriptError(file_, line_, "a line may hold at most " + std::to_string(kMaxLineBytes) +
                                                " bytes, this one has more");
        if (std::optional<ScriptCall> call = parseLine(line, file_, line_)) return call;
    }
    return std::nullopt;
}

std::vector<ScriptCall> parseScript(std::string_view text, const std::string& fileName) {
    std::vector<ScriptCall> calls;
    ScriptReader reader(text, fileName);
    while (std::optional<ScriptCall> call = reader.next()) calls.push_back(std::move(*call));
    return calls;
}

void runScript(Host& host, const std::vector<ScriptCall>& calls, std::ostream& out,
               const std::string& fileName) {
    for (const ScriptCall& call : calls) checkShape(call);
    auto it = calls.begin();
    runCalls(host, [&] { return it == calls.end() ? nullptr : &*it++; }, out, fileName);
}

void checkScript(std::string_view text, const std::string& fileName) {
    for (ScriptReader reader(text, fileName); reader.next();) {
    }
}

void replayScript(Host& host, std::string_view text, std::ostream& out, const std::string& fileName) {
    ScriptReader reader(text, fileName);
    std::optional<ScriptCall> call;
    runCalls(host, [&] { return (call = reader.next()) ? &*call : nullptr; }, out, fileName);
}

}  // namespace ncr::host
