/* The image's video loops, written for the 386 in real mode: runs of bytes
   combined with a value, and one-pixel lines stepped with a compact
   Bresenham loop. binding.h declares them; the compiler calls them with
   32-bit near calls, arguments in EAX, EDX, ECX and then on the stack
   (-mregparm=3), which the callee removes (-mrtd), and expects EBX, ESI,
   EDI, EBP, DS and ES back.

   Only 386 instructions: no BSWAP, no CMOVcc, nothing of the 486 on. */

        .code16
        .text

/* A row routine's four blocks, one per bank (GS = B800 holds banks 0 and
   1, FS = A800 banks 2 and 3, the second of each at offset 4000h), entered
   at the first row's bank; after bank 3 the next group is 160 bytes on. */
.macro BANK_BLOCKS prefix, row
\prefix\()_0:
        \row %gs:(%di)
\prefix\()_1:
        \row %gs:0x4000(%di)
\prefix\()_2:
        \row %fs:(%di)
\prefix\()_3:
        \row %fs:0x4000(%di)
        addw $160, %di
        jmp \prefix\()_0
.endm

/* ---- Runs ----------------------------------------------------------------

   The cores: SI bytes from GS:DI combined with EAX (four copies of the
   value), eight double words a turn, then double words, then bytes; a
   store goes through ES = GS with string stores. DI ends past the bytes;
   CX is lost. Near calls. */

.macro CORE name, op
\name:
        movw %si, %cx
        shrw $5, %cx
        jcxz 2f
1:      \op\()l %eax, %gs:(%di)
        \op\()l %eax, %gs:4(%di)
        \op\()l %eax, %gs:8(%di)
        \op\()l %eax, %gs:12(%di)
        \op\()l %eax, %gs:16(%di)
        \op\()l %eax, %gs:20(%di)
        \op\()l %eax, %gs:24(%di)
        \op\()l %eax, %gs:28(%di)
        addw $32, %di
        loop 1b
2:      movw %si, %cx
        andw $31, %cx
        shrw $2, %cx
        jcxz 4f
3:      \op\()l %eax, %gs:(%di)
        addw $4, %di
        loop 3b
4:      movw %si, %cx
        andw $3, %cx
        jcxz 6f
5:      \op\()b %al, %gs:(%di)
        incw %di
        loop 5b
6:      retw
.endm

        CORE ncr_core_or, or
        CORE ncr_core_xor, xor
ncr_core_store:
        movw %gs, %cx
        movw %cx, %es
        movw %si, %cx
        shrw $2, %cx
        rep stosl %eax, %es:(%di)
        movw %si, %cx
        andw $3, %cx
        rep stosb %al, %es:(%di)
        retw

/* In a section of its own: the image's raster code takes rows, not runs,
   and the link drops what no one calls. */
        .section .text.ncr_video_run, "ax", @progbits

/* void ncr_video_run(segment, offset, value | kind << 8, count): `count`
   bytes from segment:offset stored (kind 0), XORed (1) or ORed (2) with
   the value. The offsets stay inside the segment. */
        .globl ncr_video_run
ncr_video_run:
        pushl %esi
        pushl %edi
        pushw %es
        movw %ax, %gs
        movw %dx, %di
        movw 14(%esp), %si              /* count */
        movzbl %cl, %eax
        imull $0x01010101, %eax, %eax
        movzbw %ch, %bx
        addw %bx, %bx
        callw *ncr_cores(%bx)
        popw %es
        popl %edi
        popl %esi
        retl $4                         /* the count: the callee removes its stack arguments */
        .section .rodata.ncr_cores, "a", @progbits
        .balign 2
ncr_cores:                              /* by kind: store, XOR, OR */
        .word ncr_core_store, ncr_core_xor, ncr_core_or
        .text

/* ---- Rows ----------------------------------------------------------------

   void ncr_video_rows(x1 | x2 << 16, y | rows << 16, pattern | kind << 8):
   pixels x1 to x2 (x1 <= x2) of `rows` rows from row y down, all on the
   screen, cleared (kind 0: ANDed with a pattern of 0), XORed (1) or ORed
   (2) with the pattern: the masked byte before the whole bytes where the
   row starts inside a byte, the whole bytes, and the masked byte after
   them (the one byte, where the row starts and ends in it). A masked byte
   keeps its other pixels when cleared. Rows of the screen's whole width
   are four runs, one per bank: a bank's rows lie back to back. Each row's
   segment comes from the driver's BankSegmentTable. */

/* In the loop: DI = the row's first whole byte, BX = twice its bank,
   SI = whole bytes, BP = rows left and bit 16 of EBP set for a byte
   before them, DL and DH = the values of the bytes before and after,
   EAX = four copies of the pattern; GS = the row's bank segment. */
.macro ROWS name, op, core
\name:
1:      movw _ZN3ncr4card13kBankSegmentsE(%bx), %gs
        testl $0x10000, %ebp
        jz 2f
        \op\()b %dl, %gs:-1(%di)
2:      callw \core
        \op\()b %dh, %gs:(%di)
        subw %si, %di
        addw $2, %bx
        andw $6, %bx
        jnz 3f
        addw $160, %di
3:      decw %bp
        jnz 1b
        jmp ncr_rows_done
.endm

        .globl ncr_video_rows
ncr_video_rows:
        pushl %ebp
        pushl %ebx
        pushl %esi
        pushl %edi
        pushw %es
        movl %ecx, %esi                 /* kind, pattern */
        movw %dx, %bx
        andw $3, %bx
        addw %bx, %bx                   /* twice the first row's bank */
        movw %dx, %di
        shrw $2, %di
        imulw $160, %di, %di            /* the first row's offset in it */
        shrl $16, %edx
        movzwl %dx, %ebp                /* rows */
        cmpl $639 << 16, %eax
        je ncr_rows_whole
        movl %eax, %edx
        shrl $16, %edx                  /* x2 */
        movb %dl, %cl
        andb $3, %cl
        addb %cl, %cl
        shrw $2, %dx                    /* DL = x2's byte */
        movb $0x3F, %dh
        shrb %cl, %dh
        notb %dh                        /* DH = its pixels up to x2 */
        movb %al, %cl
        andb $3, %cl
        addb %cl, %cl
        movb $0xFF, %ch
        shrb %cl, %ch                   /* CH = the pixels of x1's byte from x1 on */
        shrw $2, %ax                    /* AL = x1's byte */
        cmpb %al, %dl
        jne 1f
        andb %ch, %dh                   /* one byte */
        jmp 2f
1:      cmpb $0xFF, %ch
        je 2f
        orl $0x10000, %ebp              /* x1 inside its byte: a byte before */
        incw %ax
2:      addw %ax, %di                   /* the first whole byte */
        negb %al
        addb %dl, %al
        movzbw %al, %ax                 /* whole bytes */
        movb %ch, %dl
        xchgw %ax, %si                  /* SI = whole bytes, AL = pattern, AH = kind */
        cmpb $0, %ah
        jne 3f
        notb %dl                        /* cleared: the other pixels kept */
        notb %dh
        jmp 4f
3:      andb %al, %dl
        andb %al, %dh
4:      movb %ah, %cl
        movzbl %al, %eax
        imull $0x01010101, %eax, %eax
        cmpb $1, %cl
        jb ncr_rows_and
        je ncr_rows_xor
        ROWS ncr_rows_or, or, ncr_core_or
        ROWS ncr_rows_xor, xor, ncr_core_xor
        ROWS ncr_rows_and, and, ncr_core_store

/* The screen's whole width: for each of the first four rows, the rows of
   its bank from it on as one run, 160 bytes a row. */
ncr_rows_whole:
        movw %si, %ax                   /* AL = pattern, AH = kind */
        movzbw %ah, %cx
        xchgw %cx, %bx
        addw %bx, %bx
        movw ncr_cores(%bx), %dx    /* the kind's core */
        movw %cx, %bx
        movzbl %al, %eax
        imull $0x01010101, %eax, %eax
        pushw $4
1:      movw %bp, %si
        addw $3, %si
        shrw $2, %si
        imulw $160, %si, %si            /* the bank's rows from this one */
        movw _ZN3ncr4card13kBankSegmentsE(%bx), %gs
        pushw %di
        callw *%dx
        popw %di
        addw $2, %bx
        andw $6, %bx
        jnz 2f
        addw $160, %di
2:      decw %bp
        jz 3f
        decw (%esp)
        jnz 1b
3:      popw %cx
        jmp ncr_rows_done
ncr_rows_done:
        popw %es
        popl %edi
        popl %esi
        popl %ebx
        popl %ebp
        retl

/* ---- Glyph rows ----------------------------------------------------------

   void ncr_video_glyph(const uint8_t* glyph, x | y << 16, pattern | kind <<
   8 | bar << 16): the glyph's eight rows of two bytes each (four pixels a
   byte, in the frame buffer's order) from the driver's data, the first on
   row y and each next one a row higher, starting at pixel x, and with bar
   not 0 the bar above the cell, a row of all pixels ten rows up (nine when
   shifted); XORed (kind 1) or ORed (2) with the pattern, every byte off
   the screen left out. Shifted by s = x mod 4 pixels, a row covers three
   bytes: (b0 b1) << (8 - 2s) as 24 bits, highest byte first. */
        .section .rodata.ncr_glyph_bar, "a", @progbits
ncr_glyph_bar:
        .byte 0xFF, 0xFF
/* The unshifted loop steps down the banks by their index alone: below bank
   0 come banks 3, 2 and 1 with their segments 160 bytes (10 paragraphs)
   lower, so that the same offset reaches the row above (the segments of
   kBankSegments in card/layout.h). */
        .balign 2
        .word 0xBC00 - 10, 0xA800 - 10, 0xAC00 - 10
