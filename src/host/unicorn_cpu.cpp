// The Unicorn backend: far calls into the real-mode image, with the PC's
// port, DOS and BIOS models behind IN/OUT, int 21h and int 10h.
//
// Where the time goes, and why the backend is built this way:
// - The emulator takes every store to writable RAM through a slow path that
//   locks the page and looks for translated code to throw away, several
//   times the cost of the store itself. The PC's memory is therefore mapped
//   read-only: a store comes to onStore, which checks it against the write
//   watch and makes it itself, and the emulator drops its own.
// - The far call returns to a HLT, which ends the emulation; an end address
//   would be translated anew on every call.
// - The limit counts instructions a translated block at a time, from the
//   block's instruction count, which is looked up once per block; counting
//   instruction by instruction would double the time of a call.
#include "host/unicorn_cpu.h"

#include <dlfcn.h>
#include <unicorn/unicorn.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "pc/address.h"
#include "pc/hex.h"
#include "platform/realmode/image_layout.h"

namespace ncr::host {
namespace {

using pc::hex;
using pc::linear;

// The library's functions the backend calls, with the types its header
// declares.
struct Api {
    decltype(&::uc_open) open = nullptr;
    decltype(&::uc_close) close = nullptr;
    decltype(&::uc_strerror) strerror = nullptr;
    decltype(&::uc_mem_map_ptr) memMapPtr = nullptr;
    decltype(&::uc_mem_protect) memProtect = nullptr;
    decltype(&::uc_hook_add) hookAdd = nullptr;
    decltype(&::uc_hook_del) hookDel = nullptr;
    decltype(&::uc_reg_read) regRead = nullptr;
    decltype(&::uc_reg_write) regWrite = nullptr;
    decltype(&::uc_reg_read_batch) regReadBatch = nullptr;
    decltype(&::uc_reg_write_batch) regWriteBatch = nullptr;
    decltype(&::uc_emu_start) emuStart = nullptr;
    decltype(&::uc_emu_stop) emuStop = nullptr;
    decltype(&::uc_ctl) ctl = nullptr;
};

std::string unavailable(const char* file, const std::string& why) {
    return std::string("--image needs the emulator library libunicorn (") + file + "): " + why +
           "; install it (Debian: apt-get install libunicorn2)";
}

// Opens `file` and fills `api`; returns the handle. Throws EmulatorUnavailable.
void* load(const char* file, Api& api) {
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        throw EmulatorUnavailable(unavailable(file, why ? why : "cannot be loaded"));
    }
    std::string missing;
    auto bind = [&](auto& function, const char* name) {
        void* address = dlsym(library, name);
        if (!address) missing += std::string(missing.empty() ? "" : ", ") + name;
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(address);
    };
    bind(api.open, "uc_open");
    bind(api.close, "uc_close");
    bind(api.strerror, "uc_strerror");
    bind(api.memMapPtr, "uc_mem_map_ptr");
    bind(api.memProtect, "uc_mem_protect");
    bind(api.hookAdd, "uc_hook_add");
    bind(api.hookDel, "uc_hook_del");
    bind(api.regRead, "uc_reg_read");
    bind(api.regWrite, "uc_reg_write");
    bind(api.regReadBatch, "uc_reg_read_batch");
    bind(api.regWriteBatch, "uc_reg_write_batch");
    bind(api.emuStart, "uc_emu_start");
    bind(api.emuStop, "uc_emu_stop");
    bind(api.ctl, "uc_ctl");
    if (!missing.empty()) {
        dlclose(library);
        throw EmulatorUnavailable(unavailable(file, "it has no " + missing));
    }
    return library;
}

// The library, loaded once for the life of the program (the first backend
// loads it; a failed attempt is tried again by the next).
const Api& api() {
    static const Api loaded = [] {
        Api a;
        load(kUnicornLibrary, a);
        return a;
    }();
    return loaded;
}

// Where the emulation is told to stop: an address no code lies at, so that
// only the HLT the host returns to (or a fault) ends a call.
constexpr uint64_t kNoEndAddress = ~uint64_t(0);
// The HLT the host's far calls return to.
constexpr uint64_t kReturnAddress = linear(kReturnSegment, kReturnOffset);

std::string grouped(uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace

struct UnicornCpu::State {
    const Api& lib = api();
    uc_engine* uc = nullptr;
    pc::Machine* machine = nullptr;
    uint8_t* memory = nullptr;
    uint16_t hookedCs = 0;
    bool hooked = false;
    uc_hook cliHook = 0, stiHook = 0, countHook = 0;
    WriteWatch watch;
    bool counting = false;
    uint64_t instructions = 0;       // block by block, for the limit
    uint64_t countedOneByOne = 0;    // when counting
    std::string fault;  // the first thing a call did that it must not
    // A refused store leaves the processor at the start of its translated
    // block, not at the instruction: the message says so.
    bool faultInBlock = false;

    // The instruction count of each translated block seen, by its address:
    // the emulator gives it on request, too slowly to ask every time.
    struct BlockCount {
        uint32_t address = ~uint32_t(0);  // linear: below 1 MB and 64 KB
        uint16_t bytes = 0;
        uint16_t instructions = 0;
    };
    std::array<BlockCount, 16384> blocks{};  // the image's blocks, with room

    uint16_t reg16(int id) {
        uint32_t v = 0;
        lib.regRead(uc, id, &v);
        return uint16_t(v);
    }
    void setReg(int id, uint32_t v) { lib.regWrite(uc, id, &v); }
    void check(uc_err e, const char* what) {
        if (e != UC_ERR_OK) throw std::runtime_error(std::string("unicorn: ") + what + ": " + lib.strerror(e));
    }
    // Code translated before a hook was added would run without it.
    void dropTranslations() {
        if (machine)
            lib.ctl(uc, UC_CTL_WRITE(UC_CTL_TB_REMOVE_CACHE, 2), uint64_t(0), uint64_t(pc::kMemorySize));
    }
    void setFault(std::string text) {
        if (fault.empty()) fault = std::move(text);
        lib.emuStop(uc);
    }
    void setCarry(bool on) {
        uint32_t flags = 0;
        lib.regRead(uc, UC_X86_REG_EFLAGS, &flags);
        flags = on ? (flags | 1u) : (flags & ~1u);
        lib.regWrite(uc, UC_X86_REG_EFLAGS, &flags);
    }
    uint16_t ax() { return reg16(UC_X86_REG_AX); }

    void dos() {
        pc::Machine& m = *machine;
        uint16_t a = ax();
        switch (a >> 8) {
        case 0x48: {
            pc::DosResult r = m.allocate(reg16(UC_X86_REG_BX));
            setReg(UC_X86_REG_AX, r.value);
            if (!r.ok) setReg(UC_X86_REG_BX, r.largest);
            setCarry(!r.ok);
            if (r.ok) watch.allocated(m, r.value);
            else watch.refresh(m);
            break;
        }
        case 0x49: {
            const uint16_t block = reg16(UC_X86_REG_ES);
            pc::DosResult r = m.free(block);
            if (!r.ok) setReg(UC_X86_REG_AX, r.value);
            setCarry(!r.ok);
            if (r.ok) watch.freed(m, block);
            break;
        }
        case 0x4A: {
            pc::DosResult r = m.resize(reg16(UC_X86_REG_ES), reg16(UC_X86_REG_BX));
            if (!r.ok) {
                setReg(UC_X86_REG_AX, r.value);
                setReg(UC_X86_REG_BX, r.largest);
            }
            setCarry(!r.ok);
            watch.refresh(m);
            break;
        }
        case 0x09:
            m.print(reg16(UC_X86_REG_DS), reg16(UC_X86_REG_DX));
            setReg(UC_X86_REG_AX, (a & 0xFF00) | '$');
            break;
        default: setFault("int 21h function " + hex(a >> 8, 2) + " is not provided");
        }
    }

    void bios() {
        pc::Machine& m = *machine;
        uint16_t a = ax();
        switch (a >> 8) {
        case 0x0F: {
            pc::VideoState v = m.videoState();
            setReg(UC_X86_REG_AX, uint16_t(80 << 8 | v.mode));
            setReg(UC_X86_REG_BX, uint16_t(v.page << 8 | (reg16(UC_X86_REG_BX) & 0xFF)));
            break;
        }
        case 0x00: m.setMode(uint8_t(a)); break;
        case 0x05: m.selectPage(uint8_t(a)); break;
        case 0x02: {
            uint16_t dx = reg16(UC_X86_REG_DX);
            m.setCursor(uint8_t(reg16(UC_X86_REG_BX) >> 8), uint8_t(dx >> 8), uint8_t(dx));
            break;
        }
        default: setFault("int 10h function " + hex(a >> 8, 2) + " is not provided");
        }
    }

    void hook(uc_hook* h, int type, void* callback, uint64_t begin, uint64_t end) {
        check(lib.hookAdd(uc, h, type, callback, this, begin, end), "hook");
    }
    void hookInstruction(void* callback, int instruction) {
        uc_hook h;
        check(lib.hookAdd(uc, &h, UC_HOOK_INSN, callback, this, uint64_t(1), uint64_t(0), instruction), "hook");
    }

    // Once per machine: its memory, shared, so that its DOS and BIOS models
    // and the host see every write; read-only to the emulator (see above).
    void attach(pc::Machine& m) {
        memory = m.data();
        check(lib.memMapPtr(uc, 0, pc::kMemorySize, UC_PROT_ALL, memory), "map memory");
        check(lib.memProtect(uc, 0, pc::kMemorySize, UC_PROT_READ | UC_PROT_EXEC), "protect memory");
        uc_hook h;
        hookInstruction(reinterpret_cast<void*>(&onOut), UC_X86_INS_OUT);
        hookInstruction(reinterpret_cast<void*>(&onIn), UC_X86_INS_IN);
        hook(&h, UC_HOOK_INTR, reinterpret_cast<void*>(&onInterrupt), 1, 0);
        hook(&h, UC_HOOK_MEM_WRITE_PROT | UC_HOOK_MEM_WRITE_UNMAPPED, reinterpret_cast<void*>(&onStore), 1, 0);
        hook(&h, UC_HOOK_BLOCK, reinterpret_cast<void*>(&onBlock), 1, 0);
        machine = &m;
    }

    // Per load: the interrupt-flag routines at their fixed offsets in the image.
    void hookImage(uint16_t cs) {
        if (hooked && cs == hookedCs) return;
        if (hooked) {
            lib.hookDel(uc, cliHook);
            lib.hookDel(uc, stiHook);
        }
        uint32_t base = linear(cs, 0);
        hook(&cliHook, UC_HOOK_CODE, reinterpret_cast<void*>(&onCli), base + NCR_IMAGE_CLI, base + NCR_IMAGE_CLI);
        hook(&stiHook, UC_HOOK_CODE, reinterpret_cast<void*>(&onSti), base + NCR_IMAGE_STI, base + NCR_IMAGE_STI);
        hookedCs = cs;
        hooked = true;
        dropTranslations();
    }

    uint32_t blockInstructions(uint64_t address, uint32_t bytes) {
        BlockCount& b = blocks[(address ^ (address >> 14)) % blocks.size()];
        if (b.address != address || b.bytes != bytes) [[unlikely]] lookUpBlock(b, address, bytes);
        return b.instructions;
    }
    [[gnu::noinline]] void lookUpBlock(BlockCount& b, uint64_t address, uint32_t bytes) {
        uc_tb tb{};
        const uc_err e = lib.ctl(uc, UC_CTL_READ_WRITE(UC_CTL_TB_REQUEST_CACHE, 2), address, &tb);
        // Should the emulator not say, every instruction has at least a byte.
        const uint32_t n = e == UC_ERR_OK && tb.pc == address ? tb.icount : bytes;
        b = BlockCount{uint32_t(address), uint16_t(bytes), uint16_t(n)};
    }

    static void onCli(uc_engine*, uint64_t, uint32_t, void* user) { static_cast<State*>(user)->machine->cli(); }
    static void onSti(uc_engine*, uint64_t, uint32_t, void* user) { static_cast<State*>(user)->machine->sti(); }
    // The host's HLT is not the driver's: it is not counted.
    static void onCount(uc_engine*, uint64_t address, uint32_t, void* user) {
        static_cast<State*>(user)->countedOneByOne += address != kReturnAddress;
    }
    static void onBlock(uc_engine*, uint64_t address, uint32_t bytes, void* user) {
        auto* s = static_cast<State*>(user);
        if (address == kReturnAddress) return;
        s->instructions += s->blockInstructions(address, bytes);
        if (s->instructions > kInstructionLimit) s->overLimit();
    }
    // The rare paths out of line, so that the hooks that run all the time stay small.
    [[gnu::cold, gnu::noinline]] void overLimit() {
        setFault("the call did not return within " + grouped(kInstructionLimit) + " instructions");
    }
    [[gnu::cold, gnu::noinline]] bool refuseStore(uint64_t address, int size) {
        faultInBlock = fault.empty();
        setFault("write of " + std::to_string(size) + (size == 1 ? " byte at " : " bytes at ") +
                 hex(uint32_t(address), 5) + ", outside the memory a driver call may write");
        return false;
    }
    static void onOut(uc_engine*, uint32_t port, int size, uint32_t value, void* user) {
        auto* s = static_cast<State*>(user);
        if (size != 1) return s->setFault("OUT of " + std::to_string(size) + " bytes to port " + hex(port, 3));
        s->machine->out(uint16_t(port), uint8_t(value));
    }
    static uint32_t onIn(uc_engine*, uint32_t port, int, void* user) {
        return static_cast<State*>(user)->machine->in(uint16_t(port));
    }
    static void onInterrupt(uc_engine*, uint32_t number, void* user) {
        auto* s = static_cast<State*>(user);
        if (number == 0x21) s->dos();
        else if (number == 0x10) s->bios();
        else s->setFault("interrupt " + hex(number, 2) + " is not provided");
    }
    // Every store the driver makes: made here when the watch allows it.
    static bool onStore(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t value, void* user) {
        auto* s = static_cast<State*>(user);
        if (address < pc::kMemorySize && s->watch.allows(uint32_t(address), uint32_t(size))) {
            uint8_t* at = s->memory + address;
            switch (size) {  // the value's low bytes, little-endian like the PC
            case 1: *at = uint8_t(value); return true;
            case 2: std::memcpy(at, &value, 2); return true;
            case 4: std::memcpy(at, &value, 4); return true;
            case 8: std::memcpy(at, &value, 8); return true;
            }
        }
        return s->refuseStore(address, size);
    }
};

UnicornCpu::UnicornCpu() : state_(std::make_unique<State>()) {
    state_->check(state_->lib.open(UC_ARCH_X86, UC_MODE_16, &state_->uc), "open");
}

UnicornCpu::~UnicornCpu() {
    if (state_->uc) state_->lib.close(state_->uc);
}

void UnicornCpu::probeLibrary(const char* file) {
    Api probe;
    dlclose(load(file, probe));
}

void UnicornCpu::countInstructions(bool on) {
    State& s = *state_;
    if (on == s.counting) return;
    if (on) s.hook(&s.countHook, UC_HOOK_CODE, reinterpret_cast<void*>(&State::onCount), 1, 0);
    else s.lib.hookDel(s.uc, s.countHook);
    s.counting = on;
    s.dropTranslations();
}

uint64_t UnicornCpu::lastInstructions() const {
    return state_->counting ? state_->countedOneByOne : state_->instructions;
}

CallResult UnicornCpu::farCall(pc::Machine& m, uint16_t cs, uint16_t ip, std::span<const uint16_t> words,
                               const CallScope& scope) {
    State& s = *state_;
    const Api& uc = s.lib;
    if (!s.machine) s.attach(m);
    else if (s.machine != &m) throw std::runtime_error("unicorn: one backend serves one machine");
    if (m.regs.flags & pc::kDirectionFlag) throw std::runtime_error("direction flag set before a far call");
    s.hookImage(cs);

    pc::Registers& r = m.regs;
    s.watch.begin(m, scope, r.ss, r.sp, uint16_t(2 * (words.size() + 2)));
    auto push = [&](uint16_t v) {
        r.sp = uint16_t(r.sp - 2);
        m.write16(r.ss, r.sp, v);
    };
    for (uint16_t w : words) push(w);
    push(kReturnSegment);
    push(kReturnOffset);

    // The registers in and out, in one exchange each way.
    static constexpr int kRegs = 14;
    int ids[kRegs] = {UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX, UC_X86_REG_SI,
                      UC_X86_REG_DI, UC_X86_REG_BP, UC_X86_REG_SP, UC_X86_REG_DS, UC_X86_REG_ES,
                      UC_X86_REG_SS, UC_X86_REG_CS, UC_X86_REG_IP, UC_X86_REG_FLAGS};
    uint16_t* const fields[kRegs] = {&r.ax, &r.bx, &r.cx, &r.dx, &r.si, &r.di, &r.bp,
                                     &r.sp, &r.ds, &r.es, &r.ss, &r.cs, &r.ip, &r.flags};
    uint32_t values[kRegs];
    void* pointers[kRegs];
    for (int i = 0; i < kRegs; ++i) {
        values[i] = *fields[i];
        pointers[i] = &values[i];
    }
    values[11] = cs;
    values[12] = ip;
    s.check(uc.regWriteBatch(s.uc, ids, pointers, kRegs), "set registers");

    s.fault.clear();
    s.faultInBlock = false;
    s.instructions = 0;
    s.countedOneByOne = 0;
    uc_err e = uc.emuStart(s.uc, linear(cs, ip), kNoEndAddress, 0, 0);
    uint32_t eip = 0, csNow = 0;
    uc.regRead(s.uc, UC_X86_REG_EIP, &eip);
    uc.regRead(s.uc, UC_X86_REG_CS, &csNow);
    // Stopped from a memory hook, the emulator may leave a linear address
    // in EIP; a real-mode EIP never passes 0xFFFF.
    const uint32_t offset = eip > 0xFFFF ? (eip - csNow * 16) & 0xFFFF : eip;
    const std::string at = (s.faultInBlock ? "in the code block at " : "at ") + hex(csNow, 4) + ":" + hex(offset, 4);
    if (!s.fault.empty()) throw std::runtime_error("image " + at + ": " + s.fault);
    if (e != UC_ERR_OK) throw std::runtime_error("image " + at + ": " + uc.strerror(e));
    // The HLT the host returns to ends the emulation past it.
    if (csNow != kReturnSegment || eip != kReturnOffset + 1u)
        throw std::runtime_error("image " + at + ": the call halted without returning");

    for (int i = 0; i < kRegs; ++i) values[i] = 0;
    s.check(uc.regReadBatch(s.uc, ids, pointers, kRegs), "read registers");
    for (int i = 0; i < kRegs; ++i) *fields[i] = uint16_t(values[i]);
    r.ip = kReturnOffset;
    return CallResult{r.ax, r.dx, r};
}

}  // namespace ncr::host
