#include "host/script.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Hexadecimal digits by character: their value, or -1.
constexpr std::array<int8_t, 256> makeHexDigits() {
    std::array<int8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        if (c >= '0' && c <= '9') t[c] = int8_t(c - '0');
        else if (c >= 'a' && c <= 'f') t[c] = int8_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') t[c] = int8_t(c - 'A' + 10);
        else t[c] = -1;
    }
    return t;
}
constexpr std::array<int8_t, 256> kHexDigits = makeHexDigits();

inline int hexValue(char c) { return kHexDigits[uint8_t(c)]; }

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

// The full scanner's reading of one line, with a message for whatever is wrong.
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

// ---- The fast path -------------------------------------------------------
//
// Almost every line of a script is a plain call: a name and its arguments,
// well formed. The scanner above builds a token list and an argument vector
// for each, which costs more than the call. Lines are first read by the
// scanner below, which writes words and literal bytes straight into buffers
// reused from line to line and gives up, without a message, at anything it
// is not sure of; the scanner above then reads that line and says what is
// wrong (or, where the fast one was only unsure, reads it). So a line means
// the same whichever scanner reads it, and every message comes from one place.

// A parsed call: the words of its Word parameters and, for its literal
// parameters, where their bytes lie in `bytes`, in argument order.
struct ParsedLine {
    const Operation* op = nullptr;
    int line = 0;
    int count = 0;
    uint16_t word[Operation::kMaxParams] = {};
    uint32_t start[Operation::kMaxParams] = {};
    uint32_t size[Operation::kMaxParams] = {};
    std::vector<uint8_t> bytes;
    const uint8_t* kept = nullptr;  // where the literals lie instead, for a kept call

    std::span<const uint8_t> literal(int arg) const {
        return {(kept ? kept : bytes.data()) + start[arg], size[arg]};
    }
};

// Characters by what they do between tokens: a blank, and what ends a bare
// token (a blank or the '#' of a comment).
enum : uint8_t { kBlank = 1, kEndsBare = 2 };
constexpr std::array<uint8_t, 256> makeCharClasses() {
    std::array<uint8_t, 256> c{};
    c[' '] = c['\t'] = kBlank | kEndsBare;
    c['#'] = kEndsBare;
    return c;
}
constexpr std::array<uint8_t, 256> kCharClass = makeCharClasses();
inline bool is(char c, uint8_t what) { return kCharClass[uint8_t(c)] & what; }

// The catalog by name, with what a script line gives each operation: a
// small open-addressed table, built once. Names are at most 16 characters.
struct NameEntry {
    const Operation* op = nullptr;
    uint8_t length = 0;
    uint8_t arity = 0;
    ParamKind kinds[Operation::kMaxParams] = {};  // of the script's arguments, in order
    char name[16] = {};
};

class NameTable {
public:
    static constexpr size_t kLongestName = sizeof(NameEntry::name);

    NameTable() {
        for (const Operation& op : operations()) {
            size_t at = slotFor(op.name.size(), op.name.front(), op.name.back());
            while (entry_[at].op) at = (at + 1) & (kSize - 1);
            NameEntry& e = entry_[at];
            e.op = &op;
            e.length = uint8_t(op.name.size());
            for (const Param& p : op.params())
                if (!isHostSupplied(p.kind)) e.kinds[e.arity++] = p.kind;
            op.name.copy(e.name, sizeof e.name);
        }
    }
    // The entry of the name of `length` bytes at p (`readable` bytes may be
    // read there), or nullptr.
    const NameEntry* find(const char* p, size_t length, size_t readable) const {
        if (length == 0 || length > kLongestName) return nullptr;
        for (size_t at = slotFor(length, p[0], p[length - 1]);; at = (at + 1) & (kSize - 1)) {
            const NameEntry& e = entry_[at];
            if (!e.op) return nullptr;
            if (e.length == length && same(e, p, length, readable)) return &e;
        }
    }

private:
    static constexpr size_t kSize = 256;
    // Names compared 16 bytes at a time where the text allows.
    static bool same(const NameEntry& e, const char* p, size_t length, size_t readable) {
#if defined(__SSE2__)
        if (readable >= 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e.name));
            const unsigned equal = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
            return (equal | ~((1u << length) - 1)) == ~0u;
        }
