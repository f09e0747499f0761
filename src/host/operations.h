// The catalog of the driver's 52 operations as the host sees them: slot,
// argument bytes the operation removes, what comes back, and the declared
// parameters in the order they are pushed. It also holds each operation's
// page of the manual, so that the script parser, `ncr640 ops`, `ncr640 help`
// and docs/manual/operations.md all read one source.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ncr::host {

enum class ParamKind : uint8_t {
    Word,           // one 16-bit word
    // Far-pointer inputs: the host copies a data literal into its memory.
    CountedString,  // a length byte followed by that many characters
    Text,           // NUL-terminated text
    DotList,        // 4-byte entries of two little-endian signed words
    Bytes,          // plain bytes (a mono bitmap image)
    // Far pointers to cells the host supplies itself and reads afterwards.
    OutWord,        // a 16-bit word
    OutByte,        // a byte
    OutRecord,      // a 6-byte ReadRowsRecord
};

enum class ResultKind : uint8_t {
    None,
    Ax,            // 16-bit result in AX
    Al,            // 8-bit result in AL
    FarPointer,    // DX (segment) : AX (offset)
    Buffers,       // Open, AllocateBuffers: AX, the status byte and scratchSegmentOut
    ScreenExtent,  // GetScreenExtent: the words behind maxXOut and maxYOut
    ReadRows,      // ReadRows: the ReadRowsRecord
};

constexpr int wordsOf(ParamKind kind) { return kind == ParamKind::Word ? 1 : 2; }

constexpr bool isHostSupplied(ParamKind kind) {
    return kind == ParamKind::OutWord || kind == ParamKind::OutByte || kind == ParamKind::OutRecord;
}

// A far-pointer input that a script gives as a data literal.
constexpr bool isLiteral(ParamKind kind) {
    return kind != ParamKind::Word && !isHostSupplied(kind);
}

struct Param {
    std::string_view name;
    ParamKind kind = ParamKind::Word;
    // What the argument is: its meaning, unit and range.
    std::string_view about;
};

// An operation's page in the manual. Plain sentences; `...` marks names and
// script text, a blank line separates paragraphs.
struct OperationDoc {
    std::string_view summary;    // what it does
    std::string_view pen;        // where the pen is afterwards
    std::string_view result;     // what comes back, and what a script prints
    std::string_view placement;  // how the clip window, origin and zoom act on it
    std::string_view ink;        // how the colour and the write mode act on it
    std::string_view limits;     // what it does with input out of range
};

struct Operation {
    static constexpr int kMaxParams = 8;

    std::string_view name;
    int slot = 0;
    int argumentBytes = 0;
    ResultKind result = ResultKind::None;
    std::array<Param, kMaxParams> paramStorage{};
    int paramCount = 0;
    OperationDoc doc{};

    // Declared parameters, in declaration (push) order.
    constexpr std::span<const Param> params() const {
        return {paramStorage.data(), static_cast<size_t>(paramCount)};
    }
    // How many arguments a script line gives: all but the host-supplied outputs.
    constexpr int scriptArity() const {
        int n = 0;
        for (const Param& p : params()) n += isHostSupplied(p.kind) ? 0 : 1;
        return n;
    }
};

constexpr int kOperationCount = 52;

// All operations, indexed by slot.
std::span<const Operation, kOperationCount> operations();

// The operation of that exact (case-sensitive) name, or nullptr.
const Operation* findOperation(std::string_view name);

// The slot of the operation of that name, so that no caller writes slot
// numbers by hand. Throws std::invalid_argument for a name not in the catalog.
int slotOf(std::string_view name);

// The names of the arguments a script line gives, blank-separated, as the
// messages about a wrong argument count list them.
std::string argumentList(const Operation& op);

// Operation names close to a misspelt one, best first (at most three);
// empty when none is close. For "did you mean" in messages.
std::vector<std::string_view> closeOperationNames(std::string_view name);
// "did you mean A, B or C?" from closeOperationNames, or "" when none is close.
std::string didYouMean(std::string_view name);

// The manual's sections: related operations together, each operation in
// exactly one of them.
struct ManualSection {
    std::string_view title;
    std::string_view intro;
    std::span<const std::string_view> names;
};
std::span<const ManualSection> manualSections();

}  // namespace ncr::host
