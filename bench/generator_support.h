// What the input generators share: a seeded random source, so that every run of
// `make bench` measures the same bytes, and a buffered writer to standard output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// splitmix64: small, fast and the same on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 .. bound-1
    unsigned below(unsigned bound) { return static_cast<unsigned>(next() % bound); }
    bool one_in(unsigned n) { return below(n) == 0; }
    template <typename T, std::size_t N> const T& pick(const T (&table)[N]) { return table[below(N)]; }

private:
    std::uint64_t state_;
};

// Counts what it writes, so a generator can stop at a target size.
class Output {
public:
    Output() { std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16); }
    ~Output() {
        if (std::fflush(stdout) != 0) {
            std::perror("writing the generated input");
            std::_Exit(1);
        }
    }
    void write(std::string_view bytes) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
            std::perror("writing the generated input");
            std::_Exit(1);
        }
        written_ += bytes.size();
    }
    void write(const std::vector<unsigned char>& bytes) {
        write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    // A DOS text line: the text, then CR LF.
    void line(std::string_view text) {
        write(text);
        write("\r\n");
    }
    std::uint64_t written() const { return written_; }

private:
    std::uint64_t written_ = 0;
};

inline std::vector<unsigned char> read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(1);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::uint64_t parse_size(const char* text) {
    char* end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0') {
        std::fprintf(stderr, "not a number: %s\n", text);
        std::exit(2);
    }
    return value;
}

}  // namespace bench