ncr_glyph_banks:
        .word 0xB800, 0xBC00, 0xA800, 0xAC00
        .text

/* In the loops: SI = the next row, DI = the row's first byte, BX = twice
   its bank, DL = DH = the pattern, CL = 8 - 2s; BP = rows left (unshifted:
   the BX it ends at), or (where clipped) the row's y, with the rows left times 16 and the three bytes
   that lie on the screen (bits 0 to 2) in CH. */
/* From BP = y and BX = the first byte's column: DI = the first byte's
   offset in its bank, BX = twice the bank. */
.macro GLYPH_ADDRESS
        movw %bp, %di
        sarw $2, %di
        imulw $160, %di, %di
        addw %bx, %di
        movw %bp, %bx
        andw $3, %bx
        addw %bx, %bx
.endm

/* A clipped glyph's byte in \reg, ORed or XORed (DH bit 0) into \at. */
.macro GLYPHPUT reg, at
        testb $1, %dh
        jnz 7f
        orb \reg, \at
        jmp 8f
7:      xorb \reg, \at
8:
.endm

.macro GLYPH name, op
\name\()_8:                           /* unshifted, eight rows: two a turn, */
1:      movw ncr_glyph_banks(%bx), %gs
        movw 8(%si), %ax                /* the one four rows higher in the same bank */
        andw %dx, %ax
        \op\()w %ax, %gs:-160(%di)
        lodsw
        andw %dx, %ax
        \op\()w %ax, %gs:(%di)
        subw $2, %bx
        cmpw %bp, %bx
        jne 1b
        retw
.endm

        .globl ncr_video_glyph
ncr_video_glyph:
        pushl %ebp
        pushl %ebx
        pushl %esi
        pushl %edi
        testl $0xFF0000, %ecx
        jnz 3f
        orl $8 << 16, %ecx              /* eight rows */
        callw ncr_glyph_rows
2:      popl %edi
        popl %esi
        popl %ebx
        popl %ebp
        retl
3:      pushl %edx
        pushl %ecx
        andl $0xFFFF, %ecx
        orl $8 << 16, %ecx
        callw ncr_glyph_rows
        popl %ecx
        popl %edx
        movl $10 << 16, %eax            /* the bar: ten rows up, nine when shifted */
        testb $3, %dl
        jz 1f
        movl $9 << 16, %eax
1:      subl %eax, %edx
        andl $0xFFFF, %ecx
        orl $1 << 16, %ecx
        movw $ncr_glyph_bar, %ax
        callw ncr_glyph_rows
        jmp 2b

/* The rows: AX = where they are, EDX and ECX as above, with their count in
   the high half of ECX. A near call. */
ncr_glyph_rows:
        movl %eax, %esi                 /* the rows */
        movl %edx, %ebp
        shrl $16, %ebp                  /* BP = y */
        movw %dx, %bx
        sarw $2, %bx                    /* BX = the first byte's column */
        andb $3, %dl
        addb %dl, %dl                   /* DL = 2s */
        movb %ch, %al                   /* AL = the kind */
        movb %cl, %ah                   /* AH = the pattern */
        shrl $16, %ecx                  /* CX = rows */
        /* All of it on the screen: bytes up to 157, rows y - count + 1 to y in 0 to 399. */
        cmpw $157, %bx
        ja ncr_glyph_clip
        cmpw $400, %bp
        jae ncr_glyph_clip
        movw %bp, %di
        subw %cx, %di
        cmpw $-1, %di
        jl ncr_glyph_clip
        GLYPH_ADDRESS
        movw %cx, %bp                   /* rows */
        movb $8, %cl
        subb %dl, %cl                   /* CL = 8 - 2s */
        movb %ah, %dl
        movb %ah, %dh                   /* the pattern, twice */
        cmpb $8, %cl
        jne 2f
        cmpw $8, %bp
        jne 2f                          /* the bar: as if shifted, its third byte empty */
        leaw -8(%bx), %bp               /* four turns, down the banks from this one */
        cmpb $1, %al
        je ncr_glyph_xor_8
        jmp ncr_glyph_or_8
2:      movb %al, %ch
        jmp ncr_glyph_s

/* Some of it off the screen: BP = y, and CH = rows times 16 plus the bytes
   that lie on the screen. */
ncr_glyph_clip:
        testw %bp, %bp
        js ncr_glyph_done               /* every row above the screen */
        movw %bp, %di
        subw %cx, %di
        cmpw $399, %di
        jge ncr_glyph_done              /* every row below it */
        shlb $4, %cl
        movb %cl, %ch
        cmpw $160, %bx
        jae 1f
        orb $1, %ch
1:      incw %bx
        cmpw $160, %bx
        jae 2f
        orb $2, %ch
2:      incw %bx
        cmpw $160, %bx
        jae 3f
        orb $4, %ch
3:      testb $7, %ch
        jz ncr_glyph_done
        subw $2, %bx
        GLYPH_ADDRESS
        movb $8, %cl
        subb %dl, %cl                   /* CL = 8 - 2s */
        movb %ah, %dl                   /* the pattern */
        movb %al, %dh                   /* the kind */
/* Clipped: byte by byte; DL = the pattern, DH = the kind. */
1:      movw _ZN3ncr4card13kBankSegmentsE(%bx), %gs
        lodsw
        cmpw $400, %bp
        jae 5f                          /* the row is off the screen */
        xchgb %al, %ah
        movzwl %ax, %eax
        shll %cl, %eax
        testb $2, %ch
        jz 2f
        andb %dl, %ah
        GLYPHPUT %ah, %gs:1(%di)
2:      testb $4, %ch
        jz 3f
        andb %dl, %al
        GLYPHPUT %al, %gs:2(%di)
3:      testb $1, %ch
        jz 5f
        shrl $16, %eax
        andb %dl, %al
        GLYPHPUT %al, %gs:(%di)
5:      subw $2, %bx
        jns 6f
        movw $6, %bx
        subw $160, %di
6:      decw %bp
        subb $16, %ch
        cmpb $16, %ch
        jae 1b

ncr_glyph_done:
        retw

        GLYPH ncr_glyph_or, or
        GLYPH ncr_glyph_xor, xor

/* Shifted: three bytes a row, ORed or XORed as CH bit 0 says. */
ncr_glyph_s:
1:      movw _ZN3ncr4card13kBankSegmentsE(%bx), %gs
        lodsw
        xchgb %al, %ah
        movzwl %ax, %eax
        shll %cl, %eax
        xchgb %al, %ah                  /* the second and third bytes, in memory order */
        andw %dx, %ax
        testb $1, %ch
        jnz 2f
        orw %ax, %gs:1(%di)
        shrl $16, %eax
        andb %dl, %al
        orb %al, %gs:(%di)
        jmp 3f
2:      xorw %ax, %gs:1(%di)
        shrl $16, %eax
        andb %dl, %al
        xorb %al, %gs:(%di)
3:      subw $2, %bx
        jns 4f
        movw $6, %bx
        subw $160, %di
4:      decw %bp
        jnz 1b
        jmp ncr_glyph_done



/* ---- Mono bitmaps ----------------------------------------------------------

   void ncr_video_mono(FarPtr source, x | y << 16, pattern | kind << 8 |
   width << 16, height, const uint8_t* nibbles): `height` rows of `width`
   bytes from source (one bit a pixel, bit 7 the leftmost), the first row
   on row y and each next one a row lower, starting at pixel x; every pixel
   that is on XORed (kind 1) or ORed (2) with the pattern, through
   `nibbles` (NibbleExpandTable: four bits to four pixels). Shifted by
   s = x mod 4, each source byte takes s bits of the one before it and a
   row ends in one byte more. Rows and bytes off the screen are left out,
   and bytes with no pixel on. */

/* The frame, below the saved registers: the row's y, its first byte, twice
   its bank, the rows left, the first byte's column, the width, the kind. */
        .set MONO_Y, 0
        .set MONO_BASE, 2
        .set MONO_BANK, 4
        .set MONO_ROWS, 6
        .set MONO_COLUMN, 8
        .set MONO_WIDTH, 10
        .set MONO_KIND, 11
        .set MONO_FRAME, 12

/* One byte in AL at DI, column BP, when it has a pixel on and lies on the
   screen; then on to the next. */
.macro MONOPUT
        andb %dl, %al
        jz 9f
        cmpw $160, %bp
        jae 9f
        testb $1, MONO_KIND(%esp)
        jnz 8f
        orb %al, %gs:(%di)
        jmp 9f
8:      xorb %al, %gs:(%di)
9:      incw %di
        incw %bp
.endm

/* In the loop: FS:SI = the next source byte, GS:DI = the byte it goes to,
   BP = that byte's column, BX = the nibble table, CL = s, CH = source bytes
   left in the row, DL = the pattern, DH = the source byte before. */
.macro MONO name
\name:
1:      movw MONO_Y(%esp), %ax
        cmpw $400, %ax
        jb 2f
        testw %ax, %ax
        jns ncr_mono_done               /* below the screen: the rest is too */
        movzbw MONO_WIDTH(%esp), %ax    /* above it: the row is passed over */
        addw %ax, %si
        jmp 5f
2:      movw MONO_BANK(%esp), %bx
        movw _ZN3ncr4card13kBankSegmentsE(%bx), %gs
        movw MONO_FRAME + 16 + 8(%esp), %bx
        movw MONO_BASE(%esp), %di
        movw MONO_COLUMN(%esp), %bp
        movb MONO_WIDTH(%esp), %ch
        xorb %dh, %dh