#endif
        (void)readable;
        return std::memcmp(e.name, p, length) == 0;
    }
    static size_t slotFor(size_t length, char first, char last) {
        uint32_t h = uint32_t(length) * 0x9E3779B1u ^ uint32_t(uint8_t(first)) << 8 ^ uint32_t(uint8_t(last)) << 16;
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        h ^= h >> 13;
        return h & (kSize - 1);
    }
    NameEntry entry_[kSize];
};

inline const NameTable& names() {
    static const NameTable table;
    return table;
}

// Up to five decimal digits at q (eight bytes readable there), as the
// scanner above reads them: their value and count, or false when q does not
// start with one to five digits. The digits are found and combined eight
// bytes at a time, so that no branch depends on how many there are.
inline bool swarDecimal(const char* q, uint32_t& value, int& count) {
    uint64_t v;
    std::memcpy(&v, q, 8);
    const uint64_t highNibble = (v & 0xF0F0F0F0F0F0F0F0ull) ^ 0x3030303030303030ull;
    const uint64_t above9 = ((v & 0x0F0F0F0F0F0F0F0Full) + 0x0606060606060606ull) & 0x1010101010101010ull;
    const uint64_t notDigit = highNibble | above9;
    if (notDigit == 0) return false;
    const int n = __builtin_ctzll(notDigit) >> 3;
    if (n == 0 || n > 5) return false;
    // The n digits moved to the top bytes (zeros before them), then combined in pairs.
    uint64_t d = (v & 0x0F0F0F0F0F0F0F0Full) << (64 - 8 * n);
    d = (d * 10 + (d >> 8)) & 0x00FF00FF00FF00FFull;
    d = (d * 100 + (d >> 16)) & 0x0000FFFF0000FFFFull;
    d = (d * 10000 + (d >> 32)) & 0xFFFFFFFFull;
    value = uint32_t(d);
    count = n;
    return true;
}

// A word written as the scanner above accepts it, read where it starts (at
// p, before end; `readable` bytes may be read from p): where its digits end,
// or nullptr for anything else, which that scanner then reports.
[[gnu::always_inline]] inline const char* quickWord(const char* p, const char* end, size_t readable,
                                                   uint16_t& word) {
    const bool negative = *p == '-';
    const char* q = p + negative;
    uint32_t value = 0;
    if (end - q > 1 && q[0] == '0' && (q[1] | 0x20) == 'x') {
        q += 2;
        const char* digits = q;
        for (int d; q < end && (d = hexValue(*q)) >= 0; ++q) {
            if (q - digits == 5) return nullptr;
            value = value * 16 + uint32_t(d);
        }
        if (q == digits) return nullptr;
    } else if (readable >= 8 + size_t(negative)) {
        int count = 0;
        if (!swarDecimal(q, value, count) || count > end - q) return nullptr;
        q += count;
    } else {
        const char* digits = q;
        for (uint32_t d; q < end && (d = uint32_t(*q) - '0') <= 9; ++q) {
            if (q - digits == 5) return nullptr;
            value = value * 10 + d;
        }
        if (q == digits) return nullptr;
    }
    if (negative ? value > 32768 : value > 65535) return nullptr;
    word = uint16_t(negative ? 0u - value : value);
    return q;
}

enum class Quick { Call, Nothing, Unsure };

class QuickScanner {
public:
    // The line lies in a script whose text goes on to textEnd: bytes past
    // the line may be read (never used) as far as that.
    QuickScanner(std::string_view line, const char* textEnd, ParsedLine& out)
        : p_(line.data()), end_(line.data() + line.size()), textEnd_(textEnd), out_(out) {}

