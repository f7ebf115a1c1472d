// Any bytes as the end of an input: the tail found must lie within them and start
// with the comment block's or the record's name, and bytes that are exactly a tail
// must still be one after a Ctrl-Z is put before them.
#include "screen_converter/sauce_tail.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const veldran::SauceTail tail = veldran::sauce_tail_ending(data, size);
    if (tail.bytes > size || (tail.bytes != 0 && tail.bytes < veldran::sauce_record_bytes))
        std::abort();
    if (tail.bytes != 0) {
        const std::uint8_t* start = data + size - tail.bytes;
        if (std::memcmp(start, "COMNT", 5) != 0 && std::memcmp(start, "SAUCE00", 7) != 0)
            std::abort();
    }
    if (veldran::is_sauce_tail(data, size) && tail.bytes == size) {
        std::vector<std::uint8_t> marked(size + 1, 0x1A);
        std::memcpy(marked.data() + 1, data, size);
        if (!veldran::is_sauce_tail(marked.data(), marked.size()))
            std::abort();
    }
    return 0;
}
