// The ncr640 program's command line as data: its commands, their operands
// and options, and the exit statuses. The argument parser, `--help`, the
// man page ncr640(1) (`ncr640 --man`, committed as docs/ncr640.1) and the
// README's synopsis are all made from these tables, so that they cannot
// drift apart.
#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ncr::host::cli {

// Anything that exits with status 2; the message is printed as it is.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// `--name VALUE` (also `--name=VALUE`), or a flag `--name` when value is "".
struct Option {
    std::string_view name;
    std::string_view value;
    std::string_view help;  // sentences; filled to the width where shown
};

struct Command {
    std::string_view name;
    std::span<const std::string_view> operands;  // SCRIPT, BANKS OUT.png, ...
    size_t requiredOperands;                     // the first ones; the rest may be left out
    std::string_view summary;                    // one line in the command list
    std::string_view description;                // paragraphs, a blank line between them
    std::span<const Option> options;
};

struct ExitStatus {
    int code;
    std::string_view meaning;
};

std::span<const Command> commands();
const Command* findCommand(std::string_view name);
std::span<const Option> programOptions();  // those before a command: --help, --version
std::span<const ExitStatus> exitStatuses();

// The version, from the build (CMake's project version).
std::string_view version();

// A command's arguments, checked against its table: operands in order, and
// the options given, each once. "--" ends the options.
struct Arguments {
    std::vector<std::string> operands;
    std::vector<std::pair<std::string_view, std::string>> options;  // name from the table, value ("" for a flag)
    bool help = false;                                              // -h or --help among them

    bool has(std::string_view name) const;
    std::optional<std::string> value(std::string_view name) const;
};
// Throws UsageError.
Arguments parseArguments(const Command& command, std::span<const std::string_view> args);

// "ncr640 run SCRIPT [options]"
std::string synopsis(const Command& command);

// `ncr640 --help` and `ncr640 COMMAND --help`.
std::string programHelp();
std::string commandHelp(const Command& command);

// The man page ncr640(1) in roff.
std::string manPage();

}  // namespace ncr::host::cli