    Quick scan() {
        skipBlanks();
        if (atEnd()) return Quick::Nothing;
        const char* name = p_;
        skipBare();
        const NameEntry* e = names().find(name, size_t(p_ - name), size_t(textEnd_ - name));
        if (!e) return Quick::Unsure;
        out_.op = e->op;
        out_.count = e->arity;
        out_.bytes.clear();
        for (int arg = 0; arg < e->arity; ++arg) {
            if (e->kinds[arg] == ParamKind::Word) {
                // Words, the most of what a script holds, with the position in registers.
                const char* p = p_;
                const char* const end = end_;
                while (p < end && is(*p, kBlank)) ++p;
                if (p == end || *p == '#') return Quick::Unsure;
                uint16_t word = 0;
                p = quickWord(p, end, size_t(textEnd_ - p), word);
                if (!p || (p < end && !is(*p, kEndsBare))) return Quick::Unsure;
                out_.word[arg] = word;
                p_ = p;
                continue;
            }
            skipBlanks();
            if (atEnd()) return Quick::Unsure;
            out_.start[arg] = uint32_t(out_.bytes.size());
            if (!literal(e->kinds[arg])) return Quick::Unsure;
            out_.size[arg] = uint32_t(out_.bytes.size() - out_.start[arg]);
            // What follows a literal has to end it.
            if (p_ < end_ && !is(*p_, kEndsBare)) return Quick::Unsure;
        }
        skipBlanks();
        return atEnd() ? Quick::Call : Quick::Unsure;
    }

private:
    void skipBlanks() {
        while (p_ < end_ && is(*p_, kBlank)) ++p_;
    }
    bool atEnd() const { return p_ == end_ || *p_ == '#'; }
    bool startsWith(std::string_view prefix) const {
        return size_t(end_ - p_) >= prefix.size() && std::memcmp(p_, prefix.data(), prefix.size()) == 0;
    }
    // To the end of a bare token: the name (a literal is no name, and is
    // looked up as none).
    void skipBare() {
#if defined(__SSE2__)
        if (textEnd_ - p_ >= 16) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
            const __m128i ends = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(c, _mm_set1_epi8('\t'))),
                _mm_cmpeq_epi8(c, _mm_set1_epi8('#')));
            const int length = __builtin_ctz(unsigned(_mm_movemask_epi8(ends)) | 0x10000u);
            if (length < 16 || end_ - p_ <= 16) {
                p_ = length < end_ - p_ ? p_ + length : end_;
                return;
            }
        }
