// The screen as a picture: reads the card's four interleaved banks
// (pc/card.h) and makes a 640x400 indexed PNG through a 4-colour palette.
// host/output_file.h puts it on disk.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ncr::host {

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

// The largest whole-pixel enlargement a picture may have.
inline constexpr int kMaxPngScale = 16;

// The screen in a bank dump (card::kBankDumpBytes, as Machine::banks()
// gives it) as an indexed PNG of 2 bits per pixel, each pixel a square of
// scale x scale (1 to kMaxPngScale). Throws std::invalid_argument for a
// dump of another size or a scale out of range.
std::vector<uint8_t> encodePng(std::span<const uint8_t> banks, const Palette& palette, int scale = 1);

}  // namespace ncr::host
