/*
 * Checks the message filter against expected logs written out by hand: tables of short texts and
 * headings, then longer runs for pieces, message order and write failures. Most tests go through
 * filter_log, which sends one message through a new filter into a log in memory and returns the
 * bytes. The text tables run twice, once whole and once split at every point, because the filter
 * must carry its state from one feed to the next. Expected texts are joined to example_heading,
 * whose length also fixes where the first piece is written. Tests that need several messages or a
 * failing log drive the filter directly, in the order begin_message, feed, end_message.
 */
#include "packet_log/testing/memory_log_writer.h"
#include "packet_log/message_filter.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

using namespace packet_log;
using namespace std::string_literals;

// Pads with spaces on the right and cuts text longer than the field: "5-1-91" in the 8-byte date
// leaves two spaces, which the heading then shows.
template <std::size_t N>
void set_field(std::array<char, N>& field, const std::string& text)
{
    field.fill(' ');
    std::copy_n(text.begin(), std::min(N, text.size()), field.begin());
}

// The arguments follow the order of the fields in the record, with the password left out. They are
// all strings, so two swapped ones still compile and show up only as a wrong heading.
HeadingFields fields(const std::string& number, const std::string& date, const std::string& time,
                     const std::string& to, const std::string& from, const std::string& subject,
                     const std::string& reference)
{
    HeadingFields f;
    set_field(f.number, number);
    set_field(f.date, date);
    set_field(f.time, time);
    set_field(f.addressee, to);
    set_field(f.sender, from);
    set_field(f.subject, subject);
    set_field(f.reference, reference);
    return f;
}

// Message 417 of 05-12-91 at 21:03 to ALL from JOHN DOE about Hello, no reference.
const HeadingFields example = fields("417", "05-12-91", "21:03", "ALL", "JOHN DOE", "Hello", "");
// These 87 bytes lie in the filter's buffer ahead of the text, so the tests on pieces subtract
// this size. Change the example and their limits move with it.
const std::string example_heading =
    "\nDate: 05-12-91 (21:03)              Number: 417\n"
    "  To: ALL\n"
    "From: JOHN DOE\n"
    "Subj: Hello\n"
    "\n";

// Runs one message through a fresh filter, with the text given in the pieces that
// the split points make, and returns what reached the log.
std::string filter_log(const std::string& text, const std::vector<std::size_t>& splits = {},
                       const HeadingFields& f = example, MemoryLogWriter* into = nullptr)
{
    // The filter keeps a reference to this object, so it is declared first and destroyed last.
    LogFailures failures(-1);
    MessageFilter filter(failures);
    MemoryLogWriter own;
    // A caller that passes its own writer can look at the write sizes afterwards.
    MemoryLogWriter& log = into ? *into : own;
    bool writable = true;
    filter.begin_message(f, LogTarget{&log, &writable});
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::size_t from = 0;
    // The split points must ascend and stay within the text, since to - from is unsigned. A point
    // at 0 or at the end gives a feed of 0 bytes, which must change nothing.
    for (std::size_t to : splits) {
        filter.feed(bytes + from, to - from);
        from = to;
    }
    filter.feed(bytes + from, text.size() - from);
    filter.end_message();
    return log.bytes;
}

// The name becomes part of the GoogleTest test name, so it may hold only letters, digits and
// underscores and must be unique within its table.
struct TextCase {
    const char* name;
    std::string text;
    std::string logged; // what follows the heading
};

// Both tests below run for each case of the three tables, so a new case is checked for splitting
// too.
class FilterText : public ::testing::TestWithParam<TextCase> {};

TEST_P(FilterText, LogsTheCleanedText)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(filter_log(c.text), example_heading + c.logged);
}

// Whatever the split, the log is the same as when the text comes in one piece.
TEST_P(FilterText, SplitAtEveryPointGivesTheSameLog)
{
    const TextCase& c = GetParam();
    const std::string whole = filter_log(c.text);
    // Both ends are included, so an empty feed before and after the text is tried as well.
    for (std::size_t i = 0; i <= c.text.size(); ++i)
        ASSERT_EQ(filter_log(c.text, {i}), whole) << "split at " << i;
    // Splits at 1 to size - 1 make every feed one byte long; a text of one byte or none gets no
    // split.
    std::vector<std::size_t> every;
    for (std::size_t i = 1; i < c.text.size(); ++i)
        every.push_back(i);
    EXPECT_EQ(filter_log(c.text, every), whole) << "one byte at a time";
}

