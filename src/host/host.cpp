#include "host/host.h"

#include <array>
#include <cstring>
#include <string>

#include "frame/image_header.h"
#include "platform/native/native_image.h"
#include "state/driver_state.h"

namespace ncr::host {

Host::Host() : Host(pc::buildDriverImage()) {}

Host::Host(const std::vector<uint8_t>& image, std::shared_ptr<CpuBackend> cpu) : cpu_(std::move(cpu)) {
    boot();
    // A fresh load: the driver's data holds the values the image carries.
    resetDriverData();
    image_ = loadImage(machine_, image);
}

void Host::boot() {
    machine_.attach();
    // The host program's data and stack, then its literal area.
    pc::DosResult data = machine_.allocate(HostLayout::kDataParagraphs);
    pc::DosResult literals = machine_.allocate(HostLayout::kLiteralParagraphs);
    if (!data.ok || !literals.ok) throw std::runtime_error("host: no memory for the host's own blocks");
    dataSegment_ = data.value;
    literalSegment_ = literals.value;
    machine_.write8(kReturnSegment, kReturnOffset, 0xF4);  // HLT: where far calls come back to
    pc::Registers& r = machine_.regs;
    r.ss = r.ds = r.es = dataSegment_;
    r.sp = HostLayout::kStackTop;
    // Distinct values, so that a call that loses one shows.
    r.bx = 0xB0B0;
    r.cx = 0xC0C0;
    r.si = 0x5151;
    r.di = 0xD1D1;
    r.bp = 0xBEBE;
    machine_.clearEvents();
}

CallResult Host::farCallOn(uint16_t cs, uint16_t ip, std::span<const uint16_t> words) {
    return cpu_ ? cpu_->farCall(machine_, cs, ip, words) : farCall(machine_, cs, ip, words);
}

uint16_t Host::link(uint16_t linkMagic) {
    machine_.write16(dataSegment_, uint16_t(HostLayout::kLinkRecord + kLinkMagic), linkMagic);
    const uint16_t words[] = {dataSegment_, HostLayout::kLinkRecord};
    machine_.attach();
    CallResult r = farCallOn(image_.entryCs, image_.entryIp, words);
    table_ = FarPtr{machine_.read16(dataSegment_, HostLayout::kLinkRecord + kLinkTableOffset),
                    machine_.read16(dataSegment_, HostLayout::kLinkRecord + kLinkTableSegment)};
    linked_ = true;
    return r.ax;
}

FarPtr Host::placeLiteral(std::span<const uint8_t> bytes) {
    if (bytes.size() > kMaxLiteralBytes) throw std::runtime_error("host: literal larger than the host's literal area");
    uint8_t* area = machine_.data() + uint32_t(literalSegment_) * 16;
    // Zero what the last literal left, so everything after this one reads 0.
    std::memset(area, 0, literalUsed_);
    if (!bytes.empty()) std::memcpy(area, bytes.data(), bytes.size());
    literalUsed_ = uint32_t(bytes.size());
    return FarPtr{0, literalSegment_};
}

uint16_t Host::tableWord(int slot) const {
    return machine_.read16(table_.segment, uint16_t(table_.offset + 2 * slot));
}

CallResult Host::call(int slot, std::initializer_list<Arg> args) {
    return call(slot, std::span<const Arg>(args.begin(), args.size()));
}

CallResult Host::call(int slot, std::span<const Arg> args) {
    if (!linked_) throw std::runtime_error("host: the driver is not linked");
    if (slot < 0 || slot >= kSlotCount) throw std::runtime_error("host: no slot " + std::to_string(slot));
    // No slot takes more than 18 bytes; a longer list is the caller's mistake.
    std::array<uint16_t, 16> words;
    size_t count = 0;
    for (const Arg& a : args) {
        if (count + 2 > words.size()) throw std::runtime_error("host: too many arguments for slot " + std::to_string(slot));
        if (const FarPtr* p = std::get_if<FarPtr>(&a)) {
            words[count++] = p->segment;
            words[count++] = p->offset;
        } else {
            words[count++] = std::get<uint16_t>(a);
        }
    }
    pc::Registers before = machine_.regs;
    machine_.attach();
    try {
        return farCallOn(table_.segment, tableWord(slot), std::span<const uint16_t>(words.data(), count));
    } catch (const NotAvailable&) {
        machine_.regs = before;
        throw NotAvailable("slot " + std::to_string(slot) + " is not served by this driver");
    } catch (...) {
        machine_.regs = before;
        throw;
    }
}

}  // namespace ncr::host
