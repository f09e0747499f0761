// The second processor backend: the driver image's real code runs under
// the Unicorn CPU emulator in 16-bit real mode, over the same 1 MB memory
// as the emulated PC. Port output, int 21h and int 10h go to the PC's port,
// DOS and BIOS models, so the image sees the machine the native build sees.
//
// Every write outside what the call may write (write_watch.h: the banks,
// the driver's data and DOS blocks, the control-block headers, the host
// stack and the cells the call names) is caught as it happens and fails the
// call: the emulator does not enforce the 64 KB segment limit, so a stray
// pointer would not fault by itself. A call that has not returned after
// kInstructionLimit instructions fails too, the same on a busy machine as
// on an idle one.
//
// The emulator library is loaded when the first backend is made, so that a
// program that never runs the image does not load it at all.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/host.h"

namespace ncr::host {

// The emulator library's file name, as the dynamic loader looks it up.
inline constexpr const char* kUnicornLibrary = "libunicorn.so.2";

// The emulator library cannot be loaded, or lacks a function the backend uses.
class EmulatorUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class UnicornCpu : public CpuBackend {
public:
    // The most instructions one call may execute: about a hundred times the
    // largest call the test corpus makes (DrawGrid 4 on the whole screen,
    // 1.1 million), twenty times DrawGrid 1 (4.4 million), and well under a
    // second of emulation.
    static constexpr uint64_t kInstructionLimit = 100'000'000;

    // Loads kUnicornLibrary the first time; throws EmulatorUnavailable.
    UnicornCpu();
    ~UnicornCpu() override;

    CallResult farCall(pc::Machine& m, uint16_t cs, uint16_t ip, std::span<const uint16_t> words,
                       const CallScope& scope) override;

    // Counts the instructions of each call one by one from now on (slower):
    // a check on the count the limit keeps block by block.
    void countInstructions(bool on);
    // Instructions the last call executed: counted one by one when counting,
    // otherwise the count the limit keeps. A REP string instruction counts
    // once per iteration.
    uint64_t lastInstructions() const;

    // Loads the emulator library `file` and looks up every function the
    // backend uses, then lets it go; throws EmulatorUnavailable, naming the
    // library and what is missing.
    static void probeLibrary(const char* file);

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace ncr::host
