#pragma once
// The encoder's output side for one screen: the bytes waiting for the sink, and what
// the terminal is taken to have after them (its attribute, reverse video, where the
// cursor stands).
#include "screen_converter/encoder_cells.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace veldran {

// Every stream starts with this: reset the attributes, clear the screen.
inline constexpr std::uint8_t stream_preamble[] = {0x1b, '[', '0', 'm', 0x1b, '[', '2', 'J'};
// Before it, a stream for iCE colours switches them on.
inline constexpr std::uint8_t ice_colours_on[] = {0x1b, '[', '?', '3', '3', 'h'};

// One cell adds at most 26 bytes (11 of plain motion or 8 of an escape motion, 14 of
// one attribute change, 1 character), so a buffer handed over once it holds more
// than the threshold after a cell never overflows; an attribute change also writes
// up to 4 bytes past what it keeps.
inline constexpr std::size_t output_buffer_bytes = 576;
inline constexpr std::size_t flush_threshold = 512;
static_assert(flush_threshold + 26 + 4 <= output_buffer_bytes);

class EncoderStream {
public:
    // The preamble in the buffer, attribute 07h, cursor at row 1 column 1.
    // `background_bits` are the attribute bits a space shows (encoder_cells.h); with
    // the top bit among them the stream is for iCE colours and says so first.
    explicit EncoderStream(std::uint8_t background_bits = blinking_background_bits);

    std::uint8_t current_attribute() const { return current_; }
    std::uint8_t last_character() const { return last_character_; }
    int expected_position() const { return expected_; }

    // Moves the cursor from the expected position to the cell `index`, whose target
    // attribute is `target`; may change the attribute first when that lets the
    // motion be written with spaces.
    void move_cursor(int index, std::uint8_t target);

    // An SGR sequence that takes the terminal from the current attribute to
    // `target`, naming only what differs. Only called when they differ.
    void emit_attribute_change(std::uint8_t target);

    // Writes the cell's character; the cursor then stands at the next cell in memory
    // order (column 1 of the next row after column 80).
    void put_character(int index, std::uint8_t character)
    {
        buffer_[fill_++] = character;
        last_character_ = character;
        expected_ = index + 2;
    }

    // Hands the buffer to the sink when it holds more than the threshold; returns the
    // sink's status.
    int flush_when_full(ScreenSink& sink) { return fill_ > flush_threshold ? hand_over(sink) : 0; }

    // Back to 07h and the rest of the buffer to the sink.
    int finish(ScreenSink& sink);

private:
    // The sequences are composed through a local pointer into the buffer, which the
    // compiler need not reload after every byte as it must a member.
    std::uint8_t* end() { return buffer_.data() + fill_; }
    void set_end(const std::uint8_t* out) { fill_ = static_cast<std::size_t>(out - buffer_.data()); }
    static std::uint8_t* append_escape_motion(std::uint8_t* out, int row, int column,
                                              int rows_down, int column_from);
    int hand_over(ScreenSink& sink);

    std::array<std::uint8_t, output_buffer_bytes> buffer_{};
    std::size_t fill_ = 0;
    std::uint8_t current_ = normal_attribute;
    bool reverse_ = false;
    std::uint8_t last_character_ = 0;
    int expected_ = 0; // cell index where the cursor is taken to stand
    std::uint8_t background_bits_;
};

} // namespace veldran