3:      lodsb %fs:(%si), %al
        movb %dh, %ah
        movb %al, %dh
        shrw %cl, %ax
        movb %al, %ah
        shrb $4, %al
        xlat
        MONOPUT
        movb %ah, %al
        andb $15, %al
        xlat
        MONOPUT
        decb %ch
        jnz 3b
        movb %dh, %ah                   /* the byte the shift leaves over */
        xorb %al, %al
        shrw %cl, %ax
        shrb $4, %al
        xlat
        MONOPUT
5:      incw MONO_Y(%esp)
        movw MONO_BANK(%esp), %bx
        addw $2, %bx
        andw $6, %bx
        movw %bx, MONO_BANK(%esp)
        jnz 6f
        addw $160, MONO_BASE(%esp)
6:      decw MONO_ROWS(%esp)
        jnz 1b
        jmp ncr_mono_done
.endm

        .globl ncr_video_mono
ncr_video_mono:
        pushl %ebp
        pushl %ebx
        pushl %esi
        pushl %edi
        subl $MONO_FRAME, %esp
        movw %ax, %si
        shrl $16, %eax
        movw %ax, %fs                   /* the source */
        movl %edx, %eax
        shrl $16, %eax                  /* y */
        movw %ax, MONO_Y(%esp)
        movw %ax, %bx
        andw $3, %bx
        addw %bx, %bx
        movw %bx, MONO_BANK(%esp)
        sarw $2, %ax
        imulw $160, %ax, %ax
        movw %dx, %bx
        sarw $2, %bx                    /* the first byte's column */
        movw %bx, MONO_COLUMN(%esp)
        addw %bx, %ax
        movw %ax, MONO_BASE(%esp)
        movw MONO_FRAME + 16 + 4(%esp), %ax
        movw %ax, MONO_ROWS(%esp)
        movl %ecx, %eax
        shrl $16, %eax
        movb %al, MONO_WIDTH(%esp)
        movb %ch, MONO_KIND(%esp)
        movb %dl, %al                   /* x */
        movb %cl, %dl                   /* the pattern */
        movb %al, %cl
        andb $3, %cl                    /* s */
        MONO ncr_mono_rows
ncr_mono_done:
        addl $MONO_FRAME, %esp
        popl %edi
        popl %esi
        popl %ebx
        popl %ebp
        retl $8

/* ---- Copies ----------------------------------------------------------------

   void ncr_video_copy(offset | bank << 16, FarPtr far, bytes | rows << 16,
   segment | restore << 16): `rows` rows of `bytes` bytes of the screen from
   segment:offset (the first row; bank is its bank, the next rows follow
   bank by bank down the screen) copied to far memory one after the other,
   or (restore) back from it. Double words, then bytes. The driver's data
   is SS's segment here, DS being one of the two ends. */

/* A row's bytes from DS:SI to ES:DI, then on to the next row: BX = twice
   its bank, DX = its offset, AX = its segment; BP = rows left, ZF set when
   none is. A near call. */
ncr_copy_row:
        movw %cx, %ax
        shrw $2, %cx
        rep movsl %ds:(%si), %es:(%di)
        movw %ax, %cx
        andw $3, %cx
        rep movsb %ds:(%si), %es:(%di)
        movw %ax, %cx
        addw $2, %bx
        andw $6, %bx
        jnz 1f
        addw $160, %dx
1:      movw %ss:_ZN3ncr4card13kBankSegmentsE(%bx), %ax
        decw %bp
        retw

        .globl ncr_video_copy
ncr_video_copy:
        pushl %ebp
        pushl %ebx
        pushl %esi
        pushl %edi
        pushw %ds
        pushw %es
        movl %eax, %ebx
        shrl $16, %ebx
        addw %bx, %bx                   /* twice the first row's bank */
        movl %ecx, %ebp
        shrl $16, %ebp                  /* rows */
        movw %dx, %si                   /* the far offset, in SI or DI */
        movw %dx, %di
        shrl $16, %edx                  /* the far segment */
        xchgw %ax, %dx                  /* DX = the row's offset, AX = far segment */
        testb $1, 26(%esp)
        jnz 3f
        movw %ax, %es                   /* screen to far memory */
        movw 24(%esp), %ax
2:      movw %ax, %ds
        movw %dx, %si
        callw ncr_copy_row
        jnz 2b
        jmp 5f
3:      movw %ax, %ds                   /* far memory to the screen */
        movw 24(%esp), %ax
4:      movw %ax, %es
        movw %dx, %di
        callw ncr_copy_row
        jnz 4b
5:      popw %es
        popw %ds
        popl %edi
        popl %esi
        popl %ebx
        popl %ebp
        retl $4

/* void ncr_video_read_rows(y | rows << 16, FarPtr to, zeroRows): `rows`
   screen rows from row y, each as 80 bytes of one bit a pixel (set where
   the pixel is not 0, the leftmost in bit 7), then zeroRows times 80
   zeros, to far memory. A word of two screen bytes becomes its byte of
   bits by folding each pixel's two bits and then the pixels together. */
        .globl ncr_video_read_rows
ncr_video_read_rows:
        pushl %ebp
        pushl %ebx
        pushl %esi
        pushl %edi
        pushw %es
        movl %eax, %ebp
        shrl $16, %ebp                  /* rows */
        movw %ax, %bx
        andw $3, %bx
        addw %bx, %bx
        movw %ax, %si
        shrw $2, %si
        imulw $160, %si, %si
        pushw %si                       /* the row's offset */
        movw %dx, %di
        shrl $16, %edx
        movw %dx, %es                   /* the far end */
        pushl %ecx                      /* the zero rows */
        testw %bp, %bp
        jz 4f
1:      movw _ZN3ncr4card13kBankSegmentsE(%bx), %gs
        movw 4(%esp), %si
        movw $80, %cx
2:      lodsw %gs:(%si), %ax
        xchgb %al, %ah                  /* the left byte high */
        movw %ax, %dx
        shrw $1, %dx
        orw %dx, %ax
        andw $0x5555, %ax               /* a bit per pixel, every other bit */
        movw %ax, %dx
        shrw $1, %dx
        orw %dx, %ax
        andw $0x3333, %ax
        movw %ax, %dx
        shrw $2, %dx
        orw %dx, %ax
        andw $0x0F0F, %ax               /* a nibble per byte */
        shlb $4, %ah
        orb %ah, %al
        stosb
        loop 2b
        addw $2, %bx
        andw $6, %bx
        jnz 3f
        addw $160, 4(%esp)
3:      decw %bp
        jnz 1b
4:      popl %ecx
        imulw $80, %cx, %cx
        xorb %al, %al
        rep stosb %al, %es:(%di)
        popw %si
        popw %es
        popl %edi
        popl %esi
        popl %ebx
        popl %ebp
        retl

/* ---- The arrow ---------------------------------------------------------------

   void ncr_video_cover(offset | bank << 16, segment | shift << 16 | rows <<
   24, uint8_t* saved, const uint8_t* ands, const uint8_t* ors): `rows`
   rows of the screen from segment:offset (the first row; bank is its bank,
   the next rows follow bank by bank down the screen), each byte saved to
   `saved` and replaced by (byte AND and-mask) OR or-mask. The masks are two
   bytes a row, one row after the other; shifted right by `shift` pixels
   (0 to 3) they cover three bytes, the AND bits they vacate set. With
   `ands` null, `shift` is the bytes a row and the saved bytes are put back.
   All three arrays are the driver's data. */

/* The frame: twice the row's bank (a double word), the shift, the rows. */
        .set COVER_BANK, 0
        .set COVER_SHIFT, 4
        .set COVER_ROWS, 5

/* To the next row: DI to its first byte and GS to its bank; ZF set when no
   row is left. A near call (the frame two bytes further up). */
ncr_cover_next:
        movl COVER_BANK + 2(%esp), %eax
        addw $2, %ax
        andw $6, %ax
        movl %eax, COVER_BANK + 2(%esp)
        jnz 1f
        addw $160, %di
1:      movw _ZN3ncr4card13kBankSegmentsE(%eax), %gs
        decb COVER_ROWS + 2(%esp)
        retw

/* One unshifted row of the arrow at \at; out when it was the last. */
.macro COVER_ROW at
        movw \at, %ax
        movw %ax, (%ebx,%esi)
        andw (%ebx), %ax
        orw (%ebx,%ebp), %ax
        movw %ax, \at
        addw $2, %bx
        decb %cl
        jz ncr_cover_done
.endm
        .section .rodata.ncr_cover_blocks, "a", @progbits
        .balign 2
ncr_cover_blocks:
        .word ncr_cover_0, ncr_cover_1, ncr_cover_2, ncr_cover_3
        .text

        .globl ncr_video_cover
ncr_video_cover:
        pushl %ebp
        pushl %ebx
        pushl %esi
        pushl %edi
        movw %dx, %gs                   /* the first row's segment */
        movzwl %ax, %edi                /* its first byte */
        shrl $16, %eax
        addw %ax, %ax
        movzwl %ax, %eax
        shrl $16, %edx
        pushw %dx                       /* the shift, the rows */
        pushl %eax                      /* twice the bank */
        movzwl %cx, %esi                /* the saved bytes */
        movzwl 26(%esp), %ebx           /* the and-masks */
        movzwl 30(%esp), %ebp
        subl %ebx, %ebp                 /* the or-masks, from the and-masks */
        testw %bx, %bx
        jz 4f
        cmpb $0, COVER_SHIFT(%esp)
        jne 2f
        /* Unshifted: two bytes a row, a block per bank, entered at the
           first row's bank; the saved bytes are found from the and-masks. */
        subl %ebx, %esi
        movb COVER_ROWS(%esp), %cl
        movw $0xB800, %ax
        movw %ax, %gs
        movw $0xA800, %ax
        movw %ax, %fs
        movl COVER_BANK(%esp), %eax
        jmpw *ncr_cover_blocks(%eax)
        BANK_BLOCKS ncr_cover, COVER_ROW
