/* The C interface as a C program uses it: drawing by name, by slot and by
 * script gives the same banks, and the same as the ncr640 program's run of
 * a script; the results and output cells of the operations that have them;
 * PCs used side by side keep their own driver state; every misuse is a
 * status with a message, never a crash; the image backend draws what the
 * native driver draws. */
#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <ncr640/ncr640.h>

/* Both counters are shared by the macros and every test; main turns a nonzero failures into exit
   code 1. */
static int failures = 0;
static int checks = 0;

/* A failed check is counted and printed but the test goes on, so a pointer that a check found to
   be NULL still needs its own guard before it is used. The do/while (0) makes the macro one
   statement, which lets it stand as the body of an unbraced for or if. */
#define CHECK(cond)                                                       \
    do {                                                                  \
        ++checks;                                                         \
        if (!(cond)) {                                                    \
            ++failures;                                                   \
            fprintf(stderr, "%s:%d: CHECK(%s) failed\n", __FILE__, __LINE__, #cond); \
        }                                                                 \
    } while (0)
/* The call is expanded before it reaches CHECK_STATUS, so a failure message shows the values of
   macros in the arguments, not their names. */
#define CHECK_OK(call) CHECK_STATUS(call, NCR640_OK)
/* The call is evaluated once, into got_, because most of these calls draw or change driver state.
   The message reads ncr640_last_error() straight after it, before another library call can replace
   the text. */
#define CHECK_STATUS(call, expected)                                      \
    do {                                                                  \
        ncr640_status got_ = (call);                                      \
        ++checks;                                                         \
        if (got_ != (expected)) {                                         \
            ++failures;                                                   \
            fprintf(stderr, "%s:%d: %s gave status %d, expected %d (%s)\n", __FILE__, __LINE__, #call, \
                    (int)got_, (int)(expected), ncr640_last_error());     \
        }                                                                 \
    } while (0)
/* The last error names the function and says what is wrong. */
#define CHECK_ERROR_MENTIONS(text) CHECK(strstr(ncr640_last_error(), text) != NULL)

/* Returns a heap copy of the four banks, which the caller frees. It never returns NULL: running
   out of memory ends the program. */
static unsigned char* banks_of(const ncr640_pc* pc) {
    unsigned char* banks = malloc(NCR640_BANK_BYTES);
    if (!banks) abort();
    /* A refused read leaves a fixed pattern, so later comparisons work on defined bytes instead of
       uninitialised memory. */
    if (ncr640_read_banks(pc, banks, NCR640_BANK_BYTES) != NCR640_OK) memset(banks, 0xEE, NCR640_BANK_BYTES);
    return banks;
}

/* Compares the screen contents byte for byte and nothing else. A difference in colour, zoom or pen
   position shows up here once something has been drawn with it. */
static int same_banks(const ncr640_pc* a, const ncr640_pc* b) {
    unsigned char* x = banks_of(a);
    unsigned char* y = banks_of(b);
    int same = memcmp(x, y, NCR640_BANK_BYTES) == 0;
    free(x);
    free(y);
    return same;
}

/* Reads a whole file into a heap buffer that the caller frees, or returns NULL if it cannot be
   opened, leaving *size untouched. A zero byte is added after the data and not counted in *size,
   so the same function serves scripts, which need a terminator, and binary files. */
static char* read_file(const char* path, size_t* size) {
    FILE* f = fopen(path, "rb");
    if (!f) return NULL;
    char* data = NULL;
    size_t used = 0, cap = 0, n;
    do {
        if (used == cap) {
            /* The extra byte in cap + 1 keeps room for the terminator even when the data fills the
               capacity. A 65536-byte banks file fills the first buffer exactly, the next round
               grows it to 131072, fread returns 0 and the loop ends with used at 65536. */
            cap = cap ? 2 * cap : 65536;
            char* more = realloc(data, cap + 1);
            if (!more) abort();
            data = more;
        }
        n = fread(data + used, 1, cap - used, f);
        used += n;
    } while (n > 0);
    fclose(f);
    data[used] = 0;
    if (size) *size = used;
    return data;
}

/* Searches with explicit lengths because both the PNG data and the pattern hold zero bytes, where
   strstr would stop. Writing the bound as i + length <= size avoids the unsigned wrap of size -
   length, so a pattern longer than the data is simply not found. */
static int contains(const char* data, size_t size, const char* part, size_t length) {
    for (size_t i = 0; i + length <= size; ++i)
        if (memcmp(data + i, part, length) == 0) return 1;
    return 0;
}

/* Makes a PC on the native driver, or ends the whole program if there is none, so callers use the
   result without testing it. The caller destroys it. */
static ncr640_pc* create_native(void) {
    ncr640_pc* pc = NULL;
    CHECK_OK(ncr640_create(&pc, NCR640_LINK_MAGIC));
    if (!pc) {
        fprintf(stderr, "cannot go on without a PC\n");
        exit(1);
    }
    return pc;
}

/* The corners are inclusive, so this clip window takes in the whole 640 by 400 screen. No colour
   is set here; a test that depends on one sets it itself. */
static const char* const kSetup = "Open 1\nSetClipWindow 0 0 639 399\n";

static void test_version_and_catalogue(void) {
    CHECK(strcmp(ncr640_version(), NCR640_VERSION_STRING) == 0);
    CHECK(ncr640_version_number() == NCR640_VERSION);
    /* Two decimal digits each for minor and patch: 1.2.3 would give 10203. */
    CHECK(NCR640_VERSION == NCR640_VERSION_MAJOR * 10000 + NCR640_VERSION_MINOR * 100 + NCR640_VERSION_PATCH);

    CHECK(ncr640_operation_slot("Open") == 0);
    CHECK(ncr640_operation_slot("Line") == 28);
    /* Slots run from 0 without gaps, so the last operation sits at the count less one. Adding an
       operation moves these fixed expectations. */
    CHECK(ncr640_operation_slot("ReadRows") == NCR640_OPERATION_COUNT - 1);
    CHECK(ncr640_operation_slot("line") == -1); /* names are case-sensitive */
    CHECK(ncr640_operation_slot(NULL) == -1);
    CHECK(strcmp(ncr640_operation_name(28), "Line") == 0);
    /* One below and one above the valid range, where a lookup without a bounds check would read
       outside its table. */
    CHECK(ncr640_operation_name(-1) == NULL && ncr640_operation_name(NCR640_OPERATION_COUNT) == NULL);
    /* The output pointers are the library's, so Open takes one argument. */
    CHECK(ncr640_operation_arity(0) == 1);
    CHECK(ncr640_operation_arity(ncr640_operation_slot("GetScreenExtent")) == 0);
    CHECK(ncr640_operation_arity(ncr640_operation_slot("DrawBitmap")) == 8);
    CHECK(ncr640_operation_arity(NCR640_OPERATION_COUNT) == -1);
    /* The round trip also proves the names unique: if two slots shared a name, the lookup would
       give the same slot for both and one comparison would fail. */
    for (int slot = 0; slot < NCR640_OPERATION_COUNT; ++slot)
        CHECK(ncr640_operation_slot(ncr640_operation_name(slot)) == slot);
}

/* Pixels land where the card keeps them: row y in bank y mod 4, 160 bytes
 * a row, the leftmost of four 2-bit pixels in the top bits. */
static void test_drawing_lands_in_the_banks(void) {
    ncr640_pc* pc = create_native();
    CHECK_OK(ncr640_run(pc, kSetup, NULL));
    ncr640_arg color[] = {ncr640_word(6)};
    /* Both corners are inclusive, so this is a single row of eight pixels, x 4 to 11. Starting at
       a multiple of four makes it cover exactly two whole bytes of the row, numbers 1 and 2. */
    ncr640_arg row5[] = {ncr640_word(4), ncr640_word(5), ncr640_word(11), ncr640_word(5)};
    CHECK_OK(ncr640_call(pc, "SetColor", color, 1, NULL));
    CHECK_OK(ncr640_call(pc, "FillRect", row5, 4, NULL));

    unsigned char* banks = banks_of(pc);
    /* Colour index 6 does not fit a 2-bit pixel, so the test takes whatever value the driver chose
       for it, requires it to be lit, and expects the same value across the row. */
    int value = ncr640_pixel(pc, 4, 5);
    CHECK(value > 0 && value <= 3);
    for (int x = 4; x <= 11; ++x) CHECK(ncr640_pixel(pc, x, 5) == value);
    CHECK(ncr640_pixel(pc, 3, 5) == 0 && ncr640_pixel(pc, 12, 5) == 0 && ncr640_pixel(pc, 4, 4) == 0);
    /* For y = 5 the bank is 5 mod 4 = 1 and the row within it 5 / 4 = 1, giving 16384 + 160 =
       16544. The two filled bytes are therefore 16545 and 16546. */
    const size_t row = 1 * 16384 + (5 / 4) * 160; /* bank 1, second row there */
    /* Multiplying by 0x55 (binary 01010101) repeats the 2-bit value in all four pixels of a byte:
       2 becomes 0xAA. */
    unsigned char full = (unsigned char)(value * 0x55);
    CHECK(banks[row + 1] == full && banks[row + 2] == full);
    size_t lit = 0;
    /* Counting over all the banks catches stray writes that the pixel checks beside the rectangle
       would miss, including ones in the bytes past the visible rows. */
    for (size_t i = 0; i < NCR640_BANK_BYTES; ++i) lit += banks[i] != 0;
    CHECK(lit == 2);
    free(banks);
    /* Just outside each edge tested the answer is -1, which cannot be confused with a pixel value
       of 0 to 3. */
    CHECK(ncr640_pixel(pc, -1, 0) == -1 && ncr640_pixel(pc, 640, 0) == -1 && ncr640_pixel(pc, 0, 400) == -1);
    CHECK(ncr640_pixel(NULL, 0, 0) == -1);
    ncr640_destroy(pc);
}

/* The same drawing made by name, by slot and as a script: the same banks. */
static void test_three_ways_to_call(void) {
    /* The doubled backslash leaves \x41 in the script text for the script parser to decode as 'A'.
       These lines and the calls table below must stay in step, in order and in values, or the bank
       comparison fails. */
    static const char script[] =
        "Open 1\nSetClipWindow 0 0 639 399\nSetColor 4\nLine 0 0 639 399\n"
        "Ellipse 320 200 100 60 1\nTextAt 20 \"Hi \\x41\" 8 16\nGlyphStringAt \"abc\" 100 100\n"
        "DrawDotList 3 [10 10, 20 20, 30 10]\nDrawBitmap bytes(F0 0F) 2 1 200 300 1 1 0\n";
    ncr640_pc* by_script = create_native();
    CHECK_OK(ncr640_run(by_script, script, NULL));

    ncr640_pc* by_name = create_native();
    ncr640_pc* by_slot = create_native();
    /* Three x, y pairs. ncr640_points is given the number of points, 3, not the number of values,
       6. */
    const int16_t points[] = {10, 10, 20, 20, 30, 10};
    const unsigned char bitmap[] = {0xF0, 0x0F};
    /* Not zero-terminated on purpose: the argument built from it carries sizeof text, 4, as its
       length. */
    const char text[] = {'H', 'i', ' ', 'A'};
    /* The array of eight fits the longest call, DrawBitmap; count tells how many entries a call
       really uses. */
    struct {
        const char* name;
        ncr640_arg args[8];
        size_t count;
    } calls[] = {
        {"Open", {ncr640_word(1)}, 1},
        {"SetClipWindow", {ncr640_word(0), ncr640_word(0), ncr640_word(639), ncr640_word(399)}, 4},
        {"SetColor", {ncr640_word(4)}, 1},
        {"Line", {ncr640_word(0), ncr640_word(0), ncr640_word(639), ncr640_word(399)}, 4},
        {"Ellipse", {ncr640_word(320), ncr640_word(200), ncr640_word(100), ncr640_word(60), ncr640_word(1)}, 5},
        {"TextAt", {ncr640_word(20), {NCR640_ARG_STRING, 0, text, sizeof text}, ncr640_word(8), ncr640_word(16)}, 4},
        {"GlyphStringAt", {ncr640_string("abc"), ncr640_word(100), ncr640_word(100)}, 3},
        {"DrawDotList", {ncr640_word(3), ncr640_points(points, 3)}, 2},
        {"DrawBitmap",
         {ncr640_bytes(bitmap, 2), ncr640_word(2), ncr640_word(1), ncr640_word(200), ncr640_word(300), ncr640_word(1),
          ncr640_word(1), ncr640_word(0)},
         8},
    };
    /* Both PCs get the very same argument arrays, so a difference in their banks can come only
       from looking up by name versus by slot. */
    for (size_t i = 0; i < sizeof calls / sizeof calls[0]; ++i) {
        CHECK_OK(ncr640_call(by_name, calls[i].name, calls[i].args, calls[i].count, NULL));
        CHECK_OK(ncr640_call_slot(by_slot, ncr640_operation_slot(calls[i].name), calls[i].args, calls[i].count, NULL));
    }
    /* Line starts at 0, 0, so this pixel must be lit. Without the check, three blank screens would
       pass the comparisons. */
    CHECK(ncr640_pixel(by_script, 0, 0) != 0);
    CHECK(same_banks(by_script, by_name));
    CHECK(same_banks(by_script, by_slot));

    /* A string's bytes, or the bytes as the host places them: the same text. */
    ncr640_pc* raw = create_native();
    CHECK_OK(ncr640_run(raw, kSetup, NULL));
    /* The form the text has in the host's memory for this call: a length byte of 3, then the
       characters. Passed as bytes, the library must not add a length of its own. */
    const unsigned char counted[] = {3, 'a', 'b', 'c'};
    ncr640_arg glyphs[] = {ncr640_bytes(counted, 4), ncr640_word(100), ncr640_word(100)};
    CHECK_OK(ncr640_call(raw, "GlyphStringAt", glyphs, 3, NULL));
    ncr640_pc* cooked = create_native();
    CHECK_OK(ncr640_run(cooked, kSetup, NULL));
    /* Only the text argument changes; the coordinates in the other two entries are kept, so the
       calls differ in nothing but how the text is given. */
    glyphs[0] = ncr640_string("abc");
    CHECK_OK(ncr640_call(cooked, "GlyphStringAt", glyphs, 3, NULL));
    CHECK(ncr640_pixel(raw, 101, 101) >= 0);
    CHECK(same_banks(raw, cooked));

    ncr640_destroy(raw);
    ncr640_destroy(cooked);
    ncr640_destroy(by_script);
    ncr640_destroy(by_name);
    ncr640_destroy(by_slot);
}

/* Every example script run through the library leaves the banks the
 * program leaves for it. */
static void test_examples_match_the_program(void) {
    static const char* const examples[] = {"demo.calls", "fonts.calls"};
    for (size_t i = 0; i < sizeof examples / sizeof examples[0]; ++i) {
        char script_path[4096], banks_path[4096], command[12288];
        snprintf(script_path, sizeof script_path, "%s/examples/%s", NCR640_SOURCE_DIR, examples[i]);
        /* The process id keeps test runs that share a working directory from overwriting each
           other's files. */
        snprintf(banks_path, sizeof banks_path, "ncr640-capi-%ld-%s.banks", (long)getpid(), examples[i]);
        /* The paths are in single quotes so that spaces in them survive the shell. */
        snprintf(command, sizeof command, "'%s' run '%s' --banks '%s' >/dev/null", NCR640_TOOL, script_path,
                 banks_path);
        CHECK(system(command) == 0);
        size_t size = 0;
        char* expected = read_file(banks_path, &size);
        remove(banks_path);
        char* script = read_file(script_path, NULL);
        CHECK(expected && script && size == NCR640_BANK_BYTES);
        /* A missing file has already been counted as a failure; this moves on to the next example
           instead of passing NULL to the library or memcmp. Freeing both is fine because free
           accepts NULL. */
        if (!expected || !script) {
            free(expected);
            free(script);
            continue;
        }
        ncr640_pc* pc = create_native();
        CHECK_OK(ncr640_run(pc, script, NULL));
        unsigned char* banks = banks_of(pc);
        CHECK(memcmp(banks, expected, NCR640_BANK_BYTES) == 0);
        free(banks);
        free(expected);
        free(script);
        ncr640_destroy(pc);
    }
}

static void test_results_and_output_cells(void) {
    ncr640_pc* pc = create_native();
    /* Asked before Open, so the link result must come from creating the PC, not from a driver
       call. */
    CHECK(ncr640_link_result(pc) > 0);
    ncr640_result r;
    ncr640_arg one[] = {ncr640_word(1)};
    CHECK_OK(ncr640_call(pc, "Open", one, 1, &r));
    CHECK(r.kind == NCR640_RESULT_BUFFERS && r.ax == 0 && r.status == 0 && r.scratch_segment != 0);
    /* Kept because GetScratchBuffer and ReadRows below must both name this same block. */
    const uint16_t scratch = r.scratch_segment;

    CHECK_OK(ncr640_call(pc, "GetScratchBuffer", NULL, 0, &r));
    /* A far pointer comes back as segment in DX and offset in AX, so the buffer starts at offset 0
       of its segment. */
    CHECK(r.kind == NCR640_RESULT_FAR_POINTER && r.dx == scratch && r.ax == 0);
    CHECK_OK(ncr640_call(pc, "GetScreenExtent", NULL, 0, &r));
    CHECK(r.kind == NCR640_RESULT_SCREEN_EXTENT && r.max_x == 639 && r.max_y == 399);
    CHECK_OK(ncr640_call(pc, "GetColor", NULL, 0, &r));
    /* This operation answers in AL, so the upper byte of AX is masked off before comparing. */
    CHECK(r.kind == NCR640_RESULT_AL && (r.ax & 0xFF) == 0x0F);
    CHECK_OK(ncr640_call(pc, "GetZoom", NULL, 0, &r));
    CHECK(r.kind == NCR640_RESULT_AX && r.ax == 1);
    CHECK_OK(ncr640_call(pc, "SetZoom", one, 1, &r));
    /* The same r held 639 in max_x after GetScreenExtent; zero here shows that a call does not
       leave old fields behind. */
    CHECK(r.kind == NCR640_RESULT_NONE && r.status == 0 && r.max_x == 0);

    /* ReadRows hands over rows at one bit per pixel: a full row reads 0xFF. */
    CHECK_OK(ncr640_run(pc, "SetClipWindow 0 0 639 399\nFillRect 0 1 639 1\nReadRows 0 2\n", &r));
    CHECK(r.kind == NCR640_RESULT_READ_ROWS && r.bytes_per_row == 80 && r.rows_segment == scratch);
    /* Two rows of 640 / 8 = 80 bytes. Row 0 was never drawn and takes bytes 0 to 79; row 1 was
       filled and takes bytes 80 to 159. */
    unsigned char rows[160];
    CHECK_OK(ncr640_read_memory(pc, r.rows_segment, r.rows_offset, rows, sizeof rows));
    CHECK(rows[0] == 0 && rows[79] == 0 && rows[80] == 0xFF && rows[159] == 0xFF);
    /* The offset wraps inside its segment as a real-mode access does. */
    unsigned char wrapped[2], straight[2];
    /* The second byte must come from B800:0000, linear 0xB8000, and not from the next linear
       address, 0xC8000. The expected pair is put together from two one-byte reads that cannot
       wrap. */
    CHECK_OK(ncr640_read_memory(pc, 0xB800, 0xFFFF, wrapped, 2));
    CHECK_OK(ncr640_read_memory(pc, 0xB800, 0xFFFF, straight, 1));
    CHECK_OK(ncr640_read_memory(pc, 0xB800, 0x0000, straight + 1, 1));
    CHECK(memcmp(wrapped, straight, 2) == 0);

    /* `last` is the last call made. */
    CHECK_OK(ncr640_run(pc, "GetZoom\nSetColor 3\nGetColor\n", &r));
    /* AL is the kind of GetColor; GetZoom would have given AX and SetColor none, so this tells
       which of the three calls was reported. */
    CHECK(r.kind == NCR640_RESULT_AL);
    ncr640_destroy(pc);
}

/* Native PCs side by side: each keeps its own drawing state and screen,
 * whatever the order of their calls. */
static void test_pcs_side_by_side(void) {
    /* The two scripts differ in zoom, origin, clip window, drawing mode, colour and pen position,
       so state leaking from one PC to the other changes what is drawn. They must have the same
       number of lines, since one loop indexes both. */
    static const char* const a_lines[] = {"Open 2", "SetClipWindow 0 0 1279 799", "SetZoom 2",
                                          "SetColor 4", "SetOrigin 10 10", "MoveTo 0 0",
                                          "LineBy 600 300", "SaveRect 0 0 63 63"};
    static const char* const b_lines[] = {"Open 1",        "SetClipWindow 100 100 400 300", "SetXorMode",
                                          "SetColor 9",    "Ellipse 250 200 120 80 1",      "MoveTo 5 5",
                                          "LineBy 300 300", "GlyphStringAt \"side\" 150 150"};
    ncr640_pc* a = create_native();
    ncr640_pc* b = create_native();
    /* One line at a time, alternating, so each PC's next call comes right after a call on the
       other. This also relies on state lasting between runs: LineBy starts from the pen that
       MoveTo set in an earlier one. */
    for (size_t i = 0; i < sizeof a_lines / sizeof a_lines[0]; ++i) {
        CHECK_OK(ncr640_run(a, a_lines[i], NULL));
        CHECK_OK(ncr640_run(b, b_lines[i], NULL));
    }
    /* The references run the same lines without interleaving, each script finished before the next
       PC is created. */
    ncr640_pc* a_alone = create_native();
    for (size_t i = 0; i < sizeof a_lines / sizeof a_lines[0]; ++i) CHECK_OK(ncr640_run(a_alone, a_lines[i], NULL));
    ncr640_pc* b_alone = create_native();
    for (size_t i = 0; i < sizeof b_lines / sizeof b_lines[0]; ++i) CHECK_OK(ncr640_run(b_alone, b_lines[i], NULL));
    CHECK(same_banks(a, a_alone));
    CHECK(same_banks(b, b_alone));
    /* Guards the two checks above: if drawing did nothing at all, the screens would be equal and
       this would fail. */
    CHECK(!same_banks(a, b));

    ncr640_result r;
    CHECK_OK(ncr640_call(a, "GetZoom", NULL, 0, &r));
    CHECK(r.ax == 2);
    CHECK_OK(ncr640_call(b, "GetZoom", NULL, 0, &r));
    CHECK(r.ax == 1);
    /* Ending one PC leaves the other as it was. */
    ncr640_destroy(b);
    /* Both calls depend on state from before b was destroyed: RestoreRect on the SaveRect that
       ends a_lines, and LineBy on the current pen position. */
    CHECK_OK(ncr640_run(a, "RestoreRect\nLineBy -100 50\n", NULL));
    CHECK_OK(ncr640_run(a_alone, "RestoreRect\nLineBy -100 50\n", NULL));
    CHECK(same_banks(a, a_alone));
    ncr640_destroy(a);
    ncr640_destroy(a_alone);
    ncr640_destroy(b_alone);
}

static void test_misuse_is_a_status(void) {
    ncr640_pc* pc = create_native();
    CHECK_OK(ncr640_run(pc, kSetup, NULL));
    /* Taken after the setup and compared again once the refused calls are done, so a call that
       reports an error but still draws is caught. */
    unsigned char* before = banks_of(pc);
    ncr640_result r;
    ncr640_arg words[4] = {ncr640_word(0), ncr640_word(0), ncr640_word(9), ncr640_word(9)};

    CHECK_STATUS(ncr640_call(pc, "Lines", words, 4, &r), NCR640_ERROR_ARGUMENT);
    CHECK_ERROR_MENTIONS("ncr640_call: unknown operation 'Lines'");
    CHECK_STATUS(ncr640_call(pc, "Line", words, 3, &r), NCR640_ERROR_ARGUMENT);
    CHECK_ERROR_MENTIONS("Line takes 4 arguments (x1 y1 x2 y2), got 3");
    /* NULL arguments are an error here because the count is 4; elsewhere NULL with a count of 0 is
       a normal call. */
    CHECK_STATUS(ncr640_call(pc, "Line", NULL, 4, &r), NCR640_ERROR_ARGUMENT);
    CHECK_STATUS(ncr640_call(pc, NULL, words, 4, &r), NCR640_ERROR_ARGUMENT);
    CHECK_STATUS(ncr640_call(NULL, "Line", words, 4, &r), NCR640_ERROR_ARGUMENT);
    CHECK_ERROR_MENTIONS("no PC");
    CHECK_STATUS(ncr640_call_slot(pc, NCR640_OPERATION_COUNT, NULL, 0, &r), NCR640_ERROR_ARGUMENT);
    /* The text has the operation count written out, so it must change with NCR640_OPERATION_COUNT. */
    CHECK_ERROR_MENTIONS("no slot 52");
    CHECK_STATUS(ncr640_call_slot(pc, -1, NULL, 0, &r), NCR640_ERROR_ARGUMENT);

    /* Kinds: a literal for a word, a word for a literal, points for text. */
    ncr640_arg text_for_word[] = {ncr640_string("6")};
    CHECK_STATUS(ncr640_call(pc, "SetColor", text_for_word, 1, &r), NCR640_ERROR_ARGUMENT);
    CHECK_ERROR_MENTIONS("SetColor: index: expected a word, got a string");
    ncr640_arg word_for_text[] = {ncr640_word(10), ncr640_word(0), ncr640_word(0), ncr640_word(0)};
    CHECK_STATUS(ncr640_call(pc, "TextAt", word_for_text, 4, &r), NCR640_ERROR_ARGUMENT);
    CHECK_ERROR_MENTIONS("TextAt: text: expected a string or bytes, got a word");
    const int16_t xy[] = {1, 2};
    ncr640_arg points_for_text[] = {ncr640_word(10), ncr640_points(xy, 1), ncr640_word(0), ncr640_word(0)};
    CHECK_STATUS(ncr640_call(pc, "TextAt", points_for_text, 4, &r), NCR640_ERROR_ARGUMENT);
    /* An empty point list is refused even though the count word agrees with it. */
    ncr640_arg no_points[] = {ncr640_word(0), ncr640_points(xy, 0)};
    CHECK_STATUS(ncr640_call(pc, "DrawDotList", no_points, 2, &r), NCR640_ERROR_ARGUMENT);
    ncr640_arg bad_kind[] = {ncr640_word(3)};
    /* The kind is overwritten by hand, because the helper functions do not produce an unknown one. */
    bad_kind[0].kind = 77;
    CHECK_STATUS(ncr640_call(pc, "SetColor", bad_kind, 1, &r), NCR640_ERROR_ARGUMENT);
    CHECK_ERROR_MENTIONS("got an argument of unknown kind");

    /* Sizes: a counted string of 256 characters, a literal over the host's area. */
    static char long_text[257];
    /* Fills indices 0 to 255; index 256 keeps the zero of static storage and ends the string. The
       length of a counted string is a single byte, so 256 is the first length that does not fit. */
    memset(long_text, 'x', 256);
    ncr640_arg too_long[] = {ncr640_string(long_text), ncr640_word(0), ncr640_word(0)};
    CHECK_STATUS(ncr640_call(pc, "GlyphStringAt", too_long, 3, &r), NCR640_ERROR_ARGUMENT);
    CHECK_ERROR_MENTIONS("at most 255 characters, this one has 256");
    static unsigned char huge[65521];
    memset(huge, 0xFF, sizeof huge);
    /* The bitmap is 1 by 1, so the dimensions ask for very little; the call is refused for the
       size of the literal, 65521 bytes, one over the limit. */
    ncr640_arg too_big[] = {ncr640_bytes(huge, sizeof huge), ncr640_word(1), ncr640_word(1), ncr640_word(0),
                            ncr640_word(0), ncr640_word(1), ncr640_word(1), ncr640_word(0)};
    CHECK_STATUS(ncr640_call(pc, "DrawBitmap", too_big, 8, &r), NCR640_ERROR_ARGUMENT);
    CHECK_ERROR_MENTIONS("at most 65520 bytes");

    /* A script that does not parse makes no call at all. */
    ncr640_pc* fresh = create_native();
    CHECK_OK(ncr640_run(fresh, kSetup, NULL));
    /* The first line is valid and would light pixel 0, 0. That pixel staying 0 shows the whole
       script is parsed before its first call is made. */
    CHECK_STATUS(ncr640_run(fresh, "FillRect 0 0 99 99\nLine 1 2 3\n", &r), NCR640_ERROR_ARGUMENT);
    CHECK_ERROR_MENTIONS("script:2:");
    CHECK_ERROR_MENTIONS("Line takes 4 arguments (x1 y1 x2 y2), got 3");
    CHECK(r.kind == NCR640_RESULT_NONE && ncr640_pixel(fresh, 0, 0) == 0);
    CHECK_STATUS(ncr640_run(fresh, NULL, &r), NCR640_ERROR_ARGUMENT);
    CHECK_OK(ncr640_run(fresh, "", &r)); /* nothing to do */
    ncr640_destroy(fresh);

    /* Reading and writing. */
    unsigned char small[100];
    CHECK_STATUS(ncr640_read_banks(pc, small, sizeof small), NCR640_ERROR_ARGUMENT);
    CHECK_ERROR_MENTIONS("the buffer holds 100 bytes, the banks are 65536");
    CHECK_STATUS(ncr640_read_banks(pc, NULL, NCR640_BANK_BYTES), NCR640_ERROR_ARGUMENT);
    /* One byte more than a 64 KB segment holds. The buffer has just 100 bytes, so the length must
       be refused before anything is copied. */
    CHECK_STATUS(ncr640_read_memory(pc, 0, 0, small, 65537), NCR640_ERROR_ARGUMENT);
    CHECK_STATUS(ncr640_write_png(pc, "no-such-directory/out.png", NULL), NCR640_ERROR_FILE);
    CHECK_ERROR_MENTIONS("no-such-directory/out.png");
    CHECK_STATUS(ncr640_write_png(pc, NULL, NULL), NCR640_ERROR_ARGUMENT);

    /* Creating: no place for the PC, an image that is no image. */
    CHECK_STATUS(ncr640_create(NULL, NCR640_LINK_MAGIC), NCR640_ERROR_ARGUMENT);
    /* Starts as a non-NULL pointer that is not a PC, so the NULL check after the failed creation
       proves the library wrote to it. It must never be dereferenced or destroyed in this state. */
    ncr640_pc* none = (ncr640_pc*)&failures;
    /* Without the emulator the library cannot run any image, so the expected status is that
       instead of a complaint about the file. */
    const ncr640_status no_image = ncr640_has_emulator() ? NCR640_ERROR_FILE : NCR640_ERROR_UNSUPPORTED;
    CHECK_STATUS(ncr640_create_image(&none, "no-such-file.drv", NCR640_LINK_MAGIC), no_image);
    CHECK(none == NULL);
    /* Begins with the MZ signature of a DOS executable but is far too short to hold its header. */
    const unsigned char junk[] = "MZ but nothing more";
    const ncr640_status bad_image = ncr640_has_emulator() ? NCR640_ERROR_IMAGE : NCR640_ERROR_UNSUPPORTED;
    CHECK_STATUS(ncr640_create_image_bytes(&none, junk, sizeof junk, NCR640_LINK_MAGIC), bad_image);
    CHECK(none == NULL);
    ncr640_destroy(NULL);

    /* None of it drew anything. */
    unsigned char* after = banks_of(pc);
    CHECK(memcmp(before, after, NCR640_BANK_BYTES) == 0);
    free(after);

    /* At the limits the calls are made. */
    long_text[255] = 0;
    too_long[0] = ncr640_string(long_text);
    CHECK_OK(ncr640_call(pc, "GlyphStringAt", too_long, 3, &r));
    /* Same buffer and same bitmap, one byte less: exactly the limit. */
    too_big[0].size = 65520;
    CHECK_OK(ncr640_call(pc, "DrawBitmap", too_big, 8, &r));
    after = banks_of(pc);
    /* The opposite result to the comparison above, which shows that drawing on this PC does change
       the banks and that the earlier equality meant something. */
    CHECK(memcmp(before, after, NCR640_BANK_BYTES) != 0);
    free(after);
    free(before);
    ncr640_destroy(pc);
}

static void test_png(void) {
    ncr640_pc* pc = create_native();
    CHECK_OK(ncr640_run(pc, "Open 1\nSetClipWindow 0 0 639 399\nFillRect 0 0 63 63\n", NULL));
    char path[256];
    snprintf(path, sizeof path, "ncr640-capi-%ld.png", (long)getpid());
    /* One 0xRRGGBB entry for each pixel value from 0 to 3: black, green, red and yellow. */
    const uint32_t palette[4] = {0x000000, 0x00FF00, 0xFF0000, 0xFFFF00};
    CHECK_OK(ncr640_write_png(pc, path, palette));
    size_t size = 0;
    char* png = read_file(path, &size);
    /* The 8-byte signature and the 25-byte IHDR chunk make 33 bytes, so the size test keeps the
       header comparison below inside the data. IHDR's fields start at 16, after the signature, the
       chunk length and the chunk type. */
    CHECK(png && size > 33 && memcmp(png, "\x89PNG\r\n\x1a\n", 8) == 0);
    /* IHDR: 640 by 400, 2 bits per pixel, indexed colour. */
    CHECK(png && memcmp(png + 16, "\0\0\x02\x80\0\0\x01\x90\x02\x03", 10) == 0);
    /* The chunk name followed by the four palette entries as red, green, blue bytes: 4 + 12 = 16.
       The length is given because the text holds zero bytes. */
    CHECK(png && contains(png, size, "PLTE\x00\x00\x00\x00\xFF\x00\xFF\x00\x00\xFF\xFF\x00", 16));
    free(png);
    remove(path);
    ncr640_destroy(pc);
}

/* The real-mode image under the emulator backend draws what the native
 * driver draws. */
static void test_image_backend(void) {
#if defined(NCR640_IMAGE_FILE)
    /* The image test needs both an image named at build time and a library with the emulator.
       Lacking either is reported as skipped and does not count as a failure. */
    if (!ncr640_has_emulator()) {
        printf("skipped: the image backend (this library has no emulator)\n");
        return;
    }
    char path[4096];
    snprintf(path, sizeof path, "%s/examples/demo.calls", NCR640_SOURCE_DIR);
    char* script = read_file(path, NULL);
    CHECK(script != NULL);
    if (!script) return;
    ncr640_pc* image = NULL;
    CHECK_OK(ncr640_create_image(&image, NCR640_IMAGE_FILE, NCR640_LINK_MAGIC));
    ncr640_pc* native = create_native();
    /* If the image could not be created, that is already counted; the comparisons are skipped and
       the cleanup below still runs, since destroying NULL is allowed. */
    if (image) {
        CHECK(ncr640_link_result(image) > 0);
        CHECK_OK(ncr640_run(image, script, NULL));
        CHECK_OK(ncr640_run(native, script, NULL));
        CHECK(ncr640_pixel(native, 0, 0) >= 0);
        CHECK(same_banks(image, native));
        ncr640_result a, b;
        CHECK_OK(ncr640_call(image, "GetScratchBuffer", NULL, 0, &a));
        CHECK_OK(ncr640_call(native, "GetScratchBuffer", NULL, 0, &b));
        /* Equal segments and offsets show that the two backends agree on where the driver's memory
           lies, not just on the picture. */
        CHECK(a.dx == b.dx && a.ax == b.ax);
    }
    ncr640_destroy(image);
    ncr640_destroy(native);
    free(script);
#else
    printf("skipped: the image backend (this build has no real-mode image)\n");
#endif
}

/* Failed checks do not stop the run, so one run reports them all; the exception is create_native,
   which exits at once when there is no PC. */
int main(void) {
    test_version_and_catalogue();
    test_drawing_lands_in_the_banks();
    test_three_ways_to_call();
    test_examples_match_the_program();
    test_results_and_output_cells();
    test_pcs_side_by_side();
    test_misuse_is_a_status();
    test_png();
    test_image_backend();
    printf("%d checks: %d passed, %d failed\n", checks, checks - failures, failures);
    return failures == 0 ? 0 : 1;
}
