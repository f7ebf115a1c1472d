#include "dos_runtime/ansi_console.h"

#include "dos_runtime/nearest_pc_colour.h"
#include "dos_runtime/pc_colours.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace dos {

namespace {

constexpr std::uint8_t bell_byte = 0x07;
constexpr std::uint8_t backspace_byte = 0x08;
constexpr std::uint8_t tab_byte = 0x09;
constexpr std::uint8_t line_feed_byte = 0x0A;
constexpr std::uint8_t carriage_return_byte = 0x0D;
constexpr std::uint8_t end_of_file_byte = 0x1A; // Ctrl-Z
constexpr std::uint8_t escape_byte = 0x1B;

constexpr std::uint8_t space = 0x20;
constexpr std::uint8_t normal_attribute = 0x07;
constexpr int last_row = screen_rows - 1;
constexpr int last_column = screen_columns - 1;
constexpr std::size_t row_bytes = screen_columns * 2;


// One parameter of a select-graphic-rendition sequence: attribute = (attribute AND
// mask) OR value.
struct AttributeChange {
    std::uint8_t mask;
    std::uint8_t value;
};

constexpr std::array<AttributeChange, 256> make_graphic_renditions()
{
    std::array<AttributeChange, 256> table{};
    table.fill({0xFF, 0x00}); // every value not named below leaves the attribute alone
    table[0] = {0x00, 0x07};  // normal: white on black, exactly
    table[1] = {0xFF, 0x08};  // bright
    table[4] = {0xF8, 0x01};  // underline: blue foreground, bits 3-7 kept
    table[5] = {0xFF, 0x80};  // blink
    table[7] = {0x88, 0x70};  // reverse: black on white, bright and blink kept
    table[8] = {0x88, 0x00};  // concealed: black on black, bright and blink kept
    for (std::uint8_t ansi = 0; ansi < 8; ++ansi) {
        const std::uint8_t pc = pc_colour_of_ansi(ansi);
        table[30 + ansi] = {0xF8, pc};                                   // foreground
        table[40 + ansi] = {0x8F, static_cast<std::uint8_t>(pc << 4)};   // background
    }
    return table;
}

constexpr std::array<AttributeChange, 256> graphic_renditions = make_graphic_renditions();

// With art_viewer rules also 90-97, a bright foreground, and 100-107, a bright
// background (the top bit). 38 and 48 take the parameters after them.
constexpr std::array<AttributeChange, 256> make_art_graphic_renditions()
{
    std::array<AttributeChange, 256> table = make_graphic_renditions();
    for (std::uint8_t ansi = 0; ansi < 8; ++ansi) {
        const std::uint8_t pc = pc_colour_of_ansi(ansi);
        table[90 + ansi] = {0xF0, static_cast<std::uint8_t>(pc | 0x08)};
        table[100 + ansi] = {0x0F, static_cast<std::uint8_t>(pc << 4 | 0x80)};
    }
    return table;
}

constexpr std::array<AttributeChange, 256> art_graphic_renditions = make_art_graphic_renditions();

constexpr std::uint8_t extended_foreground = 38;
constexpr std::uint8_t extended_background = 48;
constexpr std::uint8_t colour_table_kind = 5; // 38;5;N
constexpr std::uint8_t rgb_kind = 2;          // 38;2;R;G;B
constexpr std::uint8_t ice_colours_mode = 33; // ESC[?33h
constexpr std::uint8_t largest_standard_parameter = 255;

// The byte classes of a control sequence's standard syntax.
constexpr bool is_parameter_byte(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
constexpr bool is_intermediate_byte(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
constexpr bool is_final_byte(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

// Video modes that a mode set/reset selects; on this fixed 80x25 screen each of them
// only clears the screen.
constexpr bool is_video_mode(std::uint8_t mode)
{
    return mode <= 6 || (mode >= 13 && mode <= 19);
}
constexpr std::uint8_t line_wrap_mode = 7;

// A row of a byte table: the byte and what it does.
template <typename Action>
struct BytePair {
    std::uint8_t byte;
    Action action;
};

// The rows laid out as a 256-entry table; bytes without a row get a null action.
template <typename Action, std::size_t N>
constexpr std::array<Action, 256> index_by_byte(const BytePair<Action> (&rows)[N])
{
    std::array<Action, 256> table{};
    for (const BytePair<Action>& row : rows)
        table[row.byte] = row.action;
    return table;
}

} // namespace

// The byte-to-action tables. A nested class, so that it may name the console's
// private actions.
struct AnsiConsole::Tables {
    using ByteAction = BytePair<Command>;

    using ActionTable = std::array<Command, 256>;

    // The bytes that character output acts on; every other byte is drawn. (Ctrl-Z,
    // which ends the output in any state, is taken before any table is consulted.)
    static constexpr ByteAction control_rows[] = {
        {carriage_return_byte, &AnsiConsole::carriage_return},
        {line_feed_byte, &AnsiConsole::line_feed},
        {backspace_byte, &AnsiConsole::backspace},
        {bell_byte, &AnsiConsole::bell},
        {tab_byte, &AnsiConsole::tab},
    };

    // The final bytes of a control sequence. Any other byte that is not a digit,
    // ';', '=', '?' or a quote drops the sequence and goes to character output.
    static constexpr ByteAction final_rows[] = {
        {'A', &AnsiConsole::cursor_up},
        {'B', &AnsiConsole::cursor_down},
        {'C', &AnsiConsole::cursor_right},
        {'D', &AnsiConsole::cursor_left},
        {'H', &AnsiConsole::cursor_position},
        {'f', &AnsiConsole::cursor_position},
        {'J', &AnsiConsole::erase_display},
        {'K', &AnsiConsole::erase_line},
        {'m', &AnsiConsole::select_graphic_rendition},
        {'s', &AnsiConsole::save_position},
        {'u', &AnsiConsole::restore_position},
        {'h', &AnsiConsole::set_mode},
        {'l', &AnsiConsole::reset_mode},
        // A status report would be typed-ahead input and a key reassignment changes
        // the keyboard; neither touches the screen.
        {'n', &AnsiConsole::consume},
        {'R', &AnsiConsole::consume},
        {'p', &AnsiConsole::consume},
        {'q', &AnsiConsole::consume},
    };

    // With art_viewer rules: the same finals, some of them read otherwise, and t.
    static constexpr ByteAction art_final_rows[] = {
        {'A', &AnsiConsole::cursor_up},
        {'B', &AnsiConsole::cursor_down},
        {'C', &AnsiConsole::cursor_right},
        {'D', &AnsiConsole::cursor_left},
        {'H', &AnsiConsole::cursor_position},
        {'f', &AnsiConsole::cursor_position},
        {'J', &AnsiConsole::erase_display},
        {'K', &AnsiConsole::erase_line},
        {'m', &AnsiConsole::art_graphic_rendition},
        {'s', &AnsiConsole::save_position},
        {'u', &AnsiConsole::restore_position},
        {'h', &AnsiConsole::art_set_mode},
        {'l', &AnsiConsole::art_reset_mode},
        {'t', &AnsiConsole::true_colour},
    };

    static constexpr ActionTable control_actions = index_by_byte(control_rows);
    static constexpr ActionTable final_actions = index_by_byte(final_rows);
    static constexpr ActionTable art_final_actions = index_by_byte(art_final_rows);

    // The bytes that text output draws as they are: all but the control bytes above
    // and ESC, which starts a sequence.
    static constexpr std::array<bool, 256> drawn_plainly = [] {
        std::array<bool, 256> drawn{};
        drawn.fill(true);
        drawn[escape_byte] = false;
        for (const ByteAction& row : control_rows)
            drawn[row.byte] = false;
        return drawn;
    }();
};

AnsiConsole::AnsiConsole(ConsoleRules rules) : rules_(rules)
{
    fill_cells(0, screen_rows * screen_columns - 1, normal_attribute);
}

ScreenImage AnsiConsole::screen() const
{
    ScreenImage image;
    const std::size_t first = static_cast<std::size_t>(top_) * row_bytes;
    std::copy(cells_.begin() + first, cells_.begin() + first + image.size(), image.begin());
    return image;
}

void AnsiConsole::write(const std::uint8_t* data, std::size_t n)
{
    if (rules_ == ConsoleRules::art_viewer)
        play<true, true>(data, n);
    else
        play<true, false>(data, n);
}

void AnsiConsole::write_plainly(const std::uint8_t* data, std::size_t n)
{
    if (rules_ == ConsoleRules::art_viewer)
        play<false, true>(data, n);
    else
        play<false, false>(data, n);
}

template <bool runs_by_row, bool art>
void AnsiConsole::play(const std::uint8_t* data, std::size_t n)
{
    if (ended_ || n == 0)
        return;
    // A Ctrl-Z ends the output in every state, and for every later write.
    const void* end_of_file = std::memchr(data, end_of_file_byte, n);
    const std::uint8_t* end = end_of_file ? static_cast<const std::uint8_t*>(end_of_file) : data + n;
    const std::uint8_t* p = data;
    while (p != end) {
        switch (state_) {
        case ParserState::normal: p = take_text<runs_by_row, art>(p, end); break;
        case ParserState::after_escape: take_after_escape(*p++); break;
        case ParserState::sequence: p = take_sequence(p, end); break;
        case ParserState::quoted: take_in_quotes(*p++); break;
        case ParserState::standard_parameters:
        case ParserState::standard_intermediates: p = take_standard_sequence(p, end); break;
        case ParserState::command_string:
        case ParserState::command_string_escape: p = take_command_string(p, end); break;
        }
    }
    if (end_of_file)
        ended_ = true;
}

// ---- the parser's states ----

template <bool runs_by_row, bool art>
const std::uint8_t* AnsiConsole::take_text(const std::uint8_t* p, const std::uint8_t* end)
{
    while (p != end) {
#if defined(__x86_64__)
        if constexpr (runs_by_row) {
            if (vector_runs_ && end - p >= vector_margin) {
                p = take_runs_and_colour_changes<art>(p, end);
                if (p == end || state_ != ParserState::normal)
                    return p;
            }
        }
#endif
        const std::uint8_t byte = *p;
        if (Tables::drawn_plainly[byte]) {
            if constexpr (runs_by_row) {
                p = draw_run(p, end);
            } else {
                draw(byte);
                ++p;
            }
        } else if (byte == escape_byte) {
            // Most sequences arrive whole: taken here rather than byte by byte.
            if (end - p < 2 || p[1] != '[') {
                state_ = ParserState::after_escape;
                return p + 1;
            }
            if constexpr (runs_by_row) {
                if (const std::uint8_t* after = take_known_colour_change<art>(p + 2, end)) {
                    p = after;
                    continue;
                }
            }
            start_sequence();
            if constexpr (art)
                p = take_standard_sequence(p + 2, end);
            else
                p = take_sequence(p + 2, end);
            if (state_ != ParserState::normal)
                return p;
        } else {
            (this->*Tables::control_actions[byte])();
            ++p;
        }
    }
    return p;
}

// Draws the bytes from p on that text output draws as they are, and returns the
// first that it does not. A row at a time: the loop over the bytes that fit on the
// cursor's row only draws, and the cursor's column is worked out from where it
// stopped.
const std::uint8_t* AnsiConsole::draw_run(const std::uint8_t* p, const std::uint8_t* end)
{
    const unsigned attribute_byte = static_cast<unsigned>(attribute_) << 8;
    for (;;) {
        std::uint8_t* const row_start = cell(row_, 0);
        std::uint8_t* at = row_start + 2 * column_;
        const std::uint8_t* const row_end = p + std::min<std::ptrdiff_t>(end - p, screen_columns - column_);
        for (; p != row_end && Tables::drawn_plainly[*p]; ++p, at += 2) {
            const unsigned drawn = *p | attribute_byte; // the cell's two bytes in one
            at[0] = static_cast<std::uint8_t>(drawn);
            at[1] = static_cast<std::uint8_t>(drawn >> 8);
        }
        const int column = static_cast<int>(at - row_start) / 2;
        if (column < screen_columns) {
            column_ = column;
            return p;
        }
        wrap_after_last_column();
    }
}

bool AnsiConsole::vector_runs_supported()
{
#if defined(__x86_64__)
    static const bool supported = [] {
        __builtin_cpu_init(); // also when asked before the program's constructors have run
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
               && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi")
               && __builtin_cpu_supports("bmi2");
    }();
    return supported;
#else
    return false;
#endif
}

#if defined(__x86_64__)
// Text runs and the known colour changes between them, 64 bytes at a time: the bytes
// that end a run (ESC and the control bytes) and those that may stand in a colour
// change (digits and ';') are found for the whole block at once, as bit masks, and
// each run and change is then found from them with a few bit operations. So where
// one event ends and the next begins waits for no load and costs no branch, however
// short and irregular the runs are; a run is drawn by stores whose masks hold its
// cells. Returns at the first byte that is neither (a control byte, another
// sequence, one cut off by the end of the block that cannot be taken whole) for
// take_text to take, or where fewer than vector_margin bytes are left.
template <bool art>
const std::uint8_t* AnsiConsole::take_runs_and_colour_changes(const std::uint8_t* p, const std::uint8_t* end)
{
    // The bytes below 10h that character output acts on, BEL, BS, TAB, LF and CR,
    // in each of the four lanes that a byte shuffle looks up.
    alignas(64) static constexpr std::uint8_t controls[64] = {
        0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0};
    const __m512i control_below_16 = _mm512_load_si512(controls);
    // The bytes of the first n cells (0-32) of a store.
    static constexpr std::array<std::uint64_t, 33> cell_masks = [] {
        std::array<std::uint64_t, 33> masks{};
        for (int n = 0; n <= 32; ++n)
            masks[n] = n == 32 ? ~std::uint64_t{0} : (std::uint64_t{1} << (2 * n)) - 1;
        return masks;
    }();
    int column = column_;
    std::uint8_t* row_start = cell(row_, 0);
    while (end - p >= vector_margin) {
        const __m512i bytes = _mm512_loadu_si512(p);
        std::uint64_t stops =
            _mm512_mask_test_epi8_mask(_mm512_cmplt_epu8_mask(bytes, _mm512_set1_epi8(0x10)),
                                       _mm512_shuffle_epi8(control_below_16, bytes), _mm512_set1_epi8(1))
            | _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(escape_byte)));
        std::uint64_t not_parameters =
            ~(_mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8('0')), _mm512_set1_epi8(9))
              | _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(';')));
        // The block's last byte counts as a stop and as no parameter, so that no run
        // and no parameters found go past it; what it is is then looked at anew.
        stops |= std::uint64_t{1} << 63;
        not_parameters |= std::uint64_t{1} << 63;
        const std::uint8_t* const block = p;
        for (;;) {
            // The run from p to the next stop, or to the block's end, on this row.
            if ((stops >> (p - block) & 1) == 0) {
                const unsigned offset = static_cast<unsigned>(p - block); // below 63
                const int length = std::min(static_cast<int>(_tzcnt_u64(stops >> offset)), screen_columns - column);
                const __m512i attribute = _mm512_set1_epi16(static_cast<short>(attribute_ << 8));
                std::uint8_t* to = row_start + 2 * column;
                for (int left = length, from = 0;; left -= 32, from += 32, to += 64) {
                    const __m512i cells = _mm512_or_si512(
                        _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + from))),
                        attribute);
                    _mm512_mask_storeu_epi8(to, cell_masks[std::min(left, 32)], cells);
                    if (left <= 32)
                        break;
                }
                p += length;
                column += length;
                if (column == screen_columns) {
                    wrap_after_last_column();
                    column = column_;
                    row_start = cell(row_, 0);
                }
                if (p - block >= 63)
                    break; // the next block
                if ((stops >> (p - block) & 1) == 0)
                    continue; // the run goes on past the row's end
            }
            if (p[0] != escape_byte) {
                // A control byte, as always.
                column_ = column;
                (this->*Tables::control_actions[*p++])();
            } else {
                if (p[1] != '[') {
                    column_ = column;
                    return p;
                }
                // A colour change of at most 15 digits and ';' and its final byte; any
                // other sequence by the parser. (Digits cut off by the block's end are
                // followed by another digit, not by a final byte: the parser takes
                // them.)
                const unsigned first = static_cast<unsigned>(p - block) + 2;
                if (first >= 64)
                    break; // from the next block, at its ESC
                const int digits = static_cast<int>(_tzcnt_u64(not_parameters >> first));
                if (digits <= 15) {
                    const std::uint8_t final_byte = p[2 + digits];
                    if (final_byte == 'm' || (art && final_byte == 't')) {
                        p = apply_colour_change<art>(p + 2, digits);
                        if (p - block >= 63)
                            break;
                        continue;
                    }
                    // A cursor move of up to 99 (ESC[C, ESC[5B, ...), as cursor_up and
                    // the others do it, and a saved or restored position.
                    if (final_byte >= 'A' && final_byte <= 'D' && digits <= 2 && p[2] != ';'
                        && (digits < 2 || p[3] != ';')) {
                        const int count = std::max(digits == 0   ? 0
                                                   : digits == 1 ? p[2] - '0'
                                                                 : (p[2] - '0') * 10 + (p[3] - '0'),
                                                   1);
                        switch (final_byte) {
                        case 'A': row_ = std::max(0, row_ - count); break;
                        case 'B': row_ = std::min(last_row, row_ + count); break;
                        case 'C': column = std::min(last_column, column + count); break;
                        default: column = std::max(0, column - count); break;
                        }
                        row_start = cell(row_, 0);
                        p += 3 + digits;
                        if (p - block >= 63)
                            break;
                        continue;
                    }
                    if (final_byte == 's' || final_byte == 'u') {
                        if (final_byte == 's') {
                            saved_row_ = row_;
                            saved_column_ = column;
                        } else {
                            row_ = saved_row_;
                            column = saved_column_;
                            row_start = cell(row_, 0);
                        }
                        p += 3 + digits;
                        if (p - block >= 63)
                            break;
                        continue;
                    }
                }
                column_ = column;
                start_sequence();
                if constexpr (art)
                    p = take_standard_sequence(p + 2, end);
                else
                    p = take_sequence(p + 2, end);
                if (state_ != ParserState::normal)
                    return p;
            }
            column = column_;
            row_start = cell(row_, 0);
            if (p - block >= 63)
                break;
        }
    }
    column_ = column;
    return p;
}
#endif

