/* The real-mode driver image's fixed header and its shared entry path.

   Offset 0: a 3-byte near jump to LinkEntry, the card name's far pointer
   (its segment word is a load-time fix-up), the 80-byte banner, ten far
   returns, the OperationTable (the slot stubs' offsets, from entry.cpp),
   then LinkEntry (a jump to its stub), the interrupt-flag routines and the
   entry path.

   The entry path runs between the 16-bit caller and the compiler's code,
   which wants SS = DS = ES, a 32-bit stack pointer and 4-byte call frames:
   it keeps the registers the calling convention names (the compiler's code
   keeps EBX, ESI, EDI and EBP, so only the rest is saved), copies the
   argument words into the driver's data, moves to the private stack, calls
   the slot's tail and returns what it leaves in AX or DX:AX. The slot's
   stub then removes the slot's argument bytes with its far return. */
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
        .byte 0xE9                      /* LinkEntry: JMP near to its stub, which removes its far pointer */
        .word ncr_slot_52 - (. + 2)
        .fill NCR_IMAGE_CLI - (. - ncr_image_start), 1, 0xCC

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
        /* On the stack a near return into the slot's stub, the far return
           and the arguments. The stub's RETF n is where the near return
           points, its tail right after it. The compiler's code keeps EBX,
           ESI, EDI and EBP itself; CX, SI, DI and DS are saved here, SS:ESP
           in the data segment (no operation is reentrant). ES is left on
           the driver's data: the caller may not rely on it. */
        .globl ncr_entry_path
ncr_entry_path:
        pushw %ds
        pushl %ecx
        pushl %esi
        pushl %edi
        movw %sp, %si
        movw %ss:14(%si), %si           /* the stub's RETF n */
        movw %cs:1(%si), %cx
        shrw $1, %cx                    /* the argument words */
        leaw 3(%si), %dx                /* the tail */
        movw $ncr_data_segment, %ax     /* fixed up at load */
        movw %ax, %es
        movw %ss, %si
        movw %si, %ds
        leaw 20(%esp), %si              /* above 14 saved bytes, 2 + 4 return bytes */
        movw $ncr_arguments, %di
        cld
        rep movsw                       /* the argument words, last pushed first */
        movw %ax, %ds
        movl %esp, ncr_caller_stack
        movw %ss, ncr_caller_stack + 4
        movw %ax, %ss                   /* no interrupt before the next instruction */
        movl $ncr_stack_top, %esp
        movzwl %dx, %edx
        calll *%edx                     /* the slot's tail */
        .globl ncr_entry_return
ncr_entry_return:                       /* the result in AX, or DX:AX */
        lssl ncr_caller_stack, %esp
        popl %edi
        popl %esi
        popl %ecx
        popw %ds
        retw

        .section .bss.ncr_entry, "aw", @nobits
        .balign 4
ncr_caller_stack:                       /* ESP, then SS */
        .skip 6
        .balign 2
        .globl ncr_arguments
ncr_arguments:
        .skip 18

        /* The private stack, placed last in the data segment by the linker script. */
        .section .ncr_stack, "aw", @nobits
        .balign 4
        .globl ncr_stack_bottom, ncr_stack_top
ncr_stack_bottom:
        .skip NCR_IMAGE_STACK_BYTES
ncr_stack_top:

        .section .note.GNU-stack, "", @progbits
