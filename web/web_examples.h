// The scripts of examples/, compiled into the playground for its menu
// (written by web/CMakeLists.txt, as the manual's examples are).
#pragma once

#include <span>

#include "ncr640_help.h"

namespace ncr::web {
std::span<const tool::ManualExample> programExamples();
}  // namespace ncr::web
