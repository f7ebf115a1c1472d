#include "packet_log/message_filter.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace packet_log {

namespace {
constexpr std::uint8_t escape = 0x1B;

bool is_hex_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// A NUL in a header field counts as a space, so that NUL padding is cut like
// space padding and no NUL ever reaches a log.
char field_byte(char c)
{
    return c == '\0' ? ' ' : c;
}

constexpr std::uint64_t all_spaces = 0x2020202020202020;

std::uint64_t word_at(const char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The length of a field up to and including its last byte that is not a space
// (a NUL counting as one), found without a loop: every header has five fields to
// cut, of widths that differ from message to message.
template <std::size_t W>
int cut_length(const std::array<char, W>& field)
{
    if constexpr (W > 4 && W <= 8) {
        // Two words of four that overlap, joined in a register (bytes copied into a
        // word in memory would make the load wait for the stores). A byte is
        // padding exactly when it is 0 with bit 0x20 cleared.
        std::uint32_t low, high;
        std::memcpy(&low, field.data(), sizeof low);
        std::memcpy(&high, field.data() + W - 4, sizeof high);
        std::uint64_t word = low | (static_cast<std::uint64_t>(high) << (8 * (W - 4)));
        word &= ~all_spaces;
        constexpr std::uint64_t low_bits = 0x7F7F7F7F7F7F7F7F;
        const std::uint64_t text = (((word & low_bits) + low_bits) | word) & ~low_bits;
        return text == 0 ? 0 : (64 - __builtin_clzll(text)) / 8;
    }
#if defined(__SSE2__)
    else if constexpr (W > 16 && W <= 32) {
        // Two blocks that overlap cover the field.
        const __m128i space = _mm_set1_epi8(' ');
        const __m128i nul = _mm_setzero_si128();
        auto text_bits = [&](const char* at) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            const __m128i padding = _mm_or_si128(_mm_cmpeq_epi8(block, space), _mm_cmpeq_epi8(block, nul));
            return ~static_cast<unsigned>(_mm_movemask_epi8(padding)) & 0xFFFFu;
        };
        const unsigned text = text_bits(field.data()) | (text_bits(field.data() + W - 16) << (W - 16));
        return text == 0 ? 0 : 32 - __builtin_clz(text);
    }
#endif
    else {
        int width = static_cast<int>(W);
        while (width > 0 && field_byte(field[static_cast<std::size_t>(width) - 1]) == ' ')
            --width;
        return width;
    }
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

// The end of the span of bytes of one kind that starts at p. The padding that
// fills records (spaces or NULs) goes eight bytes at a time.
template <typename Kind>
const std::uint8_t* span_end(const Kind* kinds, Kind kind, const std::uint8_t* p, const std::uint8_t* end)
{
    constexpr std::uint64_t ones = 0x0101010101010101;
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if (word == p[0] * ones && kinds[p[0]] == kind) {
            p += 8;
            continue;
        }
        for (const std::uint8_t* const stop = p + 8; p < stop; ++p)
            if (kinds[*p] != kind)
                return p;
    }
    while (p < end && kinds[*p] == kind)
        ++p;
    return p;
}

// The end of the copied span that starts at p: the first of the stops (the bytes
// whose kind is another), sixteen bytes at a time, then the kinds for the last few.
template <typename Kind, typename Stops>
const std::uint8_t* copied_span_end(const Kind* kinds, Kind kind, const Stops& stops,
                                    const std::uint8_t* p, const std::uint8_t* end)
{
#if defined(__SSE2__)
    auto stop = [&stops](std::size_t i) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(stops.repeated[i].data()));
    };
    for (; end - p >= 16; p += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hits = _mm_cmpeq_epi8(block, stop(0));
        for (std::size_t i = 1; i < stops.repeated.size(); ++i)
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, stop(i)));
        if (const int found = _mm_movemask_epi8(hits))
            return p + __builtin_ctz(static_cast<unsigned>(found));
    }
