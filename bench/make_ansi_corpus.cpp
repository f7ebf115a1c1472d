// Writes the files given, each cut at its first Ctrl-Z (whole without one), one after
// another, the lot TIMES times: every drawing of a collection played as one input.
#include "generator_support.h"

#include <algorithm>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_ansi_corpus TIMES FILE... > corpus.ans\n");
        return 2;
    }
    const std::uint64_t times = bench::parse_size(argv[1]);
    std::vector<unsigned char> lot;
    for (int i = 2; i < argc; ++i) {
        const std::vector<unsigned char> file = bench::read_file(argv[i]);
        lot.insert(lot.end(), file.begin(), std::find(file.begin(), file.end(), 0x1A));
    }
    bench::Output out;
    for (std::uint64_t i = 0; i < times; ++i) out.write(lot);
}
