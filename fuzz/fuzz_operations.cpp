// Fuzzes sequences of driver calls: any served slot, arbitrary word
// arguments and literal bytes, decoded straight from the input (see
// operation_sequence.h). After every call the memory guard must hold; a
// failed guard or a broken call aborts, so libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "operation_sequence.h"

namespace {

unsigned long long g_calls = 0;

// The count goes to stderr, and is added as a line to the file that
// NCR640_FUZZ_CALLS names, so that the workers of a long run can be summed.
void reportCalls() {
    std::fprintf(stderr, "fuzz_operations: %llu calls executed\n", g_calls);
    if (const char* path = std::getenv("NCR640_FUZZ_CALLS")) {
        if (std::FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "%llu\n", g_calls);
            std::fclose(f);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::atexit(reportCalls);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bool verbose = std::getenv("NCR640_FUZZ_SCRIPT") != nullptr;
    ncr::fuzz::SequenceOutcome r =
        ncr::fuzz::runOperationSequence(data, size, false, verbose ? stderr : nullptr);
    g_calls += unsigned(r.calls);
    if (!r.ok) {
        std::fprintf(stderr, "fuzz_operations: %s\n", r.failure.c_str());
        std::abort();
    }
    return 0;
}
