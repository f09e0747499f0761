/* The DOS host program's processor-level parts: the start-up code DOS
   enters, the far call into the driver with the register snapshot the
   convention check reads, the handler that turns an invalid opcode inside
   a call into a failed call, and the small routines of the self-test.

   The C++ side is compiled with -m16: 32-bit near calls (CALLL/RETL),
   arguments in 4-byte stack slots, SS = DS = ES. Everything that must
   survive a driver that breaks DS, SS or SP lives in the code segment and
   is reached with a CS: override. */

#include "far_call.h"

        .code16

/* ---- Start-up ----------------------------------------------------------- */

        .section .text.doshost_start, "ax", @progbits
        .globl doshost_start
doshost_start:
        /* DOS enters with DS = ES = our PSP and SS:SP at the end of our data
           segment (from the MZ header). The compiler's code also addresses
           with ESP, so its upper half must be zero. */
        movw %es, %dx                   /* the PSP */
        movw $ncr_data_segment, %ax     /* fixed up at load */
        movw %ax, %ss                   /* no interrupt before the next instruction */
        movl $doshost_stack_top, %esp
        movw %ax, %ds
        movw %ax, %es
        cld
        movzwl %dx, %edx
        pushl %edx
        call hook_invalid_opcode
        calll doshost_main              /* int doshost_main(uint32_t psp) */
        pushl %eax
        calll doshost_exit              /* does not return */

        .text

/* void doshost_exit(uint32_t code): gives interrupt 6 back and ends the
   program with `code` as its exit status. DOS closes our files and frees
   our memory blocks, also those the driver allocated while it ran. */
        .globl doshost_exit
doshost_exit:
        movl 4(%esp), %ebx
        call unhook_invalid_opcode
        movb %bl, %al
        movb $0x4C, %ah
        int $0x21

/* Interrupt 6 (invalid opcode) is ours while the program runs: a driver
   built for a newer processor than the machine has stops there. */
hook_invalid_opcode:
        movw $0x3506, %ax               /* get vector: ES:BX */
        int $0x21
        movw %bx, %cs:old_int6
        movw %es, %cs:old_int6 + 2
        pushw %ds
        pushw %cs
        popw %ds
        movw $doshost_invalid_opcode, %dx
        movw $0x2506, %ax               /* set vector: DS:DX */
        int $0x21
        popw %ds
        pushw %ds
        popw %es
        ret

unhook_invalid_opcode:
        pushw %ds
        ldsw %cs:old_int6, %dx
        movw $0x2506, %ax
        int $0x21
        popw %ds
        ret

/* ---- The far call ------------------------------------------------------- */

/* void doshost_far_call(uint32_t target, const uint16_t* words,
                         uint32_t count, FarCallRegisters* out)

   Pushes the `count` words in order (the first at the highest address),
   loads BX, CX, SI, DI and BP with marker values, clears DF and far-calls
   target (offset in the low word, segment in the high word). What the
   routine leaves in the registers is copied to *out, with the SP, SS and
   DS it was called with (SP before the arguments were pushed: the routine
   removes them); then our own stack and segments are restored, whatever
   the routine did to them. */
        .globl doshost_far_call
doshost_far_call:
        pushl %ebp
        movl %esp, %ebp
        pushl %ebx
        pushl %esi
        pushl %edi
        movl 8(%ebp), %eax
        movl %eax, %cs:call_target
        movl 20(%ebp), %eax
        movl %eax, %cs:call_out
        movl %esp, %cs:call_esp
        movw %sp, %cs:snap_sp0
        movw %ss, %cs:snap_ss0
        movw %ds, %cs:snap_ds0
        movw $0, %cs:snap_fault
        movl 12(%ebp), %esi
        movl 16(%ebp), %ecx
        testl %ecx, %ecx
        jz 2f
1:      pushw (%esi)
        addl $2, %esi
        decl %ecx
        jnz 1b
