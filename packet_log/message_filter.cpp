#include "packet_log/message_filter.h"

#include "packet_log/byte_block.h"
#include "packet_log/message_heading.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace packet_log {

namespace {
constexpr std::uint8_t escape = 0x1B;

bool is_hex_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

constexpr std::uint64_t all_spaces = 0x2020202020202020;

std::uint64_t word_at(const char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Where the spaces that end buffer[from, to) begin.
int start_of_trailing_spaces(const char* buffer, int from, int to)
{
    while (to - from >= 8 && word_at(buffer + to - 8) == all_spaces)
        to -= 8;
    while (to > from && buffer[to - 1] == ' ')
        --to;
    return to;
}

// The byte values whose action in `state` is one that `pick` chooses.
constexpr std::size_t count_bytes_where(FilterState state, bool (*pick)(FilterAction))
{
    std::size_t count = 0;
    for (std::size_t b = 0; b < 256; ++b)
        count += pick(action_for(state, char_class_table[b])) ? 1 : 0;
    return count;
}

template <std::size_t N>
constexpr std::array<std::uint8_t, N> bytes_where(FilterState state, bool (*pick)(FilterAction))
{
    std::array<std::uint8_t, N> bytes{};
    std::size_t i = 0;
    for (std::size_t b = 0; b < 256; ++b)
        if (pick(action_for(state, char_class_table[b])))
            bytes[i++] = static_cast<std::uint8_t>(b);
    return bytes;
}

constexpr bool ends_a_line(FilterAction action)
{
    return action == FilterAction::end_line;
}

constexpr bool drops(FilterAction action)
{
    return action == FilterAction::ignore;
}

// Any action but these three changes the state.
constexpr bool leaves_normal(FilterAction action)
{
    return action != FilterAction::append && !ends_a_line(action) && !drops(action);
}

template <bool (*pick)(FilterAction)>
constexpr auto normal_bytes_where()
{
    return bytes_where<count_bytes_where(FilterState::Normal, pick)>(FilterState::Normal, pick);
}

// In Normal, the bytes that end a run of copied text, by what they do: a handful,
// looked for sixteen bytes at a time.
constexpr auto normal_line_ends = normal_bytes_where<ends_a_line>();
constexpr auto normal_dropped = normal_bytes_where<drops>();
constexpr auto normal_leaving = normal_bytes_where<leaves_normal>();
static_assert(normal_line_ends.size() + normal_dropped.size() + normal_leaving.size() <= 8,
              "the Normal loop looks for a few bytes at once");

// Where the bytes that end a copy in Normal lie among (up to) 64 bytes of input:
// bit i for byte i.
struct NormalStops {
    std::uint64_t line_ends = 0;
    std::uint64_t dropped = 0;
    std::uint64_t leaving = 0;
};

constexpr int window_size = 64;

inline __attribute__((always_inline)) NormalStops normal_stops_at(const std::uint8_t* p)
{
    NormalStops stops;
    for (int at = 0; at < window_size; at += static_cast<int>(ByteBlock::size)) {
        const ByteBlock block = ByteBlock::load(p + at);
        stops.line_ends |= std::uint64_t{block.positions_of(normal_line_ends)} << at;
        stops.dropped |= std::uint64_t{block.positions_of(normal_dropped)} << at;
        stops.leaving |= std::uint64_t{block.positions_of(normal_leaving)} << at;
    }
    return stops;
}

// The same for the n < 64 bytes at p.
NormalStops normal_stops_at(const std::uint8_t* p, int n)
{
    std::array<std::uint8_t, window_size> copy{};
    std::memcpy(copy.data(), p, static_cast<std::size_t>(n));
    NormalStops stops = normal_stops_at(copy.data());
    const std::uint64_t inside = (std::uint64_t{1} << n) - 1;
    stops.line_ends &= inside;
    stops.dropped &= inside;
    stops.leaving &= inside;
    return stops;
}

// Copies n bytes in blocks of sixteen: up to 15 bytes past them are written, and
// read where they lie before `readable_end`.
void copy_in_blocks(char* to, const std::uint8_t* from, int n, const std::uint8_t* readable_end)
{
    constexpr int block = static_cast<int>(ByteBlock::size);
    if (readable_end - from < ((n + block - 1) / block) * block) {
        std::memcpy(to, from, static_cast<std::size_t>(n));
        return;
    }
    for (int i = 0; i < n; i += block)
        ByteBlock::load(from + i).store(to + i);
}

void put(FilterCursor& c, char* buffer, std::uint8_t b)
{
    buffer[c.pos++] = static_cast<char>(b);
}

// The line end rule, once the line's trailing spaces are cut: an empty line after
// an empty line (or right after the heading) is not put.
void put_line_end(FilterCursor& c, char* buffer)
{
    if (c.pos <= c.line_mark && c.line_mark >= 2 && buffer[c.line_mark - 2] == '\n')
        return;
    buffer[c.pos++] = '\n';
    c.line_mark = c.pos;
}

void end_line_rule(FilterCursor& c, char* buffer)
{
    c.pos = start_of_trailing_spaces(buffer, c.line_mark, c.pos);
    put_line_end(c, buffer);
}

void begin_code(FilterCursor& c, char* buffer, std::uint8_t current)
{
    c.state = FilterState::AtCode;
    c.code_mark = c.pos;
    put(c, buffer, current);
}

// The routine of each action, on the byte `current`. A switch, so that each is
// inlined where the loop runs; the compiler checks that every action has one.
inline void perform(FilterAction action, FilterCursor& c, char* buffer, std::uint8_t current)
{
    using A = FilterAction;
    switch (action) {
    case A::append:
        put(c, buffer, current);
        return;
    case A::append_and_leave:
        c.state = FilterState::Normal;
        put(c, buffer, current);
        return;
    case A::append_check_code:
        // '@', 'X' (upper case only) and two hexadecimal digits are taken out again.
        put(c, buffer, current);
        if (c.pos - c.code_mark == 4 && buffer[c.code_mark + 1] == 'X' && is_hex_digit(buffer[c.code_mark + 2]) &&
            is_hex_digit(buffer[c.code_mark + 3])) {
            c.pos -= 4;
            c.state = FilterState::Normal;
        }
        return;
    case A::begin_code:
        begin_code(c, buffer, current);
        return;
    case A::end_line:
        end_line_rule(c, buffer);
        c.state = FilterState::Normal;
        return;
    case A::ignore:
        return;
    case A::hold_escape: // the ESC is not put yet
        c.state = FilterState::Escape;
        return;
    case A::enter_sequence: // the held ESC and the '[' are dropped
        c.state = FilterState::Sequence;
        return;
    case A::leave: // the final byte of a control sequence is dropped
        c.state = FilterState::Normal;
        return;
    case A::emit_escape: // the carriage return is dropped
        c.state = FilterState::Normal;
        put(c, buffer, escape);
        return;
    case A::emit_escape_and_byte:
        c.state = FilterState::Normal;
        put(c, buffer, escape);
        put(c, buffer, current);
        return;
    case A::emit_escape_begin_code:
        put(c, buffer, escape);
        begin_code(c, buffer, current);
        return;
    case A::emit_escape_end_line:
        put(c, buffer, escape);
        end_line_rule(c, buffer);
        c.state = FilterState::Normal;
        return;
    case A::undefined: // no table entry has it
        return;
    }
}

} // namespace

MessageFilter::MessageFilter(LogFailures& failures) : failures_(failures)
{
}

void MessageFilter::begin_message(const HeadingFields& fields, LogTarget target)
{
    // The heading reads a little past the fields, as a record has them.
    std::array<std::uint8_t, heading_fields_readable> record_fields{};
    std::memcpy(record_fields.data(), &fields, sizeof fields);
    begin_message(record_fields.data(), target);
}

void MessageFilter::begin_message(const std::uint8_t* heading_fields, LogTarget target)
{
    target_ = target;
    if (target_.log)
        target_.log->begin_message();
    static_assert(heading_room <= buffer_size);
    pos_ = static_cast<std::int16_t>(put_heading(heading_fields, buffer_.data()));
    line_mark_ = pos_;
    code_mark_ = 0;
    state_ = FilterState::Normal;
    unwritten_ = 0;
}

void MessageFilter::begin_text(LogTarget target)
{
    target_ = target;
    if (target_.log)
        target_.log->begin_message();
    // The heading's two closing line feeds, never written: the line end rule looks
    // back at them.
    buffer_[0] = '\n';
    buffer_[1] = '\n';
    pos_ = 2;
    line_mark_ = pos_;
    code_mark_ = 0;
    state_ = FilterState::Normal;
    unwritten_ = 2;
}

void MessageFilter::feed(const std::uint8_t* bytes, std::size_t n)
{
    keep(run(bytes, bytes + n, cursor()));
}

// Every byte goes through the tables, but in state Normal copied text, line ends
// and dropped bytes are taken by a loop of their own: the input is looked at 64
// bytes at a time, and a run of copied or dropped bytes, or a line end, takes one
// step. A byte whose action leaves Normal goes through the table with those after
// it, one by one, until the state is Normal again.
FilterCursor MessageFilter::run(const std::uint8_t* p, const std::uint8_t* const end, FilterCursor c)
{
    // A copy stops at the threshold, and one in blocks writes 15 bytes past its end.
    static_assert(flush_threshold + static_cast<int>(ByteBlock::size) <= buffer_size,
                  "a block fits wherever a copy ends");
    char* const buffer = buffer_.data();
    // Byte by byte, a piece is written before any byte that finds the buffer at the
    // threshold.
    auto make_room = [&] {
        if (c.pos >= flush_threshold)
            c = flush_piece(c);
    };
    auto through_table = [&](const std::uint8_t* q) {
        do {
            const std::uint8_t current = *q++;
            make_room();
            perform(action_for(c.state, char_class_table[current]), c, buffer, current);
        } while (c.state != FilterState::Normal && q < end);
        return q;
    };
    auto put_copied = [&](const std::uint8_t* from, int n) {
        while (n > 0) {
            make_room();
            const int take = std::min(n, flush_threshold - c.pos);
            copy_in_blocks(buffer + c.pos, from, take, end);
            c.pos += take;
            from += take;
            n -= take;
        }
    };

    if (p < end && c.state != FilterState::Normal)
        p = through_table(p);
    while (p < end && c.state == FilterState::Normal) {
        const int count = static_cast<int>(std::min<std::ptrdiff_t>(end - p, window_size));
        const NormalStops found = count == window_size ? normal_stops_at(p) : normal_stops_at(p, count);
        const std::uint64_t past_end = count == window_size ? 0 : ~std::uint64_t{0} << count;
        std::uint64_t stops = found.line_ends | found.dropped | found.leaving | past_end;
        int from = 0; // the first byte of the window not taken yet
        while (from < count) {
            const int at = stops == 0 ? window_size : __builtin_ctzll(stops);
            if (at > from)
                put_copied(p + from, at - from);
            if (at >= count) {
                from = count;
                break;
            }
            make_room();
            const std::uint64_t stop = std::uint64_t{1} << at;
            if (found.line_ends & stop) {
                // The line's last byte, from the input when it came from there: just
                // stored in a block, it would be read back slowly.
                const char last = at > from ? static_cast<char>(p[at - 1]) : buffer[c.pos - 1];
                if (last == ' ')
                    c.pos = start_of_trailing_spaces(buffer, c.line_mark, c.pos);
                put_line_end(c, buffer);
                from = at + 1;
            } else if (found.dropped & stop) {
                // The whole run of dropped bytes goes at once: it puts nothing.
                const std::uint64_t after_run = ~(found.dropped >> at);
                from = after_run == 0 ? window_size : at + __builtin_ctzll(after_run);
            } else {
                from = static_cast<int>(through_table(p + at) - p);
            }
            stops &= from < window_size ? ~std::uint64_t{0} << from : 0;
        }
        p += from; // past the window when the table took bytes beyond it
    }
    return c;
}

bool MessageFilter::end_message()
{
    FilterCursor c = cursor();
    // A last line without its line end is still a line; the spaces filling the
    // last record are not.
    if (start_of_trailing_spaces(buffer_.data(), c.line_mark, c.pos) > c.line_mark)
        end_line_rule(c, buffer_.data());
    keep(c);
    if (line_mark_ > unwritten_)
        write_out(line_mark_);
    bool logged = false;
    if (target_.log) {
        const int err = target_.log->end_message();
        if (err != 0 && target_.can_write()) {
            *target_.writable = false;
            failures_.write_failed(err);
        }
        logged = err == 0 && target_.can_write();
    }
    target_ = LogTarget{};
    return logged;
}

void MessageFilter::abandon_message()
{
    if (target_.log)
        target_.log->abandon_message();
    target_ = LogTarget{};
}

void MessageFilter::keep(const FilterCursor& c)
{
    pos_ = static_cast<std::int16_t>(c.pos);
    line_mark_ = static_cast<std::int16_t>(c.line_mark);
    code_mark_ = static_cast<std::int16_t>(c.code_mark);
    state_ = c.state;
}

void MessageFilter::write_out(int n)
{
    const int from = unwritten_;
    unwritten_ = 0;
    if (!target_.can_write())
        return;
    if (int err = target_.log->write(buffer_.data() + from, static_cast<std::size_t>(n - from)); err != 0) {
        *target_.writable = false;
        failures_.write_failed(err);
    }
}

FilterCursor MessageFilter::flush_piece(FilterCursor c)
{
    write_out(piece_size);
    c.pos -= piece_size;
    c.code_mark = c.code_mark >= piece_size ? c.code_mark - piece_size : 0;
    c.line_mark = c.line_mark >= piece_size ? c.line_mark - piece_size : 0;
    std::memmove(buffer_.data(), buffer_.data() + piece_size, static_cast<std::size_t>(c.pos));
    return c;
}

} // namespace packet_log
