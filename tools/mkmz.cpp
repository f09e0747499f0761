// mkmz: writes the real-mode driver image, an MZ executable, from the
// linked ELF file. The code segment (.text) starts the load module, the
// data segment (.data) follows on the next paragraph; every place where the
// link kept a relocation against one of the two segment symbols becomes a
// load-time fix-up in the relocation table (host/mz.h writes the header).
//
//   mkmz IMAGE.elf OUT.drv [--shifted OTHER.elf] [--layout] [--sizes MAP TABLE]
//        [--program]
//
// --shifted takes a second link of the same objects with both segment
// symbols moved: the two load modules must differ in exactly the fix-up
// words, by exactly the move, which shows that no segment use was missed.
// --layout prints the code and data sizes.
// --sizes reads the link map and writes TABLE, the code and data bytes of
// each subsystem (the directory under src/ that each input came from) as a
// Markdown table, which docs/realmode.md quotes.
// --program writes a program for DOS to start (the DOS host program) in
// place of a driver a host calls: DOS gives it all free memory, which it
// shrinks itself, and its stack is the end of its data segment.
#include <elf.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/mz.h"

namespace {

constexpr const char* kDataSymbol = "ncr_data_segment";
constexpr const char* kCodeSymbol = "ncr_code_segment";

struct Module {
    std::vector<uint8_t> bytes;     // code, padding, data
    std::vector<uint32_t> fixups;   // module offsets of segment words
    uint32_t codeBytes = 0;
    uint32_t codeParagraphs = 0;
    uint32_t dataBytes = 0;
};

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

template <class T>
const T& at(const std::vector<uint8_t>& file, uint64_t offset) {
    if (offset + sizeof(T) > file.size()) throw std::runtime_error("ELF file cut short");
    return *reinterpret_cast<const T*>(file.data() + offset);
}

Module readModule(const std::string& path) {
    std::vector<uint8_t> file = readFile(path);
    const auto& eh = at<Elf32_Ehdr>(file, 0);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS32 ||
        eh.e_machine != EM_386)
        throw std::runtime_error(path + ": not a 32-bit x86 ELF file");
    auto section = [&](int i) -> const Elf32_Shdr& {
        return at<Elf32_Shdr>(file, eh.e_shoff + uint64_t(i) * eh.e_shentsize);
    };
    const Elf32_Shdr& names = section(eh.e_shstrndx);
    auto sectionName = [&](const Elf32_Shdr& s) {
        return std::string(reinterpret_cast<const char*>(file.data() + names.sh_offset + s.sh_name));
    };
    int text = -1, data = -1, symtab = -1;
    for (int i = 0; i < eh.e_shnum; ++i) {
        std::string name = sectionName(section(i));
        if (name == ".text") text = i;
        if (name == ".data") data = i;
        if (section(i).sh_type == SHT_SYMTAB) symtab = i;
    }
    if (text < 0 || data < 0 || symtab < 0) throw std::runtime_error(path + ": no .text, .data or symbol table");
    // Anything else the program would need at run time has no place in the image.
    for (int i = 0; i < eh.e_shnum; ++i) {
        const Elf32_Shdr& s = section(i);
        if (i != text && i != data && (s.sh_flags & SHF_ALLOC) && s.sh_size != 0)
            throw std::runtime_error(path + ": section " + sectionName(s) + " lies outside both segments");
    }
    if (section(text).sh_addr != 0 || section(data).sh_addr != 0)
        throw std::runtime_error(path + ": both segments must start at address 0");

    const Elf32_Shdr& syms = section(symtab);
    const Elf32_Shdr& strs = section(syms.sh_link);
    auto symbol = [&](uint32_t i) -> const Elf32_Sym& { return at<Elf32_Sym>(file, syms.sh_offset + i * sizeof(Elf32_Sym)); };
    auto symbolName = [&](const Elf32_Sym& s) {
        return std::string(reinterpret_cast<const char*>(file.data() + strs.sh_offset + s.st_name));
    };
    auto symbolValue = [&](const char* wanted) -> uint32_t {
        for (uint32_t i = 0; i < syms.sh_size / sizeof(Elf32_Sym); ++i)
            if (symbolName(symbol(i)) == wanted) return symbol(i).st_value;
        throw std::runtime_error(path + ": no symbol " + wanted);
    };

