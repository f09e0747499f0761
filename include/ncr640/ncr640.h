/* ncr640: the display driver for the NCR Graphics Card 640x400  4 Color and
 * the emulated PC it runs in, embedded through a plain C interface.
 *
 * A PC (ncr640_pc) is booted with the driver loaded into a DOS block and
 * linked: the native driver, or a real-mode image file run by the emulator
 * backend. Operations are called by name or by slot with word and literal
 * arguments, as a host drawing program calls them; the screen is read back
 * as the 65,536 bytes of its four video memory banks or written as a PNG.
 *
 * Every function that can fail returns an ncr640_status; NCR640_OK is 0.
 * On a failure ncr640_last_error() says what went wrong. Nothing throws
 * across this interface and nothing aborts: every failure is a status.
 *
 * The library serialises its calls, so PCs may be used from several
 * threads, one call at a time. docs/c-api.md describes it in full. */
#ifndef NCR640_NCR640_H
#define NCR640_NCR640_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "ncr640/version.h"

#if defined(__GNUC__)
#define NCR640_API __attribute__((visibility("default")))
#else
#define NCR640_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The four banks of 16 KB each, as ncr640_read_banks copies them. */
#define NCR640_BANK_BYTES 65536
#define NCR640_SCREEN_WIDTH 640
#define NCR640_SCREEN_HEIGHT 400
/* Operations, slots 0 to 51. */
#define NCR640_OPERATION_COUNT 52
/* The linkMagic a host normally passes to LinkEntry. */
#define NCR640_LINK_MAGIC 0xA55A

typedef enum ncr640_status {
    NCR640_OK = 0,
    NCR640_ERROR_ARGUMENT = 1,      /* a null pointer, an unknown operation, arguments that do not
                                       match the operation, a script that does not parse, a short buffer */
    NCR640_ERROR_NOT_AVAILABLE = 2, /* the loaded driver does not serve the operation */
    NCR640_ERROR_CALL = 3,          /* the far-call model gave up during the call */
    NCR640_ERROR_FILE = 4,          /* a file that cannot be read or written */
    NCR640_ERROR_IMAGE = 5,         /* a driver image that cannot be loaded or linked */
    NCR640_ERROR_UNSUPPORTED = 6,   /* needs what this library was built without (the emulator backend) */
    NCR640_ERROR_INTERNAL = 7       /* out of memory, or a failure the library did not expect */
} ncr640_status;

/* One PC with its driver; opaque. */
typedef struct ncr640_pc ncr640_pc;

/* ---- Version, build and errors ------------------------------------------ */

/* The library's version, "MAJOR.MINOR.PATCH" and as NCR640_VERSION counts
 * it; compare with the NCR640_VERSION* macros the program was built with. */
NCR640_API const char* ncr640_version(void);
NCR640_API uint32_t ncr640_version_number(void);
/* 1 when the library has the emulator backend (ncr640_create_image works), else 0. */
NCR640_API int ncr640_has_emulator(void);
/* What the last failing call of this thread reported; "" before any failure.
 * Successful calls leave it as it is. The text stays valid until the next
 * failing call of this thread. */
NCR640_API const char* ncr640_last_error(void);

/* ---- PCs ------------------------------------------------------------------- */

/* Boots a PC, loads the native driver and calls LinkEntry with linkMagic
 * (normally NCR640_LINK_MAGIC). Any number of PCs may exist at once. */
NCR640_API ncr640_status ncr640_create(ncr640_pc** pc, uint16_t link_magic);
/* The same with a real-mode driver image (ncr640.drv) run by the emulator
 * backend: from a file, or from `size` bytes in memory. */
NCR640_API ncr640_status ncr640_create_image(ncr640_pc** pc, const char* image_path, uint16_t link_magic);
NCR640_API ncr640_status ncr640_create_image_bytes(ncr640_pc** pc, const void* image, size_t size,
                                                   uint16_t link_magic);
/* Ends the PC; NULL is ignored. */
NCR640_API void ncr640_destroy(ncr640_pc* pc);
/* What LinkEntry returned in AX: the driver's resident size in paragraphs. */
NCR640_API uint16_t ncr640_link_result(const ncr640_pc* pc);

/* ---- The operations ------------------------------------------------------ */

/* The slot of the operation of that exact name ("Line", "SetColor", ...),
 * or -1. */
NCR640_API int ncr640_operation_slot(const char* name);
/* The name of a slot, or NULL for a slot outside 0 to 51. */
NCR640_API const char* ncr640_operation_name(int slot);
/* How many arguments a call of the slot gives (the declared parameters less
 * the output pointers the library supplies itself), or -1. */
NCR640_API int ncr640_operation_arity(int slot);

typedef enum ncr640_arg_kind {
    NCR640_ARG_WORD = 0,   /* `word`, a 16-bit word (negative numbers in two's complement) */
    NCR640_ARG_STRING = 1, /* `size` characters at `data`: for a counted string the library puts
                              the length byte before them (at most 255), for NUL-terminated text
                              a zero after them */
    NCR640_ARG_BYTES = 2,  /* exactly the `size` bytes at `data`, for any far-pointer input */
    NCR640_ARG_POINTS = 3  /* a dot list of `size` points (at least one): `data` holds 2 * size
                              int16_t, x then y of each */
} ncr640_arg_kind;

