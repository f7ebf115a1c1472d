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

} // namespace

MessageFilter::MessageFilter(LogFailures& failures) : failures_(failures)
{
}

void MessageFilter::begin_message(const HeadingFields& fields, LogTarget target)
{
    begin_message(reinterpret_cast<const std::uint8_t*>(&fields), target);
}

void MessageFilter::begin_message(const std::uint8_t* heading_fields, LogTarget target)
{
    target_ = target;
    if (target_.log)
        target_.log->begin_message();
    code_mark_ = 0;
    static_assert(heading_room <= buffer_size);
    pos_ = static_cast<std::int16_t>(put_heading(heading_fields, buffer_.data()));
    line_mark_ = pos_;
    state_ = FilterState::Normal;
}

void MessageFilter::feed(const std::uint8_t* bytes, std::size_t n)
{
    const std::uint8_t* p = bytes;
    const std::uint8_t* const end = bytes + n;
    while (p < end) {
        if (state_ == FilterState::Normal) {
            p = run_normal(p, end);
            if (p == end)
                break;
        }
        current_ = *p++;
        if (pos_ >= flush_threshold)
            flush_piece();
        perform(action_for(state_, char_class_table[current_]));
    }
}

// The routine of each action. A switch, not a table of calls, so that each routine
// is inlined; the compiler checks that every action has one.
inline void MessageFilter::perform(FilterAction action)
{
    switch (action) {
    case FilterAction::append: return append();
    case FilterAction::append_and_leave: return append_and_leave();
    case FilterAction::append_check_code: return append_check_code();
    case FilterAction::begin_code: return begin_code();
    case FilterAction::end_line: return end_line();
    case FilterAction::ignore: return ignore();
    case FilterAction::hold_escape: return hold_escape();
    case FilterAction::enter_sequence: return enter_sequence();
    case FilterAction::leave: return leave();
    case FilterAction::emit_escape: return emit_escape();
    case FilterAction::emit_escape_and_byte: return emit_escape_and_byte();
    case FilterAction::emit_escape_begin_code: return emit_escape_begin_code();
    case FilterAction::emit_escape_end_line: return emit_escape_end_line();
    case FilterAction::undefined: return; // no table entry has it
    }
}

namespace {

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

} // namespace

// The Normal state's own loop: what the action table does there with copied text,
// line ends and dropped bytes, with the counters in registers. The input is looked
// at 64 bytes at a time: a line end or a run of dropped bytes takes one step, not
// one per byte or per block. Returns at the end, or at the first byte whose action
// leaves the state (it then goes through the table).
const std::uint8_t* MessageFilter::run_normal(const std::uint8_t* p, const std::uint8_t* const end)
{
    // A copy stops at the threshold, and one in blocks writes 15 bytes past its end.
    static_assert(flush_threshold + static_cast<int>(ByteBlock::size) <= buffer_size,
                  "a block fits wherever a copy ends");
    char* const buffer = buffer_.data();
    int pos = pos_;
    int line_mark = line_mark_;
    auto flush = [&] {
        pos_ = static_cast<std::int16_t>(pos);
        line_mark_ = static_cast<std::int16_t>(line_mark);
        flush_piece();
        pos = pos_;
        line_mark = line_mark_;
    };
    // Byte by byte, a piece would be written before the first byte that finds the
    // buffer at the threshold.
    auto put_copied = [&](const std::uint8_t* from, int n) {
        while (n > 0) {
            if (pos >= flush_threshold)
                flush();
            const int take = std::min(n, flush_threshold - pos);
            copy_in_blocks(buffer + pos, from, take, end);
            pos += take;
            from += take;
            n -= take;
        }
    };
    auto leave_at = [&](const std::uint8_t* stop) {
        pos_ = static_cast<std::int16_t>(pos);
        line_mark_ = static_cast<std::int16_t>(line_mark);
        return stop;
    };
    while (p < end) {
        const int count = static_cast<int>(std::min<std::ptrdiff_t>(end - p, window_size));
        const NormalStops found = count == window_size ? normal_stops_at(p) : normal_stops_at(p, count);
        const std::uint64_t past_end = count == window_size ? 0 : ~std::uint64_t{0} << count;
        std::uint64_t stops = found.line_ends | found.dropped | found.leaving | past_end;
        int from = 0; // the first byte of the window not taken yet
        for (;;) {
            const int at = stops == 0 ? window_size : __builtin_ctzll(stops);
            if (at > from)
                put_copied(p + from, at - from);
            if (at >= count)
                break;
            if (pos >= flush_threshold)
                flush();
            const std::uint64_t stop = std::uint64_t{1} << at;
            if (found.line_ends & stop) {
                // The line's last byte, from the input when it came from there: just
                // stored in a block, it would be read back slowly.
                const char last = at > from ? static_cast<char>(p[at - 1]) : buffer[pos - 1];
                const int cut = last == ' ' ? start_of_trailing_spaces(buffer, line_mark, pos) : pos;
                // An empty line after an empty line (or right after the heading) is not put.
                if (cut <= line_mark && line_mark >= 2 && buffer[line_mark - 2] == '\n') {
                    pos = cut;
                } else {
                    buffer[cut] = '\n';
                    pos = cut + 1;
                    line_mark = pos;
                }
                from = at + 1;
            } else if (found.dropped & stop) {
                // The whole run of dropped bytes goes at once: it puts nothing.
                const std::uint64_t after_run = ~(found.dropped >> at);
                from = after_run == 0 ? window_size : at + __builtin_ctzll(after_run);
            } else {
                return leave_at(p + at);
            }
            stops &= from < window_size ? ~std::uint64_t{0} << from : 0;
        }
        p += count;
    }
    return leave_at(end);
}