namespace {

// How many of the 16 bytes from p are digits or ';', counted from the first: 16 when
// all are.
int parameter_run(const std::uint8_t* p)
{
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(_mm_max_epu8(bytes, _mm_set1_epi8('0')),
                                                      _mm_set1_epi8('9')),
                                         bytes);
    const __m128i separator = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(';'));
    const unsigned taken = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(digit, separator)));
    return __builtin_ctz(~taken); // bit 16 and above are clear in `taken`
#else
    int n = 0;
    while (n < 16 && ((p[n] >= '0' && p[n] <= '9') || p[n] == ';'))
        ++n;
    return n;
#endif
}

// Which bytes of a word the first n bytes (0-16) of a key fill: by a table rather
// than by tests of n, whose outcome no pattern foretells.
constexpr std::array<std::uint64_t, 17> key_masks = [] {
    std::array<std::uint64_t, 17> masks{};
    for (int n = 0; n <= 16; ++n)
        masks[n] = n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
    return masks;
}();

// The first n bytes (1-16) from p as two words, the rest zero.
void key_of(const std::uint8_t* p, int n, std::uint64_t& low, std::uint64_t& high)
{
    std::memcpy(&low, p, 8);
    std::memcpy(&high, p + 8, 8);
    low &= key_masks[n];
    high &= key_masks[std::max(n - 8, 0)];
}

