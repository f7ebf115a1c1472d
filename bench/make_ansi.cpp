// Writes SIZE bytes (or a little more) of ANSI art to standard output: the files given,
// each cut before its Ctrl-Z or, without one, before its SAUCE record and comment
// block, one after another and over again.
#include "generator_support.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t sauce_size = 128;
constexpr std::size_t comment_line_size = 64;
constexpr std::size_t sauce_comment_count_offset = 104;

// The picture alone: what a viewer draws.
std::size_t picture_length(const std::vector<unsigned char>& file) {
    auto ctrl_z = std::find(file.begin(), file.end(), 0x1A);
    if (ctrl_z != file.end()) return static_cast<std::size_t>(ctrl_z - file.begin());
    if (file.size() < sauce_size) return file.size();
    std::size_t sauce = file.size() - sauce_size;
    if (std::memcmp(file.data() + sauce, "SAUCE00", 7) != 0) return file.size();
    std::size_t comments = file[sauce + sauce_comment_count_offset];
    std::size_t block = 5 + comments * comment_line_size;
    if (comments > 0 && block <= sauce && std::memcmp(file.data() + sauce - block, "COMNT", 5) == 0)
        return sauce - block;
    return sauce;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_ansi SIZE FILE.ANS... > art.ans\n");
        return 2;
    }
    const std::uint64_t size = bench::parse_size(argv[1]);
    std::vector<unsigned char> pictures;
    for (int i = 2; i < argc; ++i) {
        std::vector<unsigned char> file = bench::read_file(argv[i]);
        pictures.insert(pictures.end(), file.begin(), file.begin() + picture_length(file));
    }
    if (pictures.empty()) {
        std::fprintf(stderr, "make_ansi: the files hold no picture\n");
        return 1;
    }
    bench::Output out;
    while (out.written() < size) out.write(pictures);
}
