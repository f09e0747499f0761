// doshost: a host program for DOS in its smallest form, and the example of
// what a host does with the real-mode driver image (ncr640.drv). It
//
//   1. shrinks its own memory block, so that DOS has free memory to give,
//   2. loads the driver with DOS's load-overlay function into a block of
//      its own, with relocation,
//   3. far-calls LinkEntry with a LinkRecord, which gives the address of the
//      OperationTable,
//   4. replays a call file (`ncr640 run SCRIPT --dos-calls FILE` writes it;
//      host/call_file_format.h) with far calls through that table, checking
//      after every call that the driver kept the calling convention,
//   5. writes the four video banks and the result lines to files.
//
// Usage:
//   DOSHOST DRIVER CALLS BANKS RESULTS   replay CALLS against DRIVER
//   DOSHOST /T RESULTS                   self-test of the convention check
//
// RESULTS gets the same result lines `ncr640 run` prints, one per call that
// has a result; a failure ends the run with a line "error: ..." there.
// Exit status: 0 success; 1 a call broke the calling convention or ran into
// an invalid opcode, or LinkEntry filled in a wrong record; 2 bad usage, a
// file that cannot be read or written, a bad call file, or no memory.
//
// Nothing is printed on the console: console output goes through the BIOS
// into video memory, which is the driver's frame buffer once it is open.
#include <stdint.h>

#include "dos.h"
#include "far_call.h"
#include "frame/image_header.h"
#include "host/call_file_format.h"

// The compiler may call these for copies and clearing; there is no library.
extern "C" void* memset(void* to, int value, uint32_t n) {
    auto* p = static_cast<uint8_t*>(to);
    for (uint32_t i = 0; i < n; ++i) p[i] = uint8_t(value);
    return to;
}
extern "C" void* memcpy(void* to, const void* from, uint32_t n) {
    auto* p = static_cast<uint8_t*>(to);
    auto* q = static_cast<const uint8_t*>(from);
    for (uint32_t i = 0; i < n; ++i) p[i] = q[i];
    return to;
}

// From the linker script and start.S.
extern "C" char doshost_stack_top[];  // the end of our data segment
extern "C" char doshost_keeps_all[], doshost_breaks_bx[], doshost_breaks_cx[], doshost_breaks_si[],
    doshost_breaks_di[], doshost_breaks_bp[], doshost_breaks_ds[], doshost_breaks_ss[],
    doshost_breaks_sp[], doshost_breaks_df[], doshost_needs_486[];

namespace {

using namespace doshost;
using namespace ncr::callfile;

constexpr int kExitCheckFailed = 1;
constexpr int kExitTrouble = 2;

// The four banks of the card, in bank order.
constexpr uint16_t kBankSegments[4] = {0xB800, 0xBC00, 0xA800, 0xAC00};
constexpr uint16_t kBankBytes = 16384;

// A data literal is copied to offset 0 of its own 64 KB block; what follows
// it there reads zero.
constexpr uint16_t kLiteralParagraphs = 0x1000;
constexpr uint16_t kMaxLiteralBytes = 65520;

// ---- Result lines ----------------------------------------------------------

// One line of text, built in place (there is no library to format with).
struct Line {
    char text[320];
    uint16_t length = 0;

    Line& operator<<(const char* s) {
        while (*s) put(*s++);
        return *this;
    }
    Line& operator<<(const Line& other) {
        for (uint16_t i = 0; i < other.length; ++i) put(other.text[i]);
        return *this;
    }
    Line& put(char c) {
        if (length < sizeof text) text[length++] = c;
        return *this;
    }
    Line& hex(uint16_t v, int digits) {
        *this << "0x";
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) put("0123456789ABCDEF"[(v >> shift) & 15]);
        return *this;
    }
    Line& hex4(uint16_t v) { return hex(v, 4); }
    Line& hex2(uint8_t v) { return hex(v, 2); }
    Line& dec(int32_t v) {
        if (v < 0) {
            put('-');
            v = -v;
        }
        char digits[12];
        int n = 0;
        do {
            digits[n++] = char('0' + v % 10);
            v /= 10;
        } while (v != 0);
        while (n > 0) put(digits[--n]);
        return *this;
    }
    bool contains(const char* word) const {
        for (uint16_t at = 0; at < length; ++at) {
            uint16_t i = 0;
            while (word[i] && at + i < length && text[at + i] == word[i]) ++i;
            if (!word[i]) return true;
        }
        return false;
    }
};

