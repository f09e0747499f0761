/* Fixed offsets of the real-mode driver image that the assembly, the C++
   entry code and the emulator backend agree on. Plain #defines: the file is
   read by the assembler too. */
#pragma once

/* LinkEntry's entry, where the header's jump lands. */
#define NCR_IMAGE_LINK_ENTRY 0x00DB
/* The interrupt-flag routines the binding calls: CLI or STI, then a 32-bit near return. */
#define NCR_IMAGE_CLI 0x00E4
#define NCR_IMAGE_STI 0x00E7
/* The shared entry path every slot's stub calls. */
#define NCR_IMAGE_ENTRY_PATH 0x00EA
/* Slot number of LinkEntry in the dispatcher (after the 52 table slots). */
#define NCR_IMAGE_LINK_SLOT 52
/* The driver's private stack, at the end of its data segment: room for the
   deepest call, which the tests hold under NCR_IMAGE_STACK_BYTES less the
   margin (tests/test_realmode.cpp; 392 bytes over all of them today), and
   the margin for what they
   cannot see: interrupt handlers that run on whatever stack is current (a
   few dozen bytes each, nested perhaps twice). The BIOS's own use of the
   stack in int 10h comes at the shallow start of Open and Close, with most
   of the stack free. */
#define NCR_IMAGE_STACK_BYTES 656
#define NCR_IMAGE_STACK_MARGIN 256
/* Bytes kept free at the start of the data segment: offset 0 is a null pointer to the compiler. */
#define NCR_IMAGE_DATA_GUARD 16
