/* The real-mode driver image: the code segment at image offset 0, the data
   segment (constants, variables, then the private stack) on the next
   paragraph, both addressed from offset 0 of their own segment. The two
   segment symbols are what the loader fixes up; tools/mkmz finds their uses
   in the relocations the link keeps (--emit-relocs). */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(ncr_image_start)

SECTIONS
{
    .text 0 : AT(0)
    {
        KEEP(*(.text.ncr_header))
        KEEP(*(.text.ncr_stubs))
        *(.text .text.*)
    }
    ncr_code_bytes = SIZEOF(.text);
    ncr_code_paragraphs = (ncr_code_bytes + 15) / 16;
    /* A self-check links a second time with --defsym=ncr_segment_shift=N. */
    PROVIDE(ncr_segment_shift = 0);
    ncr_code_segment = 0 + ncr_segment_shift;
    ncr_data_segment = ncr_code_paragraphs + ncr_segment_shift;

    .data 0 : AT(ncr_code_paragraphs * 16)
    {
        /* Offset 0 is a null pointer to the compiler: nothing lives there. */
        LONG(0x3672636E) LONG(0x64203034) LONG(0x00617461) LONG(0x00000000)  /* "ncr640 data" */
        *(.rodata .rodata.*)
        *(.data .data.*)
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(4);
        /* Last: the driver's private stack (image.S), zeros in the file. */
        KEEP(*(.ncr_stack))
    }
    ncr_data_last = SIZEOF(.data) - 1;
    ncr_card_name = _ZN3ncr10driverDataE + ncr_card_name_offset;

    /* Static constructors and destructors would need a runtime: refuse them. */
    .init_array : { *(.init_array .init_array.* .ctors .ctors.* .preinit_array) }
    .fini_array : { *(.fini_array .fini_array.* .dtors .dtors.*) }
    ASSERT(SIZEOF(.init_array) == 0, "a global needs a dynamic initialiser: make it constinit")
    ASSERT(SIZEOF(.fini_array) == 0, "a global needs a destructor")
    ASSERT(ncr_code_bytes <= 0x10000, "the code segment is larger than 64 KB")
    ASSERT(SIZEOF(.data) <= 0x10000, "the data segment is larger than 64 KB")
    ASSERT(ncr_stack_top == SIZEOF(.data), "the private stack must end the data segment")

    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.got .got.plt .plt) }
}
