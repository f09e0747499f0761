// Upper-case hexadecimal with leading zeros, as the PC's event texts, the
// guard's reports and the emulator's messages print addresses and values.
#pragma once

#include <cstdio>
#include <string>

namespace ncr::pc {

inline std::string hex(unsigned value, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
    return buffer;
}

}  // namespace ncr::pc
