#include "host/host.h"

#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "frame/image_header.h"
#include "host/native_image.h"
#include "host/operations.h"
#include "pc/address.h"
#include "pc/hex.h"
#include "state/driver_state.h"

namespace ncr::host {
namespace {

constexpr uint16_t kLinkRecordBytes = 10;

// Bytes an output cell of this kind holds; 0 for anything else.
uint16_t cellBytes(ParamKind kind) {
    switch (kind) {
        case ParamKind::OutWord: return 2;
        case ParamKind::OutByte: return 1;
        case ParamKind::OutRecord: return 6;
        default: return 0;
    }
}

WriteRange cell(FarPtr at, uint16_t bytes) {
    const uint32_t start = uint32_t(at.segment) * 16 + at.offset;
    return WriteRange{start, start + bytes};
}

std::string notServed(int slot) { return "slot " + std::to_string(slot) + " is not served by this driver"; }

}  // namespace

Host::Host() : Host(buildDriverImage()) {}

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

CallResult Host::farCallOn(uint16_t cs, uint16_t ip, std::span<const uint16_t> words, const CallScope& scope) {
    return cpu_ ? cpu_->farCall(machine_, cs, ip, words, scope) : farCall(machine_, cs, ip, words);
}

uint16_t Host::link(uint16_t linkMagic) {
    linked_ = false;
    fastTable_ = kNoFastTable;
    auto field = [&](uint16_t at) { return uint16_t(HostLayout::kLinkRecord + at); };
    // The fields LinkEntry must fill hold a mark first, so that one it
    // leaves alone shows.
    for (uint16_t at : {kLinkCode, kLinkTableOffset, kLinkTableSegment})
        machine_.write16(dataSegment_, field(at), kLinkUnfilled);
    machine_.write16(dataSegment_, field(kLinkMagic), linkMagic);
    const uint16_t words[] = {dataSegment_, HostLayout::kLinkRecord};
    const WriteRange record[] = {cell(linkRecord(), kLinkRecordBytes)};
    machine_.attach();
    CallResult r = farCallOn(image_.entryCs, image_.entryIp, words, CallScope{&image_, record, false});
    table_ = FarPtr{machine_.read16(dataSegment_, field(kLinkTableOffset)),
                    machine_.read16(dataSegment_, field(kLinkTableSegment))};
    checkLink(machine_.read16(dataSegment_, field(kLinkCode)));
    linked_ = true;
    const uint32_t at = pc::linear(table_.segment, table_.offset);
    if (!cpu_ && at + 2 * kSlotCount <= pc::kMemorySize) fastTable_ = at;
    return r.ax;
}

// Every call goes through the table, so an image whose table is missing or
// leads outside its own code would run whatever memory holds.
void Host::checkLink(uint16_t linkCode) const {
    std::string untouched;
    const std::pair<uint16_t, const char*> fields[] = {
        {linkCode, "linkCode"}, {table_.offset, "tableOffset"}, {table_.segment, "tableSegment"}};
    for (const auto& [value, name] : fields)
        if (value == kLinkUnfilled) untouched += std::string(untouched.empty() ? "" : ", ") + name;
    if (!untouched.empty())
        throw UnusableImage("LinkEntry did not fill the LinkRecord (" + untouched + " left as they were)");
    if (linkCode != kLinkCodeValue)
        throw UnusableImage("LinkEntry gave link code " + std::to_string(linkCode) + ", not " +
                            std::to_string(kLinkCodeValue));
    const uint32_t table = pc::linear(table_.segment, table_.offset);
    constexpr uint32_t kTableBytes = 2 * kSlotCount;
    if (uint32_t(table_.offset) + kTableBytes > 0x10000 || table < image_.start() ||
        table + kTableBytes > image_.end())
        throw UnusableImage("the OperationTable at " + pc::hex(table_.segment, 4) + ":" +
                            pc::hex(table_.offset, 4) + " does not lie inside the driver image");
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const uint16_t word = tableWord(slot);
        const uint32_t target = pc::linear(table_.segment, word);
        if (target < image_.start() || target >= image_.codeEnd())
            throw UnusableImage("OperationTable slot " + std::to_string(slot) + " (" +
                                std::string(operations()[slot].name) + ") leads to " +
                                pc::hex(table_.segment, 4) + ":" + pc::hex(word, 4) +
                                ", outside the driver's code");
    }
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


// What Host::call needs of each slot besides its words, worked out once:
// whether any parameter is an output cell, and whether the call may change
// the driver's own blocks (Open and Close).
struct SlotFacts {
    bool outputs[kOperationCount] = {};
    bool opensOrCloses[kOperationCount] = {};
    SlotFacts() {
        for (const Operation& op : operations()) {
            for (const Param& p : op.params()) outputs[op.slot] = outputs[op.slot] || cellBytes(p.kind) != 0;
            opensOrCloses[op.slot] = op.name == "Open" || op.name == "Close";
        }
    }
};

void Host::throwNotServed(int slot) { throw NotAvailable(notServed(slot)); }

CallResult Host::callOutOfLine(int slot, std::span<const Arg> args) {
    if (!linked_) throw std::runtime_error("host: the driver is not linked");
    if (slot < 0 || slot >= kSlotCount) throw std::runtime_error("host: no slot " + std::to_string(slot));
    // No slot takes more than 18 bytes; a longer list is the caller's mistake.
    std::array<uint16_t, 16> words;
    size_t count = 0;
    for (const Arg& a : args) {
        if (count + 2 > words.size()) throw std::runtime_error("host: too many arguments for slot " + std::to_string(slot));
        if (a.index() == 0) {
            words[count++] = *std::get_if<uint16_t>(&a);
        } else {
            const FarPtr& p = *std::get_if<FarPtr>(&a);
            words[count++] = p.segment;
            words[count++] = p.offset;
        }
    }
    // No served slot points at the header's far-return stubs, which only
    // return: a table word on one is a slot with nothing behind it.
    const uint16_t entry = tableWord(slot);
    if (entry >= kHeaderStubs && entry < kOperationTableOffset) throwNotServed(slot);
    if (platform::memory != machine_.data()) machine_.attach();  // this PC is the one the driver reaches
    const std::span<const uint16_t> pushed(words.data(), count);
    try {
        // The call model puts the registers back itself when a call throws;
        // only the emulator watches what a call writes.
        if (!cpu_) return farCall(machine_, table_.segment, entry, pushed);
        static const SlotFacts facts;
        // The cells the call's output pointers name, when they lie in the host's data.
        std::array<WriteRange, Operation::kMaxParams> cells;
        size_t cellCount = 0;
        if (facts.outputs[slot]) {
            const Operation& op = operations()[slot];
            if (args.size() == op.params().size()) {
                for (size_t i = 0; i < args.size(); ++i) {
                    const FarPtr* p = std::get_if<FarPtr>(&args[i]);
                    const uint16_t bytes = cellBytes(op.params()[i].kind);
                    if (p && bytes && p->segment == dataSegment_ && uint32_t(p->offset) + bytes <= 0x10000)
                        cells[cellCount++] = cell(*p, bytes);
                }
            }
        }
        const CallScope scope{&image_, std::span<const WriteRange>(cells.data(), cellCount), facts.opensOrCloses[slot]};
        // Kept field by field: the last call stored some of them one by one,
        // and a copy of the whole block would wait for those stores.
        const pc::Registers& r = machine_.regs;
        const pc::Registers before{r.ax, r.bx, r.cx, r.dx, r.si, r.di, r.bp, r.sp, r.cs, r.ip, r.ds, r.es, r.ss, r.flags};
        try {
            return cpu_->farCall(machine_, table_.segment, entry, pushed, scope);
        } catch (...) {
            machine_.regs = before;
            throw;
        }
    } catch (const NotAvailable&) {
        throwNotServed(slot);
    }
}

}  // namespace ncr::host
