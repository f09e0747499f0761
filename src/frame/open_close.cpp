// Opening and closing the display, and the driver's two memory blocks: the
// ZoomTable and the 16 KB ScratchBuffer, both placed at the top of the
// largest free block so that the host's free memory below stays in one piece.
#include "frame/operations.h"
#include "raster/frame_buffer.h"
#include "state/driver_state.h"

namespace ncr {
namespace {

constexpr uint16_t kScratchParagraphs = 0x400;
constexpr uint16_t kZoomTableMaxEntries = 32768;
constexpr uint8_t kStatusNoZoomTable = 8;
constexpr uint8_t kDosNoMemory = 8;

constexpr uint16_t kModeControl = 0x3D8;
constexpr uint16_t kColorSelect = 0x3D9;
constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint16_t kCrtcData = 0x3D5;

constexpr uint8_t GraphicsCrtcTable[12] = {0x69, 0x50, 0x58, 0x0A, 0x6B, 0x00,
                                           0x64, 0x64, 0x00, 0x03, 0x00, 0x00};
constexpr uint8_t TextCrtcTable[13] = {0x69, 0x50, 0x58, 0x0A, 0x1A, 0x00, 0x19,
                                       0x19, 0x00, 0x0F, 0x0B, 0x0C, 0x00};

constexpr uint8_t kModeGraphicsOff = 0x43;
constexpr uint8_t kModeGraphicsOn = 0x4B;
constexpr uint8_t kModeTextOff = 0x01;
constexpr uint8_t kModeTextOn = 0x29;
constexpr uint8_t kMonochromeTextMode = 7;

// s paragraphs at the top of the largest free block: learn its size L from a
// request DOS cannot meet, take a filler of L - s - 2 below, the block above
// it, then give the filler back.
DosResult AllocateAtTop(uint16_t paragraphs) {
    DosResult probe = platform::dosAllocate(0xFF00);
    if (probe.ok) {
        // No conventional memory holds 0xFF00 paragraphs; do not trust a grant.
        platform::dosFree(probe.value);
        return DosResult{false, kDosNoMemory, 0};
    }
    uint16_t filler = uint16_t(probe.largest - paragraphs - 2);
    DosResult fill = platform::dosAllocate(filler);
    if (!fill.ok) return fill;
    DosResult block = platform::dosAllocate(paragraphs);
    platform::dosFree(fill.value);
    return block;
}

void ProgramCrtc(const uint8_t* values, int count) {
    for (int r = 0; r < count; ++r) {
        platform::portOut(kCrtcIndex, uint8_t(r));
        platform::portOut(kCrtcData, values[r]);
    }
}

void FillWindow(uint16_t segment, uint16_t words, uint16_t value) {
    platform::videoFill16(platform::videoBank(segment), value, words);
}

uint8_t AllocateScratch(FarPtr scratchSegmentOut, FarPtr status) {
    if (deviceInfo.scratchBuffer.segment == 0) {
        DosResult r = AllocateAtTop(kScratchParagraphs);
        if (!r.ok) {
            platform::farWrite8(status, uint8_t(r.value));
            return uint8_t(r.value);
        }
        deviceInfo.scratchBuffer.segment = r.value;
        deviceInfo.scratchUpperHalf.segment = r.value;
    }
    platform::farWrite16(scratchSegmentOut, deviceInfo.scratchBuffer.segment);
    platform::farWrite8(status, 0);
    return 0;
}

void FreeScratch() {
    if (deviceInfo.scratchBuffer.segment == 0) return;
    platform::dosFree(deviceInfo.scratchBuffer.segment);
    deviceInfo.scratchBuffer.segment = 0;
    deviceInfo.scratchUpperHalf.segment = 0;
}

// Returns the scratch step's status: 0, or the DOS error.
uint8_t SetGraphicsMode(FarPtr scratchSegmentOut, FarPtr status) {
    VideoState video = platform::biosGetVideoState();
    state.savedVideoMode = video.mode;
    state.savedVideoPage = video.page;
    platform::portOut(kModeControl, kModeGraphicsOff);
    ProgramCrtc(GraphicsCrtcTable, 12);
    FillWindow(BankSegmentTable[0], 16384, 0);
    FillWindow(BankSegmentTable[2], 16384, 0);
    uint8_t result = AllocateScratch(scratchSegmentOut, status);
    if (result == 0) {
        platform::farWrite8(status, 0);
        platform::portOut(kModeControl, kModeGraphicsOn);
        platform::portOut(kColorSelect, 0);
    }
    return result;
}

void RestoreTextMode() {
    platform::portOut(kModeControl, kModeGraphicsOff);
    if (state.savedVideoMode != kMonochromeTextMode) {
        FillWindow(BankSegmentTable[0], 2048, 0x0720);
        platform::portOut(kModeControl, kModeTextOff);
        ProgramCrtc(TextCrtcTable, 13);
        platform::portOut(kModeControl, kModeTextOn);
        platform::portOut(kColorSelect, 0);
    }
    platform::biosSetMode(state.savedVideoMode);
    platform::biosSelectPage(state.savedVideoPage);
    platform::biosSetCursor(state.savedVideoPage, 0, 0);
    FreeScratch();
}

}  // namespace

uint16_t AllocateBuffers(FarPtr scratchSegmentOut, uint16_t zoomLimit, FarPtr status) {
    if (state.zoomTableSegment == 0) {
        state.zoomTableFactor = 0xFFFF;
        if (zoomLimit != 1) {
            uint32_t p = uint32_t(zoomLimit) * uint32_t(deviceInfo.screenWidth);
            if (p >= 65536u || p == 0) p = 32768;
            DosResult r = AllocateAtTop(uint16_t(p / 8 + 1));
            if (!r.ok) {
                platform::farWrite8(status, kStatusNoZoomTable);
                return 0;
            }
            state.zoomTableSegment = r.value;
            uint32_t entries = p + 8 < kZoomTableMaxEntries ? p + 8 : kZoomTableMaxEntries;
            state.zoomTableEntries = uint16_t(entries);
            // Entry i = i: the table maps offsets one to one until SetZoom builds it.
            for (uint32_t i = 0; i < entries; ++i)
                platform::farWrite16(FarPtr{uint16_t(i * 2), r.value}, uint16_t(i));
        }
    }
    AllocateScratch(scratchSegmentOut, status);
    SetNormalMode();
    return 0;
}

void ReleaseBuffers() {
    if (state.zoomTableSegment != 0) {
        platform::dosFree(state.zoomTableSegment);
        state.zoomTableSegment = 0;
        state.zoomTableEntries = 0;
    }
    state.zoomTableFactor = 0xFFFF;
    // Without a table the mapping has nothing to look offsets up in: it maps
    // one to one, and SetZoom (and RestoreState through it) keeps it there.
    state.zoom = 1;
    FreeScratch();
}

uint16_t Open(FarPtr scratchSegmentOut, uint16_t zoomLimit, FarPtr status) {
    AllocateBuffers(scratchSegmentOut, zoomLimit, status);
    bool noZoomTable = zoomLimit != 1 && state.zoomTableSegment == 0;
    uint8_t scratch = 0;
    if (state.graphicsActive == 0xFF) {
        platform::farWrite8(status, 0);
    } else {
        state.graphicsActive = 0xFF;
        scratch = SetGraphicsMode(scratchSegmentOut, status);
    }
    // A missing ZoomTable is reported even when the scratch step succeeded.
    if (noZoomTable && scratch == 0) platform::farWrite8(status, kStatusNoZoomTable);
    state.zoom = 1;
    SetNormalMode();
    return 0;
}

void Close() {
    if (state.graphicsActive != 0) {
        state.graphicsActive = 0;
        RestoreTextMode();
    }
    ReleaseBuffers();
}

}  // namespace ncr
