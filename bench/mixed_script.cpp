/*
 * Builds the script text by weighted random choice. A table of kinds gives each sort of call a
 * weight, the number of lines it writes and a function that writes them; MixedScript picks kinds
 * until the wanted number of lines is reached. The functions write through one Writer, which holds
 * the random generator, the growing text and the line count. Because all draws come from that one
 * generator, adding, removing or moving a draw changes everything after it. The length comes out
 * exact only while each kind's stated line count matches what its function writes.
 */
#include "mixed_script.h"

#include <cstdio>
#include <functional>
#include <vector>

#include "lcg.h"

namespace ncr::bench {
namespace {

class Writer {
public:
    explicit Writer(uint32_t seed) : g_{seed} {}

    // Always a point on the 640 by 400 screen: 0 to 639 here, 0 to 399 for y.
    int x() { return g_.uniform(640); }
    int y() { return g_.uniform(400); }
    // Both ends are included, so offset(40) gives one of 81 values from -40 to 40.
    int offset(int reach) { return g_.between(-reach, reach); }
    int between(int lo, int hi) { return g_.between(lo, hi); }
    // The draw is 0 to 99, so 25 is true for 0 to 24; 0 is never true and 100 always.
    bool chance(int percent) { return g_.uniform(100) < percent; }

    // One call line: the name, then the words.
    void call(const char* name, std::initializer_list<int> words = {}, const std::string& literal = "",
              size_t literalAt = 0) {
        // literalAt is the index of the word the literal goes in front of. With words 40, 100, 50,
        // the literal "Hi" and index 1, the line is: TextAt 40 "Hi" 100 50. An empty literal adds
        // nothing, not even a space.
        text_ += name;
        size_t i = 0;
        for (int w : words) {
            if (i++ == literalAt && !literal.empty()) (text_ += ' ') += literal;
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, " %d", w);
            text_ += buffer;
        }
        // The loop only inserts in front of a word, so a literal that follows the last one is
        // added here, as for DrawDotList with its single word and index 1.
        if (i == literalAt && !literal.empty()) (text_ += ' ') += literal;
        text_ += '\n';
        ++calls_;
    }

    // A "..." literal of printable characters, neither quote nor backslash.
    std::string quoted(int length) {
        std::string s = "\"";
        for (int i = 0; i < length; ++i) {
            // 95 values from 32 to 126, the printable ASCII range. A replaced character is not
            // drawn again, so a string always takes exactly length draws.
            char c = char(32 + g_.uniform(95));
            if (c == '"' || c == '\\') c = '*';
            s += c;
        }
        return s + "\"";
    }

    std::string bytes(int count) {
        std::string s = "bytes(";
        for (int i = 0; i < count; ++i) {
            char buffer[4];
            // The four bytes hold a space, two hex digits and the NUL; the first value has no
            // space, giving for example bytes(0A FF 03).
            std::snprintf(buffer, sizeof buffer, "%s%02X", i ? " " : "", unsigned(g_.uniform(256)));
            s += buffer;
        }
        return s + ")";
    }

    // A start point and offsets from it, as a dot list.
    std::string dots(int count) {
        std::string s = "[";
        for (int i = 0; i < count; ++i) {
            char buffer[32];
            // The first pair is a screen position, the later ones are signed offsets. Setting the
            // low bit makes the x offset odd and so never 0: -20 becomes -19, 0 becomes 1 and 20
            // becomes 21.
            if (i == 0) std::snprintf(buffer, sizeof buffer, "%d %d", x(), y());
            else std::snprintf(buffer, sizeof buffer, ", %d %d", offset(20) | 1, offset(20));
            s += buffer;
        }
        return s + "]";
    }

