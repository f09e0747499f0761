/*
 * Turns palette text into colours and a dump of the card's banks into an indexed PNG held in
 * memory, through libpng. encodePng checks the scale and allocates the buffers, then encodeInto
 * drives libpng row by row while a callback appends the output to the caller's vector. Both
 * callbacks and encoder report through one PngSink, and encodePng turns what it holds into
 * exceptions after encodeInto has returned.
 */
#include "host/png.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

#include "card/layout.h"
#include "pc/card.h"

namespace ncr::host {

Palette parsePalette(std::string_view text) {
    Palette palette{};
    auto bad = [&] {
        return std::invalid_argument("bad palette '" + std::string(text) +
                                     "': expected four RRGGBB colours separated by commas");
    };
    auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Exactly 27 characters: entry i starts at 7 * i, and the first three have their commas at 6,
    // 13 and 20. With the length settled here, no index below can run past the text.
    if (text.size() != 4 * 6 + 3) throw bad();
    for (size_t i = 0; i < 4; ++i) {
        std::string_view entry = text.substr(i * 7, 6);
        if (i < 3 && text[i * 7 + 6] != ',') throw bad();
        uint8_t channel[3];
        for (size_t c = 0; c < 3; ++c) {
            int hi = hex(entry[2 * c]), lo = hex(entry[2 * c + 1]);
            if (hi < 0 || lo < 0) throw bad();
            channel[c] = static_cast<uint8_t>(hi * 16 + lo);
        }
        palette[i] = Rgb{channel[0], channel[1], channel[2]};
    }
    return palette;
}

namespace {

// What libpng's callbacks share with the encoder. libpng reports errors by
// longjmp, so the encoder below keeps only plain data alive across it.
struct PngSink {
    std::vector<uint8_t>* out;
    bool outOfMemory;
    char message[160];
};

// An exception must not unwind through libpng's C frames, so a failed allocation is only noted.
// Later output is dropped while the encoding runs on to its end.
void onPngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    if (sink->outOfMemory) return;
    try {
        sink->out->insert(sink->out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        sink->outOfMemory = true;
    }
}

// A null flush function would make libpng fall back to its stdio one, which takes the io pointer
// for a FILE.
void onPngFlush(png_structp) {}

// libpng requires that an error handler not return; the jump lands at the setjmp in encodeInto. A
// message over 159 characters is cut.
[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    std::snprintf(sink->message, sizeof sink->message, "%s", message);
    std::longjmp(png_jmpbuf(png), 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// Row y enlarged `scale` times, in the same packing.
void enlargeRow(const uint8_t* row, int scale, std::vector<uint8_t>& out) {
    // Pixels are ORed in below, so bits of the previous row must go first.
    std::fill(out.begin(), out.end(), 0);
    size_t to = 0;
    for (int x = 0; x < card::kScreenWidth; ++x) {
        const uint8_t value = uint8_t((row[card::byteInRow(uint16_t(x))] >> card::pixelShift(uint16_t(x))) &
                                      card::kPixelMask);
        // With four 2-bit pixels per byte, output pixel 5 goes to byte 1, shifted left by (4 - 1 -
        // 1) * 2 = 4.
        for (int k = 0; k < scale; ++k, ++to)
            out[to / card::kPixelsPerByte] |=
                uint8_t(value << ((card::kPixelsPerByte - 1 - to % card::kPixelsPerByte) * card::kBitsPerPixel));
    }
}

// Rows of the 2-bit PNG have the frame buffer's own packing (leftmost pixel
// in the top bits), so at scale 1 each row goes out straight from its bank.
bool encodeInto(PngSink& sink, const pc::PixelDecoder& screen, const png_color* colours, int scale,
                std::vector<uint8_t>& wide) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, onPngError, onPngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // png and info keep their values across the jump because they are not changed between setjmp
    // and a failing call.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, onPngWrite, onPngFlush);
    png_set_IHDR(png, info, png_uint_32(card::kScreenWidth * scale), png_uint_32(card::kScreenHeight * scale),
                 card::kBitsPerPixel,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, 4);
    png_write_info(png, info);
    for (int y = 0; y < card::kScreenHeight; ++y) {
        if (scale == 1) {
            png_write_row(png, screen.row(y));
            continue;
        }
        enlargeRow(screen.row(y), scale, wide);
        // Repeating the widened row makes each pixel square: scale 3 gives 1920x1200.
        for (int k = 0; k < scale; ++k) png_write_row(png, wide.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::vector<uint8_t> encodePng(std::span<const uint8_t> banks, const Palette& palette, int scale) {
    if (scale < 1 || scale > kMaxPngScale)
        throw std::invalid_argument("a picture's scale is 1 to " + std::to_string(kMaxPngScale));
    const pc::PixelDecoder screen = pc::PixelDecoder::ofDump(banks);
    // Made before libpng may longjmp, so that nothing is left to free.
    std::vector<uint8_t> wide(scale == 1 ? 0 : size_t(card::kRowBytes) * size_t(scale));
    png_color colours[4];
    for (size_t i = 0; i < 4; ++i) colours[i] = png_color{palette[i].r, palette[i].g, palette[i].b};
    std::vector<uint8_t> out;
    out.reserve(card::kBankDumpBytes + 1024);
    // The initial text is what gets reported when libpng returns null without calling onPngError.
    PngSink sink{&out, false, "out of memory"};
    bool ok = encodeInto(sink, screen, colours, scale, wide);
    // Tested before ok, since encodeInto can return true although output was dropped.
    if (sink.outOfMemory) throw std::bad_alloc();
    if (!ok) throw std::runtime_error(std::string("PNG encoding failed: ") + sink.message);
    return out;
}

}  // namespace ncr::host
