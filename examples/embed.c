/* embed: draws a small picture through libncr640's C interface and writes it
 * as a PNG.
 *
 *   embed OUT.png [IMAGE.drv]
 *
 * With IMAGE.drv the real-mode driver image runs under the emulator backend
 * in place of the native driver; the picture is the same. */
#include <stdio.h>

#include <ncr640/ncr640.h>

/* Stops the program with the library's message when a call fails. */
static int check(ncr640_status status, const char* what) {
    if (status != NCR640_OK) {
        fprintf(stderr, "embed: %s: %s\n", what, ncr640_last_error());
        return 0;
    }
    return 1;
}

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: embed OUT.png [IMAGE.drv]\n");
        return 2;
    }

    ncr640_pc* pc = NULL;
    ncr640_status created = argc == 3 ? ncr640_create_image(&pc, argv[2], NCR640_LINK_MAGIC)
                                      : ncr640_create(&pc, NCR640_LINK_MAGIC);
    if (!check(created, "cannot start the PC")) return 1;
    printf("libncr640 %s (header %s), driver resident size %u paragraphs\n", ncr640_version(),
           NCR640_VERSION_STRING, (unsigned)ncr640_link_result(pc));

    /* Operations by name, with word and literal arguments. */
    ncr640_result r;
    ncr640_arg open[] = {ncr640_word(1)}; /* zoomLimit */
    int ok = check(ncr640_call(pc, "Open", open, 1, &r), "Open");
    if (ok) printf("Open -> AX=0x%04X status=%u scratchSegment=0x%04X\n", r.ax, r.status, r.scratch_segment);

    ncr640_arg window[] = {ncr640_word(0), ncr640_word(0), ncr640_word(639), ncr640_word(399)};
    ok = ok && check(ncr640_call(pc, "SetClipWindow", window, 4, NULL), "SetClipWindow");

    ncr640_arg color[] = {ncr640_word(6)};
    ncr640_arg corner[] = {ncr640_word(8), ncr640_word(8)};
    ncr640_arg sides[4][2] = {{ncr640_word(623), ncr640_word(0)},
                              {ncr640_word(0), ncr640_word(383)},
                              {ncr640_word(-623), ncr640_word(0)},
                              {ncr640_word(0), ncr640_word(-383)}};
    ncr640_arg circle[] = {ncr640_word(320), ncr640_word(200), ncr640_word(120), ncr640_word(120), ncr640_word(0)};
    ncr640_arg label[] = {ncr640_word(40), ncr640_string("Hello from C"), ncr640_word(272), ncr640_word(40)};
    const int16_t points[] = {300, 180, 40, 0, 40, 40, 0, 40}; /* a start, then offsets from it */
    ncr640_arg dots[] = {ncr640_word(4), ncr640_points(points, 4)};
    ok = ok && check(ncr640_call(pc, "SetColor", color, 1, NULL), "SetColor") &&
         check(ncr640_call(pc, "MoveTo", corner, 2, NULL), "MoveTo");
    for (int i = 0; i < 4; ++i) ok = ok && check(ncr640_call(pc, "LineBy", sides[i], 2, NULL), "LineBy");
    ok = ok && check(ncr640_call(pc, "Ellipse", circle, 5, NULL), "Ellipse") &&
         check(ncr640_call(pc, "TextAt", label, 4, NULL), "TextAt") &&
         check(ncr640_call(pc, "DrawDotList", dots, 2, NULL), "DrawDotList");

    /* By slot, with the slot looked up once. */
    int extent = ncr640_operation_slot("GetScreenExtent");
    ok = ok && check(ncr640_call_slot(pc, extent, NULL, 0, &r), "GetScreenExtent");
    if (ok) printf("GetScreenExtent -> maxX=%d maxY=%d\n", r.max_x, r.max_y);

    /* Or as lines of a host call script. */
    ok = ok && check(ncr640_run(pc,
                                "SetXorMode\n"
                                "FillRect 260 300 379 339\n"
                                "StrokeStringAt \"ncr640\" 276 330 2\n",
                                NULL),
                     "script");

    ok = ok && check(ncr640_write_png(pc, argv[1], NULL), "cannot write the picture");
    if (ok) printf("wrote %s\n", argv[1]);
    ncr640_destroy(pc);
    return ok ? 0 : 1;
}