std::size_t set_of(std::uint64_t low, std::uint64_t high)
{
    const std::uint64_t mixed = (low ^ (high * 0x9E3779B97F4A7C15ULL)) * 0xBF58476D1CE4E5B9ULL;
    return static_cast<std::size_t>(mixed >> 55); // 0..511
}

} // namespace

// A colour change that has arrived whole and is known: applied at once, without the
// parser. Returns the byte after it, or nullptr, having changed nothing, for any
// other sequence, which the parser then takes as always. The plain form,
// write_plainly, takes every sequence through the parser.
template <bool art>
const std::uint8_t* AnsiConsole::take_known_colour_change(const std::uint8_t* p, const std::uint8_t* end)
{
    if (end - p < 16)
        return nullptr;
    const int length = parameter_run(p);
    if (length == 16 || (p[length] != 'm' && (!art || p[length] != 't')))
        return nullptr;
    return apply_colour_change<art>(p, length);
}

// The colour change of `length` digits and ';' from p and its final byte, applied from
// the table when it is known there and learned from the parser when not. Returns the
// byte after it.
template <bool art>
const std::uint8_t* AnsiConsole::apply_colour_change(const std::uint8_t* p, int length)
{
    std::uint64_t low;
    std::uint64_t high;
    key_of(p, length + 1, low, high);
    KnownColourChange* const set = &colour_changes_[set_of(low, high) * 2];
    if (set[0].low != low || set[0].high != high) {
        if (set[1].low != low || set[1].high != high)
            return learn_colour_change<art>(p, length, set);
        std::swap(set[0], set[1]); // the one met last comes first
    }
    attribute_ = static_cast<std::uint8_t>((attribute_ & set[0].mask) | set[0].value);
    return p + length + 1;
}

