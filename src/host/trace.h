// What `ncr640 run --trace` shows after each call: the part of the driver's
// state a script writer reasons about (pen, clip window, origin, zoom,
// colour and write mode), read from the native driver's own data.
#pragma once

#include <string>

namespace ncr::host {

// One line, such as
//   pen 639,399  clip 0,0..639,399  origin 0,0  zoom 1  colour code 6 (pixel 3)  mode OR
// The state is the native driver's: the real-mode image keeps its own in
// the emulated memory, where this does not look.
std::string nativeStateLine();

}  // namespace ncr::host
