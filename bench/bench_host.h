// The benchmarks' host: one loaded, linked and opened driver in its emulated
// PC, and far calls made the way the host makes them (words pushed on the
// host stack, a far call to the slot's table entry, the driver's return),
// with the slot's entry address looked up once instead of per call.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "frame/operation_table.h"
#include "host/far_call.h"
#include "host/host.h"
#include "host/operations.h"

namespace ncr::bench {

enum class Mode { Or, Xor };

// Operations are named as in the catalog; their slots come from it.
inline bool Served(std::string_view operation) { return OperationTable[host::slotOf(operation)].routine != nullptr; }

// The whole screen as the clip window, origin (0, 0), zoom 1, a colour of
// pixel value 3, and a clear screen.
host::Host& TheHost();
void PrepareScreen(Mode mode);

// A far call with up to 8 argument words, pushed in the order given; inline,
// as a host's call site with its fixed number of words would be.
class FarCaller {
public:
    explicit FarCaller(std::string_view operation);
    [[gnu::always_inline]] host::CallResult operator()(std::initializer_list<uint16_t> words) const {
        return host::farCall(host_.machine(), cs_, ip_, std::span<const uint16_t>(words.begin(), words.size()));
    }
private:
    host::Host& host_;
    uint16_t cs_, ip_;
};

// Skips the benchmark with a clear message when the operation is not served yet.
inline bool SkipUnlessServed(benchmark::State& state, const char* operation) {
    if (Served(operation)) return false;
    static char message[96];
    std::snprintf(message, sizeof message, "%s (slot %d) not served yet", operation, host::slotOf(operation));
    state.SkipWithError(message);
    return true;
}

}  // namespace ncr::bench