void MessageFilter::end_message()
{
    // A last line without its line end is still a line; the spaces filling the
    // last record are not.
    if (start_of_trailing_spaces(buffer_.data(), line_mark_, pos_) > line_mark_)
        end_line_rule();
    if (line_mark_ > 0)
        write_out(line_mark_);
    if (target_.log) {
        const int err = target_.log->end_message();
        if (err != 0 && target_.can_write()) {
            *target_.writable = false;
            failures_.write_failed(err);
        }
    }
    target_ = LogTarget{};
}

void MessageFilter::write_out(int n)
{
    if (!target_.can_write())
        return;
    if (int err = target_.log->write(buffer_.data(), static_cast<std::size_t>(n)); err != 0) {
        *target_.writable = false;
        failures_.write_failed(err);
    }
}

void MessageFilter::flush_piece()
{
    write_out(piece_size);
    pos_ = static_cast<std::int16_t>(pos_ - piece_size);
    code_mark_ = static_cast<std::int16_t>(code_mark_ >= piece_size ? code_mark_ - piece_size : 0);
    line_mark_ = static_cast<std::int16_t>(line_mark_ >= piece_size ? line_mark_ - piece_size : 0);
    std::memmove(buffer_.data(), buffer_.data() + piece_size, static_cast<std::size_t>(pos_));
}

void MessageFilter::end_line_rule()
{
    pos_ = static_cast<std::int16_t>(start_of_trailing_spaces(buffer_.data(), line_mark_, pos_));
    // An empty line after an empty line (or right after the heading) is not put.
    if (pos_ <= line_mark_ && line_mark_ >= 2 && buffer_[line_mark_ - 2] == '\n')
        return;
    put('\n');
    line_mark_ = pos_;
}

void MessageFilter::append()
{
    put(current_);
}

void MessageFilter::append_and_leave()
{
    state_ = FilterState::Normal;
    put(current_);
}

void MessageFilter::append_check_code()
{
    put(current_);
    if (pos_ - code_mark_ == 4 && buffer_[code_mark_ + 1] == 'X' &&
        is_hex_digit(buffer_[code_mark_ + 2]) && is_hex_digit(buffer_[code_mark_ + 3])) {
        pos_ = static_cast<std::int16_t>(pos_ - 4);
        state_ = FilterState::Normal;
    }
}

void MessageFilter::begin_code()
{
    state_ = FilterState::AtCode;
    code_mark_ = pos_;
    put(current_);
}

void MessageFilter::end_line()
{
    end_line_rule();
    state_ = FilterState::Normal;
}

void MessageFilter::ignore()
{
}

void MessageFilter::hold_escape()
{
    state_ = FilterState::Escape;
}

void MessageFilter::enter_sequence()
{
    state_ = FilterState::Sequence;
}

void MessageFilter::leave()
{
    state_ = FilterState::Normal;
}

void MessageFilter::emit_escape()
{
    state_ = FilterState::Normal;
    put(escape);
}

void MessageFilter::emit_escape_and_byte()
{
    state_ = FilterState::Normal;
    put(escape);
    put(current_);
}

void MessageFilter::emit_escape_begin_code()
{
    put(escape);
    begin_code();
}

void MessageFilter::emit_escape_end_line()
{
    put(escape);
    end_line();
}

} // namespace packet_log
