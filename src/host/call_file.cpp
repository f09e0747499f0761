/*
 * Serialises parsed calls into a single byte vector held by a Writer. writeCallFile puts down the
 * 16-byte header and passes each call to writeCall, which walks the operation's declared
 * parameters and takes the script's arguments in step with them. paramCode and resultCode turn the
 * enums into file codes. A mismatch throws, and the bytes are returned only at the end, so a
 * caller never gets a partial file.
 */
#include "host/call_file.h"

#include <stdexcept>
#include <string>

#include "host/call_file_format.h"

namespace ncr::host {
namespace {

using namespace ncr::callfile;

// The file's own codes, spelled out so that the format does not follow a
// reordering of the catalogue's enums.
uint8_t paramCode(ParamKind kind) {
    switch (kind) {
        case ParamKind::Word: return kParamWord;
        case ParamKind::CountedString: return kParamCountedString;
        case ParamKind::Text: return kParamText;
        case ParamKind::DotList: return kParamDotList;
        case ParamKind::Bytes: return kParamBytes;
        case ParamKind::OutWord: return kParamOutWord;
        case ParamKind::OutByte: return kParamOutByte;
        case ParamKind::OutRecord: return kParamOutRecord;
    }
    throw std::invalid_argument("call file: unknown parameter kind");
}

uint8_t resultCode(ResultKind kind) {
    switch (kind) {
        case ResultKind::None: return kResultNone;
        case ResultKind::Ax: return kResultAx;
        case ResultKind::Al: return kResultAl;
        case ResultKind::FarPointer: return kResultFarPointer;
        case ResultKind::Buffers: return kResultBuffers;
        case ResultKind::ScreenExtent: return kResultScreenExtent;
        case ResultKind::ReadRows: return kResultReadRows;
    }
    throw std::invalid_argument("call file: unknown result kind");
}

class Writer {
public:
    void u8(uint32_t v) { bytes.push_back(uint8_t(v)); }
    // The low byte goes first whatever the machine's own byte order, and u8 drops the higher bits:
    // 0x1234 is written as 34 12.
    void u16(uint32_t v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(uint32_t v) {
        u16(v);
        u16(v >> 16);
    }
    void raw(const void* data, size_t n) {
        auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
    }

    std::vector<uint8_t> bytes;
};

void writeCall(Writer& w, const ScriptCall& call) {
    const Operation* op = call.operation;
    if (!op) throw std::invalid_argument("call file: a call without an operation");
    auto mismatch = [&] {
        return std::invalid_argument("call file: the call of " + std::string(op->name) + " on line " +
                                     std::to_string(call.line) + " does not match its parameters");
    };
    w.u32(uint32_t(call.line));
    w.u8(uint8_t(op->slot));
    w.u8(uint8_t(op->argumentBytes));
    w.u8(resultCode(op->result));
    w.u8(uint8_t(op->name.size()));
    w.raw(op->name.data(), op->name.size());
    w.u8(uint8_t(op->paramCount));
    size_t next = 0;
    for (const Param& p : op->params()) {
        w.u8(paramCode(p.kind));
        // A host-supplied cell is written as its kind byte alone. `next` stays put, so the
        // remaining arguments still line up with their parameters.
        if (isHostSupplied(p.kind)) continue;
        if (next >= call.args.size()) throw mismatch();
        const ScriptArg& arg = call.args[next++];
        if (p.kind == ParamKind::Word) {
            const uint16_t* word = std::get_if<uint16_t>(&arg);
            if (!word) throw mismatch();
            w.u16(*word);
        } else {
            const auto* literal = std::get_if<std::vector<uint8_t>>(&arg);
            // The size is checked before it is narrowed to the 16-bit length field; a null pointer
            // means the argument holds a word instead.
            if (!literal || literal->size() > kMaxLiteralBytes) throw mismatch();
            w.u16(uint32_t(literal->size()));
            w.raw(literal->data(), literal->size());
        }
    }
    // Too few arguments are caught inside the loop; this catches those left over.
    if (next != call.args.size()) throw mismatch();
}

}  // namespace

std::vector<uint8_t> writeCallFile(const std::vector<ScriptCall>& calls, uint16_t linkMagic) {
    Writer w;
    w.raw(kCallFileMagic, sizeof kCallFileMagic);
    w.u16(kCallFileVersion);
    w.u16(linkMagic);
    w.u32(uint32_t(calls.size()));
    for (const ScriptCall& call : calls) writeCall(w, call);
    // A member of a local is not moved implicitly on return, so without std::move the whole buffer
    // would be copied.
    return std::move(w.bytes);
}

}  // namespace ncr::host
