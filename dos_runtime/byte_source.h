#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace dos {

// Where a reader's bytes come from: one stream, or (the members of an archive) one
// stream after another.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Reads up to n bytes of the current stream. Returns how many came; 0 when the
    // stream has ended or a read failed (failure() then says why).
    virtual std::size_t read(std::uint8_t* into, std::size_t n) = 0;

    // Moves on to the next stream; false when there is none, or a read failed.
    virtual bool next_stream() { return false; }

    // Each stream is one whole file (an archive's members), so that an end-of-file
    // mark in it ends it. Otherwise the one stream may be several files joined end to
    // end (`cat A B`), each ending at its own mark.
    virtual bool streams_are_whole_files() const { return false; }

    // The message for standard error when a read failed, ending with a line feed;
    // empty while nothing failed. A failure is never the end of the input.
    virtual const std::string& failure() const = 0;

    // A stop signal ended the input (dos_runtime/stop_signals.h): what was being read
    // when it came is no whole line or message, and no failure either.
    virtual bool stopped() const { return false; }

    // How many bytes are left unread in the input, reading them if that is the only
    // way to count; nothing when they cannot be counted (an archive, a device, or a
    // read that failed).
    virtual std::optional<std::uint64_t> count_rest() { return std::nullopt; }
};

} // namespace dos
