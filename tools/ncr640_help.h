// The manual from the catalogue: `ncr640 ops`, `ncr640 help NAME` and the
// Markdown of docs/manual/operations.md, all written from the operations'
// pages in host/operations.cpp and the example scripts beside the manual.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/operations.h"

namespace ncr::tool {

// An example script of the manual (docs/manual/examples/NAME.calls),
// compiled into the program.
struct ManualExample {
    std::string_view name;
    std::string_view script;
};
std::span<const ManualExample> manualExamples();

// The example of that name, or nullptr.
const ManualExample* findExample(std::string_view name);

// How a script line calls the operation: its name and script arguments,
// literals shown in their form ("text", [list], bytes(image)).
std::string usageLine(const host::Operation& op);

// One line per operation, in the manual's order.
std::string operationList();

// One operation's page as plain text.
std::string operationPage(const host::Operation& op);

// Every operation's page as the Markdown of docs/manual/operations.md. Runs
// each example to show what it prints.
std::string operationsMarkdown();

}  // namespace ncr::tool