struct Results {
    uint16_t handle = 0;
    bool open = false;
};
constinit Results results;

// Result lines end in LF alone: the file holds what `ncr640 run` prints.
void writeLine(const Line& line) {
    if (!results.open) return;
    dos::write(results.handle, dos::dataSegment(), dos::offsetOf(line.text), line.length);
    char newline = '\n';
    dos::write(results.handle, dos::dataSegment(), dos::offsetOf(&newline), 1);
}

[[noreturn]] void fail(int status, const Line& why) {
    Line line;
    line << "error: " << why;
    writeLine(line);
    if (results.open) dos::close(results.handle);
    doshost_exit(uint32_t(status));
}
[[noreturn]] void fail(int status, const char* why) {
    Line line;
    line << why;
    fail(status, line);
}

// ---- The calling convention --------------------------------------------------

// What a routine must give back. Every operation keeps all of it; LinkEntry
// promises only SI, BP, DS and the stack.
enum Keeps : uint16_t {
    kKeepsBx = 1, kKeepsCx = 2, kKeepsSi = 4, kKeepsDi = 8, kKeepsBp = 16,
    kKeepsDs = 32, kKeepsSs = 64, kKeepsSp = 128, kClearsDf = 256,
};
constexpr uint16_t kOperationKeeps =
    kKeepsBx | kKeepsCx | kKeepsSi | kKeepsDi | kKeepsBp | kKeepsDs | kKeepsSs | kKeepsSp | kClearsDf;
constexpr uint16_t kLinkEntryKeeps = kKeepsSi | kKeepsBp | kKeepsDs | kKeepsSs | kKeepsSp;

// True when the call kept everything in `keeps`; otherwise `why` lists
// every register it lost, with the value it should have had.
bool keptConvention(const FarCallRegisters& r, uint16_t keeps, Line& why) {
    if (r.fault) {
        (why << "invalid opcode at ").hex4(r.faultCs).put(':').hex4(r.faultIp)
            << " (an instruction this processor does not have)";
        return false;
    }
    bool kept = true;
    auto check = [&](uint16_t flag, const char* name, uint16_t expected, uint16_t got) {
        if (!(keeps & flag) || expected == got) return;
        (why << (kept ? "" : ", ") << name << " ").hex4(expected);
        (why << " -> ").hex4(got);
        kept = false;
    };
    check(kKeepsBx, "BX", DOSHOST_MARK_BX, r.bx);
    check(kKeepsCx, "CX", DOSHOST_MARK_CX, r.cx);
    check(kKeepsSi, "SI", DOSHOST_MARK_SI, r.si);
    check(kKeepsDi, "DI", DOSHOST_MARK_DI, r.di);
    check(kKeepsBp, "BP", DOSHOST_MARK_BP, r.bp);
    check(kKeepsDs, "DS", r.ds0, r.ds);
    check(kKeepsSs, "SS", r.ss0, r.ss);
    check(kKeepsSp, "SP", r.sp0, r.sp);
    if ((keeps & kClearsDf) && (r.flags & kDirectionFlag)) {
        why << (kept ? "" : ", ") << "DF set";
        kept = false;
    }
    return kept;
}

uint32_t farAddress(uint16_t segment, uint16_t offset) { return uint32_t(segment) << 16 | offset; }

// Far-calls `target` with `words` pushed in order; a broken convention ends the run.
FarCallRegisters callChecked(uint32_t target, const uint16_t* words, uint16_t count, uint16_t keeps,
                             const char* name, uint32_t scriptLine) {
    FarCallRegisters r;
    doshost_far_call(target, words, count, &r);
    Line why;
    if (!keptConvention(r, keeps, why)) {
        Line message;
        message << name;
        if (scriptLine) (message << " (line ").dec(int32_t(scriptLine)) << ")";
        message << ": " << why;
        fail(kExitCheckFailed, message);
    }
    return r;
}

// ---- The call file ---------------------------------------------------------------