// The parser takes the sequence, its command run on every bit set and every bit
// clear as well: an attribute change of this kind is (attribute AND mask) OR value,
// its value what it makes of 00h and its mask what it makes of FFh.
template <bool art>
const std::uint8_t* AnsiConsole::learn_colour_change(const std::uint8_t* p, int length,
                                                    KnownColourChange* set)
{
    const std::uint8_t before = attribute_;
    const std::uint8_t* const after = p + length + 1;
    start_sequence();
    attribute_ = 0xFF;
    if constexpr (art)
        take_standard_sequence(p, after);
    else
        take_sequence(p, after);
    const std::uint8_t mask = attribute_;
    attribute_ = 0x00;
    (this->*(art ? Tables::art_final_actions : Tables::final_actions)[p[length]])();
    const std::uint8_t value = attribute_;
    set[1] = set[0]; // the older of the two goes
    KnownColourChange& known = set[0];
    key_of(p, length + 1, known.low, known.high);
    known.mask = mask;
    known.value = value;
    attribute_ = static_cast<std::uint8_t>((before & mask) | value);
    return after;
}

void AnsiConsole::set_ice_colours(bool on)
{
    if (on != ice_colours_)
        colour_changes_.fill({});
    ice_colours_ = on;
}

// A byte was drawn in column 80. There is no pending wrap: with wrap on the cursor
// is on the next row at once; with wrap off it stays in column 80.
void AnsiConsole::wrap_after_last_column()
{
    if (line_wrap_) {
        column_ = 0;
        line_feed();
    } else {
        column_ = last_column;
    }
}

