// The C interface (include/ncr640/ncr640.h) over the host: every entry
// point catches what the C++ below it throws and turns it into a status and
// this thread's last-error message.
#include "ncr640/ncr640.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/host.h"
#include "host/operations.h"
#include "host/output_file.h"
#include "host/png.h"
#include "host/script.h"
#include "state/driver_state.h"
#include "text/text.h"
#if defined(NCR640_HAVE_UNICORN)
#include "host/unicorn_cpu.h"
#endif

using namespace ncr;
using namespace ncr::host;

// The native driver keeps its data in this process's globals (the image
// keeps it in its own data segment, inside its PC). So that native PCs do
// not share it, each keeps a copy, and the globals hold the copy of the PC
// that used the driver last: `driverOwner`.
struct NativeData {
    // While another PC owns the globals this is the only valid copy of the PC's driver data. While
    // this PC owns them it is stale, because calls change the globals and nothing is copied back
    // until releaseDriverData runs.
    DriverData data{};
    // Must be as large as TextBuffer: the copies in both directions use sizeof TextBuffer as their
    // length.
    uint8_t text[kTextBufferBytes] = {};
};

// The handle behind the C pointer. A call goes through guarded, which takes the lock, then has its
// arguments checked and converted, and then callOperation swaps the driver data in and makes the
// far call on host. Only create builds a handle, and it hands one out only after linking
// succeeded, so host is set in every PC a caller receives.
struct ncr640_pc {
    std::unique_ptr<Host> host;
    // Set by create before anything else and fixed from then on. It must agree with saved: a
    // native PC has a NativeData, an image PC has a null pointer there and never becomes
    // driverOwner.
    bool native = true;
    // Native only: the PC's driver data while the globals hold another's.
    std::unique_ptr<NativeData> saved;
    // Written once, during create, so it can be read later without the lock.
    uint16_t linkResult = 0;
};