#endif
        while (p_ < end_ && !is(*p_, kEndsBare)) ++p_;
    }

    // The literal at p_ for a parameter of this kind, converted as the host places it.
    bool literal(ParamKind kind) {
        std::vector<uint8_t>& b = out_.bytes;
        const size_t first = b.size();
        if (*p_ == '"') {
            if (kind != ParamKind::CountedString && kind != ParamKind::Text) return false;
            if (kind == ParamKind::CountedString) b.push_back(0);
            if (!string()) return false;
            const size_t length = b.size() - first - (kind == ParamKind::CountedString);
            if (kind == ParamKind::CountedString) {
                if (length > 255) return false;
                b[first] = uint8_t(length);
            } else {
                if (length >= kMaxLiteralBytes) return false;
                b.push_back(0);
            }
            return true;
        }
        if (*p_ == '[') {
            if (kind != ParamKind::DotList) return false;
            return dotList() && b.size() - first <= kMaxLiteralBytes;
        }
        if (startsWith("bytes(")) {
            if (kind == ParamKind::DotList) return false;
            return hexBytes() && b.size() - first <= kMaxLiteralBytes;
        }
        return false;
    }

    // Room for the most bytes the rest of the line could give a literal,
    // written through a plain pointer and cut back to what was written
    // (the scanner then keeps its place in a register, not in itself).
    uint8_t* room() {
        std::vector<uint8_t>& b = out_.bytes;
        const size_t old = b.size();
        b.resize(old + size_t(end_ - p_) + 1);
        return b.data() + old;
    }
    void keep(const uint8_t* written) { out_.bytes.resize(size_t(written - out_.bytes.data())); }

    bool string() {
        uint8_t* out = room();
        const char* p = p_ + 1;
        const char* const end = end_;
        for (;;) {
            // Plain characters up to the next quote or backslash.
            while (p < end && *p != '"' && *p != '\\') *out++ = uint8_t(*p++);
            if (p == end) return false;
            if (*p++ == '"') break;
            if (p == end) return false;
            const char e = *p++;
            if (e == '\\' || e == '"') {
                *out++ = uint8_t(e);
            } else if (e == 'x' && end - p >= 2 && hexValue(p[0]) >= 0 && hexValue(p[1]) >= 0) {
                *out++ = uint8_t(hexValue(p[0]) * 16 + hexValue(p[1]));
                p += 2;
            } else {
                return false;
            }
        }
        p_ = p;
        keep(out);
        return true;
    }

    bool hexBytes() {
        uint8_t* out = room();
        const char* p = p_ + 6;
        const char* const end = end_;
        for (;;) {
            while (p < end && is(*p, kBlank)) ++p;
            if (p == end) return false;
            if (*p == ')') break;
            const int hi = hexValue(p[0]), lo = end - p >= 2 ? hexValue(p[1]) : -1;
            if (hi < 0 || lo < 0) return false;
            *out++ = uint8_t(hi * 16 + lo);
            p += 2;
        }
        p_ = p + 1;
        keep(out);
        return true;
    }

    bool dotList() {
        uint8_t* out = room();
        const char* p = p_ + 1;
        const char* const end = end_;
        while (p < end && is(*p, kBlank)) ++p;
        if (p < end && *p == ']') return false;
        for (;;) {
            for (int k = 0; k < 2; ++k) {
                while (p < end && is(*p, kBlank)) ++p;
                const char* from = p;
                while (p < end && !is(*p, kBlank) && *p != ',' && *p != ']') ++p;
                uint16_t v = 0;
                if (from == p || quickWord(from, p, size_t(textEnd_ - from), v) != p) return false;
                *out++ = uint8_t(v);
                *out++ = uint8_t(v >> 8);
            }
            while (p < end && is(*p, kBlank)) ++p;
            if (p == end) return false;
            const char c = *p++;
            if (c == ']') break;
            if (c != ',') return false;
        }
        p_ = p;
        keep(out);
        return true;
    }

    const char* p_;
    const char* end_;
    const char* textEnd_;
    ParsedLine& out_;
};

// A call the full scanner read, in the form the replay takes.
void fromCall(const ScriptCall& call, ParsedLine& out) {
    out.op = call.operation;
    out.line = call.line;
    out.count = 0;
    out.bytes.clear();
    for (const ScriptArg& a : call.args) {
        const int arg = out.count++;
        if (const uint16_t* w = std::get_if<uint16_t>(&a)) {
            out.word[arg] = *w;
        } else {
            const std::vector<uint8_t>& v = std::get<std::vector<uint8_t>>(a);
            out.start[arg] = uint32_t(out.bytes.size());
            out.size[arg] = uint32_t(v.size());
            out.bytes.insert(out.bytes.end(), v.begin(), v.end());
        }
    }
}

// One line (without its newline; the script's text goes on to textEnd):
// true and the call in `out`, or false for a line without one. Throws
// ScriptError.
bool parseInto(std::string_view text, const char* textEnd, const std::string& file, int lineNo, ParsedLine& out) {
    switch (QuickScanner(text, textEnd, out).scan()) {
        case Quick::Call: out.line = lineNo; return true;
        case Quick::Nothing: return false;
        case Quick::Unsure: break;
    }
    std::optional<ScriptCall> call = parseLine(text, file, lineNo);
    if (!call) return false;
    fromCall(*call, out);
    return true;
}