void AnsiConsole::take_after_escape(std::uint8_t byte)
{
    if (byte == '[') {
        start_sequence();
        return;
    }
    if (byte == ']') {
        if (rules_ == ConsoleRules::art_viewer) {
            state_ = ParserState::command_string;
            return;
        }
        ++sequences_drawn_as_text_;
    }
    // The ESC is dropped and this byte is an ordinary one (another ESC waits again).
    state_ = ParserState::normal;
    if (byte == escape_byte)
        state_ = ParserState::after_escape;
    else
        output_byte(byte);
}

// The parameter being collected is kept in a local, and stored when it ends or the
// bytes do.
const std::uint8_t* AnsiConsole::take_sequence(const std::uint8_t* p, const std::uint8_t* end)
{
    std::uint8_t value = parameters_[last_parameter_];
    while (p != end) {
        const std::uint8_t byte = *p++;
        if (byte >= '0' && byte <= '9') {
            // A parameter is one byte: its value wraps modulo 256 as the digits arrive.
            value = static_cast<std::uint8_t>(value * 10 + (byte - '0'));
        } else if (byte == ';') {
            parameters_[last_parameter_] = value;
            next_parameter();
            value = 0; // a slot not used yet, or the last one started again
        } else if (byte == '=' || byte == '?') {
            // ignored wherever it stands
        } else if (byte == '"' || byte == '\'') {
            parameters_[last_parameter_] = value;
            quote_ = byte;
            state_ = ParserState::quoted;
            return p;
        } else {
            parameters_[last_parameter_] = value;
            finish_sequence(byte);
            return p;
        }
    }
    parameters_[last_parameter_] = value;
    return p;
}

