#include "dos_runtime/text_line_input.h"

#include "dos_runtime/standard_input.h"
#include "dos_runtime/text_line_scan.h"

#include <algorithm>
#include <cstring>

namespace dos {


// The bytes before the read area are set, so that what is read before a line there is
// never undefined.
TextLineInput::TextLineInput(int fd)
    : owned_source_(std::make_unique<StandardInput>(fd)), source_(*owned_source_)
{
    std::memset(storage_, 0, readable_before_line + max_line);
}

TextLineInput::TextLineInput(ByteSource& source) : source_(source)
{
    std::memset(storage_, 0, readable_before_line + max_line);
}

TextLineInput::~TextLineInput() = default;

TextLine TextLineInput::next_line_uncached()
{
    // Whatever happens here may move the line, refill the buffer or drop bytes: the
    // special bytes are looked for afresh from the next line on.
    specials_ = 0;
    scanned_to_ = 0;
    std::uint8_t* const from = read_area() + start_;
    const std::size_t in_buffer = end_ - start_;
    const std::uint8_t* const stop = text_scan::first_special(from, std::min(max_line, in_buffer));
    const auto plain = static_cast<std::size_t>(stop - from);
    if (plain < in_buffer && plain < max_line) {
        std::size_t taken = 0;
        if (*stop == '\n')
            taken = plain + 1;
        else if (*stop == '\r' && plain + 1 < in_buffer && stop[1] == '\n')
            taken = plain + 2;
        if (taken != 0) {
            start_ += taken;
            line_open_ = false;
            return {reinterpret_cast<const char*>(from), plain + 1, plain + 1, true};
        }
    }
    return next_line_in_pieces();
}

TextLineInput::Fill TextLineInput::fill()
{
    if (ended_)
        return Fill::ended;
    const std::size_t got = source_.read(read_area(), stream_buffer_size);
    if (got > 0) {
        start_ = 0;
        end_ = got;
        return Fill::data;
    }
    if (source_.failure().empty() && source_.next_stream())
        return Fill::next_stream;
    ended_ = true;
    return Fill::ended;
}

// The line is gathered in place: its bytes are moved down only over the carriage
// returns dropped before them, so the line never runs ahead of what has been read.
TextLine TextLineInput::next_line_in_pieces()
{
    std::uint8_t* const area = read_area(); // where the reads go
    std::uint8_t* line = area + start_;
    std::size_t length = 0;
    std::size_t before_nul = max_line; // none yet
    while (length < max_line) {
        if (start_ == end_) {
            // Before the next read: the line so far just ahead of the read area.
            std::memmove(area - length, line, length);
            line = area - length;
            const Fill filled = fill();
            if (filled == Fill::ended) {
                if (source_.stopped()) {
                    stop_cut_a_line_ = length != 0;
                    length = 0; // cut by a stop signal: no line
                }
                break;
            }
            if (filled == Fill::next_stream) {
                if (!line_open_)
                    continue;
                line_open_ = false;
                line[length++] = '\n'; // the stream's last line is ended
                break;
            }
        }
        // The plain bytes up to the next special one, as many as the line has room for.
        std::uint8_t* const from = area + start_;
        const std::size_t span = std::min(max_line - length, end_ - start_);
        const std::uint8_t* stop = text_scan::first_special(from, span);
        const auto plain = static_cast<std::size_t>(stop - from);
        if (plain > 0) {
            if (line + length != from)
                std::memmove(line + length, from, plain);
            length += plain;
            start_ += plain;
            line_open_ = true;
        }
        if (plain == span)
            continue;
        std::uint8_t c = area[start_++];
        if (c == '\r') {
            // Mostly the carriage return of a CR LF: the line feed is taken at once
            // when the line still has room for it.
            if (start_ == end_ || area[start_] != '\n' || length == max_line)
                continue;
            c = area[start_++];
        }
        if (c == '\0') {
            // Part of the line like any byte; only the first one's place is kept.
            before_nul = std::min(before_nul, length);
            line[length++] = '\0';
            line_open_ = true;
            continue;
        }
        if (c == '\n') {
            line[length++] = '\n';
            line_open_ = false;
            break;
        }
        // The end-of-file mark ends a file. In an archive the rest of its member is
        // not read, and the next member, if any, is the next file; in a single stream
        // the next file follows what ends this one.
        bool another_file = false;
        if (source_.streams_are_whole_files()) {
            start_ = end_;
            another_file = source_.failure().empty() && source_.next_stream();
        } else {
            // Looking ahead may read: the line so far goes before the read area first,
            // with room for the line feed that may end it (the line is shorter than
            // max_line here).
            std::memmove(area - length - 1, line, length);
            line = area - length - 1;
            another_file = pass_over_file_end();
            if (another_file)
                ++joined_files_;
        }
        if (!another_file) {
            ended_ = true;
            break;
        }
        if (line_open_) {
            line_open_ = false;
            line[length++] = '\n'; // the file's last line is ended
            break;
        }
    }
    return {reinterpret_cast<const char*>(line), length, std::min(before_nul, length),
            length > 0 && line[length - 1] == '\n'};
}

bool TextLineInput::read_ahead(std::size_t n)
{
    if (end_ - start_ >= n)
        return true;
    std::uint8_t* const area = read_area();
    std::memmove(area, area + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
    while (end_ < n) {
        const std::size_t got = source_.read(area + end_, stream_buffer_size - end_);
        if (got == 0)
            return false; // the end, a failure or a stop: the next fill says which
        end_ += got;
    }
    return true;
}

namespace {
// A SAUCE record: 128 bytes that begin with its id, after an optional comment block
// of the id "COMNT" and up to 255 lines of 64 bytes.
constexpr char sauce_id[] = "SAUCE00";
constexpr std::size_t sauce_id_size = sizeof sauce_id - 1;
constexpr std::size_t sauce_record = 128;
constexpr char comment_id[] = "COMNT";
constexpr std::size_t comment_id_size = sizeof comment_id - 1;
constexpr std::size_t comment_line = 64;
constexpr std::size_t most_comment_lines = 255;
} // namespace

std::size_t TextLineInput::sauce_record_size()
{
    const auto holds = [this](std::size_t at, const char* id, std::size_t n) {
        return std::memcmp(read_area() + start_ + at, id, n) == 0;
    };
    std::size_t record_at = 0;
    if (!read_ahead(sauce_id_size) || !holds(0, sauce_id, sauce_id_size)) {
        if (!read_ahead(comment_id_size) || !holds(0, comment_id, comment_id_size))
            return 0;
        // The comment block's length is only told by the record after it: the record is
        // looked for after each of its lines. A block without one is text.
        for (std::size_t lines = 1;; ++lines) {
            record_at = comment_id_size + lines * comment_line;
            if (lines > most_comment_lines || !read_ahead(record_at + sauce_id_size))
                return 0;
            if (holds(record_at, sauce_id, sauce_id_size))
                break;
        }
    }
    // A record cut short by the end of the input is passed over all the same.
    return read_ahead(record_at + sauce_record) ? record_at + sauce_record : end_ - start_;
}

// What ends a DOS file after its mark: more marks and NULs (a file padded to whole
// records), and a SAUCE record; any of them again after a record.
bool TextLineInput::pass_over_file_end()
{
    for (;;) {
        std::uint8_t* area = read_area();
        while (start_ < end_ && (area[start_] == text_scan::end_of_file_mark || area[start_] == 0))
            ++start_;
        if (start_ == end_) {
            if (!read_ahead(1))
                return false;
            continue;
        }
        const std::size_t record = sauce_record_size();
        if (record == 0)
            return true;
        start_ += record;
    }
}

} // namespace dos