void toCall(const ParsedLine& p, ScriptCall& call) {
    call.line = p.line;
    call.operation = p.op;
    call.args.clear();
    int arg = 0;
    for (const Param& param : p.op->params()) {
        if (isHostSupplied(param.kind)) continue;
        if (param.kind == ParamKind::Word) call.args.emplace_back(p.word[arg]);
        else call.args.emplace_back(std::vector<uint8_t>(p.literal(arg).begin(), p.literal(arg).end()));
        ++arg;
    }
}

#if defined(__SSE2__)
// The plainest lines, nearly all of a script: a name and words of decimal
// digits (a minus sign before some), blanks between, the newline within
// 32 bytes. The whole line is classified at once, 32 characters in two
// loads, and its tokens found from the masks, so that no branch depends on
// how long a token is. Anything else (a comment, a literal, hexadecimal,
// a longer line, the end of the text near) is left to the scanners above:
// then this gives false and reads nothing.
class PlainLine {
public:
    static constexpr size_t kReach = 40;  // bytes read from the line's start

    // The call on the line at p (with kReach bytes readable) into out, and
    // the bytes the line takes with its newline; false for any other line.
    // Without Values only what makes the line right or wrong is worked out.
    template <bool Values>
    static bool read(const char* p, ParsedLine& out, size_t& taken) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const uint32_t newline = mask(lo, hi, [](__m128i c) { return _mm_cmpeq_epi8(c, _mm_set1_epi8('\n')); });
        if (newline == 0) return false;
        size_t length = size_t(__builtin_ctz(newline));
        taken = length + 1;
        if (length > 0 && p[length - 1] == '\r') --length;
        const uint32_t inLine = (1u << length) - 1;
        const uint32_t blank = inLine & mask(lo, hi, [](__m128i c) {
            return _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(c, _mm_set1_epi8('\t')));
        });
        const uint32_t digit = inLine & mask(lo, hi, [](__m128i c) {
            return _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(c, _mm_set1_epi8('0')), c),
                                 _mm_cmpeq_epi8(_mm_min_epu8(c, _mm_set1_epi8('9')), c));
        });
        const uint32_t minus = inLine & mask(lo, hi, [](__m128i c) { return _mm_cmpeq_epi8(c, _mm_set1_epi8('-')); });
        const uint32_t solid = inLine & ~blank;
        if (solid == 0) return false;
        uint32_t starts = solid & ~(solid << 1), ends = solid & ~(solid >> 1);
        // The name: the first token, which only a catalog name matches (all
        // of them letters: a comment or a literal in it matches none).
        const int nameStart = __builtin_ctz(starts), nameEnd = __builtin_ctz(ends);
        const uint32_t name = ((2u << nameEnd) - 1) & ~((1u << nameStart) - 1);
        const NameEntry* e = names().find(p + nameStart, size_t(nameEnd - nameStart + 1), kReach - nameStart);
        if (!e) return false;
        starts &= starts - 1;
        ends &= ends - 1;
        // The words: digits, a minus sign only first and never alone.
        const uint32_t words = solid & ~name;
        if ((words & ~(digit | minus)) != 0 || (minus & ~starts) != 0 || (minus & ends) != 0) return false;
        out.op = e->op;
        out.count = e->arity;
        out.bytes.clear();
        for (int arg = 0; arg < e->arity; ++arg) {
            if (e->kinds[arg] != ParamKind::Word || starts == 0) return false;
            const int start = __builtin_ctz(starts), end = __builtin_ctz(ends);
            starts &= starts - 1;
            ends &= ends - 1;
            const bool negative = p[start] == '-';
            const int first = start + negative, count = end - first + 1;
            if (count > 5) return false;
            // Checking needs the value only where five digits may exceed the range.
            if (!Values && count < 5) continue;
            uint64_t v;
            std::memcpy(&v, p + first, 8);
            // The digits moved to the top bytes (zeros before them), then combined in pairs.
            uint64_t d = (v & 0x0F0F0F0F0F0F0F0Full) << (64 - 8 * count);
            d = (d * 10 + (d >> 8)) & 0x00FF00FF00FF00FFull;
            d = (d * 100 + (d >> 16)) & 0x0000FFFF0000FFFFull;
            const uint32_t value = uint32_t((d * 10000 + (d >> 32)) & 0xFFFFFFFFull);
            if (negative ? value > 32768 : value > 65535) return false;
            out.word[arg] = uint16_t(negative ? 0u - value : value);
        }
        return starts == 0;
    }