// A control sequence by its standard syntax: parameter bytes, then intermediate
// bytes, then the final byte. A byte that cannot stand where it comes ends the
// sequence as with the DOS driver: it goes to character output. A number stops at
// 255, which every command takes as the most it can be.
const std::uint8_t* AnsiConsole::take_standard_sequence(const std::uint8_t* p, const std::uint8_t* end)
{
    if (state_ == ParserState::standard_parameters) {
        unsigned value = parameters_[last_parameter_];
        for (;;) {
            if (p == end) {
                parameters_[last_parameter_] = static_cast<std::uint8_t>(value);
                return p;
            }
            const std::uint8_t byte = *p++;
            const unsigned digit = byte - unsigned{'0'};
            if (digit < 10) {
                value = std::min(value * 10 + digit, unsigned{largest_standard_parameter});
                continue;
            }
            parameters_[last_parameter_] = static_cast<std::uint8_t>(value);
            if (byte == ';' || byte == ':') {
                next_parameter();
                if (byte == ':')
                    colon_parameters_ |= std::uint32_t{1} << last_parameter_;
                value = 0;
            } else if (is_parameter_byte(byte)) {
                private_parameters_ |= byte == '?'; // '<', '=', '>' change nothing here
            } else if (is_intermediate_byte(byte)) {
                state_ = ParserState::standard_intermediates;
                break;
            } else if (is_final_byte(byte)) {
                finish_standard_sequence(byte);
                return p;
            } else {
                state_ = ParserState::normal;
                output_byte(byte);
                return p;
            }
        }
    }
    // Intermediate bytes: no command the console knows has any, so the sequence is
    // dropped at its final byte.
    while (p != end) {
        const std::uint8_t byte = *p++;
        if (is_intermediate_byte(byte))
            continue;
        state_ = ParserState::normal;
        if (!is_final_byte(byte))
            output_byte(byte);
        return p;
    }
    return p;
}

// An operating-system command's string, dropped up to BEL or ESC \. An ESC followed
// by anything else ends the string and is an ESC as in text.
const std::uint8_t* AnsiConsole::take_command_string(const std::uint8_t* p, const std::uint8_t* end)
{
    if (state_ == ParserState::command_string_escape) {
        const std::uint8_t byte = *p++;
        if (byte == '\\') {
            state_ = ParserState::normal;
        } else {
            state_ = ParserState::after_escape;
            take_after_escape(byte);
        }
        return p;
    }
    for (; p != end; ++p) {
        if (*p == bell_byte) {
            state_ = ParserState::normal;
            return p + 1;
        }
        if (*p == escape_byte) {
            state_ = ParserState::command_string_escape;
            return p + 1;
        }
    }
    return p;
}

void AnsiConsole::take_in_quotes(std::uint8_t byte)
{
    if (byte == quote_) {
        state_ = ParserState::sequence;
        return;
    }
    // Each byte of the string is one whole parameter, as if written in digits and
    // followed by ';'.
    parameters_[last_parameter_] = byte;
    next_parameter();
}

// ---- character output ----