namespace {

// Covers driverOwner, the driver globals and every PC's machine. It is not recursive, so code
// running inside guarded must not call another entry point that takes it.
std::mutex apiLock;
// Either null, meaning that no PC needs what the globals hold now, or a live native PC whose
// current data is in them. Whatever deletes a PC has to clear this first, since releaseDriverData
// writes through it.
ncr640_pc* driverOwner = nullptr;
// One string per thread, so a failure in one thread cannot change the text another is still
// reading, and no lock is needed to set it.
thread_local std::string lastError;

// A failure with its status, thrown inside this file only.
struct Failure {
    // Failure does not derive from std::exception, so the handlers for std::runtime_error further
    // down let it pass and its status reaches guarded unchanged.
    ncr640_status status;
    std::string message;
};

// Being noreturn lets callers use it as a guard: after a failed check control leaves the function,
// so the code below may rely on the checked condition.
[[noreturn]] void fail(ncr640_status status, std::string message) { throw Failure{status, std::move(message)}; }

// Sets this thread's message without letting an allocation failure out:
// then the message is at least the fixed one.
ncr640_status report(ncr640_status status, const char* function, const char* message) {
    // Guarded calls this from inside its handlers, so the exception that owns the message text is
    // still alive while it is copied. The result reads like "ncr640_call: no PC (NULL)".
    try {
        lastError.assign(function);
        lastError += ": ";
        lastError += message;
    } catch (...) {
        // Drops a half-built message. The status changes too, because the caller would otherwise
        // get a code whose explanation was lost.
        lastError.clear();
        status = NCR640_ERROR_INTERNAL;
        try {
            lastError = "out of memory";
        } catch (...) {
        }
    }
    return status;
}

// Runs `body` under the lock, turning every exception into a status.
template <class Body>
ncr640_status guarded(const char* function, Body&& body) {
    try {
        // Taken inside the try block because locking itself can throw. It is released during
        // unwinding, before a handler runs, so the message is built without holding it.
        std::lock_guard<std::mutex> lock(apiLock);
        body();
        return NCR640_OK;
    } catch (const Failure& f) {
        // Handlers are tried in order. The specific ones come first so that a Failure keeps its
        // own status and running out of memory gets its fixed text; the rest become
        // NCR640_ERROR_INTERNAL.
        return report(f.status, function, f.message.c_str());
    } catch (const std::bad_alloc&) {
        return report(NCR640_ERROR_INTERNAL, function, "out of memory");
    } catch (const std::exception& e) {
        return report(NCR640_ERROR_INTERNAL, function, e.what());
    } catch (...) {
        return report(NCR640_ERROR_INTERNAL, function, "unexpected failure");
    }
}

// The globals handed back by their owner, before another PC uses them or a
// load resets them.
void releaseDriverData() {
    // With no owner there is nothing worth keeping, and the globals may be overwritten as they
    // are.
    if (!driverOwner) return;
    driverOwner->saved->data = driverData;
    std::memcpy(driverOwner->saved->text, TextBuffer, sizeof TextBuffer);
    driverOwner = nullptr;
}

// Makes the globals hold this native PC's driver data.
void useDriverData(ncr640_pc& pc) {
    // An image PC returns at once and leaves the owner alone, as its driver does not use the
    // globals. A PC that already owns them must return as well: loading its saved copy would bring
    // back stale data over the current state.
    if (!pc.native || driverOwner == &pc) return;
    // The order matters: the old owner's data must be saved before the next two lines overwrite
    // it. With PCs A and B, a call on B after one on A copies the globals to A's saved, then B's
    // saved to the globals, and a second call on B copies nothing.
    releaseDriverData();
    driverData = pc.saved->data;
    std::memcpy(TextBuffer, pc.saved->text, sizeof TextBuffer);
    driverOwner = &pc;
}

ncr640_pc& checked(ncr640_pc* pc) {
    if (!pc) fail(NCR640_ERROR_ARGUMENT, "no PC (NULL)");
    return *pc;
}
const ncr640_pc& checked(const ncr640_pc* pc) {
    if (!pc) fail(NCR640_ERROR_ARGUMENT, "no PC (NULL)");
    return *pc;
}

// Compiles to nothing when the backend is present. Without it, the failure stops create before a
// Host could be made from an image with a null CPU.
void requireEmulator() {
#if !defined(NCR640_HAVE_UNICORN)
    fail(NCR640_ERROR_UNSUPPORTED, "a driver image needs the emulator backend, which this library was built without");
#endif
}

// Loads and links in a fixed order: park the current owner's data, load, take ownership of the
// globals, link, hand out. A null image selects the native driver. The unique_ptr holds the PC
// until the end, so each failure frees it and leaves *out null.
void create(ncr640_pc** out, const std::vector<uint8_t>* image, uint16_t linkMagic) {
    if (!out) fail(NCR640_ERROR_ARGUMENT, "no place for the PC (NULL)");
    *out = nullptr;
    auto pc = std::make_unique<ncr640_pc>();
    pc->native = image == nullptr;
    if (pc->native) pc->saved = std::make_unique<NativeData>();
    std::shared_ptr<CpuBackend> cpu;
    if (image) {
        requireEmulator();
#if defined(NCR640_HAVE_UNICORN)
        cpu = std::make_shared<UnicornCpu>();
#endif
    }
    // Loading resets the native driver's data, whoever owns it.
    releaseDriverData();
    // If loading fails here no PC owns the globals, and the previous owner gets its data back from
    // its saved copy on its next call.
    try {
        pc->host = image ? std::make_unique<Host>(*image, cpu) : std::make_unique<Host>();
    } catch (const std::runtime_error& e) {
        fail(NCR640_ERROR_IMAGE, std::string("cannot load the driver: ") + e.what());
    }
    if (pc->native) {
        // A fresh load: the image carries a TextBuffer of zeros.
        std::memset(TextBuffer, 0, sizeof TextBuffer);
        // Ownership is taken directly, not through useDriverData, which would replace the freshly
        // loaded data with the blank copy in saved. It comes before linking because the driver's
        // changes during LinkEntry already belong to this PC.
        driverOwner = pc.get();
    }
    try {
        pc->linkResult = pc->host->link(linkMagic);
    } catch (const std::runtime_error& e) {
        // The PC is deleted as the failure unwinds, so the owner pointer has to go first;
        // otherwise the next releaseDriverData would write into freed memory.
        if (driverOwner == pc.get()) driverOwner = nullptr;
        fail(NCR640_ERROR_IMAGE, std::string("cannot link the driver: ") + e.what());
    }
    *out = pc.release();
}

std::vector<uint8_t> readFile(const char* path) {
    if (!path) fail(NCR640_ERROR_ARGUMENT, "no image path (NULL)");
    // Cleared so that an error left by some earlier call is not reported as the reason. If opening
    // fails without setting it, ENOENT stands in.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(NCR640_ERROR_FILE, std::string("cannot read ") + path + ": " + std::strerror(errno ? errno : ENOENT));
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) fail(NCR640_ERROR_FILE, std::string("cannot read ") + path);
    return bytes;
}