private:
    template <class Test>
    static uint32_t mask(__m128i lo, __m128i hi, Test test) {
        return uint32_t(_mm_movemask_epi8(test(lo))) | uint32_t(_mm_movemask_epi8(test(hi))) << 16;
    }
};
#endif

// The next line of `rest` that holds a call, into `out`; false at the end.
// Without Values (a check) the words of plain lines may be left unread.
template <bool Values = true>
bool nextLine(std::string_view& rest, int& lineNo, const std::string& file, ParsedLine& out) {
    while (!rest.empty()) {
        ++lineNo;
#if defined(__SSE2__)
        size_t taken;
        if (rest.size() >= PlainLine::kReach && PlainLine::read<Values>(rest.data(), out, taken)) {
            out.line = lineNo;
            rest.remove_prefix(taken);
            return true;
        }
#endif
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > kMaxLineBytes)
            throw ScriptError(file, lineNo, "a line may hold at most " + std::to_string(kMaxLineBytes) +
                                                " bytes, this one has more");
        if (parseInto(line, rest.data() + rest.size(), file, lineNo, out)) return true;
    }
    return false;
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
    Arg args[Operation::kMaxParams];
    while (const ParsedLine* current = next()) {
        const ParsedLine& call = *current;
        const Operation& op = *call.op;
        CallResult r;
        try {
            size_t count = 0;
            int arg = 0;
            int outWords = 0;
            for (const Param& p : op.params()) {
                switch (p.kind) {
                    case ParamKind::Word:
                        args[count++] = call.word[arg++];
                        break;
                    case ParamKind::CountedString:
                    case ParamKind::Text:
                    case ParamKind::DotList:
                    case ParamKind::Bytes:
                        args[count++] = host.placeLiteral(call.literal(arg++));
                        break;
                    case ParamKind::OutWord: {
                        uint16_t cell = outWords++ == 0 ? HostLayout::kOutWord0 : HostLayout::kOutWord1;
                        m.write16(ds, cell, 0);
                        args[count++] = host.record(cell);
                        break;
                    }
                    case ParamKind::OutByte:
                        m.write8(ds, HostLayout::kStatusByte, 0);
                        args[count++] = host.record(HostLayout::kStatusByte);
                        break;
                    case ParamKind::OutRecord:
                        for (uint16_t i = 0; i < 6; ++i)
                            m.write8(ds, uint16_t(HostLayout::kReadRowsRecord + i), 0);
                        args[count++] = host.record(HostLayout::kReadRowsRecord);
                        break;
                }
            }
            r = host.call(op.slot, std::span<const Arg>(args, count));
        } catch (const NotAvailable&) {
            throw CallError(fileName, call.line,
                            std::string(op.name) + " is not available in this driver", true);
        } catch (const std::runtime_error& e) {
            throw CallError(fileName, call.line, std::string(op.name) + ": " + e.what(), false);
        }

        if (op.result == ResultKind::None) continue;
        const std::string_view name = op.name;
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

// The text without the byte-order mark some editors write at the start of UTF-8.
std::string_view withoutByteOrderMark(std::string_view text) {
    return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}

ScriptReader::ScriptReader(std::string_view text, std::string fileName)
    : rest_(withoutByteOrderMark(text)), file_(std::move(fileName)) {}

std::optional<ScriptCall> ScriptReader::next() {
    ScriptCall call;
    if (!next(call)) return std::nullopt;
    return call;
}

bool ScriptReader::next(ScriptCall& call) {
    ParsedLine parsed;
    if (!nextLine(rest_, line_, file_, parsed)) return false;
    toCall(parsed, call);
    return true;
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
    ParsedLine parsed;
    runCalls(
        host,
        [&]() -> const ParsedLine* {
            if (it == calls.end()) return nullptr;
            fromCall(*it++, parsed);
            return &parsed;
        },
        out, fileName);
}

void checkScript(std::string_view text, const std::string& fileName) {
    text = withoutByteOrderMark(text);
    ParsedLine parsed;
    int line = 0;
    while (nextLine<false>(text, line, fileName, parsed)) {
    }
}

void replayScript(Host& host, std::string_view text, std::ostream& out, const std::string& fileName) {
    text = withoutByteOrderMark(text);
    ParsedLine parsed;
    int line = 0;
    runCalls(host, [&] { return nextLine(text, line, fileName, parsed) ? &parsed : nullptr; }, out, fileName);
}

CheckedScript::CheckedScript(std::string_view text, std::string fileName,
                             const std::function<bool(const ScriptCall&)>& each)
    : text_(withoutByteOrderMark(text)), file_(std::move(fileName)) {
    std::string_view rest = text_;
    int line = 0;
    ParsedLine parsed;
    ScriptCall call;
    while (nextLine(rest, line, file_, parsed)) {
        if (each) {
            toCall(parsed, call);
            if (!each(call)) {
                stopped_ = true;
                return;
            }
        }
        if (!kept_) continue;
        words_.push_back(uint16_t(parsed.op->slot));
        words_.push_back(uint16_t(uint32_t(parsed.line)));
        words_.push_back(uint16_t(uint32_t(parsed.line) >> 16));
        int arg = 0;
        for (const Param& p : parsed.op->params()) {
            if (p.kind == ParamKind::Word) {
                words_.push_back(parsed.word[arg++]);
            } else if (!isHostSupplied(p.kind)) {
                const std::span<const uint8_t> bytes = parsed.literal(arg++);
                const uint32_t start = uint32_t(bytes_.size());
                bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
                words_.push_back(uint16_t(start));
                words_.push_back(uint16_t(start >> 16));
                words_.push_back(uint16_t(bytes.size()));
                words_.push_back(uint16_t(bytes.size() >> 16));
            }
        }
        if (words_.size() * 2 + bytes_.size() > kKeptBytes) {
            kept_ = false;
            std::vector<uint16_t>().swap(words_);
            std::vector<uint8_t>().swap(bytes_);
        }
    }
}

void CheckedScript::replay(Host& host, std::ostream& out) const {
    if (!kept_) return replayScript(host, text_, out, file_);
    const std::span<const Operation> ops = operations();
    ParsedLine parsed;
    parsed.kept = bytes_.data();
    size_t at = 0;
    runCalls(
        host,
        [&]() -> const ParsedLine* {
            if (at == words_.size()) return nullptr;
            parsed.op = &ops[words_[at]];
            parsed.line = int(uint32_t(words_[at + 1]) | uint32_t(words_[at + 2]) << 16);
            at += 3;
            int arg = 0;
            for (const Param& p : parsed.op->params()) {
                if (p.kind == ParamKind::Word) {
                    parsed.word[arg++] = words_[at++];
                } else if (!isHostSupplied(p.kind)) {
                    parsed.start[arg] = uint32_t(words_[at]) | uint32_t(words_[at + 1]) << 16;
                    parsed.size[arg] = uint32_t(words_[at + 2]) | uint32_t(words_[at + 3]) << 16;
                    at += 4;
                    ++arg;
                }
            }
            parsed.count = arg;
            return &parsed;
        },
        out, file_);
}

}  // namespace ncr::host
