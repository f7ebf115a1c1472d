#pragma once
// A folder for the logs a fuzz target writes, and a check of what a log holds.
#include "dos_runtime/testing/fuzz_scratch_folder.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace packet_test {

// Made once, and removed with its logs when the fuzzer exits.
inline std::filesystem::path fuzz_log_folder()
{
    return dos_testing::fuzz_scratch_folder("fuzz-packet-log");
}

inline std::string file_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Whether the bytes are well-formed UTF-8 in which nothing is left that a terminal
// would act on: no control byte but the line feed and TAB, no DEL, no C1 control.
inline bool is_safe_utf8(const std::string& text)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const std::uint8_t b = *p;
        if (b < 0x80) {
            if ((b < 0x20 && b != '\n' && b != '\t') || b == 0x7F)
                return false;
            ++p;
            continue;
        }
        const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
        if (length == 0 || b > 0xF4 || end - p < length)
            return false;
        std::uint32_t code = b & (0x7F >> length);
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = code << 6 | (p[i] & 0x3F);
        }
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
            (code >= 0x80 && code < 0xA0))
            return false;
        p += length;
    }
    return true;
}

} // namespace packet_test
