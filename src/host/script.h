// Host call scripts: one operation call per line, written down as a host
// drawing program would make it, parsed in full and then replayed against
// a loaded driver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/host.h"
#include "host/operations.h"

namespace ncr::host {

// A script that does not parse. what() is "FILE:LINE: problem".
struct ScriptError : std::runtime_error {
    ScriptError(std::string file, int line, std::string problem);

    std::string file;
    int line;
    std::string problem;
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

// Parses a whole script. Any input gives calls or a ScriptError.
std::vector<ScriptCall> parseScript(std::string_view text, const std::string& fileName);

// Makes the calls in order on a linked host and writes one line to `out`
// for every call that has a result or fills host memory. Throws CallError
// (naming fileName and the call's line) when a call fails, and
// std::invalid_argument for a ScriptCall whose arguments do not match its
// operation.
void runScript(Host& host, const std::vector<ScriptCall>& calls, std::ostream& out,
               const std::string& fileName = "<script>");

}  // namespace ncr::host
