// Long mixed call scripts for timing `ncr640 run` end to end: every one of
// the 52 operations, small shapes at random places, state changes between
// them, the way an interactive drawing program talks to the driver. The
// same seed and length always give the same text.
#pragma once

#include <cstdint>
#include <string>

namespace ncr::bench {

// A script of exactly `calls` call lines (comments aside), starting with
// Open and a clip window on the whole screen.
std::string MixedScript(int calls, uint32_t seed = 1);

}  // namespace ncr::bench