// Takes an int, not the enum, because a C caller can store any number in ncr640_arg.kind; the
// default case puts such a value into words for the error message.
const char* kindName(int kind) {
    switch (kind) {
        case NCR640_ARG_WORD: return "a word";
        case NCR640_ARG_STRING: return "a string";
        case NCR640_ARG_BYTES: return "bytes";
        case NCR640_ARG_POINTS: return "points";
        default: return "an argument of unknown kind";
    }
}

// Has to match accepts case by case, since convert prints this text when accepts says no.
const char* accepted(ParamKind kind) {
    switch (kind) {
        case ParamKind::Word: return "a word";
        case ParamKind::CountedString:
        case ParamKind::Text: return "a string or bytes";
        case ParamKind::DotList: return "points or bytes";
        default: return "bytes";
    }
}

// Raw bytes fit every pointer input, while strings and points fit only their own parameter kinds.
// An unknown argument kind equals none of the constants and is refused for every parameter.
bool accepts(ParamKind param, int arg) {
    switch (param) {
        case ParamKind::Word: return arg == NCR640_ARG_WORD;
        case ParamKind::CountedString:
        case ParamKind::Text: return arg == NCR640_ARG_STRING || arg == NCR640_ARG_BYTES;
        case ParamKind::DotList: return arg == NCR640_ARG_POINTS || arg == NCR640_ARG_BYTES;
        default: return arg == NCR640_ARG_BYTES;
    }
}

