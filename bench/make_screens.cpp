// Writes COUNT raw 4000-byte screen images to standard output: the images given (each
// a whole number of screens) and screens of random bytes, taking turns.
#include "generator_support.h"

namespace {

constexpr std::size_t screen_size = 4000;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_screens COUNT [IMAGES.BIN...] > screens.bin\n");
        return 2;
    }
    const std::uint64_t count = bench::parse_size(argv[1]);
    std::vector<std::vector<unsigned char>> images;
    for (int i = 2; i < argc; ++i) {
        std::vector<unsigned char> file = bench::read_file(argv[i]);
        if (file.empty() || file.size() % screen_size != 0) {
            std::fprintf(stderr, "%s: not a whole number of screens\n", argv[i]);
            return 1;
        }
        for (std::size_t at = 0; at < file.size(); at += screen_size)
            images.emplace_back(file.begin() + at, file.begin() + at + screen_size);
    }
    bench::Random random(0x5C4EE);
    bench::Output out;
    std::vector<unsigned char> noise(screen_size);
    for (std::uint64_t n = 0; n < count; ++n) {
        if (n % 2 == 0 && !images.empty()) {
            out.write(images[(n / 2) % images.size()]);
        } else {
            for (unsigned char& byte : noise) byte = static_cast<unsigned char>(random.next());
            out.write(noise);
        }
    }
}
