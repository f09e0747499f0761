#include "host/operations.h"

#include <initializer_list>
#include <stdexcept>
#include <string>

namespace ncr::host {
namespace {

using K = ParamKind;
using R = ResultKind;

constexpr Operation op(std::string_view name, int slot, int argumentBytes, ResultKind result,
                       std::initializer_list<Param> params = {}) {
    Operation o{name, slot, argumentBytes, result, {}, 0};
    for (const Param& p : params) o.paramStorage[o.paramCount++] = p;
    return o;
}

constexpr Param w(std::string_view name) { return {name, K::Word}; }

// Parameter lists shared by several operations.
#define NCR_RECT w("x1"), w("y1"), w("x2"), w("y2")
#define NCR_BUFFERS {"scratchSegmentOut", K::OutWord}, w("zoomLimit"), {"status", K::OutByte}

constexpr std::array<Operation, kOperationCount> kCatalog{{
    op("Open", 0, 10, R::Buffers, {NCR_BUFFERS}),
    op("Close", 1, 0, R::None),
    op("AllocateBuffers", 2, 10, R::Buffers, {NCR_BUFFERS}),
    op("ReleaseBuffers", 3, 0, R::None),
    op("GetScratchBuffer", 4, 0, R::FarPointer),
    op("ShowBanner", 5, 0, R::None),
    op("GetScreenExtent", 6, 8, R::ScreenExtent, {{"maxXOut", K::OutWord}, {"maxYOut", K::OutWord}}),
    op("GetColor", 7, 0, R::Al),
    op("SetColor", 8, 2, R::None, {w("index")}),
    op("GetZoom", 9, 0, R::Ax),
    op("SetZoom", 10, 2, R::None, {w("factor")}),
    op("SetClipWindow", 11, 8, R::None, {NCR_RECT}),
    op("SetOrigin", 12, 4, R::None, {w("x"), w("y")}),
    op("DrawCursor", 13, 6, R::None, {w("show"), w("x"), w("y")}),
    op("SetCursorShape", 14, 4, R::None, {w("type"), w("size")}),
    op("SaveState", 15, 0, R::None),
    op("RestoreState", 16, 0, R::None),
    op("DrawArc", 17, 16, R::None,
       {w("cx"), w("cy"), w("sx"), w("sy"), w("ex"), w("ey"), w("r"), w("w")}),
    op("NullOperation", 18, 6, R::None, {w("unused1"), w("unused2"), w("unused3")}),
    op("ThickLine", 19, 8, R::None, {NCR_RECT}),
    op("ThickLineBy", 20, 4, R::None, {w("dx"), w("dy")}),
    op("Ellipse", 21, 10, R::None, {w("cx"), w("cy"), w("rx"), w("ry"), w("fill")}),
    op("EllipseBy", 22, 10, R::None, {w("dx"), w("dy"), w("rx"), w("ry"), w("fill")}),
    op("DashedLine", 23, 8, R::None, {NCR_RECT}),
    op("DashedLineBy", 24, 4, R::None, {w("dx"), w("dy")}),
    op("DrawGrid", 25, 2, R::None, {w("spacing")}),
    op("DrawGridOffset", 26, 6, R::None, {w("spacing"), w("offsetX"), w("offsetY")}),
    op("DrawDotList", 27, 6, R::None, {w("count"), {"list", K::DotList}}),
    op("Line", 28, 8, R::None, {NCR_RECT}),
    op("LineBy", 29, 4, R::None, {w("dx"), w("dy")}),
    op("MoveTo", 30, 4, R::None, {w("x"), w("y")}),
    op("MoveBy", 31, 4, R::None, {w("dx"), w("dy")}),
    op("DrawBitmap", 32, 18, R::None,
       {{"image", K::Bytes}, w("H"), w("W"), w("dx"), w("dy"), w("A"), w("C"), w("orientation")}),
    op("TextAt", 33, 10, R::None, {w("limit"), {"text", K::Text}, w("x"), w("y")}),
    op("TextBy", 34, 10, R::None, {w("limit"), {"text", K::Text}, w("dx"), w("dy")}),
    op("ScaledTextAt", 35, 12, R::None,
       {w("limit"), {"text", K::Text}, w("x"), w("y"), w("size")}),
    op("ScaledTextBy", 36, 12, R::None,
       {w("limit"), {"text", K::Text}, w("dx"), w("dy"), w("size")}),
    op("GlyphStringAt", 37, 8, R::None, {{"string", K::CountedString}, w("x"), w("y")}),
    op("GlyphStringBy", 38, 8, R::None, {{"string", K::CountedString}, w("dx"), w("dy")}),
    op("StrokeStringAt", 39, 10, R::None,
       {{"string", K::CountedString}, w("x"), w("y"), w("size")}),
    op("StrokeStringBy", 40, 10, R::None,
       {{"string", K::CountedString}, w("dx"), w("dy"), w("size")}),
    op("WideLine", 41, 12, R::None, {NCR_RECT, w("width"), w("mode")}),
    op("WideLineBy", 42, 8, R::None, {w("dx"), w("dy"), w("width"), w("mode")}),
    op("ClearRect", 43, 8, R::None, {NCR_RECT}),
    op("FillRect", 44, 8, R::None, {NCR_RECT}),
    op("InvertRect", 45, 8, R::None, {NCR_RECT}),
    op("SetHighlightMode", 46, 0, R::None),
    op("SetNormalMode", 47, 0, R::None),
    op("SetXorMode", 48, 0, R::None),
    op("SaveRect", 49, 8, R::None, {NCR_RECT}),
    op("RestoreRect", 50, 0, R::None),
    op("ReadRows", 51, 8, R::ReadRows, {w("y"), w("count"), {"record", K::OutRecord}}),
}};

#undef NCR_RECT
#undef NCR_BUFFERS

// Index of the first operation whose parameters do not add up to the
// argument bytes it removes, or -1.
constexpr int firstArgumentMismatch() {
    for (const Operation& o : kCatalog) {
        int words = 0;
        for (const Param& p : o.params()) words += wordsOf(p.kind);
        if (words * 2 != o.argumentBytes) return o.slot;
    }
    return -1;
}
static_assert(firstArgumentMismatch() == -1, "parameter words x 2 must equal the argument bytes");

constexpr bool slotsInOrder() {
    for (int i = 0; i < kOperationCount; ++i)
        if (kCatalog[i].slot != i) return false;
    return true;
}
static_assert(slotsInOrder(), "the catalog is indexed by slot");

constexpr bool namesUnique() {
    for (int i = 0; i < kOperationCount; ++i)
        for (int j = i + 1; j < kOperationCount; ++j)
            if (kCatalog[i].name == kCatalog[j].name) return false;
    return true;
}
static_assert(namesUnique());

}  // namespace

std::span<const Operation, kOperationCount> operations() { return kCatalog; }

const Operation* findOperation(std::string_view name) {
    for (const Operation& o : kCatalog)
        if (o.name == name) return &o;
    return nullptr;
}

int slotOf(std::string_view name) {
    const Operation* op = findOperation(name);
    if (!op) throw std::invalid_argument("no operation " + std::string(name));
    return op->slot;
}

}  // namespace ncr::host
