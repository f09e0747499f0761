// The stroke font: one list of pen moves (M) and line strokes (D) per
// glyph, in font units with y growing down the screen, each ended by 0.
// A glyph starts on the baseline at the left of its cell. Printable ASCII
// keeps to x 0 to 8 and y -7 to +2 (capitals 7 high, lower case 4,
// descenders 2) and ends 8 units right ("," and ";" 9). The symbols of
// codes 0 to 21 and their larger alternates end where each picture leaves
// the pen; StrokeIndex maps the 128 codes and the 32 alternates onto lists.
#include "text/stroke_font.h"

namespace ncr {
namespace {

// A stroke word: bit 15 draw, bits 14 to 8 dy (7-bit two's complement),
// bits 7 to 0 dx.
constexpr uint16_t D(int dx, int dy) {
    return uint16_t(0x8000 | ((dy & 0x7F) << 8) | (dx & 0xFF));
}
constexpr uint16_t M(int dx, int dy) { return uint16_t(((dy & 0x7F) << 8) | (dx & 0xFF)); }

// Codes 22 to 32 and alternates 27 to 31.
constexpr uint16_t kSpace[] = {M(8, 0), 0};

// 0x21 "!"
constexpr uint16_t kChar21[] = {M(2, -7), D(0, 5), M(0, 1), D(0, 1), M(6, 0), 0};

// 0x22 double quote
constexpr uint16_t kChar22[] = {M(1, -7), D(0, 2), M(2, -2), D(0, 2), M(5, 5), 0};

// 0x23 "#"
constexpr uint16_t kChar23[] = {M(1, -6), D(0, 5), M(2, -5), D(0, 5), M(-3, -4), D(4, 0), M(-4, 3),
    D(4, 0), M(4, 2), 0};

// 0x24 "$"
constexpr uint16_t kChar24[] = {M(4, -6), D(-3, 0), D(-1, 1), D(1, 1), D(2, 0), D(1, 1), D(0, 1),
    D(-1, 1), D(-3, 0), M(2, -6), D(0, 7), M(6, 0), 0};

// 0x25 "%"
constexpr uint16_t kChar25[] = {M(0, -1), D(4, -5), M(-4, 0), D(1, 0), D(0, 1), D(-1, 0), D(0, -1),
    M(3, 4), D(1, 0), D(0, 1), D(-1, 0), D(0, -1), M(5, 2), 0};

// 0x26 "&"
constexpr uint16_t kChar26[] = {M(4, 0), D(-3, -5), D(0, -1), D(1, -1), D(1, 1), D(0, 1), D(-3, 3),
    D(0, 1), D(1, 1), D(1, 0), D(2, -2), M(4, 2), 0};

// 0x27 "'"
constexpr uint16_t kChar27[] = {M(2, -7), D(0, 2), M(6, 5), 0};

// 0x28 "("
constexpr uint16_t kChar28[] = {M(3, -7), D(-1, 1), D(-1, 2), D(0, 1), D(1, 2), D(1, 1), M(5, 0), 0};

// 0x29 ")"
constexpr uint16_t kChar29[] = {M(1, -7), D(1, 1), D(1, 2), D(0, 1), D(-1, 2), D(-1, 1), M(7, 0), 0};

// 0x2A "*"
constexpr uint16_t kChar2A[] = {M(2, -6), D(0, 5), M(-2, -4), D(4, 3), M(-4, 0), D(4, -3), M(4, 5),
    0};

// 0x2B "+"
constexpr uint16_t kChar2B[] = {M(2, -5), D(0, 4), M(-2, -2), D(4, 0), M(4, 3), 0};

// 0x2C ","
constexpr uint16_t kChar2C[] = {M(2, -1), D(0, 1), D(-1, 2), M(8, -2), 0};

// 0x2D "-"
constexpr uint16_t kChar2D[] = {M(0, -3), D(4, 0), M(4, 3), 0};

// 0x2E "."
constexpr uint16_t kChar2E[] = {M(2, -1), D(0, 1), M(6, 0), 0};

// 0x2F "/"
constexpr uint16_t kChar2F[] = {D(4, -7), M(4, 7), 0};

// 0x30 "0"
constexpr uint16_t kChar30[] = {M(1, 0), D(-1, -1), D(0, -5), D(1, -1), D(2, 0), D(1, 1), D(0, 5),
    D(-1, 1), D(-2, 0), M(-1, -1), D(4, -5), M(4, 6), 0};

// 0x31 "1"
constexpr uint16_t kChar31[] = {M(1, -6), D(1, -1), D(0, 7), M(-1, 0), D(2, 0), M(5, 0), 0};

// 0x32 "2"
constexpr uint16_t kChar32[] = {M(0, -6), D(1, -1), D(2, 0), D(1, 1), D(0, 1), D(-4, 4), D(0, 1),
    D(4, 0), M(4, 0), 0};

// 0x33 "3"
constexpr uint16_t kChar33[] = {M(0, -6), D(1, -1), D(2, 0), D(1, 1), D(0, 1), D(-1, 1), D(-1, 0),
    M(1, 0), D(1, 1), D(0, 2), D(-1, 1), D(-2, 0), D(-1, -1), M(8, 1), 0};

// 0x34 "4"
constexpr uint16_t kChar34[] = {M(3, 0), D(0, -7), D(-3, 5), D(4, 0), M(4, 2), 0};

// 0x35 "5"
constexpr uint16_t kChar35[] = {M(4, -7), D(-4, 0), D(0, 3), D(3, 0), D(1, 1), D(0, 2), D(-1, 1),
    D(-2, 0), D(-1, -1), M(8, 1), 0};

// 0x36 "6"
constexpr uint16_t kChar36[] = {M(4, -6), D(-1, -1), D(-2, 0), D(-1, 1), D(0, 5), D(1, 1), D(2, 0),
    D(1, -1), D(0, -2), D(-1, -1), D(-3, 0), M(8, 4), 0};

// 0x37 "7"
constexpr uint16_t kChar37[] = {M(0, -7), D(4, 0), D(0, 1), D(-3, 6), M(7, 0), 0};

// 0x38 "8"
constexpr uint16_t kChar38[] = {M(1, -4), D(-1, -1), D(0, -1), D(1, -1), D(2, 0), D(1, 1), D(0, 1),
    D(-1, 1), D(-2, 0), D(-1, 1), D(0, 2), D(1, 1), D(2, 0), D(1, -1), D(0, -2), D(-1, -1), M(5, 4),
    0};

// 0x39 "9"
constexpr uint16_t kChar39[] = {M(4, -3), D(-3, 0), D(-1, -1), D(0, -2), D(1, -1), D(2, 0), D(1, 1),
    D(0, 5), D(-1, 1), D(-2, 0), D(-1, -1), M(8, 1), 0};

// 0x3A ":"
constexpr uint16_t kChar3A[] = {M(2, -5), D(0, 1), M(0, 3), D(0, 1), M(6, 0), 0};

// 0x3B ";"
constexpr uint16_t kChar3B[] = {M(2, -5), D(0, 1), M(0, 3), D(0, 1), D(-1, 2), M(8, -2), 0};

// 0x3C "<"
constexpr uint16_t kChar3C[] = {M(4, -6), D(-4, 3), D(4, 3), M(4, 0), 0};

// 0x3D "="
constexpr uint16_t kChar3D[] = {M(0, -4), D(4, 0), M(-4, 2), D(4, 0), M(4, 2), 0};

// 0x3E ">"
constexpr uint16_t kChar3E[] = {M(0, -6), D(4, 3), D(-4, 3), M(8, 0), 0};

// 0x3F "?"
constexpr uint16_t kChar3F[] = {M(0, -6), D(1, -1), D(2, 0), D(1, 1), D(0, 1), D(-2, 2), D(0, 1),
    M(0, 1), D(0, 1), M(6, 0), 0};

// 0x40 "@"
constexpr uint16_t kChar40[] = {M(3, -2), D(0, -2), D(-1, -1), D(-1, 1), D(0, 1), D(1, 1), D(2, 0),
    D(0, -4), D(-1, -1), D(-2, 0), D(-1, 1), D(0, 5), D(1, 1), D(3, 0), M(4, 0), 0};

// 0x41 "A"
constexpr uint16_t kChar41[] = {D(0, -6), D(1, -1), D(2, 0), D(1, 1), D(0, 6), M(0, -3), D(-4, 0),
    M(8, 3), 0};

// 0x42 "B"
constexpr uint16_t kChar42[] = {D(0, -7), D(3, 0), D(1, 1), D(0, 1), D(-1, 1), D(-3, 0), M(3, 0),
    D(1, 1), D(0, 2), D(-1, 1), D(-3, 0), M(8, 0), 0};

// 0x43 "C"
constexpr uint16_t kChar43[] = {M(4, -6), D(-1, -1), D(-2, 0), D(-1, 1), D(0, 5), D(1, 1), D(2, 0),
    D(1, -1), M(4, 1), 0};

// 0x44 "D"
constexpr uint16_t kChar44[] = {D(0, -7), D(2, 0), D(2, 2), D(0, 3), D(-2, 2), D(-2, 0), M(8, 0), 0};

// 0x45 "E"
constexpr uint16_t kChar45[] = {M(4, -7), D(-4, 0), D(0, 7), D(4, 0), M(-4, -4), D(3, 0), M(5, 4),
    0};

// 0x46 "F"
constexpr uint16_t kChar46[] = {M(4, -7), D(-4, 0), D(0, 7), M(0, -4), D(3, 0), M(5, 4), 0};

// 0x47 "G"
constexpr uint16_t kChar47[] = {M(4, -6), D(-1, -1), D(-2, 0), D(-1, 1), D(0, 5), D(1, 1), D(2, 0),
    D(1, -1), D(0, -2), D(-2, 0), M(6, 3), 0};

// 0x48 "H"
constexpr uint16_t kChar48[] = {D(0, -7), M(4, 7), D(0, -7), M(-4, 3), D(4, 0), M(4, 4), 0};

// 0x49 "I"
constexpr uint16_t kChar49[] = {M(1, -7), D(2, 0), M(-1, 0), D(0, 7), M(-1, 0), D(2, 0), M(5, 0), 0};

// 0x4A "J"
constexpr uint16_t kChar4A[] = {M(2, -7), D(2, 0), M(-1, 0), D(0, 6), D(-1, 1), D(-1, 0), D(-1, -1),
    M(8, 1), 0};

// 0x4B "K"
constexpr uint16_t kChar4B[] = {D(0, -7), M(4, 0), D(-4, 4), M(1, -1), D(3, 4), M(4, 0), 0};

// 0x4C "L"
constexpr uint16_t kChar4C[] = {M(0, -7), D(0, 7), D(4, 0), M(4, 0), 0};

// 0x4D "M"
constexpr uint16_t kChar4D[] = {D(0, -7), D(2, 3), D(2, -3), D(0, 7), M(4, 0), 0};

// 0x4E "N"
constexpr uint16_t kChar4E[] = {D(0, -7), D(4, 7), D(0, -7), M(4, 7), 0};

// 0x4F "O"
constexpr uint16_t kChar4F[] = {M(1, 0), D(-1, -1), D(0, -5), D(1, -1), D(2, 0), D(1, 1), D(0, 5),
    D(-1, 1), D(-2, 0), M(7, 0), 0};

// 0x50 "P"
constexpr uint16_t kChar50[] = {D(0, -7), D(3, 0), D(1, 1), D(0, 2), D(-1, 1), D(-3, 0), M(8, 3), 0};

// 0x51 "Q"
constexpr uint16_t kChar51[] = {M(1, 0), D(-1, -1), D(0, -5), D(1, -1), D(2, 0), D(1, 1), D(0, 5),
    D(-1, 1), D(-2, 0), M(1, -2), D(2, 2), M(4, 0), 0};

// 0x52 "R"
constexpr uint16_t kChar52[] = {D(0, -7), D(3, 0), D(1, 1), D(0, 1), D(-1, 1), D(-3, 0), M(2, 0),
    D(2, 4), M(4, 0), 0};

// 0x53 "S"
constexpr uint16_t kChar53[] = {M(4, -6), D(-1, -1), D(-2, 0), D(-1, 1), D(0, 1), D(1, 1), D(2, 0),
    D(1, 1), D(0, 2), D(-1, 1), D(-2, 0), D(-1, -1), M(8, 1), 0};

// 0x54 "T"
constexpr uint16_t kChar54[] = {M(0, -7), D(4, 0), M(-2, 0), D(0, 7), M(6, 0), 0};

// 0x55 "U"
constexpr uint16_t kChar55[] = {M(0, -7), D(0, 6), D(1, 1), D(2, 0), D(1, -1), D(0, -6), M(4, 7), 0};

// 0x56 "V"
constexpr uint16_t kChar56[] = {M(0, -7), D(2, 7), D(2, -7), M(4, 7), 0};

// 0x57 "W"
constexpr uint16_t kChar57[] = {M(0, -7), D(1, 7), D(1, -4), D(1, 4), D(1, -7), M(4, 7), 0};

// 0x58 "X"
constexpr uint16_t kChar58[] = {M(0, -7), D(4, 7), M(-4, 0), D(4, -7), M(4, 7), 0};

// 0x59 "Y"
constexpr uint16_t kChar59[] = {M(0, -7), D(2, 3), D(2, -3), M(-2, 3), D(0, 4), M(6, 0), 0};

// 0x5A "Z"
constexpr uint16_t kChar5A[] = {M(0, -7), D(4, 0), D(-4, 7), D(4, 0), M(4, 0), 0};

// 0x5B "["
constexpr uint16_t kChar5B[] = {M(3, -7), D(-2, 0), D(0, 7), D(2, 0), M(5, 0), 0};

// 0x5C backslash
constexpr uint16_t kChar5C[] = {M(0, -7), D(4, 7), M(4, 0), 0};

// 0x5D "]"
constexpr uint16_t kChar5D[] = {M(1, -7), D(2, 0), D(0, 7), D(-2, 0), M(7, 0), 0};

// 0x5E "^"
constexpr uint16_t kChar5E[] = {M(0, -4), D(2, -3), D(2, 3), M(4, 4), 0};

// 0x5F "_"
constexpr uint16_t kChar5F[] = {M(0, 1), D(4, 0), M(4, -1), 0};

// 0x60 "`"
constexpr uint16_t kChar60[] = {M(1, -7), D(1, 2), M(6, 5), 0};

// 0x61 "a"
constexpr uint16_t kChar61[] = {M(1, -4), D(2, 0), D(1, 1), D(0, 3), M(0, -2), D(-3, 0), D(-1, 1),
    D(1, 1), D(2, 0), D(1, -1), M(4, 1), 0};

// 0x62 "b"
constexpr uint16_t kChar62[] = {M(0, -7), D(0, 7), D(3, 0), D(1, -1), D(0, -2), D(-1, -1), D(-3, 0),
    M(8, 4), 0};

// 0x63 "c"
constexpr uint16_t kChar63[] = {M(4, -4), D(-3, 0), D(-1, 1), D(0, 2), D(1, 1), D(3, 0), M(4, 0), 0};

// 0x64 "d"
constexpr uint16_t kChar64[] = {M(4, -7), D(0, 7), D(-3, 0), D(-1, -1), D(0, -2), D(1, -1), D(3, 0),
    M(4, 4), 0};

// 0x65 "e"
constexpr uint16_t kChar65[] = {M(0, -2), D(4, 0), D(0, -1), D(-1, -1), D(-2, 0), D(-1, 1), D(0, 2),
    D(1, 1), D(3, 0), M(4, 0), 0};

// 0x66 "f"
constexpr uint16_t kChar66[] = {M(4, -6), D(-1, -1), D(-1, 0), D(-1, 1), D(0, 6), M(-1, -4), D(3,
    0), M(5, 4), 0};

// 0x67 "g"
constexpr uint16_t kChar67[] = {M(4, -4), D(0, 5), D(-1, 1), D(-3, 0), M(4, -6), D(-3, 0), D(-1, 1),
    D(0, 2), D(1, 1), D(3, 0), M(4, 0), 0};

// 0x68 "h"
constexpr uint16_t kChar68[] = {M(0, -7), D(0, 7), M(0, -4), D(3, 0), D(1, 1), D(0, 3), M(4, 0), 0};

// 0x69 "i"
constexpr uint16_t kChar69[] = {M(2, -4), D(0, 4), M(0, -6), D(0, 1), M(6, 5), 0};

// 0x6A "j"
constexpr uint16_t kChar6A[] = {M(3, -4), D(0, 5), D(-1, 1), D(-2, 0), M(3, -8), D(0, 1), M(5, 5),
    0};

// 0x6B "k"
constexpr uint16_t kChar6B[] = {M(0, -7), D(0, 7), M(4, -4), D(-4, 2), D(4, 2), M(4, 0), 0};

// 0x6C "l"
constexpr uint16_t kChar6C[] = {M(1, -7), D(1, 0), D(0, 7), M(-1, 0), D(2, 0), M(5, 0), 0};

// 0x6D "m"
constexpr uint16_t kChar6D[] = {D(0, -4), M(0, 1), D(1, -1), D(1, 1), D(0, 3), M(0, -3), D(1, -1),
    D(1, 1), D(0, 3), M(4, 0), 0};

// 0x6E "n"
constexpr uint16_t kChar6E[] = {D(0, -4), M(0, 1), D(1, -1), D(2, 0), D(1, 1), D(0, 3), M(4, 0), 0};

// 0x6F "o"
constexpr uint16_t kChar6F[] = {M(1, 0), D(-1, -1), D(0, -2), D(1, -1), D(2, 0), D(1, 1), D(0, 2),
    D(-1, 1), D(-2, 0), M(7, 0), 0};

// 0x70 "p"
constexpr uint16_t kChar70[] = {M(0, 2), D(0, -6), D(3, 0), D(1, 1), D(0, 2), D(-1, 1), D(-3, 0),
    M(8, 0), 0};

// 0x71 "q"
constexpr uint16_t kChar71[] = {M(4, 2), D(0, -6), D(-3, 0), D(-1, 1), D(0, 2), D(1, 1), D(3, 0),
    M(4, 0), 0};

// 0x72 "r"
constexpr uint16_t kChar72[] = {D(0, -4), M(0, 1), D(1, -1), D(2, 0), D(1, 1), M(4, 3), 0};

// 0x73 "s"
constexpr uint16_t kChar73[] = {M(4, -4), D(-3, 0), D(-1, 1), D(1, 1), D(2, 0), D(1, 1), D(-1, 1),
    D(-3, 0), M(8, 0), 0};

// 0x74 "t"
constexpr uint16_t kChar74[] = {M(1, -6), D(0, 5), D(1, 1), D(1, 0), D(1, -1), M(-4, -3), D(3, 0),
    M(5, 4), 0};

// 0x75 "u"
constexpr uint16_t kChar75[] = {M(0, -4), D(0, 3), D(1, 1), D(2, 0), D(1, -1), M(0, -3), D(0, 4),
    M(4, 0), 0};

// 0x76 "v"
constexpr uint16_t kChar76[] = {M(0, -4), D(2, 4), D(2, -4), M(4, 4), 0};

// 0x77 "w"
constexpr uint16_t kChar77[] = {M(0, -4), D(1, 4), D(1, -3), D(1, 3), D(1, -4), M(4, 4), 0};

// 0x78 "x"
constexpr uint16_t kChar78[] = {M(0, -4), D(4, 4), M(-4, 0), D(4, -4), M(4, 4), 0};

// 0x79 "y"
constexpr uint16_t kChar79[] = {M(0, -4), D(0, 3), D(1, 1), D(3, 0), M(0, -4), D(0, 5), D(-1, 1),
    D(-3, 0), M(8, -2), 0};

// 0x7A "z"
constexpr uint16_t kChar7A[] = {M(0, -4), D(4, 0), D(-4, 4), D(4, 0), M(4, 0), 0};

// 0x7B "{"
constexpr uint16_t kChar7B[] = {M(3, -7), D(-1, 1), D(0, 2), D(-1, 1), D(1, 1), D(0, 1), D(1, 1),
    M(5, 0), 0};

// 0x7C "|"
constexpr uint16_t kChar7C[] = {M(2, -7), D(0, 9), M(6, -2), 0};

// 0x7D "}"
constexpr uint16_t kChar7D[] = {M(1, -7), D(1, 1), D(0, 2), D(1, 1), D(-1, 1), D(0, 1), D(-1, 1),
    M(7, 0), 0};

// 0x7E "~"
constexpr uint16_t kChar7E[] = {M(0, -5), D(1, -1), D(2, 1), D(1, -1), M(4, 6), 0};

// 0x7F square spiral
constexpr uint16_t kChar7F[] = {D(0, -7), D(6, 0), D(0, 6), D(-4, 0), D(0, -4), D(2, 0), D(0, 2),
    M(4, 3), 0};

// Symbol 0: triangle on its long side
constexpr uint16_t kSymbol00[] = {D(8, 0), D(-8, -3), D(0, 3), 0};

// Symbol 1: triangle pointing up
constexpr uint16_t kSymbol01[] = {D(8, 0), D(-4, -6), D(-4, 6), 0};

// Symbol 2: triangle pointing down
constexpr uint16_t kSymbol02[] = {M(0, -6), D(8, 0), D(-4, 6), D(-4, -6), M(0, 6), 0};

// Symbol 3: triangle pointing right
constexpr uint16_t kSymbol03[] = {D(0, -6), D(8, 3), D(-8, 3), 0};

// Symbol 4: triangle pointing left
constexpr uint16_t kSymbol04[] = {M(8, 0), D(0, -6), D(-8, 3), D(8, 3), M(-8, 0), 0};

// Symbol 5: chevron up
constexpr uint16_t kSymbol05[] = {D(4, -4), D(4, 4), M(-8, 0), 0};

// Symbol 6: chevron down
constexpr uint16_t kSymbol06[] = {M(0, -4), D(4, 4), D(4, -4), M(-8, 4), 0};

// Symbol 7: chevron right
constexpr uint16_t kSymbol07[] = {M(0, -6), D(6, 3), D(-6, 3), 0};

// Symbol 8: chevron left
constexpr uint16_t kSymbol08[] = {M(6, -6), D(-6, 3), D(6, 3), M(-6, 0), 0};

// Symbol 9: arrow right
constexpr uint16_t kSymbol09[] = {M(0, -3), D(8, 0), M(-3, -3), D(3, 3), D(-3, 3), M(-5, -3), 0};

// Symbol 10: arrow left
constexpr uint16_t kSymbol10[] = {M(8, -3), D(-8, 0), M(3, -3), D(-3, 3), D(3, 3), M(-3, -3), 0};

// Symbol 11: arrow up
constexpr uint16_t kSymbol11[] = {M(4, 0), D(0, -6), M(-3, 3), D(3, -3), D(3, 3), M(-7, 3), 0};

// Symbol 12: arrow down
constexpr uint16_t kSymbol12[] = {M(4, -6), D(0, 6), M(-3, -3), D(3, 3), D(3, -3), M(-7, 3), 0};

// Symbol 13: diagonal cross
constexpr uint16_t kSymbol13[] = {D(6, -6), M(-6, 0), D(6, 6), M(-6, 0), 0};

// Symbol 14: arch
constexpr uint16_t kSymbol14[] = {D(0, -3), D(1, -2), D(2, -1), D(2, 0), D(2, 1), D(1, 2), D(0, 3),
    0};

// Symbol 15: diamond
constexpr uint16_t kSymbol15[] = {M(4, 0), D(4, -3), D(-4, -3), D(-4, 3), D(4, 3), M(-4, 0), 0};

// Symbol 16: diamond with a cross
constexpr uint16_t kSymbol16[] = {M(4, 0), D(4, -3), D(-4, -3), D(-4, 3), D(4, 3), D(0, -6), M(-4,
    3), D(8, 0), M(-8, 3), 0};

// Symbol 17: corner
constexpr uint16_t kSymbol17[] = {M(0, -6), D(0, 6), D(6, 0), M(-6, 0), 0};

// Symbol 18: step pulse up
constexpr uint16_t kSymbol18[] = {D(3, 0), D(0, -6), D(6, 0), D(0, 6), D(3, 0), 0};

// Symbol 19: step pulse down
constexpr uint16_t kSymbol19[] = {M(0, -6), D(3, 0), D(0, 6), D(6, 0), D(0, -6), D(3, 0), 0};

// Symbol 20: two step pulses
constexpr uint16_t kSymbol20[] = {D(3, 0), D(0, -6), D(3, 0), D(0, 6), D(6, 0), D(0, -6), D(3, 0),
    D(0, 6), D(3, 0), 0};

// Symbol 21: rising step
constexpr uint16_t kSymbol21[] = {D(4, 0), D(0, -6), D(4, 0), 0};

// Alternate 0: larger triangle on its long side
constexpr uint16_t kAlternate00[] = {D(12, 0), D(-12, -4), D(0, 4), 0};

// Alternate 1: larger triangle pointing up
constexpr uint16_t kAlternate01[] = {D(12, 0), D(-6, -8), D(-6, 8), 0};

// Alternate 2: larger triangle pointing down
constexpr uint16_t kAlternate02[] = {M(0, -8), D(12, 0), D(-6, 8), D(-6, -8), M(0, 8), 0};

// Alternate 3: larger triangle pointing right
constexpr uint16_t kAlternate03[] = {D(0, -8), D(12, 4), D(-12, 4), 0};

// Alternate 4: larger triangle pointing left
constexpr uint16_t kAlternate04[] = {M(12, 0), D(0, -8), D(-12, 4), D(12, 4), M(-12, 0), 0};

// Alternate 5: larger chevron up
constexpr uint16_t kAlternate05[] = {D(6, -5), D(6, 5), M(-12, 0), 0};

// Alternate 6: larger chevron down
constexpr uint16_t kAlternate06[] = {M(0, -5), D(6, 5), D(6, -5), M(-12, 5), 0};

// Alternate 7: larger chevron right
constexpr uint16_t kAlternate07[] = {M(0, -8), D(9, 4), D(-9, 4), 0};

// Alternate 8: larger chevron left
constexpr uint16_t kAlternate08[] = {M(9, -8), D(-9, 4), D(9, 4), M(-9, 0), 0};

// Alternate 9: larger arrow right
constexpr uint16_t kAlternate09[] = {M(0, -4), D(12, 0), M(-4, -4), D(4, 4), D(-4, 4), M(-8, -4), 0};

// Alternate 10: larger arrow left
constexpr uint16_t kAlternate10[] = {M(12, -4), D(-12, 0), M(5, -4), D(-5, 4), D(5, 4), M(-5, -4),
    0};

// Alternate 11: larger arrow up
constexpr uint16_t kAlternate11[] = {M(6, 0), D(0, -8), M(-4, 4), D(4, -4), D(5, 4), M(-11, 4), 0};

// Alternate 12: larger arrow down
constexpr uint16_t kAlternate12[] = {M(6, -8), D(0, 8), M(-4, -4), D(4, 4), D(5, -4), M(-11, 4), 0};

// Alternate 13: larger diagonal cross
constexpr uint16_t kAlternate13[] = {D(9, -8), M(-9, 0), D(9, 8), M(-9, 0), 0};

// Alternate 14: larger arch
constexpr uint16_t kAlternate14[] = {D(0, -4), D(2, -3), D(3, -1), D(3, 0), D(3, 1), D(1, 3), D(0,
    4), 0};

// Alternate 15: larger diamond
constexpr uint16_t kAlternate15[] = {M(6, 0), D(6, -4), D(-6, -4), D(-6, 4), D(6, 4), M(-6, 0), 0};

// Alternate 16: larger diamond with a cross
constexpr uint16_t kAlternate16[] = {M(6, 0), D(6, -4), D(-6, -4), D(-6, 4), D(6, 4), D(0, -8),
    M(-6, 4), D(12, 0), M(-12, 4), 0};

// Alternate 17: larger corner
constexpr uint16_t kAlternate17[] = {M(0, -8), D(0, 8), D(9, 0), M(-9, 0), 0};

// Alternate 18: larger step pulse up
constexpr uint16_t kAlternate18[] = {D(5, 0), D(0, -8), D(9, 0), D(0, 8), D(4, 0), 0};

// Alternate 19: larger step pulse down
constexpr uint16_t kAlternate19[] = {M(0, -8), D(5, 0), D(0, 8), D(9, 0), D(0, -8), D(4, 0), 0};

// Alternate 20: larger two step pulses
constexpr uint16_t kAlternate20[] = {D(5, 0), D(0, -8), D(4, 0), D(0, 8), D(9, 0), D(0, -8), D(5,
    0), D(0, 8), D(4, 0), 0};

// Alternate 21: larger rising step
constexpr uint16_t kAlternate21[] = {D(6, 0), D(0, -8), D(6, 0), 0};

// Alternate 22: less-or-equal
constexpr uint16_t kAlternate22[] = {M(4, -7), D(-4, 2), D(4, 2), M(-4, 2), D(4, 0), M(4, 1), 0};

// Alternate 23: greater-or-equal
constexpr uint16_t kAlternate23[] = {M(0, -7), D(4, 2), D(-4, 2), M(0, 2), D(4, 0), M(4, 1), 0};

// Alternate 24: not-equal
constexpr uint16_t kAlternate24[] = {M(0, -4), D(4, 0), M(-4, 2), D(4, 0), M(-3, 2), D(2, -6), M(5,
    6), 0};

// Alternate 25: summation sign
constexpr uint16_t kAlternate25[] = {M(5, -1), D(0, 1), D(-5, 0), D(3, -4), D(-3, -3), D(5, 0), D(0,
    1), M(3, 6), 0};

// Alternate 26: pi
constexpr uint16_t kAlternate26[] = {M(0, -5), D(5, 0), M(-4, 0), D(0, 5), M(3, -5), D(0, 4), D(1,
    1), M(3, 0), 0};

}  // namespace

constexpr const uint16_t* StrokeIndex[kStrokeIndexEntries] = {
    kSymbol00,  // 0
    kSymbol01,  // 1
    kSymbol02,  // 2
    kSymbol03,  // 3
    kSymbol04,  // 4
    kSymbol05,  // 5
    kSymbol06,  // 6
    kSymbol07,  // 7
    kSymbol08,  // 8
    kSymbol09,  // 9
    kSymbol10,  // 10
    kSymbol11,  // 11
    kSymbol12,  // 12
    kSymbol13,  // 13
    kSymbol14,  // 14
    kSymbol15,  // 15
    kSymbol16,  // 16
    kSymbol17,  // 17
    kSymbol18,  // 18
    kSymbol19,  // 19
    kSymbol20,  // 20
    kSymbol21,  // 21
    kSpace,  // 22
    kSpace,  // 23
    kSpace,  // 24
    kSpace,  // 25
    kSpace,  // 26
    kSpace,  // 27
    kSpace,  // 28
    kSpace,  // 29
    kSpace,  // 30
    kSpace,  // 31
    kSpace,  // 32
    kChar21,  // 33
    kChar22,  // 34
    kChar23,  // 35
    kChar24,  // 36
    kChar25,  // 37
    kChar26,  // 38
    kChar27,  // 39
    kChar28,  // 40
    kChar29,  // 41
    kChar2A,  // 42
    kChar2B,  // 43
    kChar2C,  // 44
    kChar2D,  // 45
    kChar2E,  // 46
    kChar2F,  // 47
    kChar30,  // 48
    kChar31,  // 49
    kChar32,  // 50
    kChar33,  // 51
    kChar34,  // 52
    kChar35,  // 53
    kChar36,  // 54
    kChar37,  // 55
    kChar38,  // 56
    kChar39,  // 57
    kChar3A,  // 58
    kChar3B,  // 59
    kChar3C,  // 60
    kChar3D,  // 61
    kChar3E,  // 62
    kChar3F,  // 63
    kChar40,  // 64
    kChar41,  // 65
    kChar42,  // 66
    kChar43,  // 67
    kChar44,  // 68
    kChar45,  // 69
    kChar46,  // 70
    kChar47,  // 71
    kChar48,  // 72
    kChar49,  // 73
    kChar4A,  // 74
    kChar4B,  // 75
    kChar4C,  // 76
    kChar4D,  // 77
    kChar4E,  // 78
    kChar4F,  // 79
    kChar50,  // 80
    kChar51,  // 81
    kChar52,  // 82
    kChar53,  // 83
    kChar54,  // 84
    kChar55,  // 85
    kChar56,  // 86
    kChar57,  // 87
    kChar58,  // 88
    kChar59,  // 89
    kChar5A,  // 90
    kChar5B,  // 91
    kChar5C,  // 92
    kChar5D,  // 93
    kChar5E,  // 94
    kChar5F,  // 95
    kChar60,  // 96
    kChar61,  // 97
    kChar62,  // 98
    kChar63,  // 99
    kChar64,  // 100
    kChar65,  // 101
    kChar66,  // 102
    kChar67,  // 103
    kChar68,  // 104
    kChar69,  // 105
    kChar6A,  // 106
    kChar6B,  // 107
    kChar6C,  // 108
    kChar6D,  // 109
    kChar6E,  // 110
    kChar6F,  // 111
    kChar70,  // 112
    kChar71,  // 113
    kChar72,  // 114
    kChar73,  // 115
    kChar74,  // 116
    kChar75,  // 117
    kChar76,  // 118
    kChar77,  // 119
    kChar78,  // 120
    kChar79,  // 121
    kChar7A,  // 122
    kChar7B,  // 123
    kChar7C,  // 124
    kChar7D,  // 125
    kChar7E,  // 126
    kChar7F,  // 127
    kAlternate00,  // alternate 0
    kAlternate01,  // alternate 1
    kAlternate02,  // alternate 2
    kAlternate03,  // alternate 3
    kAlternate04,  // alternate 4
    kAlternate05,  // alternate 5
    kAlternate06,  // alternate 6
    kAlternate07,  // alternate 7
    kAlternate08,  // alternate 8
    kAlternate09,  // alternate 9
    kAlternate10,  // alternate 10
    kAlternate11,  // alternate 11
    kAlternate12,  // alternate 12
    kAlternate13,  // alternate 13
    kAlternate14,  // alternate 14
    kAlternate15,  // alternate 15
    kAlternate16,  // alternate 16
    kAlternate17,  // alternate 17
    kAlternate18,  // alternate 18
    kAlternate19,  // alternate 19
    kAlternate20,  // alternate 20
    kAlternate21,  // alternate 21
    kAlternate22,  // alternate 22
    kAlternate23,  // alternate 23
    kAlternate24,  // alternate 24
    kAlternate25,  // alternate 25
    kAlternate26,  // alternate 26
    kSpace,  // alternate 27
    kSpace,  // alternate 28
    kSpace,  // alternate 29
    kSpace,  // alternate 30
    kSpace,  // alternate 31
};

}  // namespace ncr
