// Turns host call scripts into seed inputs of the operation-sequence fuzzers
// (operation_sequence.h), so that they start from drawings rather than from
// noise:
//
//   fuzz_seeds [--calls N] OUTDIR SCRIPT...
//
// A script of more than N calls (default 32, what the differential fuzzer
// runs) is cut into pieces of N; each piece after the first starts with
// the calls that set up the state it draws in: the last Open or
// AllocateBuffers before it and the last of each Set* operation and of
// MoveTo. A piece is written as OUTDIR/NAME-K, NAME being the script's file
// name without its extension. A script that does not parse is skipped.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "operation_sequence.h"

namespace {

using ncr::host::ScriptCall;

// The state a call sets up, or "" for a call that only draws or asks.
std::string stateKey(const ScriptCall& call) {
    const std::string name(call.operation->name);
    if (name == "Open" || name == "AllocateBuffers") return "open";
    if (name == "SetXorMode" || name == "SetNormalMode" || name == "SetHighlightMode") return "mode";
    if (name.rfind("Set", 0) == 0 || name == "MoveTo") return name;
    return "";
}

std::vector<std::vector<ScriptCall>> pieces(const std::vector<ScriptCall>& calls, size_t size) {
    std::vector<std::vector<ScriptCall>> out;
    std::map<std::string, size_t> last;  // state key -> index of the call that set it
    size_t next = 0;
    while (next < calls.size()) {
        std::vector<ScriptCall> piece;
        // The set-up in call order, Open first since it resets the rest.
        std::vector<size_t> setup;
        for (const auto& [key, at] : last) setup.push_back(at);
        std::sort(setup.begin(), setup.end());
        for (size_t at : setup) piece.push_back(calls[at]);
        if (piece.size() + 1 > size) piece.clear();
        for (; next < calls.size() && piece.size() < size; ++next) piece.push_back(calls[next]);
        out.push_back(std::move(piece));
        last.clear();
        for (size_t i = 0; i < next; ++i) {
            std::string key = stateKey(calls[i]);
            if (key == "open") last.clear();  // Open resets the drawing state
            if (!key.empty()) last[key] = i;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    size_t size = 32;
    int arg = 1;
    if (arg + 1 < argc && std::string(argv[arg]) == "--calls") {
        size = std::strtoul(argv[arg + 1], nullptr, 10);
        arg += 2;
    }
    if (argc - arg < 2 || size < 2) {
        std::fprintf(stderr, "usage: fuzz_seeds [--calls N] OUTDIR SCRIPT...\n");
        return 2;
    }
    const std::filesystem::path outdir = argv[arg++];
    std::filesystem::create_directories(outdir);
    int written = 0;
    for (; arg < argc; ++arg) {
        const std::filesystem::path script = argv[arg];
        std::ifstream in(script, std::ios::binary);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        std::vector<ScriptCall> calls;
        try {
            calls = ncr::host::parseScript(text, script.string());
        } catch (const ncr::host::ScriptError& e) {
            std::fprintf(stderr, "fuzz_seeds: skipped, it does not parse: %s\n", e.what());
            continue;
        }
        int k = 0;
        for (const std::vector<ScriptCall>& piece : pieces(calls, size)) {
            const std::vector<uint8_t> bytes = ncr::fuzz::encodeSequence(piece);
            const std::filesystem::path name = outdir / (script.stem().string() + "-" + std::to_string(k++));
            std::ofstream(name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            ++written;
        }
    }
    std::fprintf(stderr, "fuzz_seeds: %d seeds in %s\n", written, outdir.c_str());
    return 0;
}
