// Writes a parsed host call script as a call file (host/call_file_format.h),
// so that a host without a script parser, the DOS host program, makes
// exactly the calls `ncr640 run` makes.
#pragma once

#include <cstdint>
#include <vector>

#include "host/script.h"

namespace ncr::host {

// The call file of `calls`, to be linked with `linkMagic`. Throws
// std::invalid_argument for a call whose arguments do not match its
// operation (parseScript never gives one).
std::vector<uint8_t> writeCallFile(const std::vector<ScriptCall>& calls, uint16_t linkMagic);

}  // namespace ncr::host
