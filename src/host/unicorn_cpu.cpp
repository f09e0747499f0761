// The Unicorn backend: far calls into the real-mode image, with the PC's
// port, DOS and BIOS models behind IN/OUT, int 21h and int 10h.
#include "host/unicorn_cpu.h"

#include <unicorn/unicorn.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

#include "pc/address.h"
#include "pc/hex.h"
#include "platform/realmode/image_layout.h"

namespace ncr::host {
namespace {

using pc::hex;
using pc::linear;

void check(uc_err e, const char* what) {
    if (e != UC_ERR_OK) throw std::runtime_error(std::string("unicorn: ") + what + ": " + uc_strerror(e));
}

}  // namespace

struct UnicornCpu::State {
    uc_engine* uc = nullptr;
    pc::Machine* machine = nullptr;
    uint16_t hookedCs = 0;
    bool hooked = false;
    uc_hook cliHook = 0, stiHook = 0, countHook = 0;
    WriteWatch watch;
    bool counting = false;
    uint64_t instructions = 0;
    std::string fault;  // the first thing a call did that it must not

    uint16_t reg16(int id) {
        uint32_t v = 0;
        uc_reg_read(uc, id, &v);
        return uint16_t(v);
    }
    // Code translated before a hook was added would run without it.
    void dropTranslations() {
        if (machine) uc_ctl_remove_cache(uc, uint64_t(0), uint64_t(pc::kMemorySize));
    }
    void setReg(int id, uint32_t v) { uc_reg_write(uc, id, &v); }
    void setFault(std::string text) {
        if (fault.empty()) fault = std::move(text);
        uc_emu_stop(uc);
    }
    void setCarry(bool on) {
        uint32_t flags = 0;
        uc_reg_read(uc, UC_X86_REG_EFLAGS, &flags);
        flags = on ? (flags | 1u) : (flags & ~1u);
        uc_reg_write(uc, UC_X86_REG_EFLAGS, &flags);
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

    // Per load: the interrupt-flag routines at their fixed offsets in the image.
    void hookImage(uint16_t cs) {
        if (hooked && cs == hookedCs) return;
        if (hooked) {
            uc_hook_del(uc, cliHook);
            uc_hook_del(uc, stiHook);
        }
        uint32_t base = linear(cs, 0);
        check(uc_hook_add(uc, &cliHook, UC_HOOK_CODE, reinterpret_cast<void*>(&onCli), this,
                          base + NCR_IMAGE_CLI, base + NCR_IMAGE_CLI),
              "hook");
        check(uc_hook_add(uc, &stiHook, UC_HOOK_CODE, reinterpret_cast<void*>(&onSti), this,
                          base + NCR_IMAGE_STI, base + NCR_IMAGE_STI),
              "hook");
        hookedCs = cs;
        hooked = true;
        dropTranslations();
    }

    static void onCli(uc_engine*, uint64_t, uint32_t, void* user) { static_cast<State*>(user)->machine->cli(); }
    static void onSti(uc_engine*, uint64_t, uint32_t, void* user) { static_cast<State*>(user)->machine->sti(); }
    static void onCount(uc_engine*, uint64_t, uint32_t, void* user) { ++static_cast<State*>(user)->instructions; }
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
    static void onWrite(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t, void* user) {
        auto* s = static_cast<State*>(user);
        if (address < pc::kMemorySize && s->watch.allows(uint32_t(address), uint32_t(size))) return;
        s->setFault("write of " + std::to_string(size) + (size == 1 ? " byte at " : " bytes at ") +
                    hex(uint32_t(address), 5) + ", outside the memory a driver call may write");
    }
};

UnicornCpu::UnicornCpu() : state_(std::make_unique<State>()) {
    check(uc_open(UC_ARCH_X86, UC_MODE_16, &state_->uc), "open");
}

UnicornCpu::~UnicornCpu() {
    if (state_->uc) uc_close(state_->uc);
}

void UnicornCpu::countInstructions(bool on) {
    State& s = *state_;
    if (on == s.counting) return;
    if (on) check(uc_hook_add(s.uc, &s.countHook, UC_HOOK_CODE, reinterpret_cast<void*>(&State::onCount), &s, 1, 0), "hook");
    else uc_hook_del(s.uc, s.countHook);
    s.counting = on;
    s.dropTranslations();
}

uint64_t UnicornCpu::lastInstructions() const { return state_->instructions; }

CallResult UnicornCpu::farCall(pc::Machine& m, uint16_t cs, uint16_t ip, std::span<const uint16_t> words,
                               const CallScope& scope) {
    State& s = *state_;
    if (!s.machine) {
        // The PC's own memory, shared: its DOS and BIOS models and the host see every write.
        check(uc_mem_map_ptr(s.uc, 0, pc::kMemorySize, UC_PROT_ALL, m.data()), "map memory");
        uc_hook h;
        check(uc_hook_add(s.uc, &h, UC_HOOK_INSN, reinterpret_cast<void*>(&State::onOut), &s, 1, 0, UC_X86_INS_OUT), "hook");
        check(uc_hook_add(s.uc, &h, UC_HOOK_INSN, reinterpret_cast<void*>(&State::onIn), &s, 1, 0, UC_X86_INS_IN), "hook");
        check(uc_hook_add(s.uc, &h, UC_HOOK_INTR, reinterpret_cast<void*>(&State::onInterrupt), &s, 1, 0), "hook");
        // Every write, checked against what the call may write.
        check(uc_hook_add(s.uc, &h, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&State::onWrite), &s, 1, 0), "hook");
        s.machine = &m;
    } else if (s.machine != &m) {
        throw std::runtime_error("unicorn: one backend serves one machine");
    }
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

