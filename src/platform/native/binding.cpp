// The native binding's services, routed to the attached emulated PC.
#include "pc/machine.h"

namespace ncr::platform {

// Null until a machine is attached; the inline far and video accesses index from it directly, so
// attaching must come before the first of them.
constinit uint8_t* memory = nullptr;

namespace {
// Looked up on each call, so services follow whichever machine is attached at that moment; one
// must be.
pc::Machine& pc() { return *pc::Machine::attached(); }
}  // namespace

DosResult dosAllocate(uint16_t paragraphs) { return pc().allocate(paragraphs); }
// The DOS outcome is dropped here and in dosResize, so callers cannot tell a failed call from a
// successful one.
void dosFree(uint16_t segment) { pc().free(segment); }
void dosResize(uint16_t segment, uint16_t paragraphs) { pc().resize(segment, paragraphs); }
void dosPrint(FarPtr text) { pc().print(text.segment, text.offset); }

VideoState biosGetVideoState() { return pc().videoState(); }
// Bit 7 passes through: 0x84 sets mode 4 and keeps video memory.
void biosSetMode(uint8_t mode) { pc().setMode(mode); }
void biosSelectPage(uint8_t page) { pc().selectPage(page); }
void biosSetCursor(uint8_t page, uint8_t row, uint8_t column) { pc().setCursor(page, row, column); }

void portOut(uint16_t port, uint8_t value) { pc().out(port, value); }
void disableInterrupts() { pc().cli(); }
void enableInterrupts() { pc().sti(); }

uint16_t codeSegment() { return pc().regs.cs; }

namespace {
// Both stay 0 until setImageLayout runs, so it must come before the getters are used.
constinit uint16_t g_codeParagraphs = 0;
constinit uint16_t g_dataLastOffset = 0;
}  // namespace

uint16_t imageCodeParagraphs() { return g_codeParagraphs; }
uint16_t imageDataLastOffset() { return g_dataLastOffset; }
void setImageLayout(uint16_t codeParagraphs, uint16_t dataLastOffset) {
    g_codeParagraphs = codeParagraphs;
    g_dataLastOffset = dataLastOffset;
}

}  // namespace ncr::platform
