// Fuzzes the host call script: any text either runs cleanly on a linked
// driver or ends in a clean ScriptError (a CallError included). Anything
// else that escapes, and any crash, is a finding.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "host/host.h"
#include "host/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        ncr::host::Host host;
        host.link();
        std::ostringstream out;
        ncr::host::runScript(host, ncr::host::parseScript(text, "fuzz"), out, "fuzz");
    } catch (const ncr::host::ScriptError&) {
        // A clean refusal: a script that does not parse, or a call that failed.
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_script: unexpected exception: %s\n", e.what());
        std::abort();
    }
    return 0;
}
