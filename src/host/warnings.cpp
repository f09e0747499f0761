/*
 * Follows a script call by call and returns warnings for calls that would be ignored, read past
 * their data or lack something they need. A table of operation names is turned once into roles and
 * flags indexed by slot. For each call, the role updates a model of zoom, clip window and buffers,
 * and the flags then test the call against that updated model. Calls must come in script order,
 * since each is judged by the state the earlier ones left. Warnings about lasting state are given
 * once and armed again when that state changes.
 */
#include "host/warnings.h"

#include <cstdlib>
#include <string_view>
#include <variant>

#include "card/layout.h"
#include "state/mapping.h"

namespace ncr::host {
namespace {

// What a call does to the state the checker follows.
enum Role : uint8_t {
    // Leaves the followed state alone; such a call is judged by its flags only.
    kOther,
    kAllocate,  // Open, AllocateBuffers
    kOpen,
    kRelease,   // Close, ReleaseBuffers
    kSetColor,
    kSetZoom,
    kSetClip,
    kSaveState,
    kRestoreState,
    kDotList,
    kBitmap,
    kWideLine,
    kWideLineBy,
};

// What a call needs.
enum Flag : uint8_t {
    // Bits, so that one operation can have several needs: DrawArc has kDraws and kScratch, which
    // is 3.
    kDraws = 1,        // in the clip window
    kScratch = 2,      // the ScratchBuffer, always
    kBitmapFont = 4,   // zoom 1
};

struct Entry {
    std::string_view name;
    uint8_t role;
    uint8_t flags;
};

// DrawBitmap and the wide lines carry no kScratch here, because their need depends on the
// arguments and check works it out per call.
constexpr Entry kEntries[] = {
    {"Open", kOpen, 0},
    {"AllocateBuffers", kAllocate, 0},
    {"Close", kRelease, 0},
    {"ReleaseBuffers", kRelease, 0},
    {"SetColor", kSetColor, 0},
    {"SetZoom", kSetZoom, 0},
    {"SetClipWindow", kSetClip, 0},
    {"SaveState", kSaveState, 0},
    {"RestoreState", kRestoreState, 0},
    {"DrawDotList", kDotList, kDraws},
    {"DrawBitmap", kBitmap, kDraws},
    {"WideLine", kWideLine, kDraws},
    {"WideLineBy", kWideLineBy, kDraws},
    {"DrawArc", kOther, kDraws | kScratch},
    {"SaveRect", kOther, kScratch},
    {"RestoreRect", kOther, kScratch},
    {"ReadRows", kOther, kScratch},
    {"TextAt", kOther, kDraws | kBitmapFont},
    {"TextBy", kOther, kDraws | kBitmapFont},
    {"GlyphStringAt", kOther, kDraws | kBitmapFont},
    {"GlyphStringBy", kOther, kDraws | kBitmapFont},
    {"Line", kOther, kDraws},
    {"LineBy", kOther, kDraws},
    {"ThickLine", kOther, kDraws},
    {"ThickLineBy", kOther, kDraws},
    {"DashedLine", kOther, kDraws},
    {"DashedLineBy", kOther, kDraws},
    {"Ellipse", kOther, kDraws},
    {"EllipseBy", kOther, kDraws},
    {"DrawGrid", kOther, kDraws},
    {"DrawGridOffset", kOther, kDraws},
    {"ScaledTextAt", kOther, kDraws},
    {"ScaledTextBy", kOther, kDraws},
    {"StrokeStringAt", kOther, kDraws},
    {"StrokeStringBy", kOther, kDraws},
    {"ClearRect", kOther, kDraws},
    {"FillRect", kOther, kDraws},
    {"InvertRect", kOther, kDraws},
};

// Both readers expect arguments that match the operation's declaration: the index is not checked,
// and std::get throws when the argument is of the other kind.
uint16_t word(const ScriptCall& call, size_t i) { return std::get<uint16_t>(call.args[i]); }
size_t literalBytes(const ScriptCall& call, size_t i) { return std::get<std::vector<uint8_t>>(call.args[i]).size(); }

std::string number(uint16_t w) { return std::to_string(w); }

// A filled wide line that is neither axis-parallel nor diagonal is traced
// into the ScratchBuffer.
bool wideLineNeedsScratch(int16_t dx, int16_t dy, uint16_t mode) {
    // Only the low byte of the mode counts, so 256 is the same as 0. With a non-zero mode, (10, 5)
    // needs the buffer, while (10, 0) and (10, -10) do not. Widening to int first lets -32768 be
    // negated without overflow.
    return uint8_t(mode) != 0 && dx != 0 && dy != 0 && std::abs(int(dx)) != std::abs(int(dy));
}

}  // namespace

ScriptChecker::ScriptChecker() {
    for (const Entry& e : kEntries) {
        const Operation* op = findOperation(e.name);
        // A name that findOperation does not know has no slot to fill.
        if (!op) continue;
        role_[size_t(op->slot)] = e.role;
        flags_[size_t(op->slot)] = e.flags;
    }
}

void ScriptChecker::allocateBuffers(const Operation& op, uint16_t zoomLimit) {
    // An existing table stays, and with it the limit it was made for.
    if (tableEntries_ == 0) {
        tableFactor_ = 0xFFFF;
        zoomLimit_ = zoomLimit;
        limitFrom_ = op.name;
        // Kept ready for a later SetZoom to quote; it applies only while tableEntries_ stays 0, as
        // it does for limit 1.
        noTable_ = std::string(op.name) + " was given zoom limit 1, which allows no zooming";
        if (zoomLimit != 1) {
            uint32_t p = uint32_t(zoomLimit) * uint32_t(card::kScreenWidth);
            // A product of 0 (limit 0) or one past 16 bits gets the largest table. Otherwise 8
            // entries are added and the sum is capped: a product of 2560 gives 2568 entries, and
            // 32760 or more gives 32768.
            if (p >= 65536u || p == 0) p = 32768;
            tableEntries_ = p + 8 < 32768 ? p + 8 : 32768;
        }
    }
    // The warning is armed again only when the buffer was really missing, so the next loss of it
    // is reported.
    if (!scratch_) scratchWarned_ = false;
    scratch_ = true;
}

void ScriptChecker::releaseBuffers() {
    tableEntries_ = 0;
    tableFactor_ = 0xFFFF;
    // This has to look at the old zoom, so it comes before the reset to 1.
    if (zoom_ != 1) zoomTextWarned_ = false;
    zoom_ = 1;
    if (scratch_) scratchWarned_ = false;
    scratch_ = false;
    everReleased_ = true;
    noTable_ = "the buffers were released (Close or ReleaseBuffers), and nothing made them again";
}

// As the driver's SetZoom decides; why a factor is refused goes to `why`.
bool ScriptChecker::setZoom(uint16_t factor, std::string* why) {
    // A refusal returns before anything is assigned, so the zoom and the table's factor stay as
    // they were.
    auto refuse = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    uint16_t before = zoom_;
    if (factor == 1) {
        // Zoom 1 needs no table, and the table keeps its factor for a later return to it.
        zoom_ = 1;
    } else if (factor == 0) {
        return refuse("a factor is 1 or more");
    } else if (tableEntries_ == 0) {
        return refuse(noTable_);
    } else if (factor == tableFactor_) {
        // The table already holds this factor, so its span need not be checked again.
        zoom_ = factor;
    } else if (ZoomTableSpan(factor) > tableEntries_) {
        return refuse("it is beyond the zoom limit " + number(zoomLimit_) + " that " + std::string(limitFrom_) +
                      " allowed");
    } else {
        tableFactor_ = factor;
        zoom_ = factor;
    }
    if (zoom_ != before) zoomTextWarned_ = false;
    return true;
}

// The role's step runs first and the general tests last, so those tests see the state after this
// call.
std::vector<std::string> ScriptChecker::check(const ScriptCall& call) {
    std::vector<std::string> warnings;
    const Operation& op = *call.operation;
    const size_t slot = size_t(op.slot);
    auto name = [&] { return std::string(op.name); };
    bool needsScratch = (flags_[slot] & kScratch) != 0;

    switch (role_[slot]) {
        case kOpen:
            allocateBuffers(op, word(call, 0));
            // An existing table survives Open, but the zoom still goes back to 1.
            if (zoom_ != 1) zoomTextWarned_ = false;
            zoom_ = 1;
            break;
        case kAllocate: allocateBuffers(op, word(call, 0)); break;
        case kRelease: releaseBuffers(); break;
        case kSetColor: {
            const uint16_t index = word(call, 0);
            // For example, 300 has low byte 44 and is ignored, while 258 has low byte 2 and
            // selects index 2.
            if (uint8_t(index) > 15)
                warnings.push_back("SetColor " + number(index) +
                                   " changes nothing: colour indices are 0 to 15 (the low byte counts)");
            else if (index > 15)
                warnings.push_back("SetColor " + number(index) + ": only the low byte counts, so this is index " +
                                   number(uint8_t(index)));
            break;
        }
        case kSetZoom: {
            std::string why;
            // The test itself moves the model to the new zoom when the factor is accepted.
            if (!setZoom(word(call, 0), &why))
                warnings.push_back("SetZoom " + number(word(call, 0)) + " is ignored: " + why);
            break;
        }
        case kSetClip:
            // Coordinates are signed: the word 65535 is -1. The final true records that a window
            // was set.
            clip_ = Window{int16_t(word(call, 0)), int16_t(word(call, 1)), int16_t(word(call, 2)),
                           int16_t(word(call, 3)), true};
            clipWarned_ = false;
            break;
        case kSaveState:
            // There is one saved state, so a second SaveState replaces the first.
            savedClip_ = clip_;
            savedZoom_ = zoom_;
            break;
        case kRestoreState:
            clip_ = savedClip_;
            clipWarned_ = false;
            // The saved zoom can be refused too, for instance when the buffers were released since
            // the save; the current zoom then stays, and no warning is given.
            setZoom(savedZoom_, nullptr);
            break;
        case kDotList: {
            const int16_t count = int16_t(word(call, 0));
            // A point takes 4 bytes and a partial one is dropped: 10 bytes hold 2 points, so count
            // 3 warns. A count of 0 or below is not checked.
            const size_t points = literalBytes(call, 1) / 4;
            if (count > 0 && size_t(count) > points)
                warnings.push_back("DrawDotList: count " + std::to_string(count) + " is more than the " +
                                   std::to_string(points) + (points == 1 ? " point" : " points") +
                                   " in the list; the driver reads past its end");
            break;
        }
        case kBitmap: {
            const uint16_t rows = word(call, 1), rowBytes = word(call, 2);
            const uint16_t lastColumn = word(call, 5), lastRow = word(call, 6);
            const bool turned = uint8_t(word(call, 7)) != 0;
            // Set before the early exit below, so a turned bitmap is still tested for the
            // ScratchBuffer when its sizes are not checked.
            needsScratch = turned;
            if (rowBytes == 0 || rowBytes > 255 || rows == 0) break;
            // A turned image is measured by its last row and column, with 8 columns to a byte:
            // lastRow 9 and lastColumn 16 need 10 * 3 = 30 bytes. Otherwise 10 rows of 4 bytes
            // need 40.
            const uint32_t need = turned ? (uint32_t(lastRow) + 1) * ((uint32_t(lastColumn) >> 3) + 1)
                                         : uint32_t(rows) * rowBytes;
            const size_t given = literalBytes(call, 0);
            if (need > given)
                warnings.push_back("DrawBitmap: " +
                                   (turned ? "lastRow " + number(lastRow) + " and lastColumn " + number(lastColumn)
                                           : "rows " + number(rows) + " and rowBytes " + number(rowBytes)) +
                                   " need " + std::to_string(need) + " bytes of image, the literal gives " +
                                   std::to_string(given) + "; the driver reads past its end");
            break;
        }
        case kWideLine:
            // The end points are turned into signed 16-bit distances, which is the form WideLineBy
            // already passes.
            needsScratch = wideLineNeedsScratch(int16_t(word(call, 2) - word(call, 0)),
                                                int16_t(word(call, 3) - word(call, 1)), word(call, 5));
            break;
        case kWideLineBy:
            needsScratch = wideLineNeedsScratch(int16_t(word(call, 0)), int16_t(word(call, 1)), word(call, 3));
            break;
        default: break;
    }

    // One flag covers both clip warnings, so after either one no more follow until SetClipWindow
    // or RestoreState.
    if ((flags_[slot] & kDraws) && !clipWarned_) {
        if (!clip_.set) {
            warnings.push_back(name() + " draws, but no clip window was set: the window is still the single point "
                                      "(0, 0) (SetClipWindow sets it)");
            clipWarned_ = true;
        } else if (clip_.x1 > clip_.x2 || clip_.y1 > clip_.y2) {
            // The bounds are inclusive, so equal corners are a window of one point and do not
            // count as empty.
            warnings.push_back(name() + " draws in an empty clip window (" + std::to_string(clip_.x1) + ", " +
                               std::to_string(clip_.y1) + ")-(" + std::to_string(clip_.x2) + ", " +
                               std::to_string(clip_.y2) + "): x1 is above x2 or y1 above y2");
            clipWarned_ = true;
        }
    }
    if ((flags_[slot] & kBitmapFont) && zoom_ != 1 && !zoomTextWarned_) {
        warnings.push_back(name() + " draws nothing at zoom " + number(zoom_) +
                           ": the bitmap font is drawn only at zoom 1 (the pen still moves)");
        zoomTextWarned_ = true;
    }
    // needsScratch comes from the table's flag or from this call's own arguments; the warning is
    // not repeated until the buffer is made or released.
    if (needsScratch && !scratch_ && !scratchWarned_) {
        warnings.push_back(name() + " needs the ScratchBuffer, and there is none " +
                           (everReleased_ ? "since the buffers were released" : "yet") +
                           " (Open or AllocateBuffers makes it)");
        scratchWarned_ = true;
    }
    return warnings;
}

}  // namespace ncr::host