    int calls() const { return calls_; }
    // Moves the text out, so it must be the last use of the Writer.
    std::string take() { return std::move(text_); }

private:
    Lcg g_;
    std::string text_;
    int calls_ = 0;
};

// The calls value must hold on every path through write, since MixedScript relies on it to stop at
// the exact length. Weights are relative and need no fixed sum.
struct Kind {
    int weight;
    int calls;  // lines it writes
    std::function<void(Writer&)> write;
};

std::vector<Kind> Kinds() {
    using W = Writer;
    // The first entry must write a single line, because MixedScript falls back to it near the end.
    // The weights add up to 827, so Line is about 17% of the picks. End points are a start on the
    // screen plus an offset and may lie outside it: x runs from -40 to 679 for Line, which brings
    // clipping into play.
    return {
        // Lines and the pen.
        {140, 1, [](W& w) { int x = w.x(), y = w.y(); w.call("Line", {x, y, x + w.offset(40), y + w.offset(40)}); }},
        {80, 1, [](W& w) { w.call("LineBy", {w.offset(30), w.offset(30)}); }},
        {60, 1, [](W& w) { w.call("MoveTo", {w.x(), w.y()}); }},
        {20, 1, [](W& w) { w.call("MoveBy", {w.offset(50), w.offset(50)}); }},
        {30, 1, [](W& w) { int x = w.x(), y = w.y(); w.call("DashedLine", {x, y, x + w.offset(60), y + w.offset(60)}); }},
        {15, 1, [](W& w) { w.call("DashedLineBy", {w.offset(40), w.offset(40)}); }},
        {15, 1, [](W& w) { int x = w.x(), y = w.y(); w.call("ThickLine", {x, y, x + w.offset(30), y + w.offset(30)}); }},
        {10, 1, [](W& w) { w.call("ThickLineBy", {w.offset(20), w.offset(20)}); }},
        {10, 1, [](W& w) {
             int x = w.x(), y = w.y();
             w.call("WideLine", {x, y, x + w.offset(40), y + w.offset(40), w.between(1, 9), w.between(0, 2)});
         }},
        {8, 1, [](W& w) { w.call("WideLineBy", {w.offset(30), w.offset(30), w.between(1, 7), w.between(0, 2)}); }},
        // Rectangles.
        {60, 1, [](W& w) { int x = w.x(), y = w.y(); w.call("FillRect", {x, y, x + w.between(0, 40), y + w.between(0, 30)}); }},
        {20, 1, [](W& w) { int x = w.x(), y = w.y(); w.call("ClearRect", {x, y, x + w.between(0, 40), y + w.between(0, 30)}); }},
        {20, 1, [](W& w) { int x = w.x(), y = w.y(); w.call("InvertRect", {x, y, x + w.between(0, 40), y + w.between(0, 30)}); }},
        // Circles, oblongs and arcs.
        {40, 1, [](W& w) {
             int r = w.between(1, 20);
             // About a quarter of the shapes draw their second radius separately; the others
             // repeat r and are circles.
             bool oblong = w.chance(25);
             w.call("Ellipse", {w.x(), w.y(), r, oblong ? w.between(1, 20) : r, w.between(0, 1)});
         }},
        {15, 1, [](W& w) { int r = w.between(1, 12); w.call("EllipseBy", {w.offset(20), w.offset(20), r, r, w.between(0, 1)}); }},
        {10, 1, [](W& w) {
             int cx = w.x(), cy = w.y(), r = w.between(3, 25);
             // The two points lie exactly r from the centre, one to the right and one above:
             // centre 100, 80 with r 10 gives 110, 80 and 100, 70.
             w.call("DrawArc", {cx, cy, cx + r, cy, cx, cy - r, r, w.between(1, 4)});
         }},
        // Dots.
        {10, 1, [](W& w) { int n = w.between(1, 8); w.call("DrawDotList", {n}, w.dots(n), 1); }},
        {2, 3, [](W& w) {
             // The remainders keep the small window on the screen: at most 559 + 60 = 619 across
             // and 339 + 40 = 379 down.
             int x = w.x() % 560, y = w.y() % 340;
             w.call("SetClipWindow", {x, y, x + 60, y + 40});
             // Either branch writes one line, so the group stays at three.
             if (w.chance(50)) w.call("DrawGrid", {w.between(6, 12)});
             else w.call("DrawGridOffset", {w.between(6, 12), w.between(0, 5), w.between(0, 5)});
             // Opens the window to the whole screen again; otherwise later shapes would be clipped
             // to this small area.
             w.call("SetClipWindow", {0, 0, 639, 399});
         }},
        // Text and images.
        {30, 1, [](W& w) { w.call("TextAt", {40, w.x(), w.y()}, w.quoted(w.between(1, 12)), 1); }},
        {10, 1, [](W& w) { w.call("TextBy", {40, w.offset(20), w.offset(20)}, w.quoted(w.between(1, 8)), 1); }},
        {8, 1, [](W& w) { w.call("ScaledTextAt", {40, w.x(), w.y(), w.between(1, 3)}, w.quoted(w.between(1, 6)), 1); }},
        {4, 1, [](W& w) { w.call("ScaledTextBy", {40, w.offset(20), w.offset(20), w.between(1, 2)}, w.quoted(w.between(1, 4)), 1); }},
        {8, 1, [](W& w) { w.call("GlyphStringAt", {w.x(), w.y()}, w.quoted(w.between(1, 10)), 0); }},
        {4, 1, [](W& w) { w.call("GlyphStringBy", {w.offset(20), w.offset(20)}, w.quoted(w.between(1, 6)), 0); }},
        {6, 1, [](W& w) { w.call("StrokeStringAt", {w.x(), w.y(), w.between(1, 3)}, w.quoted(w.between(1, 5)), 0); }},
        {3, 1, [](W& w) { w.call("StrokeStringBy", {w.offset(20), w.offset(20), 1}, w.quoted(w.between(1, 4)), 0); }},
        {8, 1, [](W& w) {
             int h = w.between(1, 16), width = w.between(1, 2);
             // The literal holds exactly h times width bytes, at most 16 * 2 = 32, so the two must
             // change together.
             w.call("DrawBitmap", {h, width, w.offset(30), w.offset(30), 15, 15, w.between(0, 7)}, w.bytes(h * width), 0);
         }},
        // The drawing state.
        {90, 1, [](W& w) { w.call("SetColor", {w.between(0, 15)}); }},
        {20, 1, [](W& w) { w.call("SetNormalMode"); }},
        {15, 1, [](W& w) { w.call("SetXorMode"); }},
        {5, 1, [](W& w) { w.call("SetHighlightMode"); }},
        {5, 1, [](W& w) { w.call("GetColor"); }},
        {3, 1, [](W& w) { w.call("GetZoom"); }},
        {4, 1, [](W& w) { w.call("SetZoom", {w.chance(70) ? 1 : 2}); }},
        {5, 2, [](W& w) {
             if (w.chance(50)) {
                 w.call("SetClipWindow", {0, 0, 639, 399});
                 w.call("SetOrigin", {0, 0});
             } else {
                 // The largest window ends at 399 + 239 = 638 and 249 + 149 = 398, still on the
                 // screen. Unlike the grid group, this one leaves its window and origin in force
                 // for the calls that follow, until another kind sets them.
                 int x = w.x() % 400, y = w.y() % 250;
                 w.call("SetClipWindow", {x, y, x + w.between(100, 239), y + w.between(100, 149)});
                 w.call("SetOrigin", {x, y});
             }
         }},
        {4, 1, [](W& w) { w.call("SaveState"); }},
        {4, 1, [](W& w) { w.call("RestoreState"); }},
        {3, 1, [](W& w) { w.call("GetScratchBuffer"); }},
        {3, 1, [](W& w) { w.call("GetScreenExtent"); }},
        {5, 1, [](W& w) { w.call("NullOperation", {w.x(), w.y(), 0}); }},
        // The cursor, saved rectangles and rows read back.
        {4, 1, [](W& w) { w.call("DrawCursor", {w.between(0, 1), w.x(), w.y()}); }},
        {2, 1, [](W& w) { w.call("SetCursorShape", {w.between(0, 2), w.between(4, 20)}); }},
        {4, 2, [](W& w) {
             // The far corner is at most 638, 398. Saving and restoring form one kind so that no
             // other call can fall between them.
             int x = w.x() % 560, y = w.y() % 360;
             w.call("SaveRect", {x, y, x + w.between(0, 79), y + w.between(0, 39)});
             w.call("RestoreRect");
         }},
        {2, 1, [](W& w) { w.call("ReadRows", {w.y() % 390, w.between(1, 10)}); }},
        {1, 1, [](W& w) { w.call("ShowBanner"); }},
        // Buffers and the whole driver, released and taken again.
        {1, 2, [](W& w) {
             // Kept as one group so that no drawing call comes while the buffers are released.
             w.call("ReleaseBuffers");
             w.call("AllocateBuffers", {2});
         }},
        {1, 4, [](W& w) {
             // Also one group, so nothing is sent between Close and Open; the window and origin
             // are then set afresh for the calls that follow.
             w.call("Close");
             w.call("Open", {2});
             w.call("SetClipWindow", {0, 0, 639, 399});
             w.call("SetOrigin", {0, 0});
         }},
    };
}

}  // namespace

// The two opening lines count towards the length, so calls must be at least 2; a smaller number
// would still give both.
std::string MixedScript(int calls, uint32_t seed) {
    Writer w(seed);
    const std::vector<Kind> kinds = Kinds();
    int total = 0;
    for (const Kind& k : kinds) total += k.weight;
    w.call("Open", {2});
    w.call("SetClipWindow", {0, 0, 639, 399});
    while (w.calls() < calls) {
        // Walks the table, taking off each weight until the pick falls inside one. A pick of 150
        // is past Line's 140, leaves 10, and 10 is below 80, so LineBy is chosen.
        int pick = w.between(0, total - 1);
        const Kind* kind = &kinds.front();
        for (const Kind& k : kinds) {
            if (pick < k.weight) {
                kind = &k;
                break;
            }
            pick -= k.weight;
        }
        // A group that would run past the length is left for a single call.
        if (w.calls() + kind->calls > calls) kind = &kinds.front();
        // Cannot overshoot: with 9 of 10 lines written, a group of four would reach 13, so one
        // Line is written instead and the loop ends at exactly 10.
        kind->write(w);
    }
    return w.take();
}

}  // namespace ncr::bench
