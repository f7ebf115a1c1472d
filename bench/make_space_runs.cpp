// Writes COUNT screen images to standard output, each a bright character in its first
// cell followed by a run of spaces on a background colour (blue to white in turn) to
// row 23, column 78, then a character on another colour and one more space. After the
// bright cell no space of the run can keep the current attribute, so each one looks
// ahead along the run to the character that ends it: the encoder's longest look-ahead,
// met once for every cell of the run.
#include "generator_support.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_space_runs COUNT > screens.bin\n");
        return 2;
    }
    const std::uint64_t count = bench::parse_size(argv[1]);
    bench::Output out;
    std::vector<unsigned char> screen(4000);
    for (std::uint64_t n = 0; n < count; ++n) {
        const unsigned char background = static_cast<unsigned char>(1 + n % 7);
        for (std::size_t cell = 0; cell < screen.size(); cell += 2) {
            screen[cell] = ' ';
            screen[cell + 1] = static_cast<unsigned char>(background << 4 | 0x07);
        }
        screen[0] = 'A';
        screen[1] = static_cast<unsigned char>(background << 4 | 0x0E);  // bright yellow
        // Row 23, column 79: found by the look-ahead (the last cell of the scan would not be).
        screen[3676] = 'Z';
        screen[3677] = static_cast<unsigned char>((background % 7 + 1) << 4 | 0x0E);
        out.write(screen);
    }
}
