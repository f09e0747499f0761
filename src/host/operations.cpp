/*
 * Describes the driver's operations as a table built at compile time, one entry per slot, with its
 * name, argument bytes, parameters and manual text. Constexpr checks walk the finished table and
 * stop the build when an entry contradicts itself, sits at the wrong index, repeats a name, lacks
 * a text or is not in exactly one manual section. At run time the lookups read the same table:
 * from a name to an entry or slot, from an entry to the arguments a script writes, and from a
 * misspelt name to the nearest real ones. The table is constant, so no order of calls matters.
 */
#include "host/operations.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace ncr::host {
namespace {

using K = ParamKind;
using R = ResultKind;

// Builds one catalogue entry. The parameters arrive as an initializer list, whose elements live
// only until the end of the full expression, so they are copied into the entry's own storage. The
// order of the list matters: it is the declaration order in which Host::call takes the arguments.
constexpr Operation op(std::string_view name, int slot, int argumentBytes, ResultKind result,
                       std::initializer_list<Param> params, const OperationDoc& doc) {
    Operation o{name, slot, argumentBytes, result, {}, 0, doc};
    // `paramCount` is both the next free place and, in the end, the number of parameters. The
    // longest lists, those of DrawArc and DrawBitmap, have eight. In the constexpr catalogue a
    // list longer than the storage is a compile error, because constant evaluation does not allow
    // a write past an array's end.
    for (const Param& p : params) o.paramStorage[o.paramCount++] = p;
    return o;
}

// Shorthand for the commonest parameter, a plain 16-bit value that counts as one word, 2 of the
// argument bytes. Pointers and literals have other kinds and are written out in braces instead,
// since they take two words and would break the byte check below if they were given as words.
constexpr Param w(std::string_view name, std::string_view about) { return {name, K::Word, about}; }

// ---- Texts several pages share ---------------------------------------------

constexpr std::string_view kNotMoved = "Not moved.";
// The result text of the operations whose kind is `R::None`. An operation that starts to return
// something needs a new result kind and its own text here, since the text also promises that a
// script prints nothing.
constexpr std::string_view kNoResult = "None; a script prints nothing.";
// Fills the placement or the ink point of operations that set or report state. Those points may
// not be left empty, because pagesComplete refuses a page with a blank, so "does not apply" has to
// be said in words.
constexpr std::string_view kDrawsNothing = "None: it draws nothing.";
// Serves as the limits text of operations with an empty parameter list and nothing else to warn
// of. When such an operation gets a parameter, this text has to go too: no check compares it with
// the list.
constexpr std::string_view kTakesNoArguments = "It takes no arguments.";

// Shared by the line, text and string operations that start from the pen, and by MoveBy. The wrap
// is that of a signed 16-bit word: a pen at 32767 moved by 1 lands on -32768, and one at -32768
// moved by -1 lands on 32767.
constexpr std::string_view kOffsetX =
    "x offset from the pen, host units, -32768 to 32767; the sum wraps around at 16 bits.";
// The sign is spelled out here because y grows downwards, against the habit of drawing on paper:
// with the pen at y 100, an offset of 10 gives 110, a lower row, and -10 gives 90, a higher one.
constexpr std::string_view kOffsetY =
    "y offset from the pen (positive is down), host units, -32768 to 32767; the sum wraps "
    "around at 16 bits.";

// Placement text of Line, LineBy, DashedLine and DashedLineBy. Worked through for x: with the
// window's left edge at 100, zoom 2 and origin 10, host x 105 has offset 5, which becomes 2 after
// rounding down and lands on device column 12. Host x 104 lands there too. ThickLine and WideLine
// place their parts differently and have their own texts.
constexpr std::string_view kLineWindow =
    "The line is cut where it leaves the clip window; the part inside is mapped: offset from "
    "the window's corner, divided by the zoom factor (rounding down) and moved to the origin. "
    "At zoom z a line of z host units covers one device pixel, so lines get shorter, not thinner.";
// Ink text of DrawArc and the two dashed lines, for which the mode is all there is to say.
// Operations that touch some pixel twice, or that promise not to, explain what XOR makes of it in
// a text of their own, so do not put this one in their place.
constexpr std::string_view kFollowsMode =
    "Drawn in the current colour with the current mode: OR in normal mode, XOR in XOR and "
    "highlight mode.";
// Limits text of the plain, dashed and three-pixel lines. The distance rule comes from signed
// 16-bit differences: from x -20000 to x 20000 the true difference is 40000, which a signed word
// holds as -25536, so the line would seem to run the other way. Each end is valid by itself; only
// the pair is too far apart.
constexpr std::string_view kLineLimits =
    "Any end points are taken; a line wholly outside the clip window draws nothing, and the "
    "pen moves all the same. The ends must lie within 32767 units of each other in x and in "
    "y: farther apart, the clipper's 16-bit differences wrap and the line may not be drawn as "
    "given.";

// Placement text of ClearRect, FillRect and InvertRect. Cutting comes before mapping: in a window
// starting at 100, a rectangle from 50 to 150 is first cut to 100 to 150 and then has offsets 0 to
// 50. Because each corner is rounded down by itself, offsets 5 to 8 at zoom 2 become columns 2 to
// 4, three pixels for four units.
constexpr std::string_view kRectPlacement =
    "The rectangle is cut to the clip window (a rectangle partly outside keeps its inside "
    "part), then its corners are mapped: offset from the window's corner, divided by the zoom "
    "factor rounding down, moved to the origin. Pixels that would land off the screen are "
    "left out.";
// Goes with the placement text above on the same three pages. The corners are not put in order for
// the caller: FillRect with x1 10 and x2 5 draws nothing, while x1 and x2 both 5 is a valid
// rectangle one column wide, since both corners belong to it.
constexpr std::string_view kRectLimits =
    "A reversed rectangle (x1 > x2 or y1 > y2) and one wholly outside the clip window draw "
    "nothing.";

// Shared by WideLine and WideLineBy. The band lies evenly on both sides of the line, which needs
// an odd number of units: width 4 acts as 5, two units on either side and one in the middle. That
// agrees with the caps, whose radius `width / 2` is also 2 for that width.
constexpr std::string_view kWideLineWidth =
    "width of the band, host units, 0 to 32767. It is made odd first (0 draws as 1, 4 as 5): "
    "the band is `width` units across for horizontal and vertical lines.";
// The mode is pushed as a whole word although one byte of it is read. So 0x0100 has low byte 0 and
// draws an outline, and 0x0102 has low byte 2 and draws the round caps. Values from 3 up act as 1,
// not as 2.
constexpr std::string_view kWideLineMode =
    "0 outline, 2 filled with round caps, any other value (1) filled without caps; only the "
    "low byte counts.";

// Both ends are included, so the shape is one unit wider than twice the radius: centre 100 and
// radius 10 reach from 90 to 110, which is 21 columns. For EllipseBy, which has `dx` in place of
// `centerX`, the centre meant here is the pen plus that offset.
constexpr std::string_view kEllipseRx =
    "horizontal radius, host units, 0 to 32767; the shape reaches from `centerX - radiusX` to "
    "`centerX + radiusX`.";
// Kept apart from the horizontal text because the names inside it differ; change the two together.
// When the radii are not equal the smaller one gives the rounded ends: radii 30 and 10 make half
// circles of radius 10 moved 20 units either way from the centre.
constexpr std::string_view kEllipseRy =
    "vertical radius, host units, 0 to 32767; the shape reaches from `centerY - radiusY` to "
    "`centerY + radiusY`.";
// As with the other byte-sized switches, the high byte is dropped before the test: 0x0100 gives an
// outline and 0x0001 a filled shape. The choice also changes how zoom acts, which the Ellipse page
// explains under placement.
constexpr std::string_view kEllipseFill = "0 outline, any other value filled; only the low byte counts.";

// Shared by the four operations that take text ended by a zero byte. The limit is the index of the
// last character, not a count: limit 1 on "Hello" takes "He", and limit 4 takes all five. A caller
// that has a length n therefore passes n - 1, which for an empty text is -1 and rightly takes
// nothing.
constexpr std::string_view kTextLimit =
    "how much of the text to take: at most `limit + 1` characters (at most 255), fewer when a "
    "zero byte comes first. `limit` 0 takes one character; a negative limit takes none.";
// Goes with the limit text above. With `bytes(...)` no zero byte is promised, so there the limit
// or a zero in the data has to end the text. Bit 7 is a flag and not part of the code: 0xC1 is the
// letter 0x41 with a bar over it.
constexpr std::string_view kText =
    "the text: a `\"...\"` literal (the host adds the zero byte) or `bytes(...)`. Bit 7 of a "
    "character puts a bar over it; codes whose low 7 bits are below 0x20 leave an empty cell.";
// Used by the four `...String...` operations, which have no limit because the length comes first.
// One length byte explains the 255. The `bytes(...)` form is needed for the selector string of
// StrokeStringAt: its length is 0 and a further byte 0xFF follows, which a quoted literal cannot
// express, as its length byte always counts its characters.
constexpr std::string_view kCountedString =
    "a counted string: `\"...\"` (at most 255 characters; the host puts the length byte in "
    "front) or `bytes(...)` starting with the length byte. Bit 7 of a character puts a bar "
    "over it.";
// Shared by the four stroke-font operations. Size 3 puts characters 3 x 8 = 24 units apart with
// capitals 3 x 7 = 21 units high. Size -2 keeps the scale of 2 but steps 2 x 10 = 20 units
// downwards for each character, so the sign picks the direction and the absolute value the size.
constexpr std::string_view kStrokeSize =
    "scale: the font's units times the absolute value, -32768 to 32767. Size 1 draws "
    "characters 8 units apart and capitals 7 units high; a negative size stacks the "
    "characters downwards, 10 units apart per unit of size; 0 draws nothing.";

// Shared by the TextAt and GlyphStringAt families. In a window from 0 to 639 the last start that
// passes `x + 8 <= x2` is 631, so text starting at column 0 shows characters at 0, 8 and so on up
// to 624, which is 79 and not 80. In the same way, with the window's top at row 0 the lowest
// usable `y` is 7.
constexpr std::string_view kGlyphTextPlacement =
    "Draws only at zoom 1: at any other zoom factor nothing is drawn (the pen still moves). A "
    "string is drawn only when all 8 rows of its cells, `y - 7` to `y`, lie inside the clip "
    "window. Characters are drawn whole or not at all: those starting left of the window are "
    "left out (the others keep their places); the first one that reaches the window's last "
    "column ends the string, since a character at `x` needs `x + 8 <= x2` of the window. The "
    "bars over characters are not tested and may lie above the window. The position is moved "
    "to the origin like any point.";
// Also used by ShowBanner, which ignores the window, origin and zoom but not the colour and mode.
// Since the background is left alone, text written over old text mixes with it; a caller who wants
// to replace it clears the cells with ClearRect first.
constexpr std::string_view kGlyphTextInk =
    "The glyphs' pixels are drawn in the current colour with the current mode; the pixels "
    "between them are left as they are (there is no background).";

// Shared by the stroke-font operations and quite unlike the 8x8 font's rules above: here a
// character may be cut in half, and zoom shrinks it. Characters of size 2 are 16 units apart,
// which at zoom 2 is 8 device pixels.
constexpr std::string_view kStrokePlacement =
    "Every stroke is a line: cut at the clip window, divided by the zoom factor and moved to "
    "the origin, so stroke text works at every zoom factor and is cut stroke by stroke at the "
    "window's edges.";
// The XOR remark follows from drawing a glyph as separate lines: where two of them share an end
// point, the pixel is XORed twice and returns to its old value. In normal mode the second OR
// changes nothing, so the effect is not seen there.
constexpr std::string_view kStrokeInk =
    "Drawn in the current colour with the current mode. In XOR mode, pixels where two strokes "
    "of a glyph meet are drawn twice and vanish.";

// ---- The catalogue -----------------------------------------------------------

// Parameter lists shared by several operations.
#define NCR_RECT                                                                    \
    w("x1", "left column, host units, -32768 to 32767."),                           \
        w("y1", "top row, host units, -32768 to 32767."),                           \
        w("x2", "right column, host units, -32768 to 32767; x2 >= x1."),            \
        w("y2", "bottom row, host units, -32768 to 32767; y2 >= y1.")
// Four words, 8 argument bytes, for the lines given by both ends. The macro expands to a bare list
// without braces, so WideLine can put it first and add `width` and `mode` after it, for 6 words
// and 12 bytes. The commas do no harm, because `op` is a function and not a macro.
#define NCR_LINE                                                                    \
    w("x1", "x of the first end, host units, -32768 to 32767."),                   \
        w("y1", "y of the first end, host units, -32768 to 32767."),                \
        w("x2", "x of the second end, host units, -32768 to 32767."),               \
        w("y2", "y of the second end, host units, -32768 to 32767.")
// The pen-relative twin of the list above: two words, 4 argument bytes. WideLineBy adds two more
// words to it and so removes 8 bytes.
#define NCR_LINE_BY w("dx", kOffsetX), w("dy", kOffsetY)
// Shared by Open and AllocateBuffers. Two far pointers of two words each and one plain word make 5
// words, the 10 argument bytes both entries give. A script writes only the middle one, as in `Open
// 4`; the host puts its own cells in for the pointers, so their place in the list must stay as it
// is.
#define NCR_BUFFERS                                                                               \
    {"scratchSegmentOut", K::OutWord,                                                             \
     "far pointer to a word that receives the ScratchBuffer's segment (its offset is always "     \
     "0); written only when the buffer exists afterwards. The script's host supplies it."},       \
        w("zoomLimit",                                                                            \
          "the largest zoom factor the host will use, 0 to 65535. 1: no ZoomTable, no zooming; "  \
          "2 to 51: a table for factors up to `zoomLimit`; 0 and 52 or more: the full table, "    \
          "good for every factor."),                                                              \
    {                                                                                             \
        "status", K::OutByte,                                                                     \
            "far pointer to a byte that receives the outcome: 0 success; 8 the ZoomTable could "  \
            "not be allocated; otherwise the error DOS gave when the ScratchBuffer could not be " \
            "allocated (8 not enough memory, 7 memory control blocks destroyed). The script's "   \
            "host supplies it."                                                                   \
    }

// The array index is the slot number, so a new operation goes in at its slot, and it also needs a
// higher `kOperationCount`, a place in exactly one manual section and a text for every point of
// its page. The checks after the table refuse the build otherwise. The designated fields of a page
// must keep their declared order, as C++20 demands.
constexpr std::array<Operation, kOperationCount> kCatalog{{
    op("Open", 0, 10, R::Buffers, {NCR_BUFFERS},
       {.summary =
            "Switches the card into its 640x400 graphics mode, clears the screen, takes the "
            "driver's two memory blocks (the ZoomTable, sized from `zoomLimit`, and the 16 KB "
            "ScratchBuffer), sets the zoom factor to 1 and selects normal mode. Call it before "
            "drawing.\n\n"
            "`Open` does not reset the pen, the clip window, the origin or the colour. Right after "
            "loading, the clip window is the single point (0, 0): until `SetClipWindow` everything "
            "is clipped to that point, so `Open 4` then `Line 0 0 639 399` sets one pixel, the "
            "top-left one, and text draws nothing at all.\n\n"
            "An `Open` while the card is already in graphics mode changes no pixel: it only repeats "
            "the buffer step, the zoom factor 1 and normal mode.",
        .pen = kNotMoved,
        .result = "AX is always 0; the outcome is in the status byte. A script prints "
                  "`Open -> AX=0x0000 status=0 scratchSegment=0x9ABC` (`scratchSegment=-` when "
                  "none was written).",
        .placement = "Sets the zoom factor to 1 and keeps the ZoomTable as it is. The pen, clip "
                     "window and origin keep their values (at load: pen (0, 0), window (0, 0, 0, "
                     "0), origin (0, 0)).",
        .ink = "Selects normal mode (OR) and the normal colour map, as `SetNormalMode`. The colour "
               "stays: at load it is colour code 15, which draws pixel value 3 (white) until the "
               "first `SetColor`.",
        .limits = "Every `zoomLimit` is taken. A ZoomTable that exists already is kept whatever "
                  "`zoomLimit` says, so a second `Open` with a larger limit does not allow larger "
                  "factors (call `Close` or `ReleaseBuffers` first). When the table cannot be "
                  "allocated the status is 8, the screen still opens and `SetZoom` then refuses "
                  "every factor but 1. When the ScratchBuffer cannot be allocated the status "
                  "holds the DOS error and the display stays switched off; `Close` restores the "
                  "text mode."}),
    op("Close", 1, 0, R::None, {},
       {.summary = "Switches the card back to the text mode, BIOS video mode and page that `Open` "
                   "found, clears that text page, and frees both memory blocks. Without an earlier "
                   "`Open` it only frees the blocks.",
        .pen = kNotMoved,
        .result = kNoResult,
        .placement = "The pen, clip window, origin and zoom factor keep their values; the next "
                     "`Open` sets the zoom factor to 1 again.",
        .ink = "None: nothing is drawn. The colour and the mode keep their values.",
        .limits = "Calling it twice, or before any `Open`, is harmless. After it, nothing should "
                  "be drawn until the next `Open`: the card shows text again."}),
    op("AllocateBuffers", 2, 10, R::Buffers, {NCR_BUFFERS},
       {.summary = "Takes the driver's two memory blocks as `Open` does, without switching or "
                   "clearing the screen, and selects normal mode. It lets a host hold the "
                   "buffers before it opens the display; a later `Open` keeps them.",
        .pen = kNotMoved,
        .result = "AX is always 0; the outcome is in the status byte. A script prints "
                  "`AllocateBuffers -> AX=0x0000 status=0 scratchSegment=0x9ABC`.",
        .placement = "The zoom factor, pen, clip window and origin keep their values.",
        .ink = "Selects normal mode (OR) and the normal colour map, as `SetNormalMode`.",
        .limits = "A ZoomTable that exists already is kept whatever `zoomLimit` says. When the "
                  "table cannot be allocated the status is 8 and the call ends there: no "
                  "ScratchBuffer is taken and the mode is not changed."}),
    op("ReleaseBuffers", 3, 0, R::None, {},
       {.summary = "Frees the ZoomTable and the ScratchBuffer without touching the screen.",
        .pen = kNotMoved,
        .result = kNoResult,
        .placement = "The zoom factor goes back to 1, since there is no table left to map "
                     "through. Until the next `Open` or `AllocateBuffers`, `SetZoom` refuses every "
                     "factor but 1.",
        .ink = "None: nothing is drawn.",
        .limits = "Harmless without buffers. Afterwards the operations that need the "
                  "ScratchBuffer draw or save nothing: `SaveRect`, `RestoreRect`, `ReadRows`, "
                  "`DrawArc` and `DrawBitmap` with an orientation other than 0; a filled "
                  "`WideLine` of a slope that is not horizontal, vertical or 45 degrees draws "
                  "only its caps."}),
    op("GetScratchBuffer", 4, 0, R::FarPointer, {},
       {.summary = "Returns the far address of the ScratchBuffer, the driver's 16 KB work area, "
                   "so that the host can read what the last operation left there: the rows of "
                   "`ReadRows` or the bytes `SaveRect` saved.",
        .pen = kNotMoved,
        .result = "The segment in DX and the offset, always 0, in AX; 0:0 while there is no "
                  "buffer (before `Open`, after `Close`). A script prints "
                  "`GetScratchBuffer -> DX:AX=0x9ABC:0x0000`; `ncr640 run --scratch FILE` "
                  "writes the buffer's 16384 bytes.",
        .placement = kDrawsNothing,
        .ink = kDrawsNothing,
        .limits = kTakesNoArguments}),
    op("ShowBanner", 5, 0, R::None, {},
       {.summary = "Writes the card's name and the driver's version, \"NCR Graphics Card "
                   "640x400  4 Color   V4.02   12-FEB-91\", in the 8x8 font on device rows 21 to 28, "
                   "from column 0 to column 431.",
        .pen = kNotMoved,
        .result = kNoResult,
        .placement = "Ignores the clip window, the origin and the zoom factor: the banner is always "
                     "at the same screen place, and it is drawn at every zoom factor.",
        .ink = kGlyphTextInk,
        .limits = kTakesNoArguments}),
    op("GetScreenExtent", 6, 8, R::ScreenExtent,
       {{"maxXOut", K::OutWord,
         "far pointer to a word that receives the last device column, 639. The script's host "
         "supplies it."},
        {"maxYOut", K::OutWord,
         "far pointer to a word that receives the last device row, 399. The script's host "
         "supplies it."}},
       {.summary = "Tells the host the size of the screen: the last device column and row, 639 "
                   "and 399, whatever the state.",
        .pen = kNotMoved,
        .result = "The two words written through the pointers. A script prints "
                  "`GetScreenExtent -> maxX=639 maxY=399`.",
        .placement = "None: the values are device pixels, not host units; they do not change with "
                     "the clip window, origin or zoom.",
        .ink = kDrawsNothing,
        .limits = "A script gives no arguments; the host supplies the pointers."}),
    op("GetColor", 7, 0, R::Al, {},
       {.summary = "Returns the current colour code, which tells the pixel value the drawing "
                   "operations use: code 0, 2, 4 or 6 gives pixel value 0, 1, 2 or 3. It is the "
                   "code, not the index given to `SetColor`.",
        .pen = kNotMoved,
        .result = "The code in AL: 0, 2, 4 or 6 after a `SetColor`; 15 at load, until the first "
                  "`SetColor` (it draws pixel value 3). A script prints `GetColor -> AL=0x04`.",
        .placement = kDrawsNothing,
        .ink = "The mode operations do not change the code: after `SetHighlightMode` it still "
               "reads what it was, although drawing uses the highlight colour until the next "
               "`SetColor`.",
        .limits = kTakesNoArguments}),
    op("SetColor", 8, 2, R::None,
       {w("index", "host colour index, 0 to 15; only the low byte counts (0x0105 is 5). 0 draws "
                   "pixel value 0, 1 to 3 value 1 (cyan), 4 and 5 value 2 (magenta), 6 to 8 "
                   "value 3 (white), 9 to 11 value 1, 12 and 13 value 2, 14 and 15 value 3.")},
       {.summary = "Chooses the colour the drawing operations use, by a host colour index that the "
                   "colour map turns into one of the card's four pixel values. Only four colours "
                   "exist, so several indices draw the same: `SetColor 1`, `SetColor 2` and "
                   "`SetColor 3` all draw cyan.",
        .pen = kNotMoved,
        .result = kNoResult,
        .placement = kDrawsNothing,
        .ink = "In normal and XOR mode the index goes through the table above. In highlight mode "
               "every index from 1 to 15 selects the highlight colour, pixel value 3, and index "
               "0 selects value 0, which changes nothing in XOR. Colour index 0 in normal (OR) "
               "mode changes nothing either: to clear pixels use `ClearRect`.",
        .limits = "A low byte above 15 is ignored: the colour stays as it was."}),
    op("GetZoom", 9, 0, R::Ax, {},
       {.summary = "Returns the current zoom factor: host units per device pixel, 1 when the "
                   "drawing is not reduced.",
        .pen = kNotMoved,
        .result = "The factor in AX. A script prints `GetZoom -> AX=0x0002`.",
        .placement = kDrawsNothing,
        .ink = kDrawsNothing,
        .limits = "It takes no arguments. It shows whether a `SetZoom` was taken: a refused "
                  "factor leaves the old one."}),
    op("SetZoom", 10, 2, R::None,
       {w("factor", "host units per device pixel: 1 switches zooming off; 2 up to the zoom limit "
                    "given to `Open` reduce the drawing.")},
       {.summary = "Sets the zoom factor z: from now on z host units make one device pixel, and "
                   "the drawing is shown z times smaller. It builds the ZoomTable for z when the "
                   "table does not hold z already (switching to 1 and back costs nothing).",
        .pen = kNotMoved,
        .result = kNoResult,
        .placement = "At zoom z a point's offset from the clip window's corner is divided by z, "
                     "rounding down, before the origin is added. To use the whole screen at zoom "
                     "z, make the window z times as large: at zoom 2, `SetClipWindow 0 0 1279 799` "
                     "with `SetOrigin 0 0`. Keep the window within 640 z by 400 z units: offsets "
                     "beyond that lie past the table's divisions, and lines and points there land "
                     "in the wrong place.\n\n"
                     "Not everything follows the factor: text in the 8x8 font draws nothing unless "
                     "the factor is 1, a filled circle keeps its radius in device pixels, `ThickLine` "
                     "above zoom 2 is a plain line, a bitmap keeps one pixel per bit, the grid "
                     "divides its spacing, and the arrow cursor keeps its size.",
        .ink = kDrawsNothing,
        .limits = "A factor the ZoomTable cannot hold is ignored without a word: the zoom factor "
                  "stays as it was (`GetZoom` shows it). With a zoom limit from 2 to 51 this is "
                  "every factor from the limit + 1 to 51; with zoom limit 1, after a failed table "
                  "allocation and after `ReleaseBuffers`, every factor but 1. Factors above 51 need "
                  "a little less than the full table and happen to fit under some smaller limits; "
                  "do not rely on it. Factor 0 is ignored."}),
    op("SetClipWindow", 11, 8, R::None,
       {w("x1", "left column of the window, host units, -32768 to 32767."),
        w("y1", "top row of the window, host units, -32768 to 32767."),
        w("x2", "right column, host units, -32768 to 32767; inside the window too."),
        w("y2", "bottom row, host units, -32768 to 32767; inside the window too.")},
       {.summary = "Sets the clip window: the rectangle of host units, both corners included, "
                   "outside of which nothing is drawn. Its top-left corner (x1, y1) is also what "
                   "the origin refers to: host point (x1, y1) lands on device pixel (origin x, "
                   "origin y). Nothing is drawn where the window is not set: at load it is the "
                   "single point (0, 0).",
        .pen = "Not moved, and not tested against the window.",
        .result = kNoResult,
        .placement = "The window is in host units; at zoom z it covers z times fewer device "
                     "pixels. The host chooses window, origin and zoom so that the window's "
                     "image lies on the screen; pixels that would land off the screen are left "
                     "out.",
        .ink = kDrawsNothing,
        .limits = "The values are stored as given, neither ordered nor clamped. A window with "
                  "x1 > x2 or y1 > y2 contains no point, and nothing is drawn in it, with two "
                  "exceptions: the arrow cursor, tested against the window's top-left corner "
                  "only, and at zoom 1 a filled `WideLine` of general slope, cut at the window's "
                  "top and bottom only."}),
    op("SetOrigin", 12, 4, R::None,
       {w("x", "device column, 0 to 639, on which the clip window's left edge lands."),
        w("y", "device row, 0 to 399, on which the clip window's top edge lands.")},
       {.summary = "Sets the origin: the device pixel on which the clip window's top-left corner "
                   "lands. With the window (100, 50, 739, 449) and origin (0, 0), host point "
                   "(100, 50) is drawn at device pixel (0, 0).",
        .pen = kNotMoved,
        .result = kNoResult,
        .placement = "Every mapped point is the origin plus its offset from the window's corner "
                     "(divided by the zoom factor). The operations that work in device pixels "
                     "(`SaveRect`, `RestoreRect`, `ReadRows`, `ShowBanner`) ignore it.",
        .ink = kDrawsNothing,
        .limits = "Not checked: pixels that an origin puts off the screen are left out."}),
    op("DrawCursor", 13, 6, R::None,
       {w("show", "0 removes the cursor; any other value shows it at (x, y). Only the low byte "
                  "counts."),
        w("x", "x of the cursor's hot spot, host units, -32768 to 32767."),
        w("y", "y of the cursor's hot spot, host units, -32768 to 32767.")},
       {.summary = "Moves the cursor: removes the one on the screen, if any, and draws the new one "
                   "at (x, y) unless `show` is 0. The shape is the one `SetCursorShape` chose: at "
                   "load the arrow, 8 by 15 pixels with its tip (the hot spot) at (x, y), or a "
                   "crosshair of two one-pixel bars crossing at (x, y). Removing puts back exactly "
                   "what the cursor covered, so move it with `DrawCursor` only, and remove it "
                   "before drawing beneath it.",
        .pen = kNotMoved,
        .result = kNoResult,
        .placement = "The hot spot is mapped like any point (window corner, zoom, origin). The "
                     "arrow keeps its size at every zoom factor; it is not drawn when its point "
                     "lies left of or above the clip window, when it would pass the screen's right "
                     "edge (device x above 632), or on the last screen row; near the bottom its "
                     "rows are cut so that row 399 is never covered. It is not tested against the "
                     "window's right and bottom edges. The crosshair's bars are `size` host units "
                     "long on either side, cut at the window and shortened by the zoom factor.",
        .ink = "Ignores the colour and the mode. The arrow always draws pixel value 3 with a "
               "border of 0; the crosshair inverts the pixels it crosses (value v becomes 3 - v), "
               "except the centre pixel, which it inverts twice and so leaves as it was.",
        .limits = "A cursor that cannot be shown at its place is simply not shown (and a later "
                  "`DrawCursor` has nothing to remove)."}),
    op("SetCursorShape", 14, 4, R::None,
       {w("shape", "0 the arrow; any other value the crosshair. Only the low byte counts."),
        w("size", "half-length of the crosshair's bars, host units, 1 to 32767; 0 or negative "
                  "draws no crosshair. The arrow ignores it.")},
       {.summary = "Chooses the cursor's shape for the next `DrawCursor`. It first removes the "
                   "cursor on the screen, in its old shape, so the cursor is off afterwards.",
        .pen = kNotMoved,
        .result = kNoResult,
        .placement = "See `DrawCursor`.",
        .ink = "See `DrawCursor`: the cursor ignores the colour and the mode.",
        .limits = "Every value is taken. A crosshair of size 0 or less counts as shown but draws "
                  "nothing."}),
    op("SaveState", 15, 0, R::None, {},
       {.summary = "Keeps a copy of the colour, zoom factor, pen, clip window and origin, for one "
                   "later `RestoreState`. There is one copy: each `SaveState` replaces it.",
        .pen = "Not moved; its position is copied.",
        .result = kNoResult,
        .placement = "Copies the clip window, origin and zoom factor as they are.",
        .ink = "Copies the colour code; the mode (normal, XOR or highlight) is not part of the "
               "copy.",
        .limits = kTakesNoArguments}),
    op("RestoreState", 16, 0, R::None, {},
       {.summary = "Sets the colour, zoom factor, pen, clip window and origin back to the copy the "
                   "last `SaveState` made. It can be called any number of times; each gives the "
                   "same state. Before any `SaveState` the copy holds the state at load: colour 15, "
                   "zoom 1, pen (0, 0), clip window (0, 0, 0, 0) and origin (0, 0), so a "
                   "`RestoreState` without a `SaveState` leaves the window one point small.",
        .pen = "Back where it was at the `SaveState`.",
        .result = kNoResult,
        .placement = "The zoom factor goes back through `SetZoom`, so the ZoomTable is rebuilt "
                     "when needed, and a saved factor the table cannot hold (after "
                     "`ReleaseBuffers`, say) is not taken: the current factor stays (1 when there "
                     "is no table).",
        .ink = "The saved colour code is given to `SetColor` as an index: in normal and XOR mode "
               "codes 0, 2, 4 and 6 come back as they were (and the load value 15 gives code 6); "
               "in highlight mode every code but 0 becomes the highlight colour. The mode is not "
               "restored.",
        .limits = kTakesNoArguments}),
    op("DrawArc", 17, 16, R::None,
       {w("centerX", "x of the circle's centre, host units, -32768 to 32767."),
        w("centerY", "y of the circle's centre, host units, -32768 to 32767."),
        w("startX", "x of a point on the start ray, host units; only its direction from the "
                    "centre matters."),
        w("startY", "y of a point on the start ray, host units."),
        w("endX", "x of a point on the end ray, host units; only its direction from the centre "
                  "matters."),
        w("endY", "y of a point on the end ray, host units."),
        w("innerRadius", "inner radius of the ring, host units, 1 to 32767."),
        w("width", "thickness of the ring, host units; made odd first (0 acts as 1, 4 as 5): "
                   "the outer radius is `innerRadius + width - 1`.")},
       {.summary = "Fills a piece of a thick ring: the part between the inner and the outer "
                   "radius that lies between the start ray and the end ray, both going out from "
                   "the centre. An arc never crosses the vertical line through its centre: both "
                   "rays must point to the same side (right, x offsets 0 or more, or left), and "
                   "the arc is the part of that half between them. When both rays are vertical "
                   "the arc is the right half if the start ray points up, the left half if it "
                   "points down. Split longer arcs at the vertical line.",
        .pen = "At the right end of the last (lowest) row of the arc that was drawn; not moved "
               "when nothing is drawn.",
        .result = kNoResult,
        .placement = "The ring is worked out in host units and drawn as one line per device row, "
                     "each cut at the clip window and mapped; at zoom z it is z times smaller. It "
                     "uses the ScratchBuffer as a work area (see the concepts), so it draws nothing "
                     "without one.",
        .ink = kFollowsMode,
        .limits = "Nothing is drawn for an inner radius of 0 or less, a ring wholly outside the "
                  "clip window, or rays on opposite sides of the vertical line. Squared lengths "
                  "of the ray vectors and of the outer radius must stay below 1073709056 (about "
                  "32767 squared); beyond that the shape is not meaningful."}),
    op("NullOperation", 18, 6, R::None,
       {w("unused1", "any word; ignored."), w("unused2", "any word; ignored."),
        w("unused3", "any word; ignored.")},
       {.summary = "Does nothing. It takes three argument words and removes them, like every "
                   "operation, so a host can call the slot safely.",
        .pen = kNotMoved,
        .result = kNoResult,
        .placement = kDrawsNothing,
        .ink = kDrawsNothing,
        .limits = "Every value is taken and ignored."}),
    op("ThickLine", 19, 8, R::None, {NCR_LINE},
       {.summary = "Draws a line three device pixels thick from (x1, y1) to (x2, y2): the line "
                   "itself and the two lines one device pixel to either side of it (above and "
                   "below for a shallow line, left and right for a steep one, the neighbouring "
                   "diagonals at 45 degrees).",
        .pen = "At (x2, y2), also when nothing is drawn.",
        .result = kNoResult,
        .placement = "Each of the three lines is cut at the clip window on its own, so along the "
                     "window's edge one of them may be missing. At zoom 2 the side lines are 2 "
                     "host units away, still one device pixel; above zoom 2 `ThickLine` draws a "
                     "plain line.",
        .ink = "Drawn in the current colour with the current mode. The three lines do not "
               "overlap, so XOR mode gives the same picture as OR on an empty screen.",
        .limits = kLineLimits}),
    op("ThickLineBy", 20, 4, R::None, {NCR_LINE_BY},
       {.summary = "Draws a line three device pixels thick from the pen to the pen plus (dx, dy), "
                   "as `ThickLine`.",
        .pen = "At the old pen plus (dx, dy), also when nothing is drawn.",
        .result = kNoResult,
        .placement = "As `ThickLine`.",
        .ink = "As `ThickLine`.",
        .limits = kLineLimits}),
    op("Ellipse", 21, 10, R::None,
       {w("centerX", "x of the centre, host units, -32768 to 32767."),
        w("centerY", "y of the centre, host units, -32768 to 32767."), w("radiusX", kEllipseRx),
        w("radiusY", kEllipseRy), w("fill", kEllipseFill)},
       {.summary = "Draws a circle, or an ellipse, around (centerX, centerY), outlined or filled. "
                   "Only the circle is a true curve: when the radii differ the shape is a circle "
                   "of the smaller radius cut in half across the longer axis, its halves moved "
                   "apart to reach the larger radius and joined by straight sides.",
        .pen = "On the centre after an outline, or when nothing is drawn. After a filled circle "
               "at the right end of its last row line, about 45 degrees above the centre; after "
               "a filled ellipse at "
               "(centerX + d, centerY) for a wide one or (centerX, centerY + d) for a tall one, "
               "d being the difference of the radii.",
        .result = kNoResult,
        .placement = "Outline points and lines are cut at the clip window and mapped, so at zoom "
                     "z an outline is z times smaller. A filled circle is not: it keeps its radius "
                     "in device pixels (at zoom 2, radius 10 is 10 pixels, while the outline of the "
                     "same call is 5). A filled ellipse whose radii differ is a `WideLine` with "
                     "round caps: the caps keep the smaller radius in device pixels while the "
                     "straight middle shrinks with the zoom.",
        .ink = "Drawn in the current colour with the current mode. In XOR mode some pixels are "
               "drawn twice and vanish: the four points of an outline on the axes (and the four "
               "diagonal ones when the circle ends on them), and the middle row of a filled "
               "circle.",
        .limits = "A radius of 0, a radius of 32768 or more (a negative word), or a shape whose "
                  "box lies wholly outside the clip window draws nothing."}),
    op("EllipseBy", 22, 10, R::None,
       {w("dx", "x offset of the centre from the pen, host units, -32768 to 32767."),
        w("dy", "y offset of the centre from the pen, host units, -32768 to 32767."),
        w("radiusX", kEllipseRx), w("radiusY", kEllipseRy), w("fill", kEllipseFill)},
       {.summary = "Draws a circle or an ellipse, as `Ellipse`, around the pen plus (dx, dy).",
        .pen = "As `Ellipse`: on the centre, the pen plus (dx, dy), after an outline.",
        .result = kNoResult,
        .placement = "As `Ellipse`.",
        .ink = "As `Ellipse`.",
        .limits = "As `Ellipse`."}),
    op("DashedLine", 23, 8, R::None, {NCR_LINE},
       {.summary = "Draws a dashed line from (x1, y1) to (x2, y2): two pixels drawn, two left "
                   "out, and so on. The pattern starts afresh with every call, at the left end of "
                   "a line at least as wide as it is high and at the top end of a steeper one, "
                   "whichever end is given first. The dashes are device pixels at every zoom "
                   "factor.",
        .pen = "At (x2, y2), also when nothing is drawn.",
        .result = kNoResult,
        .placement = kLineWindow,
        .ink = kFollowsMode,
        .limits = kLineLimits}),
    op("DashedLineBy", 24, 4, R::None, {NCR_LINE_BY},
       {.summary = "Draws a dashed line from the pen to the pen plus (dx, dy), as `DashedLine`. "
                   "Each call starts the pattern afresh, so a path of `DashedLineBy` calls does not "
                   "carry the dashes round its corners.",
        .pen = "At the old pen plus (dx, dy), also when nothing is drawn.",
        .result = kNoResult,
        .placement = kLineWindow,
        .ink = kFollowsMode,
        .limits = kLineLimits}),
    op("DrawGrid", 25, 2, R::None,
       {w("spacing", "distance between neighbouring dots, host units, 1 to 65535, the same "
                     "across and down.")},
       {.summary = "Fills the clip window with a square grid of single dots, the first on the "
                   "window's top-left corner, then every `spacing` units to the right and down as "
                   "far as the window reaches. It is `DrawGridOffset` with offsets 0.",
        .pen = kNotMoved,
        .result = kNoResult,
        .placement = "The number of dots is counted in host units; the dots are stepped in device "
                     "pixels from the origin, `spacing` divided by the zoom factor (rounding down) "
                     "apart. So when the spacing is not a multiple of the zoom factor the dots fall "
                     "short of the window's far side (at zoom 2, spacing 5 puts them 2 pixels "
                     "apart), and a spacing below the zoom factor puts every dot on one pixel.",
        .ink = "Each dot is drawn in the current colour with the current mode.",
        .limits = "A spacing of 0, and a window with x1 > x2 or y1 > y2, draw nothing."}),
    op("DrawGridOffset", 26, 6, R::None,
       {w("spacing", "distance between neighbouring dots, host units, 1 to 65535."),
        w("offsetX", "distance of the first column of dots from the window's left edge, host "
                     "units, 0 to 65535."),
        w("offsetY", "distance of the first row of dots from the window's top edge, host units, "
                     "0 to 65535.")},
       {.summary = "Draws a grid of dots as `DrawGrid`, its first dot `offsetX` units right of "
                   "and `offsetY` units below the clip window's top-left corner.",
        .pen = kNotMoved,
        .result = kNoResult,
        .placement = "As `DrawGrid`; the offsets are divided by the zoom factor too.",
        .ink = "Each dot is drawn in the current colour with the current mode.",
        .limits = "An offset larger than the window's width (or height) draws nothing; one equal "
                  "to it draws one column (or row) on the far edge. The offsets are unsigned: a "
                  "negative one is a huge distance, which at zoom 1 happens to act as a shift "
                  "left or up and puts dots outside the window. Keep them from 0 to `spacing - 1`."}),
    op("DrawDotList", 27, 6, R::None,
       {w("count", "the number of entries the driver reads from the list, -32768 to 32767; 1 or "
                   "less reads the first only."),
        {"list", K::DotList,
         "the points: `[x y, x y, ...]`, at least one. The first is the start point in host "
         "units; every later one is an offset from the start point (not from the point before). "
         "An offset (0, 0) ends the list."}},
       {.summary = "Draws single dots: the start point, then the start point plus each offset "
                   "that follows, for `count` entries in all. `DrawDotList 3 [100 50, 2 0, 0 2]` "
                   "sets (100, 50), (102, 50) and (100, 52).",
        .pen = "Where it was: the driver moves it to the start point while it draws and puts it "
               "back.",
        .result = kNoResult,
        .placement = "Each dot is tested against the clip window on its own and mapped like any "
                     "point.",
        .ink = "Each dot is drawn in the current colour with the current mode.",
        .limits = "The driver does not know how long the list is: `count` says how many entries "
                  "it reads, and a count larger than the list reads past it, whatever lies there. "
                  "(A script's host puts zeros after the list, which end it.) The start point is "
                  "drawn even with a count of 0."}),
    op("Line", 28, 8, R::None, {NCR_LINE},
       {.summary = "Draws a solid line, one pixel wide, from (x1, y1) to (x2, y2), both ends "
                   "included.",
        .pen = "At (x2, y2), also when nothing is drawn.",
        .result = kNoResult,
        .placement = kLineWindow,
        .ink = "Drawn in the current colour with the current mode; no pixel is drawn twice, so "
               "drawing a line again in XOR mode removes it, whichever end is given first.",
        .limits = kLineLimits}),
    op("LineBy", 29, 4, R::None, {NCR_LINE_BY},
       {.summary = "Draws a solid line from the pen to the pen plus (dx, dy), as `Line`, and "
                   "moves the pen there: a path of `LineBy` calls is a polyline. `LineBy 0 0` "
                   "sets the pen's pixel.",
        .pen = "At the old pen plus (dx, dy), also when nothing is drawn.",
        .result = kNoResult,
        .placement = kLineWindow,
        .ink = "Drawn in the current colour with the current mode. In XOR mode the point where "
               "two lines of a path meet is drawn twice and vanishes.",
        .limits = kLineLimits}),
    op("MoveTo", 30, 4, R::None,
       {w("x", "new pen x, host units, -32768 to 32767."),
        w("y", "new pen y, host units, -32768 to 32767.")},
       {.summary = "Moves the pen to (x, y) without drawing. The pen is where the `...By` "
                   "operations start.",
        .pen = "At (x, y).",
        .result = kNoResult,
        .placement = "The pen is in host units and is not tested against the clip window.",
        .ink = kDrawsNothing,
        .limits = "Every value is taken."}),
    op("MoveBy", 31, 4, R::None,
       {w("dx", kOffsetX), w("dy", kOffsetY)},
       {.summary = "Moves the pen by (dx, dy) without drawing.",
        .pen = "At the old pen plus (dx, dy): 32767 + 1 gives -32768.",
        .result = kNoResult,
        .placement = "The pen is in host units and is not tested against the clip window.",
        .ink = kDrawsNothing,
        .limits = "Every value is taken; the sums wrap around at 16 bits."}),
    op("DrawBitmap", 32, 18, R::None,
       {{"image", K::Bytes,
         "the stored image, `bytes(...)`: rows one after the other, top row first; in each byte "
         "bit 7 is the leftmost pixel. A 1 bit draws, a 0 bit leaves the pixel alone."},
        w("rows", "rows of the drawn image, 1 and more."),
        w("rowBytes", "bytes per row of the drawn image, 1 to 255 (8 pixels each)."),
        w("dx", "x offset of the image's top-left pixel from the pen, host units."),
        w("dy", "y offset of the image's top-left pixel from the pen, host units."),
        w("lastColumn", "the stored image's last column, its width in pixels minus 1; used "
                        "only when `orientation` is not 0."),
        w("lastRow", "the stored image's last row, its height in rows minus 1; used only when "
                     "`orientation` is not 0."),
        w("orientation", "0 as stored; 1 a quarter turn anticlockwise; 2 a half turn; 3 a "
                         "quarter turn clockwise; 4 mirrored left-right; 5, 6, 7 mirrored, then "
                         "turned as 1, 2, 3 (6 is upside down). Only the low byte counts.")},
       {.summary = "Draws a one-bit-per-pixel image in the current colour, its top-left pixel at "
                   "the pen plus (dx, dy), turned and mirrored as `orientation` says. The pen "
                   "moves to that point first, so a row of images needs no `MoveTo` between them.\n\n"
                   "With orientation 0 the image is `rows` rows of `rowBytes` bytes. With any other "
                   "orientation the stored image is `lastRow + 1` rows of `lastColumn / 8 + 1` "
                   "bytes, and `rows` and `rowBytes` must give the size of the turned result: "
                   "for orientations 1, 3, 5 and 7, `rows = lastColumn + 1` and `rowBytes = "
                   "lastRow / 8 + 1`; for 2, 4 and 6, `rows = lastRow + 1` and `rowBytes = "
                   "lastColumn / 8 + 1`. The driver does not check them: it draws what they say.",
        .pen = "At the old pen plus (dx, dy), also when nothing is drawn.",
        .result = kNoResult,
        .placement = "The image is not scaled: each bit is one device pixel at every zoom factor; "
                     "the zoom only divides its position. An image that fits the clip window's "
                     "width loses the rows outside the window; one that overhangs its left or "
                     "right edge is drawn row by row without every source byte that is partly "
                     "outside, so it is cut in steps of 8 pixels.",
        .ink = "The 1 bits are drawn in the current colour with the current mode; the 0 bits "
               "leave the screen as it is.",
        .limits = "Nothing is drawn when `rows` is 0, `rowBytes` is 0 or above 255, or the image "
                  "lies wholly outside the window. A turned or mirrored image is built in the "
                  "ScratchBuffer and must fit: the stored and the drawn image 8192 bytes each "
                  "at most, and (lastColumn + 9) x (lastRow + 9) at most 65527; a larger one, or "
                  "one without a ScratchBuffer, draws nothing. The literal must hold every byte "
                  "`rows` and `rowBytes` ask for; past its end the host's memory is read. An "
                  "orientation from 8 to 255 acts as its low three bits when bit 2 is set, and "
                  "as a half turn otherwise."}),
    op("TextAt", 33, 10, R::None,
       {w("limit", kTextLimit), {"text", K::Text, kText},
        w("x", "x of the first character's bottom-left pixel, host units."),
        w("y", "y of the characters' bottom row, host units; capitals stand on row y - 1.")},
       {.summary = "Writes text in the 8x8 bitmap font, the first character's cell with its "
                   "bottom-left pixel at (x, y). Each character is a cell of 8 by 8 pixels, "
                   "rows y - 7 to y, the next one 8 pixels to the right; row y is left for the "
                   "descenders of g, j, p, q and y. The `limit` cuts the text: `TextAt 1 \"Hello\" "
                   "...` writes \"He\".",
        .pen = "At (x, y): writing does not move the pen on, so the next `TextBy` starts at the "
               "same place.",
        .result = kNoResult,
        .placement = kGlyphTextPlacement,
        .ink = kGlyphTextInk,
        .limits = "A negative limit and empty text draw nothing; a limit of 255 or more takes at "
                  "most 255 characters."}),
    op("TextBy", 34, 10, R::None,
       {w("limit", kTextLimit), {"text", K::Text, kText}, w("dx", kOffsetX), w("dy", kOffsetY)},
       {.summary = "Writes text as `TextAt` at the pen plus (dx, dy). Since text does not move the "
                   "pen, `TextBy 20 \"next\" 0 10` puts a line of text 10 units below the last one.",
        .pen = "At the old pen plus (dx, dy), the start of the text.",
        .result = kNoResult,
        .placement = kGlyphTextPlacement,
        .ink = kGlyphTextInk,
        .limits = "As `TextAt`."}),
    op("ScaledTextAt", 35, 12, R::None,
       {w("limit", kTextLimit), {"text", K::Text, kText},
        w("x", "x of the first character's start on the baseline, host units."),
        w("y", "y of the baseline, host units; capitals reach 7 x size units above it."),
        w("size", kStrokeSize)},
       {.summary = "Writes text in the scalable stroke font, starting on the baseline at (x, y): "
                   "each glyph is a list of pen moves and lines, scaled by `size`. Size 1 at zoom "
                   "1 writes in the 8x8 font instead, as `GlyphStringAt` would, with its rules "
                   "for clipping (the baseline is then the row under the capitals), except a "
                   "single character of code 0x20 or below. The codes 0 to 21 are symbols "
                   "(triangles, arrows, diamonds and more) "
                   "that only the stroke font has.",
        .pen = "At (x, y): the text does not move the pen on.",
        .result = kNoResult,
        .placement = kStrokePlacement,
        .ink = kStrokeInk,
        .limits = "Size 0, a negative limit and empty text draw nothing; a limit of 255 or more "
                  "takes at most 255 characters. Characters above 127 are drawn with a bar and "
                  "the glyph of their low 7 bits."}),
    op("ScaledTextBy", 36, 12, R::None,
       {w("limit", kTextLimit), {"text", K::Text, kText}, w("dx", kOffsetX), w("dy", kOffsetY),
        w("size", kStrokeSize)},
       {.summary = "Writes stroke-font text as `ScaledTextAt` at the pen plus (dx, dy).",
        .pen = "At the old pen plus (dx, dy), the start of the text.",
        .result = kNoResult,
        .placement = kStrokePlacement,
        .ink = kStrokeInk,
        .limits = "As `ScaledTextAt`."}),
    op("GlyphStringAt", 37, 8, R::None,
       {{"string", K::CountedString, kCountedString},
        w("x", "x of the first character's bottom-left pixel, host units."),
        w("y", "y of the characters' bottom row, host units; capitals stand on row y - 1.")},
       {.summary = "Writes a counted string in the 8x8 bitmap font, as `TextAt` writes text: "
                   "cells of 8 by 8 pixels, rows y - 7 to y, 8 pixels apart. A character with "
                   "bit 7 set gets a bar two or three rows above its cell; bars of neighbouring "
                   "characters join into one line.",
        .pen = "At (x, y): writing does not move the pen on.",
        .result = kNoResult,
        .placement = kGlyphTextPlacement,
        .ink = kGlyphTextInk,
        .limits = "An empty string draws nothing; the pen still moves."}),
    op("GlyphStringBy", 38, 8, R::None,
       {{"string", K::CountedString, kCountedString}, w("dx", kOffsetX), w("dy", kOffsetY)},
       {.summary = "Writes a counted string in the 8x8 bitmap font, as `GlyphStringAt`, at the pen "
                   "plus (dx, dy).",
        .pen = "At the old pen plus (dx, dy), the start of the string.",
        .result = kNoResult,
        .placement = kGlyphTextPlacement,
        .ink = kGlyphTextInk,
        .limits = "An empty string draws nothing; the pen still moves."}),
    op("StrokeStringAt", 39, 10, R::None,
       {{"string", K::CountedString, kCountedString},
        w("x", "x of the first character's start on the baseline, host units."),
        w("y", "y of the baseline, host units."), w("size", kStrokeSize)},
       {.summary = "Writes a counted string in the stroke font, as `ScaledTextAt` writes text.\n\n"
                   "The selector string `bytes(00 FF)` (length 0, then 0xFF) draws nothing and "
                   "leaves the pen alone; it asks for the alternate glyph of the first character "
                   "of the next stroke-text call, if that character's code is below 32: larger "
                   "symbols for the codes 0 to 21, and less-or-equal, greater-or-equal, "
                   "not-equal, a summation sign and pi for 22 to 26. Any stroke-text call clears "
                   "the selection.",
        .pen = "At (x, y): the text does not move the pen on. After the selector string it is "
               "not moved at all.",
        .result = kNoResult,
        .placement = kStrokePlacement,
        .ink = kStrokeInk,
        .limits = "Size 0 and an empty string draw nothing. Characters above 127 are drawn with "
                  "a bar and the glyph of their low 7 bits."}),
    op("StrokeStringBy", 40, 10, R::None,
       {{"string", K::CountedString, kCountedString}, w("dx", kOffsetX), w("dy", kOffsetY),
        w("size", kStrokeSize)},
       {.summary = "Writes a counted string in the stroke font, as `StrokeStringAt`, at the pen "
                   "plus (dx, dy). The selector string means nothing here: it is an empty "
                   "string.",
        .pen = "At the old pen plus (dx, dy), the start of the string.",
        .result = kNoResult,
        .placement = kStrokePlacement,
        .ink = kStrokeInk,
        .limits = "As `StrokeStringAt`."}),
    op("WideLine", 41, 12, R::None,
       {NCR_LINE, w("width", kWideLineWidth), w("mode", kWideLineMode)},
       {.summary = "Draws a line with a width, as the rectangle around the segment from (x1, y1) "
                   "to (x2, y2): outlined (mode 0), filled (mode 1) or filled with round caps "
                   "(mode 2), whose filled circles have a radius of `width / 2` at both ends. "
                   "Widths below 4 get no caps.",
        .pen = "At (x2, y2), also when nothing is drawn.",
        .result = kNoResult,
        .placement = "The outline and the fills are cut at the clip window and mapped like lines "
                     "and rectangles, with one exception: at zoom 1 a filled line that is neither "
                     "horizontal, vertical nor at 45 degrees is cut at the window's top and "
                     "bottom but at the screen's left and right edges, not the window's. The caps "
                     "are filled circles and keep their radius in device pixels (see `Ellipse`), "
                     "so at zoom 2 they stand out of the band. Filling a line of general slope "
                     "uses the ScratchBuffer (see the concepts); without one only its caps are "
                     "drawn.",
        .ink = "Drawn in the current colour with the current mode. In XOR mode the caps overlap "
               "the band and the overlaps vanish.",
        .limits = "A negative width draws nothing. A width whose band lies wholly outside the "
                  "clip window draws nothing, caps included. The ends must lie within 32767 "
                  "units of each other, as for `Line`."}),
    op("WideLineBy", 42, 8, R::None,
       {NCR_LINE_BY, w("width", kWideLineWidth), w("mode", kWideLineMode)},
       {.summary = "Draws a wide line as `WideLine` from the pen to the pen plus (dx, dy).",
        .pen = "At the old pen plus (dx, dy), also when nothing is drawn.",
        .result = kNoResult,
        .placement = "As `WideLine`.",
        .ink = "As `WideLine`.",
        .limits = "As `WideLine`."}),
    op("ClearRect", 43, 8, R::None, {NCR_RECT},
       {.summary = "Sets every pixel of the rectangle, both corners included, to 0, the "
                   "background.",
        .pen = kNotMoved,
        .result = kNoResult,
        .placement = kRectPlacement,
        .ink = "Ignores the colour and the mode: it always clears.",
        .limits = kRectLimits}),
    op("FillRect", 44, 8, R::None, {NCR_RECT},
       {.summary = "Fills the rectangle in the current colour. The rectangle is given by two "
                   "corners and includes both: `FillRect 0 0 3 1` is 4 pixels wide and 2 high.",
        .pen = kNotMoved,
        .result = kNoResult,
        .placement = kRectPlacement,
        .ink = "Drawn in the current colour with the current mode. In normal mode the colour "
               "is ORed into the pixels, not put in their place: magenta over cyan gives white. "
               "To replace, `ClearRect` first.",
        .limits = kRectLimits}),
    op("InvertRect", 45, 8, R::None, {NCR_RECT},
       {.summary = "Inverts every pixel of the rectangle: value v becomes 3 - v (black and white "
                   "swap, and so do cyan and magenta). Inverting again restores it.",
        .pen = kNotMoved,
        .result = kNoResult,
        .placement = kRectPlacement,
        .ink = "Ignores the colour and the mode: it always inverts.",
        .limits = kRectLimits}),
    op("SetHighlightMode", 46, 0, R::None, {},
       {.summary = "Selects highlight mode: everything is drawn by XOR in the highlight colour, "
                   "pixel value 3, so it inverts what it covers (value v becomes 3 - v), and "
                   "drawing the same thing again removes it. For rubber-band lines and "
                   "selections.",
        .pen = kNotMoved,
        .result = kNoResult,
        .placement = kDrawsNothing,
        .ink = "The colour at once becomes the highlight colour, and every later `SetColor` of "
               "1 to 15 selects it too; `SetColor 0` selects value 0, which draws nothing "
               "visible. `GetColor` keeps showing the last code `SetColor` chose. After "
               "`SetNormalMode` or `SetXorMode` the highlight colour stays in force until the "
               "next `SetColor`.",
        .limits = kTakesNoArguments}),
    op("SetNormalMode", 47, 0, R::None, {},
       {.summary = "Selects normal mode, the mode `Open` sets: the colour is ORed into the "
                   "pixels, so drawing only ever adds bits. Magenta (2) over cyan (1) gives white "
                   "(3), and colour index 0 draws nothing. It also restores the normal colour map "
                   "after highlight mode.",
        .pen = kNotMoved,
        .result = kNoResult,
        .placement = kDrawsNothing,
        .ink = "The current colour stays as it is, also when it is the highlight colour: call "
               "`SetColor` after leaving highlight mode.",
        .limits = kTakesNoArguments}),
    op("SetXorMode", 48, 0, R::None, {},
       {.summary = "Selects XOR mode: the colour is XORed into the pixels, so drawing the same "
                   "thing twice leaves the screen as it was. Magenta (2) over cyan (1) gives "
                   "white (3), but white over white gives black. It also restores the normal "
                   "colour map after highlight mode.",
        .pen = kNotMoved,
        .result = kNoResult,
        .placement = kDrawsNothing,
        .ink = "The current colour stays as it is, also when it is the highlight colour: call "
               "`SetColor` after leaving highlight mode.",
        .limits = kTakesNoArguments}),
    op("SaveRect", 49, 8, R::None,
       {w("x1", "left column, device pixels, 0 to 639; rounded down to a multiple of 4."),
        w("y1", "top row, device pixels, 0 to 399."),
        w("x2", "right column, device pixels, x1 to 639."),
        w("y2", "bottom row, device pixels, y1 to 399.")},
       {.summary = "Copies a screen rectangle into the ScratchBuffer, for one later `RestoreRect`. "
                   "It saves whole screen bytes of 4 pixels, so the saved area reaches left to a "
                   "multiple of 4 and right to the end of the byte holding x2. A second `SaveRect` "
                   "replaces the first.",
        .pen = kNotMoved,
        .result = kNoResult,
        .placement = "Works in device pixels: the clip window, origin and zoom are not applied.",
        .ink = "Ignores the colour and the mode: it copies the pixels as they are.",
        .limits = "Nothing is saved (and an earlier save is kept) for a reversed rectangle, one "
                  "reaching past column 639 or row 399, one of more than 16384 bytes (at 160 "
                  "bytes a full row, at most 102 full rows), or without a ScratchBuffer. Every "
                  "other user of the ScratchBuffer overwrites the saved bytes (see the "
                  "concepts)."}),
    op("RestoreRect", 50, 0, R::None, {},
       {.summary = "Copies the rectangle the last `SaveRect` saved back to its place on the "
                   "screen, once: a second `RestoreRect` does nothing. If another operation used "
                   "the ScratchBuffer in between, what it left there is copied instead.",
        .pen = kNotMoved,
        .result = kNoResult,
        .placement = "Works in device pixels: the rectangle goes back where it was saved, "
                     "whatever the clip window, origin and zoom are now.",
        .ink = "Ignores the colour and the mode: it copies the bytes back as they are.",
        .limits = "It takes no arguments. Without a saved rectangle, or after `ReleaseBuffers`, "
                  "it does nothing."}),
    op("ReadRows", 51, 8, R::ReadRows,
       {w("y", "first row to read, device pixels, 0 to 399."),
        w("count", "number of rows, 1 to 204 (80 bytes each must fit in the 16 KB "
                   "ScratchBuffer)."),
        {"record", K::OutRecord,
         "far pointer to the host's 6-byte ReadRowsRecord: the far address of the rows (offset, "
         "then segment) and the bytes per row, 80. The script's host supplies it."}},
       {.summary = "Hands the host screen rows as a one-bit-per-pixel image: it converts `count` "
                   "rows from row `y` down into the ScratchBuffer, 80 bytes a row, and tells "
                   "where they are. In each byte bit 7 is the leftmost of 8 pixels; a bit is 1 "
                   "when its pixel is not 0.",
        .pen = kNotMoved,
        .result = "The record is filled in. A script prints "
                  "`ReadRows -> data=0x9ABC:0x0000 bytesPerRow=80`; `ncr640 run --scratch FILE` "
                  "writes the buffer with the rows.",
        .placement = "Works in device rows: the clip window, origin and zoom are not applied.",
        .ink = "Ignores the colour and the mode. Pixel values 1, 2 and 3 all read as 1.",
        .limits = "Rows asked for below row 399 come as zeros. A count of 0 or above 204, a row "
                  "above 399, or no ScratchBuffer: nothing is read and the record is not written "
                  "(a script prints `data=0x0000:0x0000 bytesPerRow=0`)."}),
}};

#undef NCR_RECT
#undef NCR_LINE
#undef NCR_LINE_BY
#undef NCR_BUFFERS

// Index of the first operation whose parameters do not add up to the
// argument bytes it removes, or -1.
constexpr int firstArgumentMismatch() {
    // Entries are taken in table order, so with several wrong entries the first one is reported
    // and the next one shows up once that is mended.
    for (const Operation& o : kCatalog) {
        int words = 0;
        // A plain value adds one word and a far pointer two. For TextAt that is 1 for the limit, 2
        // for the text and 1 each for x and y, 5 words in all.
        for (const Param& p : o.params()) words += wordsOf(p.kind);
        // Words are turned into bytes for the comparison, as the entry holds bytes: TextAt's 5
        // words match its 10. Returning the slot instead of a plain false says which entry is off.
        if (words * 2 != o.argumentBytes) return o.slot;
    }
    // -1 cannot be taken for a slot, since the slots are the table's indices and start at 0.
    return -1;
}
// The called routine removes its own arguments with the far return, so the words pushed and the
// bytes removed have to agree, or the stack pointer comes back in the wrong place. The check
// compares two parts of this table with each other; that the driver's own table gives the same
// byte counts is not tested here.
static_assert(firstArgumentMismatch() == -1, "parameter words x 2 must equal the argument bytes");

// Comparing every slot with its index catches a gap, a duplicate and two swapped entries at once.
// If slot 30 were listed twice in a row, the second would sit at index 31 and fail.
constexpr bool slotsInOrder() {
    // The bound is the declared size of the table and not the number of entries written, so
    // entries left out at the end are looked at as well.
    for (int i = 0; i < kOperationCount; ++i)
        if (kCatalog[i].slot != i) return false;
    return true;
}
// Code that takes the span from operations() can go straight from a slot number to its entry
// because of this. Without it an index would silently give the page and the parameters of another
// operation.
static_assert(slotsInOrder(), "the catalog is indexed by slot");

// findOperation stops at the first match, so a second entry of the same name could never be
// reached by name. The section check below counts by name too and relies on the names being
// different.
constexpr bool namesUnique() {
    // Starting the inner loop after `i` compares each pair once and never an entry with itself,
    // which would always be equal. For 52 names that is 52 x 51 / 2 = 1326 comparisons, all made
    // by the compiler. Letter case counts here, as it does in findOperation.
    for (int i = 0; i < kOperationCount; ++i)
        for (int j = i + 1; j < kOperationCount; ++j)
            if (kCatalog[i].name == kCatalog[j].name) return false;
    return true;
}
static_assert(namesUnique());

// Every page says something on every point, and every argument is explained.
constexpr bool pagesComplete() {
    // Only emptiness is tested. Whether a text still fits its operation is for whoever changes the
    // operation to see, above all where the text is one of the shared ones near the top.
    for (const Operation& o : kCatalog) {
        const OperationDoc& d = o.doc;
        // A field left out of a designated initializer is no error in C++; it simply stays empty.
        // This test is what turns a forgotten point into a failed build.
        if (d.summary.empty() || d.pen.empty() || d.result.empty() || d.placement.empty() ||
            d.ink.empty() || d.limits.empty())
            return false;
        // Host-supplied pointers are included: a script never writes them, but their page still
        // has to say what they receive.
        for (const Param& p : o.params())
            if (p.about.empty()) return false;
    }
    return true;
}
// A page with a blank point fails here and not when somebody reads it. The texts of the manual's
// sections are not covered, and the last section does have an empty one.
static_assert(pagesComplete(), "every operation's page and every argument needs its text");

// ---- The manual's sections -----------------------------------------------------

constexpr std::string_view kSetupNames[] = {"Open",           "Close",           "AllocateBuffers",
                                            "ReleaseBuffers", "GetScratchBuffer", "GetScreenExtent",
                                            "ShowBanner"};
// The pen's operations come first, then the window, the origin and the zoom, in the order the
// section's title names them. The two state operations close the list because they copy and set
// back all of these, and the colour as well.
constexpr std::string_view kPlacementNames[] = {"MoveTo",  "MoveBy",  "SetClipWindow", "SetOrigin",
                                                "SetZoom", "GetZoom", "SaveState",     "RestoreState"};
// The modes stand beside the colour because each affects the other: highlight mode changes the
// colour at once, and leaving it needs a new SetColor before the old colours return.
constexpr std::string_view kColourNames[] = {"SetColor", "GetColor", "SetNormalMode", "SetXorMode",
                                             "SetHighlightMode"};
// Every operation is followed by its pen-relative twin, so the list holds four pairs. The
// section's introduction speaks of these twins, so a line operation without one would need a
// change there too.
constexpr std::string_view kLineNames[] = {"Line",      "LineBy",      "DashedLine", "DashedLineBy",
                                           "ThickLine", "ThickLineBy", "WideLine",   "WideLineBy"};
// DrawArc has no pen-relative form, unlike Ellipse, so this list is not made of pairs.
constexpr std::string_view kCurveNames[] = {"Ellipse", "EllipseBy", "DrawArc"};
// These three share their parameter list and their placement and limits texts, and differ in what
// they do to the pixels. SaveRect and RestoreRect are not here, as they count in device pixels and
// not in host units.
constexpr std::string_view kRectNames[] = {"FillRect", "ClearRect", "InvertRect"};
// DrawGridOffset stands after DrawGrid because its page is written in terms of it, as are the two
// neighbouring slots in the table.
constexpr std::string_view kDotNames[] = {"DrawGrid", "DrawGridOffset", "DrawDotList"};
// The 8x8 font comes first and the stroke font after it, which is the order in which the section's
// introduction names them. Within each font the text ended by a zero byte precedes the counted
// string. In slot order the stroke text would stand between the two 8x8 pairs.
constexpr std::string_view kTextNames[] = {"TextAt",       "TextBy",        "GlyphStringAt",
                                           "GlyphStringBy", "ScaledTextAt", "ScaledTextBy",
                                           "StrokeStringAt", "StrokeStringBy"};
// A section of one name still needs an array, since a section takes its names from one.
constexpr std::string_view kBitmapNames[] = {"DrawBitmap"};
// The page of SetCursorShape sends the reader to DrawCursor for placement and ink, so DrawCursor
// comes first and both stay in the same section.
constexpr std::string_view kCursorNames[] = {"DrawCursor", "SetCursorShape"};
// All three work in device pixels and go through the ScratchBuffer. A ReadRows between SaveRect
// and RestoreRect therefore overwrites the saved bytes, and RestoreRect then copies those rows to
// the screen instead.
constexpr std::string_view kScreenCopyNames[] = {"SaveRect", "RestoreRect", "ReadRows"};
// Takes in what fits no other section. An operation may not be left out of the manual, even one
// that does nothing, since the coverage check wants each of them listed.
constexpr std::string_view kOtherNames[] = {"NullOperation"};

// The sections stand in reading order, which is not slot order: GetScreenExtent has slot 6 but
// belongs to the first section, while SaveState with slot 15 is in the second. The name arrays are
// at namespace scope so that they live as long as the sections that refer to them.
constexpr ManualSection kSections[] = {
    {"Opening, closing and the buffers",
     "The card is switched into graphics mode and back, and the driver takes and gives back its "
     "two memory blocks.",
     kSetupNames},
    {"Pen, clip window, origin and zoom",
     "The state every drawing operation reads: where the pen is, which host rectangle is drawn "
     "and where it lands on the screen, and how much it is reduced.",
     kPlacementNames},
    {"Colour and mode", "Which of the four pixel values is drawn, and how it meets the pixels already there.",
     kColourNames},
    {"Lines", "Solid, dashed, three-pixel and wide lines, each with a `...By` twin that starts at the pen.",
     kLineNames},
    {"Circles, ellipses and arcs", "Curves around a centre, outlined or filled.", kCurveNames},
    {"Rectangles", "Axis-parallel rectangles in host units, both corners included.", kRectNames},
    {"Dots", "Single pixels in bulk: a grid over the clip window, or a list of points.", kDotNames},
    {"Text",
     "Two fonts: the 8x8 bitmap font (`TextAt`, `TextBy`, `GlyphStringAt`, `GlyphStringBy`), "
     "drawn only at zoom 1, and the scalable stroke font (`ScaledTextAt`, `ScaledTextBy`, "
     "`StrokeStringAt`, `StrokeStringBy`). `Text...` and `ScaledText...` take text ended by a "
     "zero byte and a limit, `...String...` a counted string. No text operation moves the pen on.",
     kTextNames},
    {"Bitmaps", "One-bit-per-pixel images from the host's memory.", kBitmapNames},
    {"Cursor", "A crosshair or arrow drawn over the picture and taken away again.", kCursorNames},
    {"Saving and reading the screen",
     "Device-pixel copies between the screen and the ScratchBuffer.", kScreenCopyNames},
    {"Other", "", kOtherNames},
};

// Two tests are needed. The first finds an operation that is listed nowhere or twice, but it looks
// only for known names and would pass over a listed name that matches nothing. The count at the
// end finds that one.
constexpr bool sectionsCoverEveryOperationOnce() {
    for (const Operation& o : kCatalog) {
        // The count starts afresh for each operation and runs over all the sections, so being
        // listed twice within one section is caught just like being listed in two.
        int seen = 0;
        for (const ManualSection& s : kSections)
            for (std::string_view n : s.names) seen += n == o.name ? 1 : 0;
        // 0 means the operation is missing from the manual, 2 or more that it would be printed
        // more than once.
        if (seen != 1) return false;
    }
    // By now each of the 52 operations is known to be listed once, which accounts for 52 names. A
    // stray name, such as one left behind after an operation was renamed or removed, makes 53.
    int listed = 0;
    for (const ManualSection& s : kSections) listed += int(s.names.size());
    // At present the twelve lists hold 7, 8, 5, 8, 3, 3, 3, 8, 1, 2, 3 and 1 names, which add up
    // to 52.
    return listed == kOperationCount;
}
// Renaming an operation means changing its name here in the sections too: the new name would be
// seen 0 times and stop the build.
static_assert(sectionsCoverEveryOperationOnce(), "each operation belongs to one section");

// Edits between two names, letter case not counted.
size_t levenshtein(std::string_view a, std::string_view b) {
    // One row of the usual distance table is enough, as a cell needs only its left, upper and
    // upper-left neighbours. After round `i`, `row[j]` holds the distance between the first `i`
    // letters of `a` and the first `j` letters of `b`. The extra place is for the empty start of
    // `b`.
    std::vector<size_t> row(b.size() + 1);
    // The row for an empty `a`: making `j` letters out of nothing takes `j` insertions. It is also
    // the final row when `a` is empty, so the answer is then the length of `b`.
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // Has to be read before the next line overwrites `row[0]`: it is the upper-left neighbour
        // of the first cell of this round.
        size_t diagonal = row[0];
        // The first column stands for an empty `b`: getting there from `i` letters takes `i`
        // deletions.
        row[0] = i;
        // Going from left to right, `row[j - 1]` already belongs to this round while `row[j]`
        // still belongs to the one before, and the formula below needs exactly that mix.
        for (size_t j = 1; j <= b.size(); ++j) {
            // Keeps the old value of the cell, which is the upper-left neighbour of the next one
            // and is about to be overwritten.
            size_t up = row[j];
            // std::tolower is undefined for negative values other than EOF, and plain char may be
            // signed, so a typed letter outside ASCII could pass one in. The cast to unsigned char
            // rules that out.
            bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
            // The three candidates are a deletion, an insertion and a match or replacement. For
            // "ab" and "b" the row starts as 0 1, becomes 1 1 after the letter a and 2 1 after the
            // letter b, where the match takes the diagonal 1 at no cost. The result is 1. Two
            // swapped letters count as 2 edits.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = up;
        }
    }
    // The last cell covers both names in full. It is 0 for names that differ in letter case alone,
    // and never more than the length of the longer one.
    return row[b.size()];
}
}  // namespace