    Module m;
    m.codeBytes = section(text).sh_size;
    m.codeParagraphs = symbolValue("ncr_code_paragraphs");
    m.dataBytes = section(data).sh_size;
    if (m.codeParagraphs * 16 < m.codeBytes || m.codeParagraphs * 16 > m.codeBytes + 15)
        throw std::runtime_error(path + ": ncr_code_paragraphs does not match .text");
    m.bytes.assign(m.codeParagraphs * 16 + m.dataBytes, 0);
    auto copy = [&](const Elf32_Shdr& s, uint32_t to) {
        if (s.sh_type == SHT_NOBITS) return;
        if (uint64_t(s.sh_offset) + s.sh_size > file.size()) throw std::runtime_error("ELF section cut short");
        std::memcpy(m.bytes.data() + to, file.data() + s.sh_offset, s.sh_size);
    };
    copy(section(text), 0);
    copy(section(data), m.codeParagraphs * 16);

    for (int i = 0; i < eh.e_shnum; ++i) {
        const Elf32_Shdr& rel = section(i);
        if (rel.sh_type == SHT_RELA) throw std::runtime_error(path + ": RELA relocations are not expected");
        if (rel.sh_type != SHT_REL || (int(rel.sh_info) != text && int(rel.sh_info) != data)) continue;
        uint32_t base = int(rel.sh_info) == text ? 0 : m.codeParagraphs * 16;
        for (uint32_t k = 0; k < rel.sh_size / sizeof(Elf32_Rel); ++k) {
            const auto& r = at<Elf32_Rel>(file, rel.sh_offset + k * sizeof(Elf32_Rel));
            std::string name = symbolName(symbol(ELF32_R_SYM(r.r_info)));
            if (name != kDataSymbol && name != kCodeSymbol) continue;
            if (ELF32_R_TYPE(r.r_info) != R_386_16)
                throw std::runtime_error(path + ": " + name + " used other than as a 16-bit word");
            m.fixups.push_back(base + r.r_offset);
        }
    }
    return m;
}

// The code and data bytes of each subsystem, from the link map: every
// input section's size goes to the directory under src/ its object came
// from; what several objects carry (inline in a header), the stack and the
// alignment padding (with the null guard at the data segment's start) to
// rows of their own.
struct SizeRow {
    std::string name;
    uint32_t code = 0, data = 0;
};

std::vector<SizeRow> readSizes(const std::string& mapPath, const Module& m) {
    static const char* const kSubsystems[] = {"frame", "state", "raster", "geometry", "text", "cursor", "platform"};
    std::vector<SizeRow> rows;
    for (const char* n : kSubsystems) rows.push_back(SizeRow{n});
    rows.push_back(SizeRow{"inline in a header, one copy for all"});
    rows.push_back(SizeRow{"the private stack"});
    rows.push_back(SizeRow{"alignment, the null guard"});
    SizeRow& shared = rows[rows.size() - 3];
    SizeRow& stack = rows[rows.size() - 2];
    SizeRow& padding = rows.back();
    std::ifstream in(mapPath);
    if (!in) throw std::runtime_error("cannot read " + mapPath);
    std::string line, inputSection;
    // An inline table or function is in every object that uses it; the
    // link keeps one and lists the others as discarded (with what the
    // section collection dropped).
    std::set<std::string> discarded;
    bool listing = false;
    int output = 0;  // 1 .text, 2 .data
    auto hex = [](const std::string& t, uint32_t& v) {
        if (t.size() < 3 || t.compare(0, 2, "0x") != 0) return false;
        v = uint32_t(std::stoul(t, nullptr, 16));
        return true;
    };
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != ' ') {
            listing = line == "Discarded input sections";
            output = line.compare(0, 6, ".text ") == 0 ? 1 : line.compare(0, 6, ".data ") == 0 ? 2 : 0;
            continue;
        }
        if (listing) {
            // Only a symbol's own section: .text, say, is discarded where empty.
            std::string name = line.size() > 2 && line[1] == '.' ? line.substr(1, line.find(' ', 1) - 1) : "";
            if (name.find("._Z") != std::string::npos) discarded.insert(name);
            continue;
        }
        if (output == 0) continue;
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string t; words >> t;) w.push_back(t);
        if (w.empty()) continue;
        if (w[0][0] == '.' || w[0][0] == '*') {
            if (w[0] == "*fill*" && w.size() >= 3) {
                uint32_t size;
                if (hex(w[2], size)) (output == 1 ? padding.code : padding.data) += size;
                continue;
            }
            inputSection = w[0];
            w.erase(w.begin());
        }
        uint32_t address, size;
        if (w.size() < 3 || !hex(w[0], address) || !hex(w[1], size)) continue;
        if (w[2] == "LONG" || w[2] == "SHORT" || w[2] == "BYTE") {
            padding.data += size;
            continue;
        }
        SizeRow* row = nullptr;
        if (inputSection == ".ncr_stack") row = &stack;
        else if (discarded.count(inputSection)) row = &shared;
        for (size_t i = 0; !row && i < std::size(kSubsystems); ++i)
            if (w[2].find(std::string("/src/") + kSubsystems[i] + "/") != std::string::npos) row = &rows[i];
        if (!row) throw std::runtime_error(mapPath + ": an input from outside src/: " + w[2]);
        (output == 1 ? row->code : row->data) += size;
    }
    uint32_t code = 0, data = 0;
    for (const SizeRow& r : rows) {
        code += r.code;
        data += r.data;
    }
    if (code != m.codeBytes || data != m.dataBytes)
        throw std::runtime_error(mapPath + ": the map's sections do not add up to the image's segments");
    rows.push_back(SizeRow{"the image", code, data});
    return rows;
}

