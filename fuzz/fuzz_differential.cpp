// Fuzzes the native build against the real-mode image: every input is one
// call sequence (operation_sequence.h), run on both builds side by side
// (differential.h). A difference, a guard report on the native side or a
// stray write the emulator's watch catches aborts, so libFuzzer keeps the
// input.
//
// The image is the one the ordinary (g++) build writes: NCR640_IMAGE names
// it at run time, else the path configured as NCR640_FUZZ_IMAGE.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "differential.h"

namespace {

std::vector<uint8_t> g_image;
unsigned long long g_calls = 0;

void reportCalls() {
    std::fprintf(stderr, "fuzz_differential: %llu calls executed on each build\n", g_calls);
    if (const char* path = std::getenv("NCR640_FUZZ_CALLS")) {
        if (std::FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "%llu\n", g_calls);
            std::fclose(f);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* env = std::getenv("NCR640_IMAGE");
    const std::string path = env && *env ? env : NCR640_FUZZ_IMAGE;
    std::ifstream in(path, std::ios::binary);
    g_image.assign(std::istreambuf_iterator<char>(in), {});
    if (g_image.empty()) {
        std::fprintf(stderr,
                     "fuzz_differential: no driver image at %s; build it with the ordinary build "
                     "(cmake --build build --target ncr640_image) or name one in NCR640_IMAGE\n",
                     path.c_str());
        std::exit(2);
    }
    std::atexit(reportCalls);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bool verbose = std::getenv("NCR640_FUZZ_SCRIPT") != nullptr;
    ncr::fuzz::SequenceOutcome r = ncr::fuzz::runDifferential(g_image, data, size, false, verbose ? stderr : nullptr);
    g_calls += unsigned(r.calls);
    if (!r.ok) {
        std::fprintf(stderr, "fuzz_differential: %s\n", r.failure.c_str());
        std::abort();
    }
    return 0;
}
