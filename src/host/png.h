// The screen as a picture: decodes the card's four interleaved banks and
// writes a 640x400 indexed PNG through a 4-colour palette. Also the safe
// way to put any output file on disk.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ncr::host {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 400;
constexpr size_t kBankBytes = 0x4000;
constexpr size_t kBanksBytes = 4 * kBankBytes;  // a Machine::banks() dump
constexpr size_t kBytesPerRow = kScreenWidth / 4;

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    friend constexpr bool operator==(Rgb, Rgb) = default;
};

// Colours of pixel values 0 to 3.
using Palette = std::array<Rgb, 4>;
inline constexpr Palette kDefaultPalette{{
    {0x00, 0x00, 0x00},  // black
    {0x00, 0xFF, 0xFF},  // cyan
    {0xFF, 0x00, 0xFF},  // magenta
    {0xFF, 0xFF, 0xFF},  // white
}};

// Parses "RRGGBB,RRGGBB,RRGGBB,RRGGBB" (hex). Throws std::invalid_argument.
Palette parsePalette(std::string_view text);

// Offset in a bank dump of the byte holding pixel (x, y): row y lies in
// bank y mod 4, at (y div 4) * 160 inside it; the byte's first pixel is in
// bits 7-6.
constexpr size_t bankOffset(int x, int y) {
    return size_t(y % 4) * kBankBytes + size_t(y / 4) * kBytesPerRow + size_t(x / 4);
}

// The screen in a 65536-byte bank dump as an indexed PNG of 2 bits per
// pixel. Throws std::invalid_argument for a dump of another size.
std::vector<uint8_t> encodePng(std::span<const uint8_t> banks, const Palette& palette);

// An output file that cannot be written; the message names it.
struct OutputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An output file written under a temporary name beside its target and
// renamed over the target by commit(), so that a failure never leaves a
// partial file. Removed again if it is not committed.
class StagedFile {
public:
    explicit StagedFile(std::string target);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    void write(std::span<const uint8_t> bytes);
    void commit();
    const std::string& target() const { return target_; }

private:
    [[noreturn]] void fail(const std::string& what, int error) const;

    std::string target_;
    std::string temp_;
    int fd_ = -1;
    bool committed_ = false;
};

// Both throw OutputError.
void writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes);
void writePng(const std::string& path, std::span<const uint8_t> banks, const Palette& palette);

}  // namespace ncr::host