void AnsiConsole::output_byte(std::uint8_t byte)
{
    if (const Command action = Tables::control_actions[byte])
        (this->*action)();
    else
        draw(byte);
}

void AnsiConsole::draw(std::uint8_t byte)
{
    std::uint8_t* at = cell(row_, column_);
    at[0] = byte;
    at[1] = attribute_;
    if (column_ < last_column) {
        ++column_;
    } else if (line_wrap_) {
        // No pending wrap: the cursor is on the next row at once.
        column_ = 0;
        line_feed();
    }
}

void AnsiConsole::line_feed()
{
    if (row_ < last_row)
        ++row_;
    else
        scroll_up();
}

void AnsiConsole::backspace()
{
    if (column_ > 0)
        --column_;
}

void AnsiConsole::tab()
{
    // Spaces up to the next tab stop (columns 9, 17, ... counted from 1), counted
    // where the TAB arrives; each one is drawn, so it wraps and scrolls.
    const int spaces = 8 - column_ % 8;
    for (int i = 0; i < spaces; ++i)
        draw(space);
}

void AnsiConsole::scroll_up()
{
    if (keeper_)
        keeper_->keep_row(cell(0, 0));
    if (top_ + screen_rows == stored_rows) {
        // The rows below the top one go back to the start of the storage.
        std::copy(cells_.begin() + static_cast<std::ptrdiff_t>((top_ + 1) * row_bytes),
                  cells_.end(), cells_.begin());
        top_ = 0;
    } else {
        ++top_;
    }
    fill_cells(last_row * screen_columns, screen_rows * screen_columns - 1, attribute_);
    ++rows_scrolled_;
}

// Spaces in the attribute from cell `first` to cell `last` of the screen, both
// counted row by row from 0.
void AnsiConsole::fill_cells(int first, int last, std::uint8_t attribute)
{
    std::uint8_t* at = cell(0, 0) + static_cast<std::size_t>(first) * 2;
    for (int i = first; i <= last; ++i, at += 2) {
        at[0] = space;
        at[1] = attribute;
    }
}

// ---- control sequences ----

void AnsiConsole::start_sequence()
{
    parameters_.fill(0); // a missing parameter is 0
    last_parameter_ = 0;
    if (rules_ == ConsoleRules::art_viewer) {
        private_parameters_ = false;
        colon_parameters_ = 0;
        state_ = ParserState::standard_parameters;
    } else {
        state_ = ParserState::sequence;
    }
}

void AnsiConsole::next_parameter()
{
    if (last_parameter_ < parameter_slots - 1)
        ++last_parameter_;
    else
        parameters_[last_parameter_] = 0; // past the buffer: the last slot starts again
}

void AnsiConsole::finish_sequence(std::uint8_t final_byte)
{
    state_ = ParserState::normal;
    if (const Command action = Tables::final_actions[final_byte]) {
        (this->*action)();
        return;
    }
    // The sequence is dropped; ESC here is drawn too. A byte that a console of today
    // takes into the sequence is counted.
    if (is_intermediate_byte(final_byte) || is_final_byte(final_byte))
        ++sequences_drawn_as_text_;
    output_byte(final_byte);
}

// A final byte that the console does not act on drops the sequence, nothing drawn.
void AnsiConsole::finish_standard_sequence(std::uint8_t final_byte)
{
    state_ = ParserState::normal;
    if (const Command action = Tables::art_final_actions[final_byte])
        (this->*action)();
}

std::uint8_t AnsiConsole::count_as_one(int index) const
{
    return parameters_[index] == 0 ? 1 : parameters_[index];
}

void AnsiConsole::cursor_up()
{
    row_ = std::max(0, row_ - count_as_one(0));
}

void AnsiConsole::cursor_down()
{
    row_ = std::min(last_row, row_ + count_as_one(0));
}

void AnsiConsole::cursor_right()
{
    column_ = std::min(last_column, column_ + count_as_one(0));
}

void AnsiConsole::cursor_left()
{
    column_ = std::max(0, column_ - count_as_one(0));
}

void AnsiConsole::cursor_position()
{
    const int row = count_as_one(0);
    if (row > screen_rows)
        return; // the whole sequence is ignored
    row_ = row - 1;
    column_ = std::min(screen_columns, static_cast<int>(count_as_one(1))) - 1;
}

void AnsiConsole::erase_display()
{
    fill_cells(0, screen_rows * screen_columns - 1, attribute_);
    row_ = 0;
    column_ = 0;
}

void AnsiConsole::erase_line()
{
    const int first = row_ * screen_columns + column_;
    fill_cells(first, row_ * screen_columns + last_column, attribute_);
}

