/* The -T baseline: plays a file on an 80x25 libvterm screen, 4 KB at a time, then
 * reads every cell of the finished screen back, as a screen capture would. */
#include <stdio.h>
#include <vterm.h>

static void discard_replies(const char *bytes, size_t len, void *user) {
    (void)bytes;
    (void)len;
    (void)user;
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: vterm_play FILE\n");
        return 2;
    }
    FILE *in = fopen(argv[1], "rb");
    if (!in) {
        perror(argv[1]);
        return 1;
    }
    VTerm *vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 0); /* the art is code page 437 bytes, not UTF-8 */
    vterm_output_set_callback(vt, discard_replies, NULL);
    VTermScreen *screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);

    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, in)) > 0) vterm_input_write(vt, chunk, got);
    int failed = ferror(in);
    fclose(in);

    unsigned long checksum = 0;
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col) {
            VTermScreenCell cell;
            VTermPos pos = {row, col};
            vterm_screen_get_cell(screen, pos, &cell);
            checksum = checksum * 31 + cell.chars[0] + cell.attrs.bold;
        }
    vterm_free(vt);
    /* The checksum keeps the read-back from being optimised away. */
    return failed ? 1 : (int)(checksum == 1);
}