// Kept apart from the text that follows it, because a hex escape takes in all the hex digits after
// it: "\x1BA" would be read as one character, not as an escape and an A.
const std::string E = "\x1B";
// Text that, after the example heading, fills the buffer up to one byte below the
// point where a piece is written.
const std::string before_piece_limit(MessageFilter::flush_threshold - example_heading.size() - 1, 'a');
// Apart from the text for the same reason as the escape: a "b" right after it would be read as a
// hex digit.
const std::string QE = "\xE3"; // the QWK line end

// A code is '@', a capital X and two hex digits of either case. Carriage returns, NULs and escape
// sequences are gone before the match, so they may lie inside a code. After "@" or "@XYZ" another
// '@' on the same line starts no new code. In the boundary cases the heading's 87 bytes and 4248
// of text make 4335; the '@' brings the buffer to 4336, 4096 bytes leave, and the mark moves from
// 4335 to 239. With two bytes less, the '1' reaches the limit instead.
INSTANTIATE_TEST_SUITE_P(
    Codes, FilterText,
    ::testing::Values(
        TextCase{"at_code_removed", "a@X1Fb" + QE, "ab\n"},
        TextCase{"lower_case_hex_digits", "a@Xaf0c" + QE, "a0c\n"},
        TextCase{"lower_case_x_kept", "@x1F" + QE, "@x1F\n"},
        TextCase{"not_hex_kept", "@X1G" + QE, "@X1G\n"},
        TextCase{"short_code_before_line_end_kept", "@X1" + QE + "b" + QE, "@X1\nb\n"},
        TextCase{"double_at_kept_whole", "@@X1F" + QE, "@@X1F\n"},
        TextCase{"across_a_carriage_return", "a@X\r1Fb" + QE, "ab\n"},
        TextCase{"across_a_nul", "a@X1\0Fb"s + QE, "ab\n"},
        TextCase{"second_at_is_text", "@XYZ@X0A!" + QE, "@XYZ@X0A!\n"},
        TextCase{"line_end_ends_the_attempt", "@XY" + QE + "@X0A!" + QE, "@XY\n!\n"},
        TextCase{"escape_inside_a_code", "@X" + E + "[0m1F" + QE, "@X1F\n"},
        // The '@' is the last byte before a piece is written: the code's mark must
        // move with the bytes that stay behind for the code to be found.
        TextCase{"across_the_piece_boundary", before_piece_limit + "@X1Fb" + QE, before_piece_limit + "b\n"},
        TextCase{"at_and_x_before_the_boundary", before_piece_limit.substr(2) + "@X1Fb" + QE,
                 before_piece_limit.substr(2) + "b\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// An escape is held back until the next byte decides: '[' opens a sequence that is dropped, other
// text lets the escape through. A NUL decides nothing, so the escape goes on waiting. Of two
// escapes in a row the first is text and the second is held. A line end closes an open sequence
// and still ends the line. An '@' that closes a sequence goes with it and starts no colour code.
// Literals with a NUL need the s suffix, or the string would stop there.
INSTANTIATE_TEST_SUITE_P(
    Escapes, FilterText,
    ::testing::Values(
        TextCase{"sequence_removed", E + "[1;33mHello" + QE, "Hello\n"},
        TextCase{"clear_screen_line_is_empty", "A" + QE + E + "[2J" + QE + "B" + QE, "A\n\nB\n"},
        TextCase{"sequence_ended_by_line_end", "A" + E + "[" + QE + "B" + QE, "A\nB\n"},
        TextCase{"escape_not_followed_by_bracket", E + "A" + QE, E + "A\n"},
        TextCase{"escape_run_keeps_all_but_last", E + E + "[0mX" + QE, E + "X\n"},
        TextCase{"escape_before_line_end", "A" + E + QE + "B" + QE, "A" + E + "\nB\n"},
        TextCase{"escape_before_carriage_return", "A" + E + "\rB" + QE, "A" + E + "B\n"},
        TextCase{"escape_before_at_code", E + "@X1Fa" + QE, E + "a\n"},
        TextCase{"nul_after_escape_waits", E + "\0[1mA"s + QE, "A\n"},
        TextCase{"nul_inside_sequence", E + "[1\0;2mA"s + QE, "A\n"},
        TextCase{"sequence_final_at_dropped", E + "[1@X" + QE, "X\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The byte 0xE3 and the line feed both end a line. One empty line survives between lines of text
// and after the last one, none right after the heading. Spaces are cut before a line is judged
// empty, so a line of three spaces counts as empty; a tab is not cut. At the end of a message,
// filler after the last line end adds no line, while an unfinished line is trimmed and ended:
// "last   " with nine NULs becomes "last\n". An escape still held then is dropped, but an
// unfinished colour code is kept.
INSTANTIATE_TEST_SUITE_P(
    Lines, FilterText,
    ::testing::Values(
        TextCase{"crlf_ends_a_line_once", "A\r\nB\r\n", "A\nB\n"},
        TextCase{"trailing_spaces_cut", "Hello   " + QE, "Hello\n"},
        TextCase{"only_spaces_are_cut", "A\t " + QE, "A\t\n"},
        TextCase{"line_of_spaces_is_empty", "A" + QE + "   " + QE + "B" + QE, "A\n\nB\n"},
        TextCase{"empty_lines_collapse", "A" + QE + QE + QE + QE + "B" + QE, "A\n\nB\n"},
        TextCase{"leading_empty_lines_dropped", QE + "\n" + QE + "A" + QE, "A\n"},
        TextCase{"trailing_empty_lines_become_one", "A" + QE + QE + QE, "A\n\n"},
        TextCase{"nul_and_cr_dropped", "A\0B\rC"s + QE, "ABC\n"},
        TextCase{"record_filler_vanishes", "A" + QE + std::string(100, ' '), "A\n"},
        TextCase{"nul_filler_vanishes", "A" + QE + std::string(50, '\0'), "A\n"},
        TextCase{"last_line_without_line_end_kept", "A" + QE + "last   " + std::string(9, '\0'),
                 "A\nlast\n"},
        TextCase{"unfinished_code_at_end_kept", "A@X1", "A@X1\n"},
        TextCase{"held_escape_at_end_dropped", "A" + E, "A\n"},
        TextCase{"no_text", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The fields carry their padding already, since the cases build them through fields or with_nuls.
struct HeadingCase {
    const char* name;
    HeadingFields fields;
    std::string heading;
};

class FilterHeading : public ::testing::TestWithParam<HeadingCase> {};

// With no text the log is the heading alone, which end_message writes even so.
TEST_P(FilterHeading, LaysOutTheHeading)
{
    EXPECT_EQ(filter_log("", {}, GetParam().fields), GetParam().heading);
}

// Puts NULs where packets may have them: as padding behind the number and the sender, where they
// are trimmed like spaces, and between "Hi" and "X" in the subject, where one becomes a space.
HeadingFields with_nuls()
{
    HeadingFields f = fields("12", "05-12-91", "21:03", "ALL", "JOHN", "Hi", "");
    std::fill(f.sender.begin() + 4, f.sender.end(), '\0');
    f.subject[2] = '\0';
    f.subject[3] = 'X';
    std::fill(f.number.begin() + 2, f.number.end(), '\0');
    return f;
}

// With a reference on the line the addressee keeps its full width, so that Refer# stays in its
// column; without one it is trimmed to "ALL".
const std::string full_to = "ALL                      "; // 25 bytes

// Only a reference of exactly "0" counts as none; "00" and " 0" are shown as they stand. Date and
// time keep their full width, giving "5-1-91  " and "(9:03 )", while number, sender and subject
// lose their trailing spaces. The byte 0xA0 is not a space here, so it stays at the end of a name.
// A blank field still leaves its label with the space behind it.
INSTANTIATE_TEST_SUITE_P(
    Table, FilterHeading,
    ::testing::Values(
        HeadingCase{"example_without_reference", example, example_heading},
        HeadingCase{"reference_zero_is_none",
                    fields("417", "05-12-91", "21:03", "ALL", "JOHN DOE", "Hello", "0"),
                    example_heading},
        HeadingCase{"reference_shown",
                    fields("417", "05-12-91", "21:03", "ALL", "JOHN DOE", "Hello", "400"),
                    "\nDate: 05-12-91 (21:03)              Number: 417\n"
                    "  To: " + full_to + "     Refer#: 400\n"
                    "From: JOHN DOE\nSubj: Hello\n\n"},
        HeadingCase{"reference_double_zero_shown",
                    fields("1", "05-12-91", "21:03", "ALL", "A", "B", "00"),
                    "\nDate: 05-12-91 (21:03)              Number: 1\n"
                    "  To: " + full_to + "     Refer#: 00\nFrom: A\nSubj: B\n\n"},
        HeadingCase{"reference_spaced_zero_shown",
                    fields("1", "05-12-91", "21:03", "ALL", "A", "B", " 0"),
                    "\nDate: 05-12-91 (21:03)              Number: 1\n"
                    "  To: " + full_to + "     Refer#:  0\nFrom: A\nSubj: B\n\n"},
        HeadingCase{"blank_number_and_short_date",
                    fields("", "5-1-91", "9:03", "", "", "", ""),
                    "\nDate: 5-1-91   (9:03 )              Number: \n  To: \nFrom: \nSubj: \n\n"},
        HeadingCase{"fields_cut_at_every_width",
                    fields("1234567", "05-12-91", "21:03", "ABCDEFGHIJKLMNOPQRSTUVWXY",
                           "J\xA0 \xA0", "Subject of 13", "1 3"),
                    "\nDate: 05-12-91 (21:03)              Number: 1234567\n"
                    "  To: ABCDEFGHIJKLMNOPQRSTUVWXY     Refer#: 1 3\n"
                    "From: J\xA0 \xA0\nSubj: Subject of 13\n\n"},
        HeadingCase{"nul_counts_as_space", with_nuls(),
                    "\nDate: 05-12-91 (21:03)              Number: 12\n"
                    "  To: ALL\nFrom: JOHN\nSubj: Hi X\n\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Text long enough to cross the 4096-byte piece boundary, with every kind of byte
// around it.
std::string long_mixed_text()
{
    std::string text;
    const std::string pieces[] = {"word ", "@X1F", E + "[1;32m", "\r", "  " + QE, QE, E + "@",
                                  "@x", std::string("\0", 1), E + E, "\n", "[9;", "@@X", "  "};
    for (int i = 0; text.size() < 5000; ++i)
        text += pieces[(i * 7) % 14] + std::string(static_cast<std::size_t>(i % 5), 'z');
    return text;
}

TEST(FilterPieces, LongTextSplitAnywhereGivesTheSameLog)
{
    const std::string text = long_mixed_text();
    const std::string whole = filter_log(text);
    // Guards the test itself: a log shorter than a piece would leave the boundary untried.
    ASSERT_GT(whole.size(), 4096u);
    for (std::size_t i = 0; i <= text.size(); ++i)
        ASSERT_EQ(filter_log(text, {i}), whole) << "split at " << i;
    for (std::size_t step : {1u, 3u, 127u, 128u}) {
        std::vector<std::size_t> splits;
        for (std::size_t i = step; i < text.size(); i += step)
            splits.push_back(i);
        EXPECT_EQ(filter_log(text, splits), whole) << "pieces of " << step;
    }
}

TEST(FilterPieces, LongLineIsWrittenIn4096BytePieces)
{
    const std::string text(10000, 'a');
    MemoryLogWriter log;
    filter_log(text, {}, example, &log);
    // Pieces each time the buffer reaches 4336 bytes, then the rest at the end with
    // its line ended.
    const std::size_t rest = example_heading.size() + text.size() - 2 * 4096 + 1;
    // The log gets 10087 bytes before the last line feed. At 4336 the first 4096 go out and 240
    // stay; 4096 more bring the buffer to 4336 again. The final write has the remaining 1895 bytes
    // and the line feed, 1896 in all.
    EXPECT_EQ(log.write_sizes, (std::vector<std::size_t>{4096, 4096, rest}));
    EXPECT_EQ(log.bytes, example_heading + text + "\n");
}

TEST(FilterPieces, SpacesAlreadyWrittenByAPieceAreNotCut)
{
    const std::string text = "aaaa" + std::string(4400, ' ') + QE + QE + "b" + QE;
    // The piece holds the 87-byte heading, the four letters and 4005 spaces. The other 395 spaces
    // are still in the buffer when the line ends, and these are cut.
    const std::size_t flushed_spaces = 4096 - example_heading.size() - 4;
    // After the piece the line starts at the buffer's start, so neither the blank-line
    // rule nor the space cutting can see what went before.
    EXPECT_EQ(filter_log(text), example_heading + "aaaa" + std::string(flushed_spaces, ' ') + "\n\nb\n");
}

TEST(FilterMessages, EachMessageStartsInNormalState)
{
    LogFailures failures(-1);
    MessageFilter filter(failures);
    MemoryLogWriter first, second;
    bool w1 = true, w2 = true;
    filter.begin_message(example, LogTarget{&first, &w1});
    // The escape at the end is held, not logged, so it is pending when the message ends.
    const std::string a = "A" + E;
    filter.feed(reinterpret_cast<const std::uint8_t*>(a.data()), a.size());
    EXPECT_EQ(filter.state(), FilterState::Escape);
    filter.end_message();
    filter.begin_message(example, LogTarget{&second, &w2});
    EXPECT_EQ(filter.state(), FilterState::Normal);
    // If the escape of the first message were still pending, "[1m" would complete a sequence and
    // vanish; in a new message it is plain text.
    const std::string b = "[1mB" + QE;
    filter.feed(reinterpret_cast<const std::uint8_t*>(b.data()), b.size());
    filter.end_message();
    EXPECT_EQ(first.bytes, example_heading + "A\n");
    EXPECT_EQ(second.bytes, example_heading + "[1mB\n");
}

TEST(FilterMessages, NothingIsWrittenWhenTheLogIsNotWritable)
{
    LogFailures failures(-1);
    MessageFilter filter(failures);
    MemoryLogWriter log;
    // The text is long enough for pieces, so the flag is tested while the message runs as well as
    // at its end.
    bool writable = false;
    filter.begin_message(example, LogTarget{&log, &writable});
    const std::string text(9000, 'x');
    filter.feed(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    filter.end_message();
    // A default target is a message without a log; it too must pass through without a write or a
    // reported failure.
    filter.begin_message(example, LogTarget{});
    filter.end_message();
    EXPECT_EQ(log.bytes, "");
    EXPECT_FALSE(failures.any());
}

TEST(FilterMessages, WriteFailureIsReportedOnceAndStopsTheLog)
{
    int fds[2];
    // Non-blocking, so that a missing report makes the read below fail at once instead of hanging
    // the test.
    ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
    {
        LogFailures failures(fds[1]);
        MessageFilter filter(failures);
        MemoryLogWriter log(1); // the second write fails
        // Declared outside the loop: the failed write clears the flag in the first message, and
        // the second must find it cleared and write nothing.
        bool writable = true;
        const std::string text(10000, 'x');
        for (int message = 0; message < 2; ++message) {
            filter.begin_message(example, LogTarget{&log, &writable});
            filter.feed(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
            filter.end_message();
        }
        EXPECT_FALSE(writable);
        EXPECT_TRUE(failures.any());
        // The first piece of the first message alone got through; the rest of that message and the
        // whole second one are absent.
        EXPECT_EQ(log.write_sizes, (std::vector<std::size_t>{4096}));
    }
    // Large enough for several reports of 44 bytes, so a second report would be read too and break
    // the comparison.
    char buf[256];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    close(fds[0]);
    close(fds[1]);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)),
              "Error writing file: No space left on device\n");
}

} // namespace