2:      movb COVER_SHIFT(%esp), %cl     /* shifted: three bytes */
        addb %cl, %cl
3:      movw (%ebx), %ax
        xchgb %al, %ah
        movzwl %ax, %eax
        shll $8, %eax
        orl $0xFF0000FF, %eax
        shrl %cl, %eax                  /* the and-masks, bits 23 to 0 */
        movw (%ebx,%ebp), %dx
        xchgb %dl, %dh
        movzwl %dx, %edx
        shll $8, %edx
        shrl %cl, %edx                  /* the or-masks */
        xchgb %al, %ah                  /* the second and third bytes, in memory order */
        xchgb %dl, %dh
        pushw %cx
        movw %gs:1(%di), %cx
        movw %cx, 1(%esi)
        andw %ax, %cx
        orw %dx, %cx
        movw %cx, %gs:1(%di)
        shrl $16, %eax
        shrl $16, %edx
        movb %gs:(%di), %cl
        movb %cl, (%esi)
        andb %al, %cl
        orb %dl, %cl
        movb %cl, %gs:(%di)
        popw %cx
        addw $3, %si
        addw $2, %bx
        callw ncr_cover_next
        jnz 3b
        jmp ncr_cover_done
4:      movzbw COVER_SHIFT(%esp), %cx   /* put back: two bytes a row, or three */
5:      movw (%esi), %ax
        movw %ax, %gs:(%di)
        cmpb $3, %cl
        jne 6f
        movb 2(%esi), %al
        movb %al, %gs:2(%di)
6:      addw %cx, %si
        callw ncr_cover_next
        jnz 5b
ncr_cover_done:
        addl $6, %esp
        popl %edi
        popl %esi
        popl %ebx
        popl %ebp
        retl $8

/* ---- Lines ---------------------------------------------------------------

   void ncr_video_line(x1 | y1 << 16, x2 | y2 << 16, pattern | loop << 8):
   the pixels of the one-step loop's line from (x1, y1) to (x2, y2) that lie
   on the screen, ORed or XORed (loop bit 0) with the pattern, dashed or
   not (loop bit 1). Both coordinates only move one way, so these pixels
   are one stretch: the line is stepped without drawing to the first of
   them (32-bit decisions: the ends may lie far off the screen) and the
   stretch counted, then drawn (lines with both ends on the screen skip the
   walk). Banks 0 and 1 are reached through GS = B800 (bank 1 at offset
   4000h), banks 2 and 3 through FS = A800, so that each of the four blocks
   of a loop addresses its own bank with a constant segment and
   displacement, and a step to the next row is a jump to the next block
   (and 160 bytes on from bank 3 to bank 0).

   In the loops: AL = the pixel's bits (its mask and the pattern), AH = its
   mask, DI = its byte, BH = the dash bits (a line is drawn where bit 0 is
   set, rotated every pixel), CX = pixels left, EBP = the decision less
   twice the minor length, ESI = twice the minor length, EDX = twice the
   major length (32 bits: a line may reach far off the screen).
   A pixel's mask and bits rotate by two bits as the line moves along its
   byte; the carry out of the mask moves DI to the next byte. A loop ends
   with RET, into ncr_line_done.

   Dashed lines, which have more time, and y-major ones, which have more
   with every pixel on a row of its own, take one loop for both ORing and
   XORing: the byte is ANDed with BL, then XORed with the bits. BL is the
   complement of the bits for OR (which clears them first) and all ones
   for XOR, and rotates with them. The y-major loops serve both directions:
   their step along the row is a call, to the right or to the left. */

/* The stretch of the line on the screen, on the stack while it is found. */
        .set LINE_X, 0                  /* its first pixel */
        .set LINE_Y, 2
        .set LINE_XMAJOR, 6             /* 1: x-major */
        .set LINE_BACK, 7               /* 1: the minor coordinate steps back */
        .set LINE_PHASE, 8              /* its place in the dash, then the dash bits */
        .set LINE_ENDON, 9              /* 1: the line's end is on the screen */
        .set LINE_DECISION, 12          /* the decision at the first pixel */
        .set LINE_MINOR, 16             /* twice the minor length */
        .set LINE_MAJOR, 20             /* twice the major length */
        .set LINE_STEP, 24              /* the minor coordinate's step, 1 or -1 */
        .set LINE_AEND, 28              /* the screen's end along the major coordinate */
        .set LINE_BEND, 32              /* and along the minor one */
        .set LINE_PATTERN, 36           /* the pattern, the loop */
        .set LINE_ALONG, 40             /* y-major: the step along the row */
        .set LINE_FRAME, 44

/* One step of the one-step loop: a on, b by the step where the decision
   EBP is above 0 (ECX and EDX: what the decision then gains). A near
   call, from the walk to a line's stretch on the screen. */
ncr_line_step:
        incl %esi
        testl %ebp, %ebp
        jle 1f
        addl LINE_STEP + 2(%esp), %edi
        addl %edx, %ebp
        retw
1:      addl %ecx, %ebp
        retw

/* One pixel in bank b, left out where the line is dashed and bit 0 is
   clear; `andxor`: ANDed with BL, then XORed. */
.macro DOT op, b, dashed
        .if \dashed
        rorb $1, %bh
        jnc 2f
        .endif
        .if \b == 0
        DOTAT \op, %gs:(%di)
        .elseif \b == 1
        DOTAT \op, %gs:0x4000(%di)
        .elseif \b == 2
        DOTAT \op, %fs:(%di)
        .else
        DOTAT \op, %fs:0x4000(%di)
        .endif
2:
.endm
.macro DOTAT op, at
        .ifc \op, andxor
        andb %bl, \at
        xorb %al, \at
        .else
        \op\()b %al, \at
        .endif
.endm

/* The next pixel to the right (or the left) in the row; BL rotates with
   the bits where it is ANDed. The carry out of the mask comes last. */
.macro ALONG left, op
        .if \left
        rolb $2, %al
        .ifc \op, andxor
        rolb $2, %bl
        .endif
        rolb $2, %ah
        sbbw $0, %di
        .else
        rorb $2, %al
        .ifc \op, andxor
        rorb $2, %bl
        .endif
        rorb $2, %ah
        adcw $0, %di
        .endif
.endm

/* To the row of bank `next`, `adjust` bytes on. */
.macro ROW next, adjust
        .if \adjust
        addw $\adjust, %di
        .endif
.endm

/* x-major: x moves right every pixel, y down or up when the decision says. */
.macro XBLOCK name, op, b, dashed, next, adjust
\name\()_\b:
        DOT \op, \b, \dashed
        ALONG 0, \op
        addl %esi, %ebp
        jg 1f
        loop \name\()_\b
        retw
1:      subl %edx, %ebp
        ROW \next, \adjust
        loop \name\()_\next
        retw
.endm

/* y-major: y moves down every pixel, x right or left when the decision says
   (one loop for both: the step along the row is called). */
.macro YBLOCK name, op, b, dashed, next, adjust
\name\()_\b:
        DOT \op, \b, \dashed
        addl %esi, %ebp
        jg 1f
        ROW \next, \adjust
        loop \name\()_\next
        retw
1:      subl %edx, %ebp
        callw *LINE_ALONG + 2(%esp)     /* x to the right or the left */
        ROW \next, \adjust
        loop \name\()_\next
        retw
.endm

/* The y-major loops' step along the row, by the line's direction (the
   frame holds which). */
ncr_along_right:
        ALONG 0, andxor
        retw
ncr_along_left:
        ALONG 1, andxor
ncr_along_none:
        retw

/* The four blocks of one loop, laid out 0, 1, 3, 2 so that every jump
   between them stays within a short jump. */
.macro XDOWN name, op, dashed
        XBLOCK \name, \op, 0, \dashed, 1, 0
        XBLOCK \name, \op, 1, \dashed, 2, 0
        XBLOCK \name, \op, 3, \dashed, 0, 160
        XBLOCK \name, \op, 2, \dashed, 3, 0
.endm
.macro XUP name, op, dashed
        XBLOCK \name, \op, 0, \dashed, 3, -160
        XBLOCK \name, \op, 1, \dashed, 0, 0
        XBLOCK \name, \op, 3, \dashed, 2, 0
        XBLOCK \name, \op, 2, \dashed, 1, 0
.endm
.macro YDOWN name, op, dashed
        YBLOCK \name, \op, 0, \dashed, 1, 0
        YBLOCK \name, \op, 1, \dashed, 2, 0
        YBLOCK \name, \op, 3, \dashed, 0, 160
        YBLOCK \name, \op, 2, \dashed, 3, 0
.endm

        .globl ncr_video_line
