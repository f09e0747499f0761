// The native binding's services, routed to the attached emulated PC.
#include "platform/native/machine.h"
#include "host/native_image.h"

namespace ncr::platform {

constinit uint8_t* memory = nullptr;

namespace {
pc::Machine& pc() { return *pc::Machine::attached(); }
}  // namespace

DosResult dosAllocate(uint16_t paragraphs) { return pc().allocate(paragraphs); }
void dosFree(uint16_t segment) { pc().free(segment); }
void dosResize(uint16_t segment, uint16_t paragraphs) { pc().resize(segment, paragraphs); }
void dosPrint(FarPtr text) { pc().print(text.segment, text.offset); }

VideoState biosGetVideoState() { return pc().videoState(); }
void biosSetMode(uint8_t mode) { pc().setMode(mode); }
void biosSelectPage(uint8_t page) { pc().selectPage(page); }
void biosSetCursor(uint8_t page, uint8_t row, uint8_t column) { pc().setCursor(page, row, column); }

void portOut(uint16_t port, uint8_t value) { pc().out(port, value); }
void disableInterrupts() { pc().cli(); }
void enableInterrupts() { pc().sti(); }

uint16_t codeSegment() { return pc().regs.cs; }

uint16_t imageCodeParagraphs() {
    static const uint16_t paragraphs = host::nativeImageLayout().codeParagraphs;
    return paragraphs;
}
uint16_t imageDataLastOffset() {
    static const uint16_t last = uint16_t(host::nativeImageLayout().dataBytes - 1);
    return last;
}

}  // namespace ncr::platform