#else
    (void)stops;
#endif
    while (p < end && kinds[*p] == kind)
        ++p;
    return p;
}

// The heading is put through a local pointer: stores through a char pointer could
// otherwise be taken to change the filter's own counters, and each byte would
// read them again.
template <std::size_t N>
char* put_literal(char* out, const char (&text)[N])
{
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

// The field's first n bytes: the whole width is put (a loop of fixed length the
// compiler can do in a few wide moves), and what lies past n is overwritten by the
// next piece. The buffer has room for it.
template <std::size_t N>
char* put_field(char* out, const std::array<char, N>& field, int n)
{
    for (std::size_t i = 0; i < N; ++i)
        out[i] = field_byte(field[i]);
    return out + n;
}
} // namespace

// An action and the routine that carries it out.
struct ActionRoutine {
    FilterAction action;
    void (MessageFilter::*routine)();
};

// The rows laid out as a table indexed by action; an action without a row gets none.
template <std::size_t N>
constexpr std::array<void (MessageFilter::*)(), filter_action_count> index_by_action(const ActionRoutine (&rows)[N])
{
    std::array<void (MessageFilter::*)(), filter_action_count> table{};
    for (const ActionRoutine& row : rows)
        table[static_cast<std::size_t>(row.action)] = row.routine;
    return table;
}

// Every action but `undefined` has exactly one row.
template <std::size_t N>
constexpr bool every_action_has_a_routine(const ActionRoutine (&rows)[N])
{
    for (int action = 0; action < filter_action_count; ++action) {
        int found = 0;
        for (const ActionRoutine& row : rows)
            found += static_cast<int>(row.action) == action ? 1 : 0;
        if (found != (action == static_cast<int>(FilterAction::undefined) ? 0 : 1))
            return false;
    }
    return true;
}

// A nested class, so that it may name the filter's private routines.
struct MessageFilter::Routines {
    static constexpr ActionRoutine rows[] = {
        {FilterAction::append, &MessageFilter::append},
        {FilterAction::append_and_leave, &MessageFilter::append_and_leave},
        {FilterAction::append_check_code, &MessageFilter::append_check_code},
        {FilterAction::begin_code, &MessageFilter::begin_code},
        {FilterAction::end_line, &MessageFilter::end_line},
        {FilterAction::ignore, &MessageFilter::ignore},
        {FilterAction::hold_escape, &MessageFilter::hold_escape},
        {FilterAction::enter_sequence, &MessageFilter::enter_sequence},
        {FilterAction::leave, &MessageFilter::leave},
        {FilterAction::emit_escape, &MessageFilter::emit_escape},
        {FilterAction::emit_escape_and_byte, &MessageFilter::emit_escape_and_byte},
        {FilterAction::emit_escape_begin_code, &MessageFilter::emit_escape_begin_code},
        {FilterAction::emit_escape_end_line, &MessageFilter::emit_escape_end_line},
    };
    static constexpr std::array<Routine, filter_action_count> table = index_by_action(rows);

    static_assert(every_action_has_a_routine(rows), "every FilterAction needs one routine");
};

MessageFilter::MessageFilter(LogFailures& failures)
    : failures_(failures), classes_(build_char_class_table())
{
    for (int state = 0; state < filter_state_count; ++state)
        for (std::size_t b = 0; b < 256; ++b) {
            const FilterAction action = action_for(static_cast<FilterState>(state), classes_[b]);
            spans_[static_cast<std::size_t>(state)][b] = action == FilterAction::append   ? SpanKind::copied
                                                         : action == FilterAction::ignore ? SpanKind::dropped
                                                                                          : SpanKind::other;
        }
    for (int state = 0; state < filter_state_count; ++state) {
        const auto& kinds = spans_[static_cast<std::size_t>(state)];
        SpanStops& stops = copied_stops_[static_cast<std::size_t>(state)];
        std::array<std::uint8_t, 8> found{};
        std::size_t count = 0;
        for (std::size_t b = 0; b < 256; ++b)
            if (kinds[b] != SpanKind::copied && count++ < found.size())
                found[count - 1] = static_cast<std::uint8_t>(b);
        if (count == 0 || count > found.size())
            continue; // nothing copied, or too many stops to look for at once
        stops.count = static_cast<std::uint8_t>(count);
        for (std::size_t i = 0; i < stops.repeated.size(); ++i) // unused places repeat the first
            stops.repeated[i].fill(found[i < count ? i : 0]);
    }
}