ncr_video_line:
        pushl %ebp
        pushl %ebx
        pushl %esi
        pushl %edi
        subl $LINE_FRAME, %esp
        movw %cx, LINE_PATTERN(%esp)
        movswl %ax, %esi
        sarl $16, %eax
        movl %eax, %edi                 /* ESI, EDI = x1, y1 */
        movswl %dx, %ebx
        sarl $16, %edx
        movl %edx, %ebp                 /* EBX, EBP = x2, y2 */
        movl %ebx, %eax
        subl %esi, %eax
        cdq
        xorl %edx, %eax
        subl %edx, %eax                 /* EAX = |x2 - x1| */
        movl %ebp, %ecx
        subl %edi, %ecx
        movl %ecx, %edx
        sarl $31, %edx
        xorl %edx, %ecx
        subl %edx, %ecx                 /* ECX = |y2 - y1| */
        cmpl $640, %esi
        jae ncr_line_walk
        cmpl $640, %ebx
        jae ncr_line_walk
        cmpl $400, %edi
        jae ncr_line_walk
        cmpl $400, %ebp
        jae ncr_line_walk
        /* Both ends on the screen: from the left end (x-major) or the upper end. */
        movb $1, LINE_XMAJOR(%esp)
        movb $0, LINE_BACK(%esp)
        cmpl %ecx, %eax
        jl 2f
        cmpl %ebx, %esi
        jle 1f
        xchgl %esi, %ebx
        xchgl %edi, %ebp
1:      cmpl %edi, %ebp
        jge 4f
        jmp 3f
2:      movb $0, LINE_XMAJOR(%esp)
        xchgl %eax, %ecx                /* EAX = the major length, ECX = the minor one */
        cmpl %ebp, %edi
        jle 1f
        xchgl %esi, %ebx
        xchgl %edi, %ebp
1:      cmpl %esi, %ebx
        jge 4f
3:      movb $1, LINE_BACK(%esp)
4:      addl %ecx, %ecx
        movl %ecx, LINE_MINOR(%esp)
        movl %ecx, %ebp
        subl %eax, %ebp                 /* the decision */
        movl %eax, %edx
        addl %edx, %edx
        movl %edx, LINE_MAJOR(%esp)
        incl %eax
        movl %eax, %ecx                 /* every pixel */
        xorb %al, %al
        jmp ncr_line_launch

/* An end off the screen: walked along the major coordinate a, the minor
   one b, from the lower end of a. */
ncr_line_walk:
        movb $1, LINE_XMAJOR(%esp)
        movl $640, LINE_AEND(%esp)
        movl $400, LINE_BEND(%esp)
        cmpl %ecx, %eax
        jge 1f
        movb $0, LINE_XMAJOR(%esp)      /* y-major: walked as if y were x */
        movl $400, LINE_AEND(%esp)
        movl $640, LINE_BEND(%esp)
        xchgl %esi, %edi
        xchgl %ebx, %ebp
1:      cmpl %ebx, %esi
        jle 2f
        xchgl %esi, %ebx                /* from the lower end */
        xchgl %edi, %ebp
2:      /* ESI, EDI = a, b; EBX, EBP = where they end */
        movb $0, LINE_ENDON(%esp)
        cmpl LINE_AEND(%esp), %ebx
        jae 3f
        cmpl LINE_BEND(%esp), %ebp
        jae 3f
        movb $1, LINE_ENDON(%esp)       /* the end is on the screen */
3:      movl %ebp, %ecx
        subl %edi, %ecx
        movl $1, LINE_STEP(%esp)
        movb $0, LINE_BACK(%esp)
        jns 4f
        negl %ecx
        movl $-1, LINE_STEP(%esp)
        movb $1, LINE_BACK(%esp)
4:      movl %ebx, %eax
        subl %esi, %eax                 /* the major length */
        addl %ecx, %ecx                 /* ECX = twice the minor length */
        movl %ecx, %ebp
        subl %eax, %ebp                 /* EBP = the decision */
        addl %eax, %eax
        movl %eax, LINE_MAJOR(%esp)
        movl %ecx, LINE_MINOR(%esp)
        movl %ecx, %edx
        subl %eax, %edx                 /* EDX = twice (minor - major) */
        xorl %eax, %eax                 /* EAX = the pixel's place on the line */
        /* Stepped without drawing to the first pixel on the screen. */
5:      cmpl LINE_AEND(%esp), %esi
        jae 6f
        cmpl LINE_BEND(%esp), %edi
        jb 7f
6:      cmpl %ebx, %esi
        je ncr_line_done                /* none is on the screen */
        callw ncr_line_step
        incl %eax
        jmp 5b
7:      movb %al, LINE_PHASE(%esp)
        movl %ebp, LINE_DECISION(%esp)
        movw %si, LINE_X(%esp)
        movw %di, LINE_Y(%esp)
        cmpb $0, LINE_ENDON(%esp)
        je 9f
        movl %ebx, %eax                 /* to the end */
        subl %esi, %eax
        incl %eax
        jmp 11f
9:      xorl %eax, %eax                 /* to the end, or to the last pixel on the screen */
10:     incl %eax
        cmpl %ebx, %esi
        je 11f
        callw ncr_line_step
        cmpl LINE_AEND(%esp), %esi
        jae 11f
        cmpl LINE_BEND(%esp), %edi
        jb 10b
11:     movl %eax, %ecx
        movw LINE_X(%esp), %si
        movw LINE_Y(%esp), %di
        cmpb $0, LINE_XMAJOR(%esp)
        jne 12f
        xchgw %si, %di
12:     movl LINE_DECISION(%esp), %ebp
        movb LINE_PHASE(%esp), %al

/* The stretch: SI, DI = its first pixel, CX = its pixels, EBP = the decision
   there, AL = its place in the dash; the lengths, the shape and the pattern
   in the frame. Into the loop with its registers. */
ncr_line_launch:
        movzbw %al, %bx
        andb $3, %bl
        movb ncr_line_dashes(%bx), %bl
        movb %bl, LINE_PHASE(%esp)      /* now the dash bits */
        subl LINE_MINOR(%esp), %ebp     /* the loops keep the decision less twice the minor length */
        movb LINE_BACK(%esp), %bl
        movw LINE_PATTERN(%esp), %dx    /* DL = the pattern, DH = the loop */
        movb %dh, %al
        cmpb $0, LINE_XMAJOR(%esp)
        je 3f
        cmpb $2, %al                    /* x-major: OR, XOR, dashed; going up 3 on */
        jb 2f
        movb $2, %al
2:      testb %bl, %bl
        jz 4f
        addb $3, %al
        jmp 4f
3:      shrb $1, %al                    /* y-major: solid, dashed */
        addb $6, %al
        movw $ncr_along_right, LINE_ALONG(%esp)
        testb %bl, %bl
        jz 4f
        movw $ncr_along_left, LINE_ALONG(%esp)
4:      shlb $2, %al
        movw %di, %bx
        andw $3, %bx
        orb %al, %bl                    /* the loop's entry: 4 loop + the bank */
        addw %bx, %bx
        movw $0xA800, %ax
        movw %ax, %fs
        movw $0xB800, %ax
        movw %ax, %gs
        pushw $ncr_line_done
        pushw ncr_line_entries(%bx)
        shrw $2, %di
        imulw $160, %di, %di
        movw %si, %ax
        shrw $2, %ax
        addw %ax, %di                   /* the first pixel's byte */
        movw %si, %bx
        andw $3, %bx
        movb _ZN3ncr14PixelMaskTableE(%bx), %ah     /* its mask */
        movb LINE_PHASE + 4(%esp), %bh  /* the dash from its place in it */
        movb %dl, %al
        andb %ah, %al                   /* its bits */
        movb %al, %bl
        notb %bl                        /* ANDed in, ORed: the bits cleared first */
        testb $1, %dh
        jz 3f
        movb $0xFF, %bl                 /* XORed: nothing cleared */
3:      movl LINE_MINOR + 4(%esp), %esi
        movl LINE_MAJOR + 4(%esp), %edx
        retw                            /* into the loop */
ncr_line_done:
        addl $LINE_FRAME, %esp
        popl %edi
        popl %esi
        popl %ebx
        popl %ebp
        retl

/* Two pixels on, two off, from each place in the dash: bit 0 first. */
        .section .rodata.ncr_line_dashes, "a", @progbits
ncr_line_dashes:
        .byte 0x33, 0x99, 0xCC, 0x66
        .text

/* Loop k entered at bank b: entry 4k + b. */
.macro ENTRIES name
        .word \name\()_0, \name\()_1, \name\()_2, \name\()_3
.endm
        .section .rodata.ncr_line_entries, "a", @progbits
        .balign 2
ncr_line_entries:
        ENTRIES xdo                     /* x-major going down: OR, XOR, dashed */
        ENTRIES xdx
        ENTRIES xdh
        ENTRIES xuo                     /* going up */
        ENTRIES xux
        ENTRIES xuh
        ENTRIES ys                      /* y-major: solid, dashed */
        ENTRIES yh

        .text
        XDOWN xdo, or, 0
        XDOWN xdx, xor, 0
        XDOWN xdh, andxor, 1
        XUP xuo, or, 0
        XUP xux, xor, 0
        XUP xuh, andxor, 1
        YDOWN ys, andxor, 0
        YDOWN yh, andxor, 1

