// Shared pieces of the text routines: counted strings read from the host's
// memory or from the driver's own TextBuffer, the conversion of
// NUL-terminated text into TextBuffer, and the bitmap font's string call
// that stroke text falls back on.
#pragma once

#include <stdint.h>
#include <type_traits>

#include "platform/platform.h"

namespace ncr {

// TextBuffer: a length byte and up to 255 characters, filled and drawn
// within one call.
constexpr uint16_t kTextBufferBytes = 256;
extern constinit uint8_t TextBuffer[kTextBufferBytes];

// A counted string: byte 0 is the length n, bytes 1 to n the characters.
struct FarText {
    FarPtr p;
    uint8_t at(uint16_t i) const {
        return platform::farRead8(FarOffset(p, uint16_t(i)));
    }
};
struct BufferText {
    const uint8_t* p;
    uint8_t at(uint16_t i) const { return p[i]; }
};

// TextBuffer's string. Where far pointers reach the driver's own data (the
// image), it is a FarText, so that each text routine is there once for
// both kinds.
using TextBufferText = std::conditional_t<platform::kOwnDataIsFar, FarText, BufferText>;
// A template, so that the branch the build does not take is not compiled.
template <class Text = TextBufferText>
inline Text TextBufferString() {
    if constexpr (platform::kOwnDataIsFar) return Text{platform::ownDataFar(TextBuffer)};
    else return Text{TextBuffer};
}

// Limit L and NUL-terminated text in, TextBuffer filled: at most L + 1
// characters and never more than 255; a negative limit takes none.
void CopyTextToBuffer(int16_t limit, FarPtr text);

// Draws a counted string of either kind in the bitmap font with the
// bottom-left pixel of its first cell at (x, y), where the pen is left;
// only at zoom 1.
void GlyphTextAt(FarText s, int16_t x, int16_t y);
void GlyphTextAt(BufferText s, int16_t x, int16_t y);

// "   V4.02   12-FEB-91", CR, LF, NUL.
inline constexpr char VersionText[] = "   V4.02   12-FEB-91\r\n";

}  // namespace ncr
