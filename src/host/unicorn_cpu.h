// The second processor backend: the driver image's real code runs under
// the Unicorn CPU emulator in 16-bit real mode, over the same 1 MB memory
// as the emulated PC. Port output, int 21h and int 10h go to the PC's port,
// DOS and BIOS models, so the image sees the machine the native build sees.
//
// Every write outside what the call may write (write_watch.h: the banks,
// the driver's data and DOS blocks, the control-block headers, the host
// stack and the cells the call names) is caught as it happens and fails the
// call: the emulator does not enforce the 64 KB segment limit, so a stray
// pointer would not fault by itself.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/host.h"

namespace ncr::host {

class UnicornCpu : public CpuBackend {
public:
    UnicornCpu();
    ~UnicornCpu() override;

    CallResult farCall(pc::Machine& m, uint16_t cs, uint16_t ip, std::span<const uint16_t> words,
                       const CallScope& scope) override;

    // Counts the instructions of each call from now on (slower).
    void countInstructions(bool on);
    // Instructions the last call executed, when counting.
    uint64_t lastInstructions() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace ncr::host