/* ---- Circles -------------------------------------------------------------

   bool ncr_video_circle(int16_t* state, const uint8_t* color, r | filled <<
   16, mx, my): where the box of the circle of radius r (r >= 1) around the
   pen, its halves moved out by mx and my (>= 0; both 0 when filled), lies
   inside the clip window and, mapped at zoom 1, on the screen, with no
   16-bit sum on the way wrapping, draws it and gives 1; otherwise it draws
   nothing and gives 0. The words state[0] to state[7] are the pen, the
   window (x1, y1, x2, y2) and the origin; color[0] is the pattern,
   color[1] 1 to XOR, 0 to OR.

   Both step the geometry's midpoint rule: a = 0, b = r, e = 1 - r, ix = 1,
   iy = 1 - 2r; each step adds 2 to ix, then 2 to iy and ix to e where
   e < 0, otherwise 4 to iy, iy to e and -1 to b; and 1 to a; drawing
   before each step while a < b, and once more where a reaches b.

   An outline combines each step's eight points one by one, so that a point
   two of them name is combined twice: rows y + my + b and y - my - b hold
   x +- (a + mx), rows y + my + a and y - my - a hold x +- (b + mx). A
   filled circle combines the row pair s = b, t = a, then where e >= 0 the
   pair s = a, t = b (the last time only the first): pixels x - s to x + s
   of row y + t, then of row y - t (the same row twice where t is 0); it
   leaves the pen at host (x + s, y - t) of the last pair. */

        .set CI_X, -2                   /* the centre, mapped: x */
        .set CI_YP, -4                  /* y + my */
        .set CI_YM, -6                  /* y - my */
        .set CI_MX, -8
        .set CI_E, -10                  /* the midpoint rule's e, ix and iy */
        .set CI_IX, -12
        .set CI_IY, -14
        .set CI_STEP, -16               /* what a step draws, and the last */
        .set CI_LAST, -18
        .set CI_POINT, -20              /* an outline's point routine */
        .set CI_CORE, -22               /* the whole bytes of a row */
        .set CI_ALL, -24                /* 0xFF to XOR, 0 to OR */
        .set CI_STATE, -26
        .set CI_L, -28                  /* a row pair's first byte in its row, */
        .set CI_N, -30                  /* its last byte's distance from it, */
        .set CI_KEEP, -32               /* its first and last bytes ANDed with these */
        .set CI_BITS, -34               /* and then XORed with these */
        .set CI_S, -36                  /* the last pair's s and t */
        .set CI_T, -38
        .set CI_PATTERN, -42            /* four copies */
        .set CI_PIXELS, -46             /* the pattern's bits of each pixel of a byte */
        .set CI_FRAME, 46
        .set CI_ARG_MX, 20              /* the stack arguments */
        .set CI_ARG_MY, 24

        .globl ncr_video_circle
ncr_video_circle:
        pushl %ebp
        pushl %ebx
        pushl %esi
        pushl %edi
        movw %sp, %bp
        subw $CI_FRAME, %sp
        movw %ax, %bx
        movw %ax, CI_STATE(%bp)
        movw %dx, %si
        movw (%si), %dx                 /* DL = pattern, DH = 1 to XOR */
        movw $ncr_outline_eight, %ax
        movw %ax, CI_STEP(%bp)
        movw %ax, CI_LAST(%bp)
        testl $0xFFFF0000, %ecx
        jz 1f
        movw $ncr_disc_step, CI_STEP(%bp)
        movw $ncr_disc_last, CI_LAST(%bp)
1:      movw %cx, CI_E(%bp)             /* r, for now */
        addw CI_ARG_MX(%bp), %cx
        js 8f
        movw (%bx), %ax
        addw $4, %bx
        movw $639, %di
        callw ncr_circle_axis
        jc 8f
        movw %ax, CI_X(%bp)
        movw CI_E(%bp), %cx
        addw CI_ARG_MY(%bp), %cx
        js 8f
        movw -2(%bx), %ax
        incw %bx
        incw %bx
        movw $399, %di
        callw ncr_circle_axis
        jc 8f
        movw CI_ARG_MY(%bp), %cx
        movw %ax, %bx
        addw %cx, %bx
        movw %bx, CI_YP(%bp)
        subw %cx, %ax
        movw %ax, CI_YM(%bp)
        movw CI_ARG_MX(%bp), %ax
        movw %ax, CI_MX(%bp)
        callw ncr_circle_mode
        movw CI_E(%bp), %dx             /* DX = b = r */
        movw $1, %ax
        subw %dx, %ax
        movw %ax, CI_E(%bp)
        movw $1, CI_IX(%bp)
        subw %dx, %ax
        movw %ax, CI_IY(%bp)
        xorw %di, %di                   /* DI = a */
3:      callw *CI_STEP(%bp)
        addw $2, CI_IX(%bp)
        cmpw $0, CI_E(%bp)
        jl 4f
        addw $4, CI_IY(%bp)
        movw CI_IY(%bp), %ax
        decw %dx
        jmp 5f
4:      addw $2, CI_IY(%bp)
        movw CI_IX(%bp), %ax
5:      addw %ax, CI_E(%bp)
        incw %di
        cmpw %dx, %di
        jl 3b
        jne 6f
        callw *CI_LAST(%bp)
6:      cmpw $ncr_disc_step, CI_STEP(%bp)
        jne 7f
        movw CI_STATE(%bp), %bx         /* the pen to host (x + s, y - t) */
        movw CI_S(%bp), %ax
        addw %ax, (%bx)
        movw CI_T(%bp), %ax
        subw %ax, 2(%bx)
7:      movb $1, %al
        jmp 9f
8:      xorb %al, %al
9:      movw %bp, %sp
        popl %edi
        popl %esi
        popl %ebx
        popl %ebp
        retl $8

/* The write mode into the frame, from DL = the pattern and DH = 1 to XOR:
   the pattern four times, its bits of each pixel, the point routine, the
   core and the AND value of all bits. EAX and CX lost. */
ncr_circle_mode:
        movzbl %dl, %eax
        imull $0x01010101, %eax, %eax
        movl %eax, CI_PATTERN(%bp)
        andl $0x030C30C0, %eax
        movl %eax, CI_PIXELS(%bp)
        movw $ncr_outline_or, %ax
        movw $ncr_core_or, %cx
        testb %dh, %dh
        jz 1f
        movw $ncr_outline_xor, %ax
        movw $ncr_core_xor, %cx
        movb $0xFF, %dh
1:      movw %ax, CI_POINT(%bp)
        movw %cx, CI_CORE(%bp)
        movb %dh, CI_ALL(%bp)
        retw

/* One axis of the box: centre AX +- CX (0 <= CX <= 32767) inside the
   window's range at BX (its other end at BX + 4, the origin at BX + 8)
   with no 16-bit sum wrapping, and, mapped, inside 0 to DI. Gives the
   mapped centre in AX and the carry clear, or the carry set. */
ncr_circle_axis:
        movw %ax, %si
        subw %cx, %si
        jo 1f
        cmpw (%bx), %si
        jl 1f
        movw %ax, %si
        addw %cx, %si
        jo 1f
        cmpw 4(%bx), %si
        jg 1f
        subw (%bx), %ax
        addw 8(%bx), %ax
        cmpw %cx, %ax
        jl 1f
        subw %ax, %di
        cmpw %cx, %di
        jl 1f
        clc
        retw
1:      stc
        retw

/* An outline's eight points of (a, b) = (DI, DX), a row's pair at a time;
   the last pair runs on into the pair routine. */
ncr_outline_eight:
        movw CI_YP(%bp), %bx
        addw %dx, %bx
        movw %di, %cx
        addw CI_MX(%bp), %cx
        callw ncr_outline_pair
        movw CI_YM(%bp), %bx
        subw %dx, %bx
        callw ncr_outline_pair
        movw CI_YP(%bp), %bx
        addw %di, %bx
        movw %dx, %cx
        addw CI_MX(%bp), %cx
        callw ncr_outline_pair
        movw CI_YM(%bp), %bx
        subw %di, %bx
/* Points x + CX and x - CX of row BX. */
ncr_outline_pair:
        movw %bx, %si
        andw $3, %si
        addw %si, %si
        movw _ZN3ncr4card13kBankSegmentsE(%si), %gs
        shrw $2, %bx
        imulw $160, %bx, %bx            /* the row's offset in its bank */
        movw CI_X(%bp), %ax
        addw %cx, %ax
        callw *CI_POINT(%bp)
        movw CI_X(%bp), %ax
        subw %cx, %ax
        jmpw *CI_POINT(%bp)

/* Pixel AX of the row at GS:BX. */
.macro OUTLINE_POINT name, op
\name:
        movw %ax, %si
        andw $3, %si
        shrw $2, %ax
        movb CI_PIXELS(%bp,%si), %ah
        movzbw %al, %si
        \op\()b %ah, %gs:(%bx,%si)
        retw
.endm
        OUTLINE_POINT ncr_outline_or, or
        OUTLINE_POINT ncr_outline_xor, xor

/* A filled circle's rows of (a, b) = (DI, DX), which are kept. */
ncr_disc_step:
        callw ncr_disc_last
        cmpw $0, CI_E(%bp)
        jl 1f
        movw %di, %cx
        movw %dx, %si
        jmp ncr_disc_pair
1:      retw
ncr_disc_last:
        movw %dx, %cx
        movw %di, %si
/* The pair s = CX, t = SI. */
ncr_disc_pair:
        movw %cx, CI_S(%bp)
        movw %si, CI_T(%bp)
        pushw %dx
        pushw %di
        movw CI_X(%bp), %ax
        movw %ax, %bx
        subw %cx, %ax                   /* x - s */
        addw %cx, %bx                   /* x + s */
        callw ncr_row_masks
        movw CI_YP(%bp), %bx
        addw %si, %bx
        callw ncr_disc_row
        movw CI_YP(%bp), %bx
        subw CI_T(%bp), %bx
        callw ncr_disc_row
        popw %di
        popw %dx
        retw

/* A row's pixels AX to BX (AX <= BX) into the frame: its first byte, its
   last byte's distance from it, their ANDed and XORed values. CX and DX
   lost. */