/* One argument. The library copies a literal into the PC's memory, zero
 * after it, and passes its far address. */
typedef struct ncr640_arg {
    int kind; /* an ncr640_arg_kind; any other value is refused */
    uint16_t word;
    const void* data;
    size_t size;
} ncr640_arg;

static inline ncr640_arg ncr640_word(int value) {
    ncr640_arg a;
    memset(&a, 0, sizeof a);
    a.kind = NCR640_ARG_WORD;
    a.word = (uint16_t)value;
    return a;
}
static inline ncr640_arg ncr640_string(const char* text) {
    ncr640_arg a;
    memset(&a, 0, sizeof a);
    a.kind = NCR640_ARG_STRING;
    a.data = text;
    a.size = text ? strlen(text) : 0;
    return a;
}
static inline ncr640_arg ncr640_bytes(const void* bytes, size_t size) {
    ncr640_arg a;
    memset(&a, 0, sizeof a);
    a.kind = NCR640_ARG_BYTES;
    a.data = bytes;
    a.size = size;
    return a;
}
static inline ncr640_arg ncr640_points(const int16_t* xy, size_t count) {
    ncr640_arg a;
    memset(&a, 0, sizeof a);
    a.kind = NCR640_ARG_POINTS;
    a.data = xy;
    a.size = count;
    return a;
}

/* What an operation gives back; `kind` says which fields mean something,
 * the others are 0. */
typedef enum ncr640_result_kind {
    NCR640_RESULT_NONE = 0,
    NCR640_RESULT_AX = 1,            /* GetZoom: ax */
    NCR640_RESULT_AL = 2,            /* GetColor: the low byte of ax */
    NCR640_RESULT_FAR_POINTER = 3,   /* GetScratchBuffer: dx (segment) : ax (offset) */
    NCR640_RESULT_BUFFERS = 4,       /* Open, AllocateBuffers: ax, status, scratch_segment */
    NCR640_RESULT_SCREEN_EXTENT = 5, /* GetScreenExtent: max_x, max_y */
    NCR640_RESULT_READ_ROWS = 6      /* ReadRows: rows_segment:rows_offset, bytes_per_row */
} ncr640_result_kind;

typedef struct ncr640_result {
    ncr640_result_kind kind;
    uint16_t ax, dx;                /* AX and DX after the call, whatever the kind */
    uint8_t status;                 /* the status byte */
    uint16_t scratch_segment;       /* scratchSegmentOut; 0 when the driver did not write it */
    int16_t max_x, max_y;           /* the words behind maxXOut and maxYOut */
    uint16_t rows_offset, rows_segment, bytes_per_row; /* the ReadRowsRecord */
} ncr640_result;

/* Calls an operation with its arguments in declaration order. The output
 * pointers (scratchSegmentOut, status, maxXOut, maxYOut, the ReadRows
 * record) are the library's: it zeroes its cells, passes them and reads
 * them into *result. `result` may be NULL. */
NCR640_API ncr640_status ncr640_call(ncr640_pc* pc, const char* name, const ncr640_arg* args, size_t count,
                                     ncr640_result* result);
NCR640_API ncr640_status ncr640_call_slot(ncr640_pc* pc, int slot, const ncr640_arg* args, size_t count,
                                          ncr640_result* result);
/* Runs a host call script: one call per line, written as for `ncr640 run`
 * ("Open 4", "TextAt 20 \"Hello\" 8 16", "DrawDotList 2 [0 0, 10 10]").
 * The whole text is parsed before the first call; when a call fails, the
 * calls before it have been made. `last` (may be NULL) gets the result of
 * the last call that was made. */
NCR640_API ncr640_status ncr640_run(ncr640_pc* pc, const char* script, ncr640_result* last);

/* ---- The screen and memory ----------------------------------------------- */

/* Copies the four banks, 16 KB each, bank 0 first, into `buffer` of `size`
 * bytes (at least NCR640_BANK_BYTES). */
NCR640_API ncr640_status ncr640_read_banks(const ncr640_pc* pc, void* buffer, size_t size);
/* The value, 0 to 3, of screen pixel (x, y); -1 outside the screen or for NULL. */
NCR640_API int ncr640_pixel(const ncr640_pc* pc, int x, int y);
/* Copies `size` bytes (at most 65536) of the PC's memory from
 * segment:offset, the offset wrapping inside the segment as a real-mode
 * access does: the rows ReadRows points at, the ScratchBuffer. */
NCR640_API ncr640_status ncr640_read_memory(const ncr640_pc* pc, uint16_t segment, uint16_t offset, void* buffer,
                                            size_t size);
/* Writes the screen as a 640x400 indexed PNG of 2 bits per pixel. `palette`
 * holds the colours of pixel values 0 to 3 as 0xRRGGBB; NULL gives black,
 * cyan, magenta and white. The file is written under a temporary name and
 * renamed, so a failure leaves no partial file. */
NCR640_API ncr640_status ncr640_write_png(const ncr640_pc* pc, const char* path, const uint32_t* palette);

#ifdef __cplusplus
}
#endif

#endif /* NCR640_NCR640_H */