    const std::pair<int, uint16_t> in[] = {
        {UC_X86_REG_AX, r.ax}, {UC_X86_REG_BX, r.bx}, {UC_X86_REG_CX, r.cx}, {UC_X86_REG_DX, r.dx},
        {UC_X86_REG_SI, r.si}, {UC_X86_REG_DI, r.di}, {UC_X86_REG_BP, r.bp}, {UC_X86_REG_SP, r.sp},
        {UC_X86_REG_DS, r.ds}, {UC_X86_REG_ES, r.es}, {UC_X86_REG_SS, r.ss}, {UC_X86_REG_CS, cs},
        {UC_X86_REG_IP, ip},   {UC_X86_REG_FLAGS, r.flags}};
    for (const auto& [id, v] : in) {
        uint32_t value = v;
        check(uc_reg_write(s.uc, id, &value), "set registers");
    }
    s.fault.clear();
    s.instructions = 0;
    uint32_t target = linear(kReturnSegment, kReturnOffset);
    // Ten seconds is far beyond any call; a driver that loops for ever ends here.
    uc_err e = uc_emu_start(s.uc, linear(cs, ip), target, 10'000'000, 0);
    uint32_t eip = 0, csNow = 0;
    uc_reg_read(s.uc, UC_X86_REG_EIP, &eip);
    uc_reg_read(s.uc, UC_X86_REG_CS, &csNow);
    // Stopped from a memory hook, the emulator leaves the linear address of
    // the instruction in EIP; a real-mode EIP never passes 0xFFFF.
    const uint32_t offset = eip > 0xFFFF ? (eip - csNow * 16) & 0xFFFF : eip;
    std::string at = hex(csNow, 4) + ":" + hex(offset, 4);
    if (!s.fault.empty()) throw std::runtime_error("image at " + at + ": " + s.fault);
    if (e != UC_ERR_OK) throw std::runtime_error("image at " + at + ": " + uc_strerror(e));
    if (linear(uint16_t(csNow), uint16_t(eip)) != target)
        throw std::runtime_error("image at " + at + ": the call did not return (time limit)");

    const std::pair<int, uint16_t*> out[] = {
        {UC_X86_REG_AX, &r.ax}, {UC_X86_REG_BX, &r.bx}, {UC_X86_REG_CX, &r.cx}, {UC_X86_REG_DX, &r.dx},
        {UC_X86_REG_SI, &r.si}, {UC_X86_REG_DI, &r.di}, {UC_X86_REG_BP, &r.bp}, {UC_X86_REG_SP, &r.sp},
        {UC_X86_REG_DS, &r.ds}, {UC_X86_REG_ES, &r.es}, {UC_X86_REG_SS, &r.ss}, {UC_X86_REG_CS, &r.cs},
        {UC_X86_REG_IP, &r.ip}, {UC_X86_REG_FLAGS, &r.flags}};
    for (const auto& [id, p] : out) *p = s.reg16(id);
    return CallResult{r.ax, r.dx, r};
}

}  // namespace ncr::host