// One C argument as the script runner would have it: a word, or the bytes
// exactly as the host places them.
ScriptArg convert(const Operation& op, const Param& param, const ncr640_arg& a) {
    const std::string where = std::string(op.name) + ": " + std::string(param.name) + ": ";
    // Comes first because everything after it relies on the pairing: a word returns early, and the
    // rest are literals for a parameter that can hold them.
    if (!accepts(param.kind, a.kind))
        fail(NCR640_ERROR_ARGUMENT, where + "expected " + accepted(param.kind) + ", got " + kindName(a.kind));
    if (a.kind == NCR640_ARG_WORD) return a.word;
    // A null pointer is accepted with size 0, which gives an empty literal, or just the length
    // byte or the terminator for a string.
    if (a.size > 0 && !a.data) fail(NCR640_ERROR_ARGUMENT, where + "no data (NULL)");
    // At most one of the two is true, and each adds one byte. NCR640_ARG_BYTES sets neither, so a
    // caller passing bytes for a counted string must include the length byte.
    const bool counted = a.kind == NCR640_ARG_STRING && param.kind == ParamKind::CountedString;
    const bool terminated = a.kind == NCR640_ARG_STRING && param.kind == ParamKind::Text;
    if (a.kind == NCR640_ARG_POINTS && a.size == 0)
        fail(NCR640_ERROR_ARGUMENT, where + "a dot list needs at least the start point");
    // The length has to fit the single byte in front of the characters; 256 would be stored as 0.
    if (counted && a.size > 255)
        fail(NCR640_ERROR_ARGUMENT, where + "a counted string holds at most 255 characters, this one has " +
                                        std::to_string(a.size));
    const size_t unit = a.kind == NCR640_ARG_POINTS ? 4 : 1;
    // Divides the limit instead of multiplying the size, so a huge count cannot wrap around and
    // pass. A point takes 4 bytes, so 3 points need 12. The byte added for a counted or terminated
    // string is taken off the limit first.
    if (a.size > (kMaxLiteralBytes - (counted || terminated)) / unit)
        fail(NCR640_ERROR_ARGUMENT, where + "a literal may hold at most " + std::to_string(kMaxLiteralBytes) + " bytes");

    const auto* data = static_cast<const uint8_t*>(a.data);
    std::vector<uint8_t> bytes;
    if (a.kind == NCR640_ARG_POINTS) {
        // Each coordinate a little-endian word, whatever this machine's order.
        for (size_t i = 0; i < a.size * 2; ++i) {
            int16_t v;
            // Copied with memcpy because data comes in as a void pointer and need not be aligned
            // for int16_t.
            std::memcpy(&v, data + 2 * i, sizeof v);
            // The low byte goes first: 640 (0x0280) becomes 80 02 and -2 (0xFFFE) becomes FE FF.
            bytes.push_back(uint8_t(uint16_t(v)));
            bytes.push_back(uint8_t(uint16_t(v) >> 8));
        }
        return bytes;
    }
    // The string "Hi" becomes 02 48 69 for a counted string and 48 69 00 for NUL-terminated text.
    if (counted) bytes.push_back(uint8_t(a.size));
    bytes.insert(bytes.end(), data, data + a.size);
    if (terminated) bytes.push_back(0);
    return bytes;
}

std::vector<ScriptArg> convertAll(const Operation& op, const ncr640_arg* args, size_t count) {
    const int arity = op.scriptArity();
    // Checked before any argument is read, since the loop below indexes args without a bound of
    // its own. Too many arguments are refused just like too few.
    if (count != size_t(arity))
        fail(NCR640_ERROR_ARGUMENT, std::string(op.name) + " takes " + std::to_string(arity) +
                                        (arity == 1 ? " argument" : " arguments") +
                                        (arity ? " (" + argumentList(op) + ")" : std::string()) + ", got " +
                                        std::to_string(count));
    if (count > 0 && !args) fail(NCR640_ERROR_ARGUMENT, std::string(op.name) + ": no arguments (NULL)");
    std::vector<ScriptArg> converted;
    size_t next = 0;
    // Output pointers are skipped, so next counts only what the caller gave, and the converted
    // list has no entries for them. callOperation walks the parameters in the same way.
    for (const Param& p : op.params())
        if (!isHostSupplied(p.kind)) converted.push_back(convert(op, p, args[next++]));
    return converted;
}

