#pragma once
#include "dos_runtime/byte_source.h"
#include "dos_runtime/text_line_scan.h"

#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace dos {

class StandardInput;

// One line as TextLineInput delivers it, inside the input's own buffer: valid until
// the next line is asked for. A line that ends with its line end holds it as its last
// byte: a line feed, or the carriage return of a CR LF, standing for the line feed
// (which is passed over), so that the line is handed out as it lies, with no byte of
// it written. Only `ended` tells which lines have one.
struct TextLine {
    const char* text = nullptr;
    std::size_t size = 0;       // 0 when the input has ended
    std::size_t before_nul = 0; // the bytes before the line's first NUL: size when it has none
    bool ended = false;         // the last byte is the line's end

    // The bytes before the line end, or all of them.
    std::size_t text_size() const { return size - (ended ? 1 : 0); }
};

// The line that the bytes, cut as the input cuts them, make (a line feed ends it):
// for lines held elsewhere (a list in the tests).
inline TextLine text_line_of(const char* text, std::size_t size)
{
    const void* nul = std::memchr(text, '\0', size);
    return {text, size, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : size,
            size > 0 && text[size - 1] == '\n'};
}

// Standard input read as DOS text, a line at a time:
// - every carriage return is dropped wherever it stands and does not count;
// - the byte 0x1A ends a file: what came before it on its line is still a line;
// - a line ends with its line feed, which is delivered with it (as TextLine tells);
// - at most 255 characters (the line feed included) are delivered at a time, so a
//   longer line arrives in pieces, each a line of its own;
// - a read that fails ends the lines, and failure() says so;
// - a stop signal (dos_runtime/stop_signals.h) ends the lines too, and the line it
//   cut is not delivered: stopped() says so.
// Several files give one text after another, and a file's last line that has no
// line feed is given one before the next file begins. A source of several streams
// (the members of an archive) has a file in each: a 0x1A ends its stream, and
// nothing after it there is read. A single stream may be files joined end to end
// (`cat A.CAP B.CAP`), each ending at its own 0x1A: after a mark, the 0x1A and NUL
// bytes that follow it and a SAUCE record (with its comment block) are passed over,
// and what comes next is the next file. Only a mark that nothing more follows ends
// the input.
class TextLineInput {
public:
    static constexpr std::size_t max_line = 255;
    static constexpr std::size_t stream_buffer_size = 65536;
    // The bytes just before a delivered line's text may be read, this many of them
    // (what they hold is no part of the line), so that a line's end can be looked at
    // a whole block at a time however short the line is.
    static constexpr std::size_t readable_before_line = 16;

    // Reads the descriptor as standard input is read (an archive on it member by member).
    explicit TextLineInput(int fd);
    explicit TextLineInput(ByteSource& source);
    ~TextLineInput();
    TextLineInput(const TextLineInput&) = delete;
    TextLineInput& operator=(const TextLineInput&) = delete;

    // The next line, in place; its size is 0 when the input has ended, and a
    // delivered line is never empty.
    TextLine next_line()
    {
        // Most lines: whole in the buffer, ending in LF or CR LF, with no other special
        // byte, are handed out as they lie (the CR of a CR LF is the line's end). The
        // special bytes are found 64 at a time and each is looked at once: a line's end
        // is the next one not yet taken.
        if (specials_ == 0 && !scan_next_64())
            return next_line_uncached();
        std::uint8_t* const area = read_area();
        const std::size_t at = specials_at_ + static_cast<std::size_t>(__builtin_ctzll(specials_));
        const std::size_t length = at + 1 - start_;
        if (area[at] == '\r') {
            // Only the CR of a CR LF whose LF has been read; its LF is the next special.
            if (at + 1 == end_ || area[at + 1] != '\n')
                return next_line_uncached();
            specials_ &= specials_ - 1;
            ++start_;
        } else if (area[at] != '\n') {
            return next_line_uncached();
        }
        specials_ &= specials_ - 1;
        start_ += length;
        line_open_ = false;
        return {reinterpret_cast<const char*>(area + at + 1 - length), length, length, true};
    }

    // Why the lines ended early: the message for standard error, or empty.
    const std::string& failure() const { return source_.failure(); }
    bool stopped() const { return source_.stopped(); }
    // The stop signal came inside a line, which was not delivered.
    bool stop_cut_a_line() const { return stop_cut_a_line_; }

    // How many files joined end to end in a single stream have been begun so far:
    // 1, and one more for every mark that another file followed.
    std::uint64_t joined_files() const { return joined_files_; }

private:
    // Finds the special bytes among the next 64 not yet looked at, when that many
    // have been read; true when there is one.
    bool scan_next_64()
    {
        const std::size_t from = std::max(scanned_to_, start_);
        if (end_ - from < 64)
            return false;
        specials_ = text_scan::specials_in_64(read_area() + from);
        specials_at_ = from;
        scanned_to_ = from + 64;
        return specials_ != 0;
    }

    std::uint8_t* read_area() { return storage_ + readable_before_line + max_line; }

    // A line the special bytes found ahead do not make: found as it lies, or in pieces.
    TextLine next_line_uncached();

    // Every other line: cut by the end of a read or by the length limit, or holding
    // a carriage return, NUL or end-of-file mark of its own.
    TextLine next_line_in_pieces();

    enum class Fill { data, next_stream, ended };
    Fill fill();

    // Makes at least n bytes (at most stream_buffer_size) stand in the buffer from
    // start_ on, moving them to its front when they must; false when the input ends
    // first.
    bool read_ahead(std::size_t n);
    // After a mark in a single stream: passes over what ends a DOS file there.
    // True when another file follows, false at the end of the input.
    bool pass_over_file_end();
    // The size of the SAUCE record (and its comment block) at start_, or 0.
    std::size_t sauce_record_size();

    std::unique_ptr<StandardInput> owned_source_;
    ByteSource& source_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
    bool line_open_ = false; // the file's last delivered byte was not a line feed
    std::uint64_t joined_files_ = 1;
    bool stop_cut_a_line_ = false;
    // The special bytes not yet taken among the 64 from specials_at_ (bit i for the
    // byte there + i), and where the next 64 to look at begin. A line begins at most
    // 64 bytes before specials_at_, so one ended by them is at most 128 long.
    std::uint64_t specials_ = 0;
    std::size_t specials_at_ = 0;
    std::size_t scanned_to_ = 0;
    // The reads go to the last stream_buffer_size bytes. A line that the end of a read
    // cuts is moved into the max_line bytes just before them, so that every line is
    // whole in one place while each read still asks for the whole stream buffer. The
    // first readable_before_line bytes only stand before such a line.
    std::uint8_t storage_[readable_before_line + max_line + stream_buffer_size];
};

} // namespace dos