// 21753 as "21,753", 0 as nothing.
std::string grouped(uint32_t n) {
    if (n == 0) return "";
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

void writeSizes(const std::vector<SizeRow>& rows, const std::string& path) {
    std::ofstream out(path);
    out << "| subsystem | code bytes | data bytes |\n|---|---:|---:|\n";
    for (const SizeRow& r : rows) out << "| " << r.name << " | " << grouped(r.code) << " | " << grouped(r.data) << " |\n";
    if (!out) throw std::runtime_error("cannot write " + path);
}

uint16_t get16(const std::vector<uint8_t>& v, size_t at) { return uint16_t(v[at] | v[at + 1] << 8); }

// The shifted link must differ in exactly the fix-up words, each by the same amount.
void checkShifted(const Module& m, const Module& shifted) {
    if (shifted.bytes.size() != m.bytes.size() || shifted.fixups != m.fixups)
        throw std::runtime_error("shifted link: layout or fix-ups differ");
    std::vector<bool> isFixup(m.bytes.size(), false);
    for (uint32_t f : m.fixups) isFixup[f] = isFixup[f + 1] = true;
    int shift = -1;
    for (uint32_t f : m.fixups) {
        int d = uint16_t(get16(shifted.bytes, f) - get16(m.bytes, f));
        if (d == 0 || (shift >= 0 && d != shift)) throw std::runtime_error("shifted link: a fix-up word did not move with its symbol");
        shift = d;
    }
    for (size_t i = 0; i < m.bytes.size(); ++i)
        if (!isFixup[i] && m.bytes[i] != shifted.bytes[i]) {
            char where[64];
            std::snprintf(where, sizeof where, "module offset 0x%zX", i);
            throw std::runtime_error(std::string("shifted link: a segment use without a fix-up at ") + where);
        }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc < 3) {
            std::fprintf(stderr,
                         "usage: mkmz IMAGE.elf OUT.drv [--shifted OTHER.elf] [--layout] [--sizes MAP TABLE] "
                         "[--program]\n");
            return 2;
        }
        Module m = readModule(argv[1]);
        bool layout = false, program = false;
        for (int i = 3; i < argc; ++i) {
            std::string a = argv[i];
            if (a == "--shifted" && i + 1 < argc) checkShifted(m, readModule(argv[++i]));
            else if (a == "--sizes" && i + 2 < argc) {
                writeSizes(readSizes(argv[i + 1], m), argv[i + 2]);
                i += 2;
            }
            else if (a == "--layout") layout = true;
            else if (a == "--program") program = true;
            else throw std::runtime_error("unknown option " + a);
        }
        if (m.fixups.empty()) throw std::runtime_error("no segment fix-ups: the link kept no relocations");
        // A program's stack is the end of its data segment.
        if (program && m.dataBytes > 0xFFFF) throw std::runtime_error("a program's stack must end below 64 KB");
        const ncr::host::MzProgramStack stack{uint16_t(m.codeParagraphs), uint16_t(m.dataBytes)};
        std::vector<uint8_t> image = ncr::host::writeMz(m.bytes, m.fixups, program ? &stack : nullptr);
        std::ofstream out(argv[2], std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
        if (!out) throw std::runtime_error(std::string("cannot write ") + argv[2]);
        if (layout)
            std::printf("code 0x%04X bytes (%u paragraphs), data 0x%04X bytes (last byte 0x%04X), %zu fix-ups\n",
                        m.codeBytes, m.codeParagraphs, m.dataBytes, m.dataBytes - 1, m.fixups.size());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkmz: %s\n", e.what());
        return 1;
    }
}