// Makes one call as the script runner does: literals placed, the output
// cells zeroed and passed, and afterwards read into the result.
ncr640_result callOperation(ncr640_pc& pc, const Operation& op, const std::vector<ScriptArg>& values) {
    // Must come before the call, as the native driver works on the globals and would otherwise run
    // with another PC's state.
    useDriverData(pc);
    Host& host = *pc.host;
    pc::Machine& m = host.machine();
    const uint16_t ds = host.dataSegment();
    std::vector<Arg> args;
    size_t next = 0;
    int outWords = 0;
    for (const Param& p : op.params()) {
        switch (p.kind) {
            // next moves only for input parameters, in step with convertAll and the script's
            // argument list. A value of the wrong variant type makes std::get throw, which ends as
            // NCR640_ERROR_INTERNAL.
            case ParamKind::Word: args.emplace_back(std::get<uint16_t>(values[next++])); break;
            case ParamKind::CountedString:
            case ParamKind::Text:
            case ParamKind::DotList:
            case ParamKind::Bytes:
                args.emplace_back(host.placeLiteral(std::get<std::vector<uint8_t>>(values[next++])));
                break;
            case ParamKind::OutWord: {
                // The first output word of an operation gets kOutWord0 and a later one kOutWord1.
                // The result switch below relies on this order: max_x is read from the first cell
                // and max_y from the second.
                uint16_t cell = outWords++ == 0 ? HostLayout::kOutWord0 : HostLayout::kOutWord1;
                // The cells are shared by all calls on this PC, so without zeroing, a value from
                // an earlier call would look like output of this one.
                m.write16(ds, cell, 0);
                args.emplace_back(host.record(cell));
                break;
            }
            case ParamKind::OutByte:
                m.write8(ds, HostLayout::kStatusByte, 0);
                args.emplace_back(host.record(HostLayout::kStatusByte));
                break;
            case ParamKind::OutRecord:
                // Six bytes are the record's three words, read back below at offsets 0, 2 and 4.
                for (uint16_t i = 0; i < 6; ++i) m.write8(ds, uint16_t(HostLayout::kReadRowsRecord + i), 0);
                args.emplace_back(host.record(HostLayout::kReadRowsRecord));
                break;
        }
    }
    CallResult r;
    try {
        r = host.call(op.slot, std::span<const Arg>(args));
    } catch (const NotAvailable&) {
        fail(NCR640_ERROR_NOT_AVAILABLE, std::string(op.name) + " is not available in this driver");
    } catch (const std::runtime_error& e) {
        fail(NCR640_ERROR_CALL, std::string(op.name) + ": " + e.what());
    }

    // Value-initialised, so fields that do not belong to the operation's result kind stay 0.
    ncr640_result out{};
    out.ax = r.ax;
    out.dx = r.dx;
    const uint16_t rec = HostLayout::kReadRowsRecord;
    switch (op.result) {
        case ResultKind::None: out.kind = NCR640_RESULT_NONE; break;
        case ResultKind::Ax: out.kind = NCR640_RESULT_AX; break;
        case ResultKind::Al: out.kind = NCR640_RESULT_AL; break;
        case ResultKind::FarPointer: out.kind = NCR640_RESULT_FAR_POINTER; break;
        case ResultKind::Buffers:
            out.kind = NCR640_RESULT_BUFFERS;
            out.status = m.read8(ds, HostLayout::kStatusByte);
            out.scratch_segment = m.read16(ds, HostLayout::kOutWord0);
            break;
        case ResultKind::ScreenExtent:
            out.kind = NCR640_RESULT_SCREEN_EXTENT;
            // The cast reads the word as signed: 0x027F gives 639 and 0xFFFF gives -1.
            out.max_x = int16_t(m.read16(ds, HostLayout::kOutWord0));
            out.max_y = int16_t(m.read16(ds, HostLayout::kOutWord1));
            break;
        case ResultKind::ReadRows:
            out.kind = NCR640_RESULT_READ_ROWS;
            out.rows_offset = m.read16(ds, rec);
            out.rows_segment = m.read16(ds, uint16_t(rec + 2));
            out.bytes_per_row = m.read16(ds, uint16_t(rec + 4));
            break;
    }
    return out;
}

// The range is checked on the int before the cast to size_t, where a negative slot would turn into
// a huge index.
const Operation& operationAt(int slot) {
    if (slot < 0 || slot >= kOperationCount)
        fail(NCR640_ERROR_ARGUMENT, "no slot " + std::to_string(slot) + " (slots are 0 to " +
                                        std::to_string(kOperationCount - 1) + ")");
    return operations()[size_t(slot)];
}

}  // namespace

