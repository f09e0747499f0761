// Host call scripts: one operation call per line, written down as a host
// drawing program would make it, parsed in full and then replayed against
// a loaded driver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/host.h"
#include "host/operations.h"

namespace ncr::host {

// A script that does not parse. what() is "FILE:LINE:COLUMN: error:
// problem", then the line (an excerpt of a long one) and a caret under the
// bad token; without a column, "FILE:LINE: error: problem" alone.
struct ScriptError : std::runtime_error {
    ScriptError(std::string file, int line, std::string problem);
    // `column` counts bytes of `source`, the line as written, from 1.
    ScriptError(std::string file, int line, std::string problem, int column, std::string_view source);

    std::string file;
    int line;
    std::string problem;
    int column = 0;
};

// A call that failed while the script ran: the driver does not serve the
// operation (notAvailable), or the host's call model gave up.
struct CallError : ScriptError {
    CallError(std::string file, int line, std::string problem, bool notAvailable);

    bool notAvailable;
};

// A word, or the bytes of a data literal exactly as the host places them
// (length byte, terminating zero and dot-list encoding already applied).
using ScriptArg = std::variant<uint16_t, std::vector<uint8_t>>;

struct ScriptCall {
    int line = 0;
    const Operation* operation = nullptr;
    // The declared arguments in order, without the host-supplied outputs.
    std::vector<ScriptArg> args;
};

// The longest line a script may have. No sensible line comes near it (the
// largest literal written out in escapes is about a quarter of it); it
// bounds what one line may cost to parse.
inline constexpr size_t kMaxLineBytes = size_t(1) << 20;

// The most a script may hold: the program keeps the whole text while it
// runs, and this is what it is prepared to hold.
inline constexpr size_t kMaxScriptBytes = size_t(256) << 20;

// `text` without the byte-order mark some editors write at the start of
// UTF-8 text; every reader of a script skips it.
std::string_view withoutByteOrderMark(std::string_view text);

// A script's calls one at a time, parsed as they are reached, so that
// walking a script costs one line's worth of memory beside its text.
class ScriptReader {
public:
    // `text` has to outlive the reader.
    ScriptReader(std::string_view text, std::string fileName);
    // The next call, or nothing at the end. Throws ScriptError.
    std::optional<ScriptCall> next();
    // The same into `call`, whose argument list is reused: a line of words
    // then allocates nothing. False at the end.
    bool next(ScriptCall& call);

private:
    std::string_view rest_;
    std::string file_;
    int line_ = 0;
};

// Parses a whole script. Any input gives calls or a ScriptError.
std::vector<ScriptCall> parseScript(std::string_view text, const std::string& fileName);

// Makes the calls in order on a linked host and writes one line to `out`
// for every call that has a result or fills host memory. Throws CallError
// (naming fileName and the call's line) when a call fails, and
// std::invalid_argument for a ScriptCall whose arguments do not match its
// operation.
void runScript(Host& host, const std::vector<ScriptCall>& calls, std::ostream& out,
               const std::string& fileName = "<script>");

// Checks a whole script as parseScript does, without keeping its calls.
void checkScript(std::string_view text, const std::string& fileName);

// runScript on the text itself, each line parsed as it is reached, so that
// memory stays near the text's size however many calls it has. Check the
// text first: a line that does not parse stops the run there (ScriptError).
void replayScript(Host& host, std::string_view text, std::ostream& out, const std::string& fileName);

// A script checked whole, its calls kept for the replay in a compact form
// while they take at most kKeptBytes (up to twice that while the store
// grows); a larger script is read again as it runs, so that memory stays
// near the text's size however many calls it has.
class CheckedScript {
public:
    static constexpr size_t kKeptBytes = size_t(16) << 20;

    // Checks all of `text` (which has to outlive this), giving each call in
    // turn to `each` when there is one; `each` returning false stops the
    // reading there (stopped()). Throws ScriptError.
    CheckedScript(std::string_view text, std::string fileName,
                  const std::function<bool(const ScriptCall&)>& each = {});
    bool stopped() const { return stopped_; }
    // Whether the calls were kept, or the replay reads the text again.
    bool kept() const { return kept_; }

    // What replayScript does with the text.
    void replay(Host& host, std::ostream& out) const;

private:
    std::string_view text_;
    std::string file_;
    bool stopped_ = false;
    bool kept_ = true;
    // A call: its slot, line (two words) and then each argument's word, or
    // a literal's start and size in bytes_ (two words each).
    std::vector<uint16_t> words_;
    std::vector<uint8_t> bytes_;
};

}  // namespace ncr::host
