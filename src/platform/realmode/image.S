/* The real-mode driver image's fixed header and its shared entry path.

   Offset 0: a 3-byte near jump to LinkEntry, the card name's far pointer
   (its segment word is a load-time fix-up), the 80-byte banner, ten far
   returns, the OperationTable (the slot stubs' offsets, from entry.cpp),
   then LinkEntry's stub, the interrupt-flag routines and the entry path.

   The entry path runs between the 16-bit caller and the compiler's code,
   which wants SS = DS = ES, a 32-bit stack pointer and 4-byte call frames:
   it keeps every register of the caller, loads the driver's data segment,
   moves to the private stack, calls the dispatcher with the slot number and
   the far address of the arguments, and returns DX:AX. The slot's stub then
   removes the slot's argument bytes with its far return. */
#include "platform/realmode/image_layout.h"

        .code16
        .section .text.ncr_header, "ax", @progbits
        .globl ncr_image_start
ncr_image_start:
        .byte 0xE9                      /* JMP near, forced to 3 bytes */
        .word NCR_IMAGE_LINK_ENTRY - 3
        .word ncr_card_name             /* far pointer to the card name */
        .word ncr_data_segment
        .ascii "ncr640 display driver for 640x400 4-colour graphics, version 1.00            \r\n$"
        .if . - ncr_image_start != 0x57
        .error "the banner must end at 0x57"
        .endif
        lretw                           /* 0x57: the ten far-return stubs */
        .irp n, 2, 4, 6, 8, 10, 12, 14, 16, 18
        lretw $\n
        .endr
        .if . - ncr_image_start != 0x73
        .error "the OperationTable must start at 0x73"
        .endif
        .irp k, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25, \
                26,27,28,29,30,31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50,51
        .word ncr_slot_\k
        .endr

        .if . - ncr_image_start != NCR_IMAGE_LINK_ENTRY
        .error "LinkEntry must follow the OperationTable"
        .endif
        movw $NCR_IMAGE_LINK_SLOT, %ax  /* LinkEntry: removes its far pointer */
        callw ncr_entry_path
        lretw $4

        .if . - ncr_image_start != NCR_IMAGE_CLI
        .error "ncr_cli is misplaced"
        .endif
        .globl ncr_cli
ncr_cli:
        cli
        retl
        .globl ncr_sti
ncr_sti:
        sti
        retl

        .if . - ncr_image_start != NCR_IMAGE_ENTRY_PATH
        .error "the entry path is misplaced"
        .endif
        .globl ncr_entry_path
ncr_entry_path:                         /* AX = slot; near return, far return, arguments */
        pushl %ebp
        pushw %ds
        pushw %es
        pushw %fs
        pushw %gs
        pushl %ebx
        pushl %ecx
        pushl %esi
        pushl %edi
        movw %ss, %cx                   /* the caller's stack */
        movl %esp, %esi
        movw $ncr_data_segment, %bx     /* fixed up at load */
        movw %bx, %ds
        movw %bx, %es
        movw %bx, %ss                   /* no interrupt before the next instruction */
        movl $ncr_stack_top, %esp
        pushl %esi
        movzwl %cx, %ecx
        pushl %ecx
        cld
        movzwl %si, %edx                /* arguments: above 28 saved bytes, 2 + 4 return bytes */
        addl $34, %edx
        movzwl %ax, %eax
        pushl %edx
        pushl %ecx
        pushl %eax
        calll ncr_dispatch
        addl $12, %esp
        movl %eax, %edx                 /* DX:AX */
        shrl $16, %edx
        popl %ecx
        popl %esi
        movw %cx, %ss
        movl %esi, %esp
        popl %edi
        popl %esi
        popl %ecx
        popl %ebx
        popw %gs
        popw %fs
        popw %es
        popw %ds
        popl %ebp
        retw

        /* The private stack, placed last in the data segment by the linker script. */
        .section .ncr_stack, "aw", @nobits
        .balign 16
        .globl ncr_stack_bottom, ncr_stack_top
ncr_stack_bottom:
        .skip NCR_IMAGE_STACK_BYTES
ncr_stack_top:

        .section .note.GNU-stack, "", @progbits