extern "C" {

const char* ncr640_version(void) { return NCR640_VERSION_STRING; }
uint32_t ncr640_version_number(void) { return NCR640_VERSION; }

int ncr640_has_emulator(void) {
#if defined(NCR640_HAVE_UNICORN)
    return 1;
#else
    return 0;
#endif
}

// Points into this thread's string, which the next failure reassigns; a caller that wants to keep
// the text has to copy it.
const char* ncr640_last_error(void) { return lastError.c_str(); }

ncr640_status ncr640_create(ncr640_pc** pc, uint16_t link_magic) {
    return guarded("ncr640_create", [&] { create(pc, nullptr, link_magic); });
}

ncr640_status ncr640_create_image(ncr640_pc** pc, const char* image_path, uint16_t link_magic) {
    return guarded("ncr640_create_image", [&] {
        // Done here as well as in create, so the caller's pointer is already null if the backend
        // check or the file read fails before create is reached.
        if (pc) *pc = nullptr;
        requireEmulator();
        // Read completely before create runs, so an unreadable file fails without disturbing the
        // driver globals or their owner.
        std::vector<uint8_t> image = readFile(image_path);
        create(pc, &image, link_magic);
    });
}

ncr640_status ncr640_create_image_bytes(ncr640_pc** pc, const void* image, size_t size, uint16_t link_magic) {
    return guarded("ncr640_create_image_bytes", [&] {
        if (pc) *pc = nullptr;
        if (!image && size > 0) fail(NCR640_ERROR_ARGUMENT, "no image bytes (NULL)");
        const auto* bytes = static_cast<const uint8_t*>(image);
        std::vector<uint8_t> copy(bytes, bytes + size);
        create(pc, &copy, link_magic);
    });
}

void ncr640_destroy(ncr640_pc* pc) {
    if (!pc) return;
    try {
        std::lock_guard<std::mutex> lock(apiLock);
        // The data in the globals is dropped, not saved, because its copy would go away with the
        // PC. The next native PC then loads its own data without writing to this one.
        if (driverOwner == pc) driverOwner = nullptr;
        delete pc;
    } catch (...) {
        // Only the lock can fail here; the PC is then left, not half ended.
    }
}

// NULL gives 0 and sets no error message.
uint16_t ncr640_link_result(const ncr640_pc* pc) { return pc ? pc->linkResult : 0; }

int ncr640_operation_slot(const char* name) {
    if (!name) return -1;
    const Operation* op = findOperation(name);
    return op ? op->slot : -1;
}

const char* ncr640_operation_name(int slot) {
    // The catalogue's names are string literals, so their data is NUL-terminated.
    return slot >= 0 && slot < kOperationCount ? operations()[size_t(slot)].name.data() : nullptr;
}

int ncr640_operation_arity(int slot) {
    return slot >= 0 && slot < kOperationCount ? operations()[size_t(slot)].scriptArity() : -1;
}

ncr640_status ncr640_call(ncr640_pc* pc, const char* name, const ncr640_arg* args, size_t count,
                          ncr640_result* result) {
    return guarded("ncr640_call", [&] {
        ncr640_pc& p = checked(pc);
        if (!name) fail(NCR640_ERROR_ARGUMENT, "no operation name (NULL)");
        const Operation* op = findOperation(name);
        if (!op) fail(NCR640_ERROR_ARGUMENT, "unknown operation '" + std::string(name) + "'");
        // Arguments are converted before callOperation starts, so a refused argument leaves the
        // PC's memory and the driver globals untouched.
        ncr640_result r = callOperation(p, *op, convertAll(*op, args, count));
        if (result) *result = r;
    });
}

ncr640_status ncr640_call_slot(ncr640_pc* pc, int slot, const ncr640_arg* args, size_t count,
                               ncr640_result* result) {
    return guarded("ncr640_call_slot", [&] {
        ncr640_pc& p = checked(pc);
        const Operation& op = operationAt(slot);
        ncr640_result r = callOperation(p, op, convertAll(op, args, count));
        if (result) *result = r;
    });
}

ncr640_status ncr640_run(ncr640_pc* pc, const char* script, ncr640_result* last) {
    // Cleared before anything can fail, so after a NULL or unparsable script, or when the first
    // call fails, it holds zeros and not what the caller had there.
    if (last) *last = ncr640_result{};
    return guarded("ncr640_run", [&] {
        ncr640_pc& p = checked(pc);
        if (!script) fail(NCR640_ERROR_ARGUMENT, "no script (NULL)");
        std::vector<ScriptCall> calls;
        try {
            calls = parseScript(script, "script");
        } catch (const ScriptError& e) {
            fail(NCR640_ERROR_ARGUMENT, e.what());
        }
        for (const ScriptCall& call : calls) {
            try {
                // The parser already delivers arguments in converted form, so convertAll is not
                // needed. All calls run under one lock, and other threads cannot slip a call in
                // between.
                ncr640_result r = callOperation(p, *call.operation, call.args);
                // Updated after each success: if the third call fails, this holds the result of
                // the second.
                if (last) *last = r;
            } catch (Failure& f) {
                f.message = "script:" + std::to_string(call.line) + ": " + f.message;
                throw;
            }
        }
    });
}

ncr640_status ncr640_read_banks(const ncr640_pc* pc, void* buffer, size_t size) {
    return guarded("ncr640_read_banks", [&] {
        const ncr640_pc& p = checked(pc);
        if (!buffer) fail(NCR640_ERROR_ARGUMENT, "no buffer (NULL)");
        if (size < NCR640_BANK_BYTES)
            fail(NCR640_ERROR_ARGUMENT, "the buffer holds " + std::to_string(size) + " bytes, the banks are " +
                                            std::to_string(NCR640_BANK_BYTES));
        // The machine belongs to the PC itself, so reading it needs no useDriverData. Buffer bytes
        // past the end of the banks are left as they were.
        std::vector<uint8_t> banks = p.host->machine().banks();
        std::memcpy(buffer, banks.data(), banks.size());
    });
}

int ncr640_pixel(const ncr640_pc* pc, int x, int y) {
    // Coordinates are checked before the lock is taken. This function never sets the last-error
    // message, and -1 also stands for an exception during the read.
    if (!pc || x < 0 || y < 0 || x >= NCR640_SCREEN_WIDTH || y >= NCR640_SCREEN_HEIGHT) return -1;
    try {
        std::lock_guard<std::mutex> lock(apiLock);
        return pc->host->machine().pixel(x, y);
    } catch (...) {
        return -1;
    }
}

ncr640_status ncr640_read_memory(const ncr640_pc* pc, uint16_t segment, uint16_t offset, void* buffer,
                                 size_t size) {
    return guarded("ncr640_read_memory", [&] {
        const ncr640_pc& p = checked(pc);
        if (!buffer && size > 0) fail(NCR640_ERROR_ARGUMENT, "no buffer (NULL)");
        if (size > 65536) fail(NCR640_ERROR_ARGUMENT, "at most 65536 bytes, one segment, at a time");
        auto* out = static_cast<uint8_t*>(buffer);
        // The cast makes the offset wrap: starting at 0xFFFF, the second byte comes from offset 0
        // of the same segment.
        for (size_t i = 0; i < size; ++i) out[i] = p.host->machine().read8(segment, uint16_t(offset + i));
    });
}

ncr640_status ncr640_write_png(const ncr640_pc* pc, const char* path, const uint32_t* palette) {
    return guarded("ncr640_write_png", [&] {
        const ncr640_pc& p = checked(pc);
        if (!path) fail(NCR640_ERROR_ARGUMENT, "no path (NULL)");
        Palette colours = kDefaultPalette;
        // The caller's array must have an entry for every palette colour. Each is split from the
        // top down, so 0x55FFFF gives red 0x55, green 0xFF and blue 0xFF, and the bits above the
        // low 24 are ignored.
        if (palette)
            for (size_t i = 0; i < colours.size(); ++i)
                colours[i] = Rgb{uint8_t(palette[i] >> 16), uint8_t(palette[i] >> 8), uint8_t(palette[i])};
        try {
            // The image is encoded in full before writeOutputFile is called, so a failure while
            // encoding never touches the file. Only an OutputError becomes NCR640_ERROR_FILE.
            writeOutputFile(path, encodePng(p.host->machine().banks(), colours));
        } catch (const OutputError& e) {
            fail(NCR640_ERROR_FILE, e.what());
        }
    });
}

}  // extern "C"
