#pragma once
#include "packet_log/heading_fields.h"

#include <cstddef>
#include <cstdint>

namespace packet_log {

// The longest heading, and the room put_heading needs for it: whole fields are
// stored before the cut ones are shortened.
inline constexpr std::size_t longest_heading = 170;
inline constexpr std::size_t heading_room = longest_heading + 32;
inline constexpr std::size_t heading_fields_readable = 127;

// Puts a message's heading at `out`: its Date, To, From and Subj lines, each field
// cut of its trailing spaces (a NUL counting as a space, and written as one), and
// an empty line. `fields` are the heading_layout::size bytes laid out as
// HeadingFields, from offset 1 of a 128-byte header record (up to
// heading_fields_readable bytes are read). Writes within heading_room bytes and
// returns the heading's length.
std::size_t put_heading(const std::uint8_t* fields, char* out);

} // namespace packet_log