class CallFileReader {
public:
    void start(uint16_t handle) {
        handle_ = handle;
        pos_ = end_ = 0;
    }
    uint8_t u8() {
        if (pos_ == end_) refill();
        return buffer_[pos_++];
    }
    uint16_t u16() {
        uint16_t low = u8();
        return uint16_t(low | u8() << 8);
    }
    uint32_t u32() {
        uint32_t low = u16();
        return low | uint32_t(u16()) << 16;
    }
    // `count` bytes to far memory.
    void toFar(uint16_t segment, uint16_t offset, uint16_t count) {
        for (uint16_t i = 0; i < count; ++i) dos::poke8(segment, uint16_t(offset + i), u8());
    }

private:
    void refill() {
        dos::Result r = dos::read(handle_, dos::dataSegment(), dos::offsetOf(buffer_), sizeof buffer_);
        if (!r.ok || r.value == 0) fail(kExitTrouble, "the call file ends in the middle of a call");
        pos_ = 0;
        end_ = r.value;
    }

    uint16_t handle_ = 0;
    uint16_t pos_ = 0, end_ = 0;
    uint8_t buffer_[1024] = {};
};
constinit CallFileReader reader;

// The cells the host supplies for output pointers, zeroed before each call.
struct OutputCells {
    uint16_t words[2];  // scratchSegmentOut or maxXOut, then maxYOut
    uint8_t status;
    uint8_t unused;
    uint16_t readRows[3];  // ReadRowsRecord: offset, segment, bytesPerRow
};
constinit OutputCells cells = {};

// ---- Loading and linking -------------------------------------------------------------

struct Driver {
    uint16_t block;      // its DOS block, which the image starts
    uint32_t entry;      // LinkEntry: the image's CS:IP, relocated
    uint16_t tableSegment, tableOffset;
};

uint16_t word(const uint8_t* bytes, int at) { return uint16_t(bytes[at] | bytes[at + 1] << 8); }

Driver loadDriver(const char* path) {
    // The MZ header says how large the load module is and where the entry is.
    uint8_t header[28];
    dos::Result file = dos::openForReading(path);
    if (!file.ok) fail(kExitTrouble, "cannot open the driver image");
    dos::Result got = dos::read(file.value, dos::dataSegment(), dos::offsetOf(header), sizeof header);
    dos::close(file.value);
    if (!got.ok || got.value != sizeof header || header[0] != 'M' || header[1] != 'Z')
        fail(kExitTrouble, "the driver image is not an MZ executable");
    uint32_t lastPage = word(header, 2), pages = word(header, 4), headerParagraphs = word(header, 8);
    uint32_t fileBytes = pages * 512 - (lastPage ? 512 - lastPage : 0);
    uint32_t moduleParagraphs = (fileBytes - headerParagraphs * 16 + 15) / 16 + word(header, 10);

    dos::Result block = dos::allocate(uint16_t(moduleParagraphs));
    if (!block.ok) fail(kExitTrouble, "no memory for the driver image");
    // Loaded at the start of its block, with the block's segment as the
    // relocation: LinkEntry may then trim the block to the driver's size.
    dos::Result loaded = dos::loadOverlay(path, block.value, block.value);
    if (!loaded.ok) fail(kExitTrouble, "DOS could not load the driver image");
    Driver d{};
    d.block = block.value;
    d.entry = farAddress(uint16_t(block.value + word(header, 22)), word(header, 20));
    return d;
}

// The LinkRecord: linkCode, tableOffset, tableSegment, linkMagic, colorCount.
constinit uint16_t linkRecord[5] = {};

void link(Driver& d, uint16_t linkMagic) {
    linkRecord[ncr::kLinkMagic / 2] = linkMagic;
    const uint16_t words[2] = {dos::dataSegment(), dos::offsetOf(linkRecord)};
    callChecked(d.entry, words, 2, kLinkEntryKeeps, "LinkEntry", 0);
    if (linkRecord[ncr::kLinkCode / 2] != 13 || linkRecord[ncr::kLinkTableSegment / 2] != d.block)
        fail(kExitCheckFailed, "LinkEntry did not fill in the LinkRecord");
    d.tableOffset = linkRecord[ncr::kLinkTableOffset / 2];
    d.tableSegment = linkRecord[ncr::kLinkTableSegment / 2];
}

// ---- Replaying the calls ----------------------------------------------------------