// The fixed extent carries the number of slots in the type, and the span refers to the constant
// table itself, so it stays valid for the whole run. An entry's position in it is its slot number.
std::span<const Operation, kOperationCount> operations() { return kCatalog; }

// Looks a name up exactly, letter case included: "line" does not find Line. Turning a near miss
// into a suggestion is left to didYouMean. The pointer leads into the constant table, so the
// caller neither frees it nor has to worry about its lifetime.
const Operation* findOperation(std::string_view name) {
    // A plain scan over 52 entries. The first match is the only one, as the unique-name check
    // above guarantees.
    for (const Operation& o : kCatalog)
        if (o.name == name) return &o;
    // An unknown name is an ordinary outcome here and is reported by null, which the caller has to
    // test before using the result; slotOf is the form that throws.
    return nullptr;
}

// For callers that know the name to be right, such as code with the name written in it, and want
// the number Host::call takes. An unknown name throws and never turns into a slot, so no wrong
// operation can be called by mistake.
int slotOf(std::string_view name) {
    // The local name hides the `op` function that builds the catalogue entries; inside this
    // function it means the entry found.
    const Operation* op = findOperation(name);
    // The view is turned into a std::string first because a string literal and a string_view
    // cannot be joined with `+` before C++26, and the message then owns its text.
    if (!op) throw std::invalid_argument("no operation " + std::string(name));
    return op->slot;
}

