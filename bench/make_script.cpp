// ncr640_mixed_script CALLS [SEED]: writes a mixed call script of CALLS
// calls (bench/mixed_script.h) to standard output, for timing `ncr640 run`.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "mixed_script.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: ncr640_mixed_script CALLS [SEED]\n");
        return 2;
    }
    int calls = std::atoi(argv[1]);
    uint32_t seed = argc == 3 ? uint32_t(std::strtoul(argv[2], nullptr, 0)) : 1;
    if (calls < 2) {
        std::fprintf(stderr, "ncr640_mixed_script: CALLS must be at least 2\n");
        return 2;
    }
    std::string text = ncr::bench::MixedScript(calls, seed);
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