void printResult(uint8_t kind, const char* name, const FarCallRegisters& r) {
    if (kind == kResultNone) return;
    Line line;
    line << name << " -> ";
    switch (kind) {
        case kResultAx: (line << "AX=").hex4(r.ax); break;
        case kResultAl: (line << "AL=").hex2(uint8_t(r.ax)); break;
        case kResultFarPointer: (line << "DX:AX=").hex4(r.dx).put(':').hex4(r.ax); break;
        case kResultBuffers:
            (line << "AX=").hex4(r.ax);
            (line << " status=").dec(cells.status);
            line << " scratchSegment=";
            if (cells.words[0] == 0) line << "-";  // not written: no ScratchBuffer
            else line.hex4(cells.words[0]);
            break;
        case kResultScreenExtent:
            (line << "maxX=").dec(int16_t(cells.words[0]));
            (line << " maxY=").dec(int16_t(cells.words[1]));
            break;
        case kResultReadRows:
            (line << "data=").hex4(cells.readRows[1]).put(':').hex4(cells.readRows[0]);
            (line << " bytesPerRow=").dec(cells.readRows[2]);
            break;
        default: fail(kExitTrouble, "the call file names an unknown kind of result");
    }
    writeLine(line);
}

void replay(const Driver& d, uint32_t calls, uint16_t literalSegment) {
    uint32_t literalUsed = 0;
    for (uint32_t n = 0; n < calls; ++n) {
        uint32_t scriptLine = reader.u32();
        uint8_t slot = reader.u8();
        uint8_t argumentBytes = reader.u8();
        uint8_t result = reader.u8();
        char name[256];
        uint8_t nameLength = reader.u8();
        for (int i = 0; i < nameLength; ++i) name[i] = char(reader.u8());
        name[nameLength] = 0;

        // The arguments in push order; output cells and the literal are set
        // up as each parameter comes.
        uint16_t words[16];
        uint16_t count = 0;
        int outWords = 0;
        uint8_t params = reader.u8();
        for (int p = 0; p < params; ++p) {
            if (count + 2 > 16) fail(kExitTrouble, "the call file has a call with too many arguments");
            uint8_t kind = reader.u8();
            if (kind == kParamWord) {
                words[count++] = reader.u16();
            } else if (isLiteralCode(kind)) {
                uint16_t length = reader.u16();
                if (length > kMaxLiteralBytes) fail(kExitTrouble, "the call file has a literal over 65520 bytes");
                dos::fill(literalSegment, 0, 0, literalUsed);  // what the last one left
                reader.toFar(literalSegment, 0, length);
                literalUsed = length;
                words[count++] = literalSegment;
                words[count++] = 0;
            } else if (kind == kParamOutWord) {
                uint16_t* cell = &cells.words[outWords++ & 1];  // no operation has more than two
                *cell = 0;
                words[count++] = dos::dataSegment();
                words[count++] = dos::offsetOf(cell);
            } else if (kind == kParamOutByte) {
                cells.status = 0;
                words[count++] = dos::dataSegment();
                words[count++] = dos::offsetOf(&cells.status);
            } else if (kind == kParamOutRecord) {
                cells.readRows[0] = cells.readRows[1] = cells.readRows[2] = 0;
                words[count++] = dos::dataSegment();
                words[count++] = dos::offsetOf(cells.readRows);
            } else {
                fail(kExitTrouble, "the call file names an unknown kind of parameter");
            }
        }
        if (slot >= ncr::kSlotCount || count * 2 != argumentBytes)
            fail(kExitTrouble, "the call file has a call that does not fit its slot");

        uint16_t routine = dos::peek16(d.tableSegment, uint16_t(d.tableOffset + 2 * slot));
        FarCallRegisters r = callChecked(farAddress(d.tableSegment, routine), words, count, kOperationKeeps,
                                         name, scriptLine);
        printResult(result, name, r);
    }
}

void writeBanks(const char* path) {
    dos::Result file = dos::create(path);
    if (!file.ok) fail(kExitTrouble, "cannot create the banks file");
    for (uint16_t segment : kBankSegments) {
        dos::Result put = dos::write(file.value, segment, 0, kBankBytes);
        if (!put.ok || put.value != kBankBytes) fail(kExitTrouble, "cannot write the banks file");
    }
    dos::close(file.value);
}