ncr_row_masks:
        movb %al, %cl
        andb $3, %cl
        addb %cl, %cl
        movb $0xFF, %dl
        shrb %cl, %dl                   /* DL = the first byte's pixels from x - s on */
        movb %bl, %cl
        andb $3, %cl
        addb %cl, %cl
        movb $0x3F, %dh
        shrb %cl, %dh
        notb %dh                        /* DH = the last byte's up to x + s */
        shrw $2, %ax
        shrw $2, %bx
        movw %ax, CI_L(%bp)
        subw %ax, %bx
        jnz 1f
        andb %dh, %dl                   /* one byte */
1:      movw %bx, CI_N(%bp)
        andw CI_PATTERN(%bp), %dx
        movw %dx, CI_BITS(%bp)
        notw %dx
        movb CI_ALL(%bp), %al
        orb %al, %dl
        orb %al, %dh
        movw %dx, CI_KEEP(%bp)
        retw

/* The pair's pixels of row BX. */
ncr_disc_row:
        movw %bx, %di
        andw $3, %di
        addw %di, %di
        movw _ZN3ncr4card13kBankSegmentsE(%di), %gs
        shrw $2, %bx
        imulw $160, %bx, %di
        addw CI_L(%bp), %di
        movw CI_KEEP(%bp), %dx
        movw CI_BITS(%bp), %cx
        andb %dl, %gs:(%di)
        xorb %cl, %gs:(%di)
        movw CI_N(%bp), %si
        decw %si
        js 1f
        incw %di
        movl CI_PATTERN(%bp), %eax
        callw *CI_CORE(%bp)
        andb %dh, %gs:(%di)
        movb CI_BITS+1(%bp), %cl
        xorb %cl, %gs:(%di)
1:      retw

/* ---- Stroke text -----------------------------------------------------------

   void ncr_video_strokes_begin(int16_t* state, const uint8_t* color, scale
   | count << 16, text, stepY | stepX << 16) works out, once a string, what
   every glyph of it shares: the write mode, the scale and the host box
   whose every point lies in the clip window and maps onto the screen at
   zoom 1 without a 16-bit sum wrapping; it keeps the string (text: its
   offset | segment << 16, the length byte first), its length and the pen's
   step from one glyph to the next. state and color are those of
   ncr_video_circle. All of it lies in a frame of the circle's layout
   outside the stack, which BP points at in both calls.

   uint32_t ncr_video_strokes(const uint16_t* words, glyph): glyph number
   `glyph`'s stroke words from `words` on, each move and stroke scaled by
   the scale in 16-bit products (dx the low byte, dy the 7 bits above it,
   both signed) and the pen moved by it; at a word of 0, on into the
   string's next glyph where there is one below 0x80, the pen moved by the
   step first (the rest, barred glyphs, is the caller's). Up to the last
   such glyph's word of 0 or to a stroke whose two ends do not both lie in
   the box, which is left to the caller with the pen where it was; gives
   that word | its glyph << 16. A stroke draws what LineBy draws for it:
   its row (a point is one), its column or 45-degree slant (a block per
   bank from its upper end) or its line. */
        .set ST_SCALE, -2               /* in the circle frame, where the rows */
        .set ST_XL, -4                  /* do not look: the box, */
        .set ST_XH, -6
        .set ST_YL, -8
        .set ST_YH, -10
        .set ST_KX, -12                 /* the map (origin less the window's corner), */
        .set ST_KY, -14
        .set ST_LINE, -36               /* the line loop's pattern and loop */
        .set ST_PU, -16                 /* the pen mapped, where it is known */
        .set ST_PV, -18
        .set ST_ANDS, -50               /* the AND value of each pixel of a byte */
        .set ST_TEXT, -54               /* the string's offset and segment, */
        .set ST_COUNT, -56              /* its length, */
        .set ST_STEPX, -58              /* the pen's step between glyphs, */
        .set ST_STEPY, -60
        .set ST_GLYPH, -62              /* and the glyph being drawn */

        .section .bss.ncr_strokes_frame, "aw", @nobits
        .balign 2
        .skip CI_FRAME + 16
ncr_strokes_frame:
        .text

/* One row of a stroke's column or slant at \at: ANDed with BL, XORed
   with AL; out when it was the last, else one pixel along (DX: none for
   a column). */
.macro COLUMN_ROW at
        andb %bl, \at
        xorb %al, \at
        decw %cx
        jz ncr_column_done
        callw *%dx
.endm
        .section .rodata.ncr_column_blocks, "a", @progbits
        .balign 2
ncr_column_blocks:
        .word ncr_column_0, ncr_column_1, ncr_column_2, ncr_column_3
ncr_column_masks:
        .byte 0xC0, 0x30, 0x0C, 0x03
        .text

        .globl ncr_video_strokes_begin
ncr_video_strokes_begin:
        pushl %ebp
        pushl %ebx
        pushl %esi
        pushl %edi
        movw $ncr_strokes_frame, %bp
        movw %cx, ST_SCALE(%bp)
        shrl $16, %ecx
        movw %cx, ST_COUNT(%bp)
        movw %ax, CI_STATE(%bp)
        movl 20(%esp), %eax
        movl %eax, ST_TEXT(%bp)
        movl 24(%esp), %eax
        movl %eax, ST_STEPY(%bp)
        movw %dx, %bx
        movw (%bx), %dx
        callw ncr_circle_mode
        movw CI_STATE(%bp), %bx
        addw $4, %bx
        movl $639, %edi
        callw ncr_strokes_axis
        movw %ax, ST_XL(%bp)
        movw %dx, ST_XH(%bp)
        movw %cx, ST_KX(%bp)
        incw %bx
        incw %bx
        movl $399, %edi
        callw ncr_strokes_axis
        movw %ax, ST_YL(%bp)
        movw %dx, ST_YH(%bp)
        movw %cx, ST_KY(%bp)
        movb CI_ALL(%bp), %ah
        andb $1, %ah
        movb CI_PATTERN(%bp), %al
        movw %ax, ST_LINE(%bp)          /* the line loop's pattern and loop */
        movl CI_PIXELS(%bp), %eax
        notl %eax
        movsbl CI_ALL(%bp), %ecx
        orl %ecx, %eax
        movl %eax, ST_ANDS(%bp)
        popl %edi
        popl %esi
        popl %ebx
        popl %ebp
        retl $8

        .globl ncr_video_strokes
ncr_video_strokes:
        pushl %ebp
        pushl %ebx
        pushl %esi
        pushl %edi
        movw $ncr_strokes_frame, %bp
        movw %ax, %si
        movw %dx, ST_GLYPH(%bp)
16:     movw CI_STATE(%bp), %bx
/* The decoding twice over: first with the pen not yet mapped, at a glyph's
   start and after a move; then, where a stroke ended, mapped in PU, PV. */
17:     lodsw                           /* SI = past the word */
        movsbw %al, %di
        imulw ST_SCALE(%bp), %di        /* DI = dx */
        addb %ah, %ah                   /* the carry set for a stroke */
        movsbw %ah, %cx
        jnc 7f                          /* a move, or the word of 0 */
        sarw $1, %cx
        imulw ST_SCALE(%bp), %cx        /* CX = dy */
        movw (%bx), %ax                 /* the pen in the box, */
        cmpw ST_XL(%bp), %ax
        jl 8f
        cmpw ST_XH(%bp), %ax
        jg 8f
        movw 2(%bx), %dx
        cmpw ST_YL(%bp), %dx
        jl 8f
        cmpw ST_YH(%bp), %dx
        jg 8f
        addw ST_KX(%bp), %ax            /* and mapped */
        addw ST_KY(%bp), %dx
        movw %ax, ST_PU(%bp)
        movw %dx, ST_PV(%bp)
        jmp 13f
14:     movw CI_STATE(%bp), %bx
1:      lodsw
        movsbw %al, %di
        imulw ST_SCALE(%bp), %di
        addb %ah, %ah
        movsbw %ah, %cx
        jnc 7f
        sarw $1, %cx
        imulw ST_SCALE(%bp), %cx
13:     movw (%bx), %ax                 /* the other end in the box, */
        addw %di, %ax
        cmpw ST_XL(%bp), %ax
        jl 8f
        cmpw ST_XH(%bp), %ax
        jg 8f
        movw 2(%bx), %dx
        addw %cx, %dx
        cmpw ST_YL(%bp), %dx
        jl 8f
        cmpw ST_YH(%bp), %dx
        jg 8f
        movw %ax, (%bx)                 /* the pen to it, */
        movw %dx, 2(%bx)
        addw ST_KX(%bp), %ax            /* and mapped */
        addw ST_KY(%bp), %dx
        movw ST_PU(%bp), %cx            /* CX, DI = the first end, mapped */
        movw ST_PV(%bp), %di
        movw %ax, ST_PU(%bp)
        movw %dx, ST_PV(%bp)
        pushw %si
        cmpw %di, %dx
        jne 3f
        movw %cx, %bx                   /* a row, from its left end */
        cmpw %bx, %ax
        jle 2f
        xchgw %ax, %bx
2:      pushw %dx
        callw ncr_row_masks
        popw %bx
        callw ncr_disc_row
        popw %si
        jmp 14b
3:      cmpw %dx, %di                   /* from the upper end */
        jle 6f
        xchgw %dx, %di
        xchgw %ax, %cx
6:      movw %dx, %si
        subw %di, %si                   /* SI = rows less one */
        pushw %ax
        movw $ncr_along_none, %bx       /* BX = the step along the row: none */
        subw %cx, %ax
        jz 10f                          /* a column */
        movw $ncr_along_right, %bx
        jns 9f
        movw $ncr_along_left, %bx
        negw %ax
9:      cmpw %si, %ax
        je 10f                          /* 45 degrees */
        popw %ax                        /* a line of another slope */
        jmp 5f
