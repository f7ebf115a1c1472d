#pragma once
#include <string>

namespace dos_testing {

// What may stand after a DOS file's end-of-file mark, for tests of text input.

// A SAUCE record of 128 bytes that tells `comment_lines` lines of comment before it.
// Its fields hold line feeds, carriage returns, a mark and a NUL, so that only passing
// it over whole leaves none of them in the text.
inline std::string sauce_record(unsigned comment_lines = 0)
{
    std::string record = "SAUCE00" "Title\r\n\x1A" + std::string(1, '\0') + "Author";
    record.resize(128, ' ');
    record[104] = static_cast<char>(comment_lines);
    return record;
}

// The comment block of that many 64-byte lines that stands before such a record.
inline std::string sauce_comment_block(unsigned lines)
{
    std::string block = "COMNT";
    for (unsigned i = 0; i < lines; ++i)
        block += ("comment line " + std::to_string(i) + "\r\n" + std::string(64, ' ')).substr(0, 64);
    return block;
}

} // namespace dos_testing