void replayCallFile(const char* driverPath, const char* callsPath, const char* banksPath) {
    dos::Result calls = dos::openForReading(callsPath);
    if (!calls.ok) fail(kExitTrouble, "cannot open the call file");
    reader.start(calls.value);
    for (char c : kCallFileMagic)
        if (reader.u8() != uint8_t(c)) fail(kExitTrouble, "not a call file");
    if (reader.u16() != kCallFileVersion) fail(kExitTrouble, "a call file of another version");
    uint16_t linkMagic = reader.u16();
    uint32_t count = reader.u32();

    dos::Result literals = dos::allocate(kLiteralParagraphs);
    if (!literals.ok) fail(kExitTrouble, "no memory for the literal area");
    dos::fill(literals.value, 0, 0, 65536);

    Driver driver = loadDriver(driverPath);
    // Video memory holds what ran before (the console, an earlier run); a
    // fresh machine starts with it clear.
    for (uint16_t segment : kBankSegments) dos::fill(segment, 0, 0, kBankBytes);
    link(driver, linkMagic);
    replay(driver, count, literals.value);
    dos::close(calls.value);
    writeBanks(banksPath);
}

// ---- Self-test -------------------------------------------------------------------

// Each routine through the same check as a driver call: the well-behaved one
// must pass, and each broken one must be caught, naming what it broke.
bool selfTest() {
    struct Case {
        const char* breaks;  // what the check must name; nullptr: nothing
        const char* routine;
    };
    const Case cases[] = {
        {nullptr, doshost_keeps_all}, {"BX", doshost_breaks_bx}, {"CX", doshost_breaks_cx},
        {"SI", doshost_breaks_si},    {"DI", doshost_breaks_di}, {"BP", doshost_breaks_bp},
        {"DS", doshost_breaks_ds},    {"SS", doshost_breaks_ss}, {"SP", doshost_breaks_sp},
        {"DF", doshost_breaks_df},    {"invalid opcode", doshost_needs_486},
    };
    bool allSeen = true;
    for (const Case& c : cases) {
        FarCallRegisters r;
        doshost_far_call(farAddress(dos::codeSegment(), dos::offsetOf(c.routine)), nullptr, 0, &r);
        Line why;
        bool kept = keptConvention(r, kOperationKeeps, why);
        bool right = c.breaks ? !kept && why.contains(c.breaks) : kept;
        Line line;
        line << "selftest " << (c.breaks ? c.breaks : "none") << ": ";
        line << (right ? (c.breaks ? "caught: " : "kept") : (c.breaks ? "MISSED: " : "WRONGLY FLAGGED: "));
        writeLine(line << why);
        allSeen = allSeen && right;
    }
    return allSeen;
}

// ---- The command line ----------------------------------------------------------

struct Arguments {
    char text[128];
    const char* word[6];
    int count;
};
constinit Arguments args = {};

// The command tail in the PSP (a length byte at 80h, then the text), split at blanks.
void readArguments(uint16_t psp) {
    uint8_t length = dos::peek8(psp, 0x80);
    if (length > 126) length = 126;
    for (uint8_t i = 0; i < length; ++i) args.text[i] = char(dos::peek8(psp, uint16_t(0x81 + i)));
    args.text[length] = 0;
    for (int i = 0; i < length; ++i) {
        char& c = args.text[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            c = 0;
        } else if ((i == 0 || args.text[i - 1] == 0) && args.count < 6) {
            args.word[args.count++] = &c;
        }
    }
}

bool isSwitch(const char* s, char letter) {
    return s[0] == '/' && (s[1] == letter || s[1] == letter + 'a' - 'A') && s[2] == 0;
}

}  // namespace

extern "C" int doshost_main(uint32_t psp) {
    readArguments(uint16_t(psp));
    bool test = args.count == 2 && isSwitch(args.word[0], 'T');
    if (!test && args.count != 4) return kExitTrouble;  // no results file to say more in

    dos::Result file = dos::create(args.word[args.count - 1]);
    if (!file.ok) return kExitTrouble;
    results.handle = file.value;
    results.open = true;

    // Keep only our own memory (the PSP up to the end of our data
    // segment); DOS gave us all of it, and the driver needs some.
    uint16_t end = uint16_t(dos::dataSegment() + (uint32_t(doshost_stack_top) + 15) / 16);
    if (!dos::resize(uint16_t(psp), uint16_t(end - psp)).ok) fail(kExitTrouble, "cannot shrink our memory block");

    if (test) {
        if (!selfTest()) fail(kExitCheckFailed, "the convention check missed a broken routine");
    } else {
        replayCallFile(args.word[0], args.word[1], args.word[2]);
    }
    dos::close(results.handle);
    return 0;
}