void AnsiConsole::select_graphic_rendition()
{
    std::uint8_t attribute = attribute_;
    for (int i = 0; i <= last_parameter_; ++i) {
        const AttributeChange change = graphic_renditions[parameters_[i]];
        attribute = static_cast<std::uint8_t>((attribute & change.mask) | change.value);
    }
    attribute_ = attribute;
}

void AnsiConsole::art_graphic_rendition()
{
    std::uint8_t attribute = attribute_;
    for (int i = 0; i <= last_parameter_; ++i) {
        const std::uint8_t value = parameters_[i];
        if (value == extended_foreground || value == extended_background) {
            i = take_extended_colour(i, attribute);
            continue;
        }
        const AttributeChange change = art_graphic_renditions[value];
        attribute = static_cast<std::uint8_t>((attribute & change.mask) | change.value);
    }
    attribute_ = attribute;
}

// 38 or 48 at `index` and the parameters that name its colour: 5;N, a colour of the
// 256-colour table, or 2;R;G;B (with colons also 2:CS:R:G:B, CS a colour space that
// is passed over). Returns the index of the last parameter taken; a colour whose
// parameters run out, or of another kind, sets nothing.
int AnsiConsole::take_extended_colour(int index, std::uint8_t& attribute) const
{
    const bool foreground = parameters_[index] == extended_foreground;
    if (index + 1 > last_parameter_)
        return index;
    const std::uint8_t kind = parameters_[index + 1];
    if (kind == colour_table_kind) {
        if (index + 2 > last_parameter_)
            return last_parameter_;
        set_colour(foreground, nearest_of_colour_table[parameters_[index + 2]], attribute);
        return index + 2;
    }
    if (kind != rgb_kind)
        return index + 1;
    int red = index + 2;
    constexpr std::uint32_t five_after_colons = 0x1F;
    if (index + 5 <= last_parameter_
        && ((colon_parameters_ >> (index + 1)) & five_after_colons) == five_after_colons)
        ++red;
    if (red + 2 > last_parameter_)
        return last_parameter_;
    set_colour(foreground,
               nearest_pc_colour({parameters_[red], parameters_[red + 1], parameters_[red + 2]}),
               attribute);
    return red + 2;
}

// A colour of the sixteen as the foreground, or as the background: with iCE colours
// any of them, the top bit its bright half; without, the colour's dark half, the top
// bit (blink) kept.
void AnsiConsole::set_colour(bool foreground, std::uint8_t pc_colour, std::uint8_t& attribute) const
{
    if (foreground)
        attribute = static_cast<std::uint8_t>((attribute & 0xF0) | pc_colour);
    else if (ice_colours_)
        attribute = static_cast<std::uint8_t>((attribute & 0x0F) | pc_colour << 4);
    else
        attribute = static_cast<std::uint8_t>((attribute & 0x8F) | (pc_colour & 0x07) << 4);
}

void AnsiConsole::true_colour()
{
    const Rgb colour{parameters_[1], parameters_[2], parameters_[3]};
    if (parameters_[0] == 0)
        set_colour(false, nearest_pc_colour(colour), attribute_);
    else if (parameters_[0] == 1)
        set_colour(true, nearest_pc_colour(colour), attribute_);
}

// ESC[?33h and ESC[?33l switch iCE colours; ESC[?7h and ESC[?7l line wrap; other
// modes marked private are no concern of the screen. Without the mark, as the DOS
// driver has them.
void AnsiConsole::art_switch_mode(bool on)
{
    if (!private_parameters_)
        on ? set_mode() : reset_mode();
    else if (first_parameter() == ice_colours_mode)
        set_ice_colours(on);
    else if (first_parameter() == line_wrap_mode)
        line_wrap_ = on;
}

void AnsiConsole::art_set_mode() { art_switch_mode(true); }
void AnsiConsole::art_reset_mode() { art_switch_mode(false); }

void AnsiConsole::save_position()
{
    saved_row_ = row_;
    saved_column_ = column_;
}

void AnsiConsole::restore_position()
{
    row_ = saved_row_;
    column_ = saved_column_;
}

void AnsiConsole::set_mode()
{
    if (first_parameter() == line_wrap_mode)
        line_wrap_ = true;
    else if (is_video_mode(first_parameter()))
        video_mode();
}

void AnsiConsole::reset_mode()
{
    if (first_parameter() == line_wrap_mode)
        line_wrap_ = false;
    else if (is_video_mode(first_parameter()))
        video_mode();
}

void AnsiConsole::video_mode()
{
    // Setting a mode clears the screen to 07h and homes the cursor; the current
    // attribute, the wrap flag and the saved position stay.
    fill_cells(0, screen_rows * screen_columns - 1, normal_attribute);
    row_ = 0;
    column_ = 0;
}

} // namespace dos