void MessageFilter::begin_message(const HeadingFields& f, LogTarget target)
{
    target_ = target;
    if (target_.log)
        target_.log->begin_message();
    code_mark_ = 0;
    char* const start = buffer_.data();
    char* out = start;
    out = put_literal(out, "\nDate: ");
    out = put_field(out, f.date, 8);
    out = put_literal(out, " (");
    out = put_field(out, f.time, 5);
    out = put_literal(out, ")              Number: ");
    out = put_field(out, f.number, cut_length(f.number));
    out = put_literal(out, "\n  To: ");
    const int reference_length = cut_length(f.reference);
    if (reference_length == 0 || (reference_length == 1 && f.reference[0] == '0')) {
        out = put_field(out, f.addressee, cut_length(f.addressee));
    } else {
        out = put_field(out, f.addressee, 25);
        out = put_literal(out, "     Refer#: ");
        out = put_field(out, f.reference, reference_length);
    }
    out = put_literal(out, "\nFrom: ");
    out = put_field(out, f.sender, cut_length(f.sender));
    out = put_literal(out, "\nSubj: ");
    out = put_field(out, f.subject, cut_length(f.subject));
    out = put_literal(out, "\n\n");
    pos_ = static_cast<std::int16_t>(out - start);
    line_mark_ = pos_;
    state_ = FilterState::Normal;
}

void MessageFilter::feed(const std::uint8_t* bytes, std::size_t n)
{
    const std::uint8_t* p = bytes;
    const std::uint8_t* const end = bytes + n;
    while (p < end) {
        p = take_spans(p, end);
        if (p == end)
            break;
        current_ = *p++;
        if (pos_ >= flush_threshold)
            flush_piece();
        (this->*Routines::table[static_cast<std::size_t>(action_for(state_, classes_[current_]))])();
    }
}

// What `append` and `ignore` would do byte by byte, done for whole spans of bytes
// that have the same one of the two actions in the current state (neither changes
// the state). The piece limit is checked once a span: byte by byte, a piece could
// be written only before the span's first byte (an ignored byte puts nothing) or
// whenever the buffer fills (copied bytes). Returns the first byte with another
// action, or the end.
const std::uint8_t* MessageFilter::take_spans(const std::uint8_t* p, const std::uint8_t* end)
{
    const SpanKind* const kinds = spans_[static_cast<std::size_t>(state_)].data();
    while (p < end) {
        const SpanKind kind = kinds[*p];
        if (kind == SpanKind::other)
            break;
        const SpanStops& stops = copied_stops_[static_cast<std::size_t>(state_)];
        const std::uint8_t* const last = kind == SpanKind::copied && stops.count != 0
                                             ? copied_span_end(kinds, kind, stops, p + 1, end)
                                             : span_end(kinds, kind, p + 1, end);
        if (kind == SpanKind::dropped) {
            if (pos_ >= flush_threshold)
                flush_piece();
            p = last;
            continue;
        }
        while (p < last) {
            if (pos_ >= flush_threshold)
                flush_piece();
            const auto take = std::min(static_cast<std::size_t>(last - p),
                                       static_cast<std::size_t>(flush_threshold - pos_));
            std::memcpy(buffer_.data() + pos_, p, take);
            pos_ = static_cast<std::int16_t>(pos_ + static_cast<int>(take));
            p += take;
        }
    }
    return p;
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