// Gives the argument names as a script writes them, in declaration order with single spaces: "x1
// y1 x2 y2 width mode" for WideLine, "zoomLimit" for Open and "y count" for ReadRows. An operation
// without written arguments gives an empty string.
std::string argumentList(const Operation& op) {
    std::string names;
    for (const Param& p : op.params()) {
        // Pointers to the host's own cells are part of the call and of the argument bytes, but a
        // script cannot write them, so they must not show up in its usage line.
        if (isHostSupplied(p.kind)) continue;
        // The test looks at the text so far and not at the parameter's position. Open's first
        // parameter is skipped, so a test on the position would put a space in front of
        // "zoomLimit".
        if (!names.empty()) names += ' ';
        names += p.name;
    }
    // Still empty both for an operation without parameters, like Close, and for one whose
    // parameters are all supplied by the host, like GetScreenExtent.
    return names;
}

// Gives the sections in the order they are printed. They hold names and not entries, so a caller
// goes on with findOperation, which the coverage check guarantees to succeed for every listed
// name.
std::span<const ManualSection> manualSections() { return kSections; }

// Suggests up to three operations for a mistyped name: every name is scored, the list is sorted
// and the nearest ones within the allowance are kept. The views returned point into the
// catalogue's literals and not into the argument, so they outlive it. A name that is right already
// comes back alone, at distance 0.
std::vector<std::string_view> closeOperationNames(std::string_view name) {
    // Needed for more than speed: the allowance below uses `name.size() - 1`, which for an empty
    // name would wrap round to the largest size_t and no longer limit anything.
    if (name.empty()) return {};
    std::vector<std::pair<size_t, std::string_view>> scored;
    // The distance comes first in the pair because the sort looks at that part. Every operation is
    // scored, so the list is never empty and `scored.front()` below is valid.
    for (const Operation& op : kCatalog) scored.emplace_back(levenshtein(name, op.name), op.name);
    // The sort has to be stable: names at the same distance keep their slot order, so the same
    // typing error gives the same suggestions in the same order each time. A default comparison of
    // the pairs would order equal distances by the alphabet instead.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // A third of the name may be wrong, at least two letters, at most three,
    // but never the whole of it.
    const size_t allowed = std::min(std::clamp<size_t>(name.size() / 3, 2, 3), name.size() - 1);
    // The allowance in numbers: a name of 12 letters may have 3 wrong, one of 3 to 8 letters 2,
    // one of two letters 1. With a single letter it is 0, so without that last bound every
    // two-letter name would be near enough to it.
    std::vector<std::string_view> close;
    // Three conditions hold together: near enough, as near as the best one, and not more than
    // three. A worse candidate is dropped even when it is within the allowance: for "Lin", Line at
    // distance 1 leaves no room for names at distance 2. If the best is too far off, the list
    // stays empty.
    for (const auto& [distance, candidate] : scored)
        if (distance <= allowed && distance == scored.front().first && close.size() < 3)
            close.push_back(candidate);
    // For "TextTo" this holds TextAt and TextBy: both are 2 edits away, which a name of six
    // letters allows, and TextAt has the lower slot.
    return close;
}

// Turns the suggestions into a phrase to put after an error message: "did you mean SetColor?" for
// "SetColour", and "did you mean TextAt or TextBy?" for "TextTo". It adds no space or punctuation
// in front, which is left to the caller.
std::string didYouMean(std::string_view name) {
    std::vector<std::string_view> close = closeOperationNames(name);
    std::string s;
    // The first name is tested before the last one, since a single suggestion is both and must get
    // the opening words, not " or ". Three names A, B and C come out as "did you mean A, B or C",
    // with no comma before the "or".
    for (size_t i = 0; i < close.size(); ++i)
        s += std::string(i == 0 ? "did you mean " : i + 1 == close.size() ? " or " : ", ") + std::string(close[i]);
    // Without a suggestion the result is empty, with no lone question mark, so a caller can test
    // it or append it as it is.
    return close.empty() ? s : s + "?";
}

}  // namespace ncr::host
