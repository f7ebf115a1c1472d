/*
 * Finds a SAUCE record at the end of some bytes or of an open file and measures the tail it makes
 * with its optional comment block. sauce_tail_ending does the parsing; the other functions test
 * its result or read the bytes for it. A result whose bytes are 0 means that there is no tail.
 */
#include "screen_converter/sauce_tail.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace veldran {

namespace {

constexpr char record_id[] = "SAUCE00";
constexpr char comment_id[] = "COMNT";
constexpr std::size_t comment_count_at = 104; // within the record
constexpr std::size_t data_type_at = 94;
constexpr std::size_t file_type_at = 95;
constexpr std::size_t flags_at = 105;
constexpr std::uint8_t binary_text = 5;
constexpr std::uint8_t end_of_file_mark = 0x1A;

// The caller makes sure that at least as many bytes as the id has are there.
bool starts_with(const std::uint8_t* bytes, const char* id)
{
    return std::memcmp(bytes, id, std::strlen(id)) == 0;
}

} // namespace

SauceTail sauce_tail_ending(const std::uint8_t* bytes, std::size_t count)
{
    if (count < sauce_record_bytes)
        return {};
    const std::uint8_t* record = bytes + count - sauce_record_bytes;
    if (!starts_with(record, record_id))
        return {};
    std::size_t tail = sauce_record_bytes;
    if (const std::size_t lines = record[comment_count_at]) {
        // The block is its id and then the comment lines: with SAUCE's 64-byte lines, two take 5 +
        // 128 = 133 bytes. The length is tested first, so the id is not looked for before the
        // start of the bytes.
        const std::size_t block = std::strlen(comment_id) + lines * sauce_comment_line_bytes;
        if (count < tail + block || !starts_with(bytes + count - tail - block, comment_id))
            return {}; // the record promises comments that are not there
        tail += block;
    }
    // The mark is reported but not counted in the tail's length; the first test keeps the index
    // from going below 0.
    return {tail, count > tail && bytes[count - tail - 1] == end_of_file_mark, record[flags_at],
            record[data_type_at], record[file_type_at]};
}

int sauce_image_columns(const SauceTail& tail)
{
    // The file type holds half the width: 40 means 80 columns.
    return tail.bytes != 0 && tail.data_type == binary_text ? 2 * tail.file_type : 0;
}

bool is_sauce_tail(const std::uint8_t* bytes, std::size_t count)
{
    const SauceTail tail = sauce_tail_ending(bytes, count);
    // Nothing may stand before the tail except one end-of-file mark.
    return tail.bytes != 0 && (tail.bytes == count || (tail.after_mark && tail.bytes + 1 == count));
}

FileTail sauce_tail_of_file(int fd)
{
    FileTail file;
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return file;
    file.size = status.st_size;
    std::array<std::uint8_t, longest_sauce_tail> end{};
    const std::size_t wanted =
        file.size < static_cast<off_t>(end.size()) ? static_cast<std::size_t>(file.size) : end.size();
    std::size_t got = 0;
    while (got < wanted) {
        // pread leaves the file's position alone, so later reads are not disturbed. The offset is
        // the start of the last wanted bytes plus what has already come, which lets a short read
        // go on.
        const ssize_t n = pread(fd, end.data() + got, wanted - got,
                                file.size - static_cast<off_t>(wanted) + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return file; // the reads that follow meet the failure and report it
        got += static_cast<std::size_t>(n);
    }
    file.tail = sauce_tail_ending(end.data(), got);
    return file;
}

} // namespace veldran
