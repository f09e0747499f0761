/* The DOS host program: laid out like the driver image (code segment at
   offset 0, the data segment on the next paragraph, each addressed from
   offset 0 of its own segment) so that tools/mkmz writes its MZ header the
   same way, with --program for a program DOS starts. The start-up code is
   the first byte of the code segment, and the stack ends the data segment. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(doshost_start)

SECTIONS
{
    .text 0 : AT(0)
    {
        KEEP(*(.text.doshost_start))
        *(.text .text.*)
    }
    ncr_code_bytes = SIZEOF(.text);
    ncr_code_paragraphs = (ncr_code_bytes + 15) / 16;
    /* mkmz's self-check links a second time with --defsym=ncr_segment_shift=N. */
    PROVIDE(ncr_segment_shift = 0);
    ncr_code_segment = 0 + ncr_segment_shift;
    ncr_data_segment = ncr_code_paragraphs + ncr_segment_shift;

    .data 0 : AT(ncr_code_paragraphs * 16)
    {
        /* Offset 0 is a null pointer to the compiler: nothing lives there. */
        LONG(0) LONG(0) LONG(0) LONG(0)
        *(.rodata .rodata.*)
        *(.data .data.*)
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(16);
        KEEP(*(.doshost_stack))
    }

    .init_array : { *(.init_array .init_array.* .ctors .ctors.* .preinit_array) }
    .fini_array : { *(.fini_array .fini_array.* .dtors .dtors.*) }
    ASSERT(SIZEOF(.init_array) == 0, "a global needs a dynamic initialiser: make it constinit")
    ASSERT(SIZEOF(.fini_array) == 0, "a global needs a destructor")
    ASSERT(ncr_code_bytes <= 0x10000, "the code segment is larger than 64 KB")
    ASSERT(SIZEOF(.data) < 0x10000, "the data segment must end below 64 KB")
    ASSERT(doshost_stack_top == SIZEOF(.data), "the stack must end the data segment")

    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.got .got.plt .plt) }
}