2:      movw $DOSHOST_MARK_BX, %bx
        movw $DOSHOST_MARK_CX, %cx
        movw $DOSHOST_MARK_SI, %si
        movw $DOSHOST_MARK_DI, %di
        movw $DOSHOST_MARK_BP, %bp
        cld
        movw $1, %cs:call_active
        lcallw *%cs:call_target
        movw %sp, %cs:snap_sp
        movw %ss, %cs:snap_ss
        movw %ds, %cs:snap_ds
        movw %es, %cs:snap_es
        movw %ax, %cs:snap_ax
        movw %bx, %cs:snap_bx
        movw %cx, %cs:snap_cx
        movw %dx, %cs:snap_dx
        movw %si, %cs:snap_si
        movw %di, %cs:snap_di
        movw %bp, %cs:snap_bp
        /* Back on our own stack before anything is pushed: a routine that
           removed too many bytes leaves SP pointing at our saved registers.
           Neither move changes the flags. */
        movw %cs:snap_ss0, %ss
        movl %cs:call_esp, %esp
        pushfw
        popw %cs:snap_flags
call_resume:                            /* also where an invalid opcode comes back to */
        movw %cs:snap_ss0, %ss
        movl %cs:call_esp, %esp
        movw %cs:snap_ds0, %ds
        pushw %ds
        popw %es
        cld
        movw $0, %cs:call_active
        movl %cs:call_out, %edi
        xorl %ecx, %ecx
3:      movw %cs:snapshot(,%ecx,2), %ax
        movw %ax, (%edi,%ecx,2)
        incl %ecx
        cmpl $SNAP_WORDS, %ecx
        jb 3b
        popl %edi
        popl %esi
        popl %ebx
        popl %ebp
        retl

/* Interrupt 6 inside a driver call: the call ends there, with the place of
   the instruction in the snapshot. Anywhere else it goes to the handler we
   found, as if we were not here. */
doshost_invalid_opcode:
        cmpw $0, %cs:call_active
        je 1f
        popw %cs:snap_fault_ip
        popw %cs:snap_fault_cs
        movw $1, %cs:snap_fault
        sti
        jmp call_resume
1:      ljmpw *%cs:old_int6

/* The snapshot, in the order of FarCallRegisters (far_call.h). */
        .balign 2
snapshot:
snap_ax:        .word 0
snap_bx:        .word 0
snap_cx:        .word 0
snap_dx:        .word 0
snap_si:        .word 0
snap_di:        .word 0
snap_bp:        .word 0
snap_sp:        .word 0
snap_ds:        .word 0
snap_es:        .word 0
snap_ss:        .word 0
snap_flags:     .word 0
snap_sp0:       .word 0
snap_ss0:       .word 0
snap_ds0:       .word 0
snap_fault:     .word 0
snap_fault_ip:  .word 0
snap_fault_cs:  .word 0
        .set SNAP_WORDS, (. - snapshot) / 2

call_target:    .long 0
call_out:       .long 0
call_esp:       .long 0
call_active:    .word 0
old_int6:       .long 0

/* ---- Routines for the self-test (DOSHOST /T) ---------------------------- */

/* One routine that keeps the convention (it changes only AX, DX, ES and
   the flags the convention gives away), then one for each way of breaking
   it; the self-test checks that each break is seen. All are called with
   no arguments. */
        .globl doshost_keeps_all, doshost_breaks_bx, doshost_breaks_cx
        .globl doshost_breaks_si, doshost_breaks_di, doshost_breaks_bp
        .globl doshost_breaks_ds, doshost_breaks_ss, doshost_breaks_sp
        .globl doshost_breaks_df, doshost_needs_486
doshost_keeps_all:
        movw $0x1111, %ax
        movw $0x2222, %dx
        movw %dx, %es
        stc
        lretw
doshost_breaks_bx:
        movw $0x1234, %bx
        lretw
doshost_breaks_cx:
        incw %cx
        lretw
doshost_breaks_si:
        xorw %si, %si
        lretw
doshost_breaks_di:
        decw %di
        lretw
doshost_breaks_bp:
        movw %sp, %bp
        lretw
doshost_breaks_ds:
        pushw %cs
        popw %ds
        lretw
doshost_breaks_ss:                      /* same stack, other SS:SP: the far return still works */
        movw %ss, %ax
        incw %ax
        movw %ax, %ss
        subw $16, %sp
        lretw
doshost_breaks_sp:                      /* removes two bytes of arguments it was not given */
        lretw $2
doshost_breaks_df:
        std
        lretw
doshost_needs_486:                      /* BSWAP: 80486 and later */
        bswapl %eax
        lretw

/* ---- The stack, last in the data segment -------------------------------- */

        .section .doshost_stack, "aw", @nobits
        .balign 16
        .globl doshost_stack_top
        .skip 8192
doshost_stack_top:

        .section .note.GNU-stack, "", @progbits
