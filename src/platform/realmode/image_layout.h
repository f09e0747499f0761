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
/* Bytes of the driver's private stack, at the end of its data segment. */
#define NCR_IMAGE_STACK_BYTES 4096
/* Bytes kept free at the start of the data segment: offset 0 is a null pointer to the compiler. */
#define NCR_IMAGE_DATA_GUARD 16