10:     popw %ax
        movw %bx, %dx
        movw %cx, %bx
        andw $3, %bx                    /* the upper end's pixel in its byte: */
        movb ncr_strokes_frame+CI_PIXELS(%bx), %al   /* AL = its bits, AH = its mask, */
        movb ncr_column_masks(%bx), %ah
        movb ncr_strokes_frame+ST_ANDS(%bx), %bl     /* BL = the AND value */
        shrw $2, %cx                    /* its byte in its row */
        pushw %si
        movw %di, %si
        shrw $2, %di
        imulw $160, %di, %di
        addw %cx, %di
        andw $3, %si
        addw %si, %si
        popw %cx
        incw %cx                        /* CX = rows */
        pushw $0xB800
        popw %gs
        pushw $0xA800
        popw %fs
        jmpw *ncr_column_blocks(%si)
/* A block per bank, as the arrow's cover has them. */
        BANK_BLOCKS ncr_column, COLUMN_ROW
ncr_column_done:
        popw %si
        jmp 14b
5:      shll $16, %edx                  /* a line */
        movw %ax, %dx
        movw %di, %ax
        shll $16, %eax
        movw %cx, %ax
        movw ST_LINE(%bp), %cx
        calll ncr_video_line
        popw %si
        jmp 14b
7:      testw %ax, %ax                  /* 0 only where the word was */
        jz 15f
        sarw $1, %cx
        imulw ST_SCALE(%bp), %cx        /* CX = dy */
        addw %di, (%bx)
        addw %cx, 2(%bx)
        jmp 17b
15:     movw ST_GLYPH(%bp), %ax         /* the next glyph, where it is the */
        incw %ax                        /* string's and a plain one */
        cmpw ST_COUNT(%bp), %ax
        jae 8f
        movw ST_TEXT+2(%bp), %fs
        movw ST_TEXT(%bp), %bx
        addw %ax, %bx
        movzbw %fs:1(%bx), %bx
        testb $0x80, %bl
        jnz 8f
        movw %ax, ST_GLYPH(%bp)
        shlw $2, %bx
        movw _ZN3ncr11StrokeIndexE(%bx), %si
        movw CI_STATE(%bp), %bx
        movw ST_STEPX(%bp), %ax
        addw %ax, (%bx)
        movw ST_STEPY(%bp), %ax
        addw %ax, 2(%bx)
        jmp 17b
8:      decw %si
        decw %si
        movw ST_GLYPH(%bp), %ax
        shll $16, %eax
        movw %si, %ax
        popl %edi
        popl %esi
        popl %ebx
        popl %ebp
        retl

/* One axis of the box, from the window's range at BX (its other end at
   BX + 4, the origin at BX + 8) and EDI = the screen's last pixel: AX to
   DX (empty when AX > DX), and the map in CX. ESI lost. */
ncr_strokes_axis:
        movswl (%bx), %eax
        movswl 8(%bx), %ecx
        movl %eax, %edx
        subl %ecx, %edx                 /* where the map gives 0 */
        cmpl %edx, %eax
        jge 1f
        movl %edx, %eax
1:      addl %edi, %edx                 /* and the last pixel */
        movswl 4(%bx), %esi
        cmpl %esi, %edx
        jle 2f
        movl %esi, %edx
2:      cmpl %edx, %eax
        jle 3f
        movw $0x7FFF, %ax               /* empty in 16 bits too */
        movw $0x8000, %dx
3:      subw (%bx), %cx
        retw

/* ---- Rectangles ------------------------------------------------------------

   void ncr_video_rect(const int16_t* state, const uint8_t* color, kind, x1,
   y1, x2, y2): at zoom 1, the host rectangle cut to the clip window, mapped
   and cut to the screen as RectEntry does it, then cleared (kind 0),
   inverted (1) or filled with the pattern (2; ORed, or XORed where
   color[1] is 1); state and color as for ncr_video_circle. Rows of one or
   two bytes are done here, each byte ANDed and XORed, the rest go to
   ncr_video_rows. */
        .set RE_X1, 20                  /* the stack arguments */
        .set RE_Y1, 24
        .set RE_X2, 28
        .set RE_Y2, 32
        .set RE_ROWS_ARG, -2            /* the pattern and kind for ncr_video_rows */
        .set RE_XB, -4                  /* the cut: x2, x1, y1, rows */
        .set RE_XA, -6
        .set RE_YA, -8
        .set RE_ROWS, -10

        .globl ncr_video_rect
ncr_video_rect:
        pushl %ebp
        pushl %ebx
        pushl %esi
        pushl %edi
        movw %sp, %bp
        movw %ax, %bx
        addw $4, %bx                    /* the window's x1 */
        movw %dx, %si
        movw (%si), %dx                 /* DL = the pattern, DH = 1 to XOR */
        xorw %si, %si                   /* cleared: a pattern of 0 ANDed */
        cmpb $1, %cl
        jb 1f
        movw $0x01FF, %si               /* inverted: all pixels XORed */
        je 1f
        movb $2, %ah                    /* filled: ORed (2) or XORed (1) */
        subb %dh, %ah
        movb %dl, %al
        movw %ax, %si
1:      pushw %si
        movw RE_X1(%bp), %ax
        movw RE_X2(%bp), %dx
        movw $639, %di
        callw ncr_rect_axis
        jc ncr_rect_done
        pushw %dx
        pushw %ax
        incw %bx
        incw %bx
        movw RE_Y1(%bp), %ax
        movw RE_Y2(%bp), %dx
        movw $399, %di
        callw ncr_rect_axis
        jc ncr_rect_done
        subw %ax, %dx
        incw %dx                        /* DX = rows */
        movw RE_XA(%bp), %cx
        movw RE_XB(%bp), %di
        movw %cx, %si
        shrw $2, %si
        movw %di, %bx
        shrw $2, %bx
        subw %si, %bx                   /* BX = the last byte's distance from the first */
        cmpw $1, %bx
        jbe 2f
        shll $16, %edx
        movw %ax, %dx
        movw %di, %ax
        shll $16, %eax
        movw %cx, %ax
        movzwl RE_ROWS_ARG(%bp), %ecx
        calll ncr_video_rows
        jmp ncr_rect_done
2:      pushw %ax                       /* narrow */
        pushw %dx
        andb $3, %cl
        addb %cl, %cl
        movb $0xFF, %al
        shrb %cl, %al                   /* AL = the first byte's pixels from x1 on */
        movw %di, %cx
        andb $3, %cl
        addb %cl, %cl
        movb $0x3F, %ah
        shrb %cl, %ah
        notb %ah                        /* AH = the last byte's up to x2 */
        testw %bx, %bx
        jnz 3f
        andb %ah, %al                   /* one byte: the second is left as it is */
        xorb %ah, %ah
3:      movw %ax, %dx
        movw RE_ROWS_ARG(%bp), %cx
        andb %cl, %al                   /* AX = the bits XORed */
        andb %cl, %ah
        cmpb $1, %ch
        je 5f
        jb 4f
        movw %ax, %dx                   /* ORed: the bits cleared first */
4:      notw %dx                        /* cleared: the pixels; DX = the AND values */
        jmp 6f
5:      movw $0xFFFF, %dx               /* XORed: nothing cleared */
6:      movw %bx, %si
        movw RE_YA(%bp), %bx
        movw %bx, %di
        shrw $2, %bx
        imulw $160, %bx, %bx
        movw RE_XA(%bp), %cx
        shrw $2, %cx
        addw %cx, %bx                   /* BX = the first byte, SI = the last's distance */
        andw $3, %di
        addw %di, %di                   /* DI = twice the bank */
        movw RE_ROWS(%bp), %cx
7:      movw _ZN3ncr4card13kBankSegmentsE(%di), %gs
        andb %dl, %gs:(%bx)             /* its two bytes (or its one byte twice, */
        xorb %al, %gs:(%bx)             /* the second time with nothing to change) */
        andb %dh, %gs:(%bx,%si)
        xorb %ah, %gs:(%bx,%si)
        addw $2, %di
        andw $6, %di
        jnz 8f
        addw $160, %bx
8:      loop 7b
ncr_rect_done:
        movw %bp, %sp
        popl %edi
        popl %esi
        popl %ebx
        popl %ebp
        retl $16

/* One axis of RectEntry's cut at zoom 1: host AX to DX, the window's range
   at BX (its other end at BX + 4, the origin at BX + 8), the screen's last
   pixel DI: AX to DX on the screen and the carry clear, or the carry set
   where nothing is left. */
ncr_rect_axis:
        cmpw %dx, %ax
        jg 1f
        cmpw 4(%bx), %ax
        jg 1f
        cmpw (%bx), %dx
        jl 1f
        subw (%bx), %ax                 /* the offsets in 16 bits, */
        testw %ax, %ax
        jg 2f
        xorw %ax, %ax
2:      cmpw 4(%bx), %dx
        jle 3f
        movw 4(%bx), %dx
3:      subw (%bx), %dx
        cmpw %ax, %dx
        jl 1f                           /* a window wider than 16 bits */
        addw 8(%bx), %ax                /* mapped, */
        addw 8(%bx), %dx
        cmpw %ax, %dx                   /* and cut to the screen */
        jl 1f
        testw %dx, %dx
        js 1f
        cmpw %di, %ax
        jg 1f
        testw %ax, %ax
        jns 4f
        xorw %ax, %ax
4:      cmpw %di, %dx
        jle 5f
        movw %di, %dx
5:      clc
        retw
1:      stc
        retw

        .section .note.GNU-stack, "", @progbits
