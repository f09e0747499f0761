// mkmz: writes the real-mode driver image, an MZ executable, from the
// linked ELF file. The code segment (.text) starts the load module, the
// data segment (.data) follows on the next paragraph; every place where the
// link kept a relocation against one of the two segment symbols becomes a
// load-time fix-up in the relocation table (host/mz.h writes the header).
//
//   mkmz IMAGE.elf OUT.drv [--shifted OTHER.elf] [--layout] [--program]
//
// --shifted takes a second link of the same objects with both segment
// symbols moved: the two load modules must differ in exactly the fix-up
// words, by exactly the move, which shows that no segment use was missed.
// --layout prints the code and data sizes.
// --program writes a program for DOS to start (the DOS host program) in
// place of a driver a host calls: DOS gives it all free memory, which it
// shrinks itself, and its stack is the end of its data segment.
#include <elf.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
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
            std::fprintf(stderr, "usage: mkmz IMAGE.elf OUT.drv [--shifted OTHER.elf] [--layout] [--program]\n");
            return 2;
        }
        Module m = readModule(argv[1]);
        bool layout = false, program = false;
        for (int i = 3; i < argc; ++i) {
            std::string a = argv[i];
            if (a == "--shifted" && i + 1 < argc) checkShifted(m, readModule(argv[++i]));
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
