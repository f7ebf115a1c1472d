#pragma once
// What drawing programs append to a picture: an end-of-file mark (Ctrl-Z, not always
// written), an optional comment block ("COMNT" and 64-byte lines), then a 128-byte
// record that starts with "SAUCE00" and holds, in its byte 104, the number of comment
// lines. None of it is part of the picture. The record's bytes 94 and 95 say what the
// picture is: data type 5 is binary text (screen images, a character byte and an
// attribute byte a cell), whose file type is the width in pairs of columns.
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace veldran {

inline constexpr std::size_t sauce_record_bytes = 128;
inline constexpr std::size_t sauce_comment_line_bytes = 64;
// The mark, the comment block's "COMNT" and its most lines, and the record.
inline constexpr std::size_t longest_sauce_tail =
    1 + 5 + 255 * sauce_comment_line_bytes + sauce_record_bytes;

struct SauceTail {
    std::size_t bytes = 0;       // the record and its comment block; 0: no tail
    bool after_mark = false;     // an end-of-file mark stands just before them
    std::uint8_t flags = 0;      // the record's byte 105: bit 0 set, iCE colours
    std::uint8_t data_type = 0;  // byte 94
    std::uint8_t file_type = 0;  // byte 95
};

// The width of a binary-text image, in columns; 0 when the record gives none (another
// data type, or a file type of 0).
int sauce_image_columns(const SauceTail& tail);

// With iCE colours the attribute's top bit is a bright background, not blink.
inline constexpr std::uint8_t sauce_ice_colours = 0x01;

// The tail that ends these bytes, which end where the input ends.
SauceTail sauce_tail_ending(const std::uint8_t* bytes, std::size_t count);

// Whether the bytes are exactly a tail, with or without the mark before it.
bool is_sauce_tail(const std::uint8_t* bytes, std::size_t count);

struct FileTail {
    off_t size = 0;      // the file's size
    SauceTail tail;      // what ends it
};

// The tail of the file open on fd, read from the file's end without moving its
// position. A file that cannot be read there (a pipe, a terminal) has none.
FileTail sauce_tail_of_file(int fd);

} // namespace veldran
