// The real program on MESSAGES.DAT streams built here.
#include "dos_runtime/conference_log_name.h"
#include "dos_runtime/testing/archive_member.h"
#include "packet_log/testing/packet_builder.h"
#include "packet_log/morbit_program.h"
#include "test_support/corpus_files.h"
#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace {

using namespace packet_test;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::write_file;

const std::string banner =
    "\n"
    "MORBIT 1.01  QWK packet to conference log converter, by the BBS log suite developers.\n"
    "Free to use, copy and share; it appends and never truncates.\n";

RunResult morbit_with(const ScratchDir& dir, const std::string& input, const std::vector<std::string>& args)
{
    RunOptions options;
    options.stdin_bytes = input;
    options.working_dir = dir.path();
    return run_program(MORBIT_PATH, args, options);
}

RunResult morbit(const ScratchDir& dir, const std::string& input, const std::string& prefix = "REMOTE")
{
    return morbit_with(dir, input, {prefix});
}

std::vector<std::string> files_in(const ScratchDir& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TestMessage message(std::uint8_t conference, const std::string& text, const std::string& number = "1")
{
    TestMessage m;
    m.conference = conference;
    m.text = text;
    m.number = number;
    return m;
}

// A message's log entry as stored: heading, then its text lines (CR LF).
std::string entry(const TestMessage& m, const std::string& lines)
{
    return logged_heading(m) + testing_support::dos_text(lines);
}

// The help is for Linux: the banner, a usage line with the options, each option,
// examples, the exit statuses and the man page.
TEST(MorbitCommandLine, HelpForLinux)
{
    const RunResult help = run_program(MORBIT_PATH, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.substr(0, banner.size()), banner);
    const std::string usage = "\nUsage: morbit [--all-conferences] [--utf8] [--mbox] [--list] PREFIX < PACKET\n";
    EXPECT_EQ(help.out.substr(banner.size(), usage.size()), usage);
    for (const char* part : {"\n  --all-conferences ", "\n  --utf8 ", "\n  --mbox ", "\n  --list ", "\n  morbit LOGS/R < X.QWK\n",
                             "\n  unzip -p X.QWK MESSAGES.DAT | morbit LOGS/R\n", "\n  0  ", "\n  1  ",
                             "\n  3  ", "\n  4  ", "\n  5  ", "\n  --  ", "man morbit"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
}

TEST(Morbit, InputWithoutHeaderWritesNothing)
{
    // More than one record without a header is said to hold no message; less is an
    // empty packet, which says nothing. Bytes other than padding after the first
    // record, and no message, were no packet: status 5 (it was once 0, a loss told as
    // success).
    const std::string no_message =
        "No message found on standard input: is it a QWK packet or its MESSAGES.DAT?\n";
    const struct {
        std::string input;
        std::string err;
        int status;
    } cases[] = {
        {std::string(), "", 0},
        {std::string(128, 'x'), "", 0},
        {std::string(121, 'x') + "\xE1" + std::string(3, 'x'), "", 0},
        {std::string(128, 'x') + std::string(300, '\0') + std::string(50, ' ') + "\x1A", no_message, 0},
        {std::string(129, 'x'), no_message, 5},
        {std::string(128, 'x') + std::string(300, '\0') + "x", no_message, 5},
        {std::string(5000, 'x'), no_message, 5},
    };
    for (const auto& [input, err, status] : cases) {
        ScratchDir dir;
        const RunResult r = morbit(dir, input);
        EXPECT_EQ(r.status, status) << input.size();
        EXPECT_EQ(r.out, banner);
        EXPECT_EQ(r.err, err) << input.size();
        EXPECT_TRUE(files_in(dir).empty());
    }
}

TEST(Morbit, ExampleMessage)
{
    ScratchDir dir;
    TestMessage m;
    m.number = "417";
    m.to = "ALL";
    m.from = "JOHN DOE";
    m.subject = "Hello";
    m.text = qwk_lines({"\x1B[1;33mHi @X1Fthere   ", "", "", "", "Bye"});
    const RunResult r = morbit(dir, packet({m}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(files_in(dir), std::vector<std::string>{"REMOTE00.log"});
    EXPECT_EQ(read_file(dir / "REMOTE00.log"),
              "\r\nDate: 05-12-91 (21:03)              Number: 417\r\n"
              "  To: ALL\r\nFrom: JOHN DOE\r\nSubj: Hello\r\n\r\n"
              "Hi there\r\n\r\nBye\r\n");
}

// Where the active flag stands, counted from the last line end, decides whether a
// header is seen.
struct SearchCase {
    const char* name;
    int distance;    // the flag is this byte after the line end
    char line_end;
    bool found;
};

class HeaderSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(HeaderSearch, FlagDistanceFromLineEnd)
{
    const SearchCase& c = GetParam();
    TestMessage m = message(0, "");
    std::string header = header_record(m);
    std::string input;
    if (c.distance >= 123) {
        input = std::string(1, c.line_end) + std::string(static_cast<std::size_t>(c.distance - 123), 'x') + header;
    } else {
        header[static_cast<std::size_t>(122 - c.distance)] = c.line_end;
        input = "some text" + header;
    }
    ScratchDir dir;
    const RunResult r = morbit(dir, std::string(300, 'y') + input);
    EXPECT_EQ(r.status, c.found ? 0 : 5); // no message in bytes that are not padding
    EXPECT_EQ(file_exists(dir / "REMOTE00.log"), c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeaderSearch,
    ::testing::Values(SearchCase{"d121", 121, '\xE3', false}, SearchCase{"d122", 122, '\xE3', true},
                      SearchCase{"d122_line_feed", 122, '\n', true}, SearchCase{"d123", 123, '\xE3', true},
                      SearchCase{"d255", 255, '\xE3', true}, SearchCase{"d256", 256, '\xE3', false},
                      SearchCase{"d256_line_feed", 256, '\n', false}, SearchCase{"d400", 400, '\xE3', false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HeaderSearch, FlagAs122ndByteOfTheInput)
{
    ScratchDir dir;
    TestMessage m = message(0, qwk_lines({"hi"}));
    const std::string records = message_records(m);
    const RunResult r = morbit(dir, records.substr(1)); // byte 0 of the record is not there
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir / "REMOTE00.log"), entry(m, "hi\n"));
}

// Padding (spaces, NULs, 0x1A) between two messages is told as padding and is no
// damage, whatever the status byte of the header that ends it: that byte belongs to
// the header, not to the stretch passed over.
TEST(HeaderSearch, PaddingBeforeAHeaderIsNoDamageWhateverItsStatusByte)
{
    const struct {
        char status;
        std::string padding;
    } cases[] = {
        {' ', std::string(128, ' ')},
        {'*', std::string(128, ' ')},
        {'-', std::string(100, '\0') + std::string(28, ' ')},
        {'~', std::string(127, ' ') + "\x1A"},
        {'`', std::string(128, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.status) + ", " + std::to_string(c.padding.size()) + " bytes");
        ScratchDir dir;
        TestMessage first = message(1, qwk_lines({"one"}));
        TestMessage second = message(2, qwk_lines({"two"}));
        second.status = c.status;
        const std::string before = packet({first});
        const RunResult r = morbit(dir, before + c.padding + message_records(second));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "Not a message: " + std::to_string(c.padding.size()) + " bytes passed over at offset " +
                             std::to_string(before.size()) + " (padding)\n");
        EXPECT_EQ(read_file(dir / "REMOTE02.log"), entry(second, "two\n"));
    }
}

// A stray byte after the first message puts every later record out of step. Only the
// first header was once searched for, so the run ended there without a word and the
// second message was lost; now the search runs again from the record that is no
// header, and the byte passed over is told.
TEST(HeaderSearch, SearchedForAgainAfterAStrayByte)
{
    ScratchDir dir;
    TestMessage first = message(1, qwk_lines({"one"}));
    TestMessage second = message(2, qwk_lines({"two"}));
    const std::string input = packet({first}) + "z" + message_records(second);
    const RunResult r = morbit(dir, input);
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.err, "Not a message: 1 byte passed over at offset 384\n");
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"REMOTE01.log", "REMOTE02.log"}));
    EXPECT_EQ(read_file(dir / "REMOTE01.log"), entry(first, "one\n"));
    EXPECT_EQ(read_file(dir / "REMOTE02.log"), entry(second, "two\n"));
}

// Numbered lines filling exactly `records` records (the last one padded with
// spaces), and how they are logged.
std::vector<std::string> numbered_lines(int records)
{
    std::vector<std::string> lines;
    std::size_t size = 0;
    for (int i = 0;; ++i) {
        std::string line = "line " + std::to_string(i);
        if (size + line.size() + 1 > static_cast<std::size_t>(records) * 128)
            return lines;
        size += line.size() + 1;
        lines.push_back(std::move(line));
    }
}

std::string numbered_records(int records)
{
    std::string text = qwk_lines(numbered_lines(records));
    text.resize(static_cast<std::size_t>(records) * 128, ' ');
    return text;
}

std::string numbered_lines_logged(int records)
{
    std::string logged;
    for (const std::string& line : numbered_lines(records))
        logged += line + "\n";
    return logged;
}

// A message in conference 1 with the count field given, then a message in
// conference 2; the input may be cut short.
struct BlockCountCase {
    const char* name;
    std::string count_field;
    std::string text;
    std::size_t input_length; // 0: the whole packet
    std::string logged;       // conference 1's text, after its heading
    bool next_logged;         // whether the message after it is read
    int status = 0;
};

void PrintTo(const BlockCountCase& c, std::ostream* os) { *os << c.name; }

class BlockCount : public ::testing::TestWithParam<BlockCountCase> {};

TEST_P(BlockCount, GivesTheMessageItsRecords)
{
    const BlockCountCase& c = GetParam();
    ScratchDir dir;
    TestMessage m = message(1, c.text);
    m.block_count = c.count_field;
    TestMessage next = message(2, qwk_lines({"after"}));
    std::string input = packet({m, next});
    if (c.input_length != 0)
        input.resize(c.input_length);
    EXPECT_EQ(morbit(dir, input).status, c.status);
    EXPECT_EQ(read_file(dir / "REMOTE01.log"), entry(m, c.logged));
    EXPECT_EQ(file_exists(dir / "REMOTE02.log"), c.next_logged);
    if (c.next_logged) {
        EXPECT_EQ(read_file(dir / "REMOTE02.log"), entry(next, "after\n"));
    }
}

// The whole field counts: messages of 1,000 records or more (long file lists, big
// bulletins) were once cut after three digits, their next text record taken for a
// header and the rest of the packet lost; "1500" is 1,500 records, not 150.
INSTANTIATE_TEST_SUITE_P(
    Table, BlockCount,
    ::testing::Values(
        BlockCountCase{"one_means_heading_only", "1", "", 0, "", true},
        BlockCountCase{"four_digits", "1500", numbered_records(1499), 0, numbered_lines_logged(1499), true},
        BlockCountCase{"right_aligned_four_digits", "  1314", numbered_records(1313), 0,
                       numbered_lines_logged(1313), true},
        BlockCountCase{"right_aligned", "     3", qwk_lines({"first", std::string(200, 'z')}), 0,
                       "first\n" + std::string(200, 'z') + "\n", true},
        // No digit: the count is not known, so the message's text is what comes before
        // the next header the search finds (it was once logged empty and its text
        // passed over as no message); the damage gives status 5.
        BlockCountCase{"not_a_digit", "X2", qwk_lines({"read up to the next header"}), 0,
                       "read up to the next header\n", true, 5},
        BlockCountCase{"larger_than_the_input", "40", qwk_lines({"first", "second"}) + "cut sho",
                       128 + 128 + 40, "first\nsecond\ncut sho\n", false},
        BlockCountCase{"six_digits_past_the_end", "999999", qwk_lines({"only"}), 128 + 128 + 128, "only\n",
                       false}),
    [](const auto& info) { return std::string(info.param.name); });

// A block count that is no number: the message (its number in the note) takes every
// byte up to the next header the search finds, or to the end of the input, and the
// messages after it are read as usual.
TEST(HeaderSearch, TextOfAMessageWhoseCountIsNoNumberRunsToTheNextHeader)
{
    const std::string long_text = numbered_records(5);
    const auto note = [](const std::string& number, std::uint64_t offset, const std::string& field) {
        return "Message " + number + " (header at offset " + std::to_string(offset) + "): its block count '" +
               field + "' is not a number; its text is taken up to the next header\n";
    };
    const struct {
        const char* name;
        std::string count_field;
        bool last; // no message after it
    } cases[] = {
        {"letters", "ZZZZZZ", false},
        {"blanks", "      ", false},
        {"letters_at_the_end", "ZZZZZZ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        TestMessage before = message(3, qwk_lines({"before"}), "76");
        TestMessage m = message(1, long_text, "77");
        m.block_count = c.count_field;
        TestMessage next = message(2, qwk_lines({"after"}), "78");
        std::vector<TestMessage> messages = {before, m};
        if (!c.last)
            messages.push_back(next);
        const RunResult r = morbit(dir, packet(messages));
        EXPECT_EQ(r.status, 5);
        EXPECT_EQ(r.err, note("77", 384, c.count_field));
        EXPECT_EQ(read_file(dir / "REMOTE03.log"), entry(before, "before\n"));
        EXPECT_EQ(read_file(dir / "REMOTE01.log"), entry(m, numbered_lines_logged(5)));
        EXPECT_EQ(file_exists(dir / "REMOTE02.log"), !c.last);
        if (!c.last) {
            EXPECT_EQ(read_file(dir / "REMOTE02.log"), entry(next, "after\n"));
        }
    }
}

// A killed message (0xE2) or a short record where a header should be once ended the
// run without a word, losing every message after it. A killed message is now skipped
// whole and counted; a short record at the end is passed over and told.
TEST(MessageLoop, KilledMessageSkippedAndShortHeaderTold)
{
    TestMessage first = message(0, qwk_lines({"kept"}));
    TestMessage killed = message(0, qwk_lines({"dropped"}), "2");
    killed.active = 0xE2;
    TestMessage after = message(0, qwk_lines({"kept too"}), "3");
    {
        ScratchDir dir;
        const RunResult r = morbit(dir, packet({first, killed, after}));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "Messages marked as killed, skipped: 1\n");
        EXPECT_EQ(read_file(dir / "REMOTE00.log"), entry(first, "kept\n") + entry(after, "kept too\n"));
    }
    {
        ScratchDir dir;
        const RunResult r = morbit(dir, packet({first}) + header_record(after).substr(0, 127));
        EXPECT_EQ(r.status, 5);
        EXPECT_EQ(r.err, "Not a message: 127 bytes passed over at offset 384\n");
        EXPECT_EQ(read_file(dir / "REMOTE00.log"), entry(first, "kept\n"));
    }
}

// Killed messages keep their records and their block count: they are skipped by it,
// whatever their text holds (here a header that a search would take), and counted
// once at the end.
TEST(UncleanPacket, KilledMessagesAreSkippedWhole)
{
    TestMessage a = message(1, qwk_lines({"one"}), "1");
    TestMessage decoy = message(3, qwk_lines({"never logged"}), "99");
    TestMessage killed = message(1, qwk_lines({"killed"}) + message_records(decoy), "2");
    killed.active = 0xE2;
    TestMessage b = message(2, qwk_lines({"two"}), "3");
    TestMessage killed_heading_only = message(2, "", "4");
    killed_heading_only.active = 0xE2;
    TestMessage c = message(1, qwk_lines({"three"}), "5");
    ScratchDir dir;
    const RunResult r = morbit(dir, packet({a, killed, b, killed_heading_only, c}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner);
    EXPECT_EQ(r.err, "Messages marked as killed, skipped: 2\n");
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"REMOTE01.log", "REMOTE02.log"}));
    EXPECT_EQ(read_file(dir / "REMOTE01.log"), entry(a, "one\n") + entry(c, "three\n"));
    EXPECT_EQ(read_file(dir / "REMOTE02.log"), entry(b, "two\n"));
}

// Any other record where a header should be: the header search runs again from it,
// each stretch passed over is told with where it began and its size, and status 5
// says that bytes which were not padding were lost. Padding (NUL, space, 0x1A) at the
// end of a packet is passed over silently.
struct PassedOverCase {
    const char* name;
    std::string input;
    std::string err;
    int status;
    bool b_logged = true;
};

TEST(UncleanPacket, RecordsThatAreNoHeaderArePassedOver)
{
    const TestMessage a = message(1, qwk_lines({"one"}), "1");
    const TestMessage b = message(2, qwk_lines({"two"}), "2");
    const TestMessage c = message(3, qwk_lines({"three"}), "3");
    TestMessage killed_without_count = message(1, "", "9");
    killed_without_count.active = 0xE2;
    killed_without_count.block_count = "X";
    const std::string first = packet({a}); // 384 bytes
    const std::string at_384 = " bytes passed over at offset 384";
    const PassedOverCase cases[] = {
        {"text_between_messages", first + qwk_lines({"stray text"}) + message_records(b),
         "Not a message: 11" + at_384 + "\n", 5},
        {"second_packet_after_the_first", first + packet({b}), "Not a message: 128" + at_384 + "\n", 5},
        {"killed_without_a_block_count", first + message_records(killed_without_count) + message_records(b),
         "Not a message: 128" + at_384 + "\n", 5},
        {"padding_between_messages", first + std::string(128, '\0') + message_records(b),
         "Not a message: 128" + at_384 + " (padding)\n", 0},
        {"padding_at_the_end", packet({a, b}) + std::string(128, '\0') + std::string(200, ' ') + "\x1A", "", 0},
        {"junk_at_the_end", packet({a, b}) + "junk", "Not a message: 4 bytes passed over at offset 640\n", 5},
        {"cut_header_at_the_end", packet({a, b}) + header_record(c).substr(0, 100),
         "Not a message: 100 bytes passed over at offset 640\n", 5},
        // As at the start, a header more than 255 bytes after the last line end is
        // not seen: b goes with the stretch, and c is found after b's line end.
        {"header_too_far_from_a_line_end", first + std::string(300, 'x') + message_records(b) + message_records(c),
         "Not a message: 556" + at_384 + "\n", 5, false},
    };
    for (const PassedOverCase& k : cases) {
        SCOPED_TRACE(k.name);
        ScratchDir dir;
        const RunResult r = morbit(dir, k.input);
        EXPECT_EQ(r.status, k.status);
        EXPECT_EQ(r.out, banner);
        EXPECT_EQ(r.err, k.err);
        EXPECT_EQ(read_file(dir / "REMOTE01.log"), entry(a, "one\n"));
        if (k.b_logged) {
            EXPECT_EQ(read_file(dir / "REMOTE02.log"), entry(b, "two\n"));
        } else {
            EXPECT_FALSE(file_exists(dir / "REMOTE02.log"));
        }
        EXPECT_EQ(file_exists(dir / "REMOTE03.log"), std::string(k.name) == "header_too_far_from_a_line_end");
    }
}

// Packets fed one after another give every message of each, in order; the first
// record of each later packet is passed over and told.
TEST(UncleanPacket, PacketsOneAfterAnother)
{
    std::vector<TestMessage> first, second;
    for (int i = 0; i < 30; ++i) {
        first.push_back(message(static_cast<std::uint8_t>(i % 5), qwk_lines({"first " + std::to_string(i)}),
                                std::to_string(i)));
        second.push_back(message(static_cast<std::uint8_t>(i % 3), qwk_lines({"second " + std::to_string(i)}),
                                 std::to_string(100 + i)));
    }
    const std::string one = packet(first);
    ScratchDir dir;
    const RunResult r = morbit(dir, one + packet(second) + packet(first));
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.err, "Not a message: 128 bytes passed over at offset " + std::to_string(one.size()) + "\n" +
                         "Not a message: 128 bytes passed over at offset " +
                         std::to_string(one.size() + packet(second).size()) + "\n");
    for (int log = 0; log < 5; ++log) {
        std::string expected;
        for (int i = 0; i < 30; ++i)
            if (i % 5 == log)
                expected += entry(first[i], "first " + std::to_string(i) + "\n");
        std::string from_second;
        for (int i = 0; i < 30; ++i)
            if (i % 3 == log)
                from_second += entry(second[i], "second " + std::to_string(i) + "\n");
        char name[16];
        std::snprintf(name, sizeof name, "REMOTE%02d.log", log);
        EXPECT_EQ(read_file(dir / name), expected + from_second + expected) << name;
    }
}

// Conferences above 99 share conference 0's log unless --all-conferences is given:
// said once at the end, with the count and the option.
TEST(UncleanPacket, ConferencesAbove99AreToldOnce)
{
    TestMessage c100 = message(100, qwk_lines({"hundred"}), "1");
    TestMessage c0 = message(0, qwk_lines({"zero"}), "2");
    TestMessage c300 = message(44, qwk_lines({"three hundred"}), "3");
    c300.conference_high = 1;
    TestMessage c5 = message(5, qwk_lines({"five"}), "4");
    TestMessage c255 = message(255, qwk_lines({"255"}), "5");
    const std::string input = packet({c100, c0, c300, c5, c255});
    {
        ScratchDir dir;
        const RunResult r = morbit(dir, input, "logs-R");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "Messages of conferences above 99, logged in logs-R00.log: 3 "
                         "(--all-conferences gives each conference its own log)\n");
        EXPECT_EQ(read_file(dir / "logs-R00.log"), entry(c100, "hundred\n") + entry(c0, "zero\n") +
                                                       entry(c300, "three hundred\n") + entry(c255, "255\n"));
        EXPECT_EQ(read_file(dir / "logs-R05.log"), entry(c5, "five\n"));
    }
    {
        ScratchDir dir;
        const RunResult r = morbit_with(dir, input, {"--all-conferences", "R"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(files_in(dir), (std::vector<std::string>{"R00.log", "R05.log", "R100.log", "R255.log", "R300.log"}));
    }
}

TEST(MessageLoop, FiveConferencesThroughFourSlots)
{
    ScratchDir dir;
    std::vector<TestMessage> messages;
    for (std::uint8_t c = 1; c <= 5; ++c)
        messages.push_back(message(c, qwk_lines({"in " + std::to_string(c)}), std::to_string(c)));
    messages.push_back(message(1, qwk_lines({"back in 1"}), "6"));
    messages.push_back(message(2, qwk_lines({"back in 2"}), "7"));
    EXPECT_EQ(morbit(dir, packet(messages)).status, 0);
    EXPECT_EQ(read_file(dir / "REMOTE01.log"), entry(messages[0], "in 1\n") + entry(messages[5], "back in 1\n"));
    EXPECT_EQ(read_file(dir / "REMOTE02.log"), entry(messages[1], "in 2\n") + entry(messages[6], "back in 2\n"));
    EXPECT_EQ(read_file(dir / "REMOTE05.log"), entry(messages[4], "in 5\n"));
    EXPECT_EQ(files_in(dir).size(), 5u);
}

struct ConferenceCase {
    const char* name;
    std::uint8_t low, high;
    const char* log;
};

class ConferenceNumber : public ::testing::TestWithParam<ConferenceCase> {};

TEST_P(ConferenceNumber, ChoosesTheLog)
{
    const ConferenceCase& c = GetParam();
    ScratchDir dir;
    TestMessage m = message(c.low, qwk_lines({"x"}));
    m.conference_high = c.high;
    EXPECT_EQ(morbit(dir, packet({m})).status, 0);
    EXPECT_EQ(files_in(dir), std::vector<std::string>{c.log});
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConferenceNumber,
    ::testing::Values(ConferenceCase{"c7", 7, 0, "REMOTE07.log"},
                      ConferenceCase{"c7_space_high_byte", 7, 0x20, "REMOTE07.log"},
                      ConferenceCase{"c99", 99, 0, "REMOTE99.log"},
                      ConferenceCase{"c100", 100, 0, "REMOTE00.log"},
                      ConferenceCase{"c255", 255, 0x20, "REMOTE00.log"},
                      ConferenceCase{"c300_not_44", 44, 1, "REMOTE00.log"},
                      ConferenceCase{"c4663", 0x37, 0x12, "REMOTE00.log"}),
    [](const auto& info) { return std::string(info.param.name); });

// --all-conferences: the header's 16-bit number names the log, in full above 99; a
// high byte of 0 or a space still means the low byte alone. The four slots work as
// for the two-digit logs, and the option may stand on either side of the name.
TEST(AllConferences, EveryConferenceItsOwnLog)
{
    struct Number {
        std::uint8_t low, high;
    };
    const Number numbers[] = {{7, 0}, {44, 1}, {0xA1, 0x0F}, {0xFF, 0xFF}, {200, 0x20}, {7, 0x20}};
    std::vector<TestMessage> messages;
    for (const Number& n : numbers) {
        TestMessage m = message(n.low, qwk_lines({"in " + std::to_string(n.high * 256 + n.low)}),
                                std::to_string(messages.size() + 1));
        m.conference_high = n.high;
        messages.push_back(m);
    }
    const std::string input = packet(messages);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--all-conferences", "R"}, std::vector<std::string>{"R", "--all-conferences"}}) {
        ScratchDir dir;
        const RunResult r = morbit_with(dir, input, args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, banner);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(files_in(dir), (std::vector<std::string>{"R07.log", "R200.log", "R300.log", "R4001.log", "R65535.log"}));
        EXPECT_EQ(read_file(dir / "R07.log"), entry(messages[0], "in 7\n") + entry(messages[5], "in 8199\n"));
        EXPECT_EQ(read_file(dir / "R300.log"), entry(messages[1], "in 300\n"));
        EXPECT_EQ(read_file(dir / "R4001.log"), entry(messages[2], "in 4001\n"));
        EXPECT_EQ(read_file(dir / "R65535.log"), entry(messages[3], "in 65535\n"));
        EXPECT_EQ(read_file(dir / "R200.log"), entry(messages[4], "in 8392\n"));
    }
}

// --utf8: the same heading and text as the DOS log, in UTF-8 with LF line ends,
// every byte that a terminal would act on shown as its glyph; an existing log is
// appended to as it is, its end-of-file mark replaced.
TEST(Utf8, HeadingAndBodyDecodedFromCodePage437)
{
    TestMessage m = message(0, qwk_lines({"\xC9\xCD\xCD\xBB suscripci\xA2n", "\x1B[1;33mcolour@X1F gone   ",
                                          "kept \x1B" "A, tab\there, \x1A\x7F\x01", "", "", "end"}));
    m.from = "JOS\x90";
    m.subject = "A\xA4o nuevo";
    const std::string logged = "\nDate: 05-12-91 (21:03)              Number: 1\n"
                               "  To: ALL\nFrom: JOSÉ\nSubj: Año nuevo\n\n"
                               "╔══╗ suscripción\ncolour gone\n"
                               "kept ←A, tab\there, →⌂☺\n\nend\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--utf8", "REMOTE"}, std::vector<std::string>{"REMOTE", "--utf8"}}) {
        ScratchDir dir;
        write_file(dir / "REMOTE00.log", "old\r\n\x1A");
        const RunResult r = morbit_with(dir, packet({m}), args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, banner);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(read_file(dir / "REMOTE00.log"), "old\r\n" + logged);
    }
}

// Both options at once, in any order.
TEST(Utf8, WithAllConferences)
{
    TestMessage m = message(0xA1, qwk_lines({"\xA2"}));
    m.conference_high = 0x0F;
    ScratchDir dir;
    EXPECT_EQ(morbit_with(dir, packet({m}), {"--utf8", "--all-conferences", "R"}).status, 0);
    EXPECT_EQ(morbit_with(dir, packet({m}), {"--all-conferences", "R", "--utf8"}).status, 0);
    const std::string logged = "\nDate: 05-12-91 (21:03)              Number: 1\n"
                               "  To: ALL\nFrom: SYSOP\nSubj: Test\n\nó\n";
    EXPECT_EQ(files_in(dir), std::vector<std::string>{"R4001.log"});
    EXPECT_EQ(read_file(dir / "R4001.log"), logged + logged);
}

TEST(Appending, EndOfFileMarkReplacedAndTwoRunsAppendTwice)
{
    ScratchDir dir;
    write_file(dir / "REMOTE03.log", "old\r\n\x1A");
    TestMessage m = message(3, qwk_lines({"text"}));
    EXPECT_EQ(morbit(dir, packet({m})).status, 0);
    EXPECT_EQ(morbit(dir, packet({m})).status, 0);
    EXPECT_EQ(read_file(dir / "REMOTE03.log"), "old\r\n" + entry(m, "text\n") + entry(m, "text\n"));
}

TEST(Mends, NulInHeadingFieldCutsLikeASpaceAndLosesNoText)
{
    ScratchDir dir;
    TestMessage m = message(0, "");
    m.from = std::string("JOHN\0\0\0\0", 8);
    std::string lines;
    for (int i = 0; i < 500; ++i)
        lines += "line " + std::to_string(i) + "\n";
    std::string text;
    for (char c : lines)
        text += c == '\n' ? '\xE3' : c;
    m.text = text;
    EXPECT_EQ(morbit(dir, packet({m})).status, 0);
    TestMessage shown = m;
    shown.from = "JOHN";
    EXPECT_EQ(read_file(dir / "REMOTE00.log"), entry(shown, lines));
}

TEST(Mends, LastLineWithoutLineEndIsKept)
{
    ScratchDir dir;
    TestMessage m = message(0, "\xE3" "first" "\xE3" "last line");
    EXPECT_EQ(morbit(dir, packet({m})).status, 0);
    EXPECT_EQ(read_file(dir / "REMOTE00.log"), entry(m, "first\nlast line\n"));
}

TEST(Mends, LongPrefixNameFormedInFull)
{
    ScratchDir dir;
    const std::string prefix = std::string(200, 'P');
    EXPECT_EQ(morbit(dir, packet({message(4, qwk_lines({"x"}))}), prefix).status, 0);
    EXPECT_EQ(files_in(dir), std::vector<std::string>{prefix + "04.log"});
}

TEST(Mends, PrefixWithDirectory)
{
    ScratchDir dir;
    std::filesystem::create_directory(dir / "logs");
    EXPECT_EQ(morbit(dir, packet({message(4, qwk_lines({"x"}))}), "logs/R").status, 0);
    EXPECT_TRUE(file_exists(dir / "logs/R04.log"));
}

// What a packet's MESSAGES.DAT holds, walked as the packet reader walks it: the first
// header is the one the byte-by-byte search finds (its 0xE1 the 122nd to 255th byte
// after the last line end, 0xE3 or LF, or after the start, with 5 bytes after it);
// each message then takes as many records as its block count says (the digits of its
// six bytes after any leading spaces; none counts as 0, and 0 as 1), for as long as the
// record where a header should be is an active one. A conference number is the 16-bit
// one at 123, or its low byte alone when the high byte is 0 or a space.
struct PacketWalk {
    std::vector<int> conferences; // each message's conference number, in order
    bool headings_one_line_each = true; // no line feed in a date or time field
    std::size_t end = 0;          // where the walk stopped: the end of the last message
};

PacketWalk walk_packet(const std::string& in)
{
    PacketWalk walk;
    const auto byte = [&in](long at) { return static_cast<unsigned char>(in[static_cast<std::size_t>(at)]); };
    const long size = static_cast<long>(in.size());
    long header = -1000; // the record's byte 0 may lie before the input
    long since_line_end = 0;
    for (long i = 0; i < size; ++i) {
        ++since_line_end;
        if (byte(i) == 0xE1 && since_line_end >= 122 && since_line_end <= 255) {
            if (i + 5 < size)
                header = i - 122;
            break;
        }
        if (byte(i) == 0xE3 || byte(i) == 0x0A)
            since_line_end = 0;
    }
    if (header == -1000)
        return walk;
    while (header + 128 <= size && byte(header + 122) == 0xE1) {
        const int high = byte(header + 124);
        walk.conferences.push_back(high == 0 || high == ' ' ? byte(header + 123) : high * 256 + byte(header + 123));
        for (long f = header + 8; f < header + 21; ++f)
            walk.headings_one_line_each = walk.headings_one_line_each && byte(f) != '\n';
        long d = header + 116;
        while (d < header + 122 && byte(d) == ' ')
            ++d;
        long blocks = 0;
        for (; d < header + 122 && std::isdigit(byte(d)); ++d)
            blocks = blocks * 10 + (byte(d) - '0');
        header += 128 * std::max(blocks, 1L);
    }
    walk.end = static_cast<std::size_t>(std::clamp(header, 0L, size));
    return walk;
}

// The real packets: every message of each MESSAGES.DAT (taken out of the packet by the
// archive reader) has its heading in its conference's log. A packet that holds more
// than messages and padding after its last message (a killed message, a second packet,
// damage) is walked differently by a reader that passes over such records, and is not
// judged here; nor is one without a message.
TEST(Corpus, RealPacketsGoThrough)
{
    const std::filesystem::path corpus = std::filesystem::path(SUITE_CORPUS_DIR) / "qwk";
    testing_support::Unjudged unjudged;
    int packets = 0;
    for (const auto& file : testing_support::corpus_files(corpus)) {
        if (!testing_support::has_extension(file, ".qwk"))
            continue;
        SCOPED_TRACE(file.string());
        ++packets;
        const auto member = dos_testing::find_member(read_file(file.string()), "MESSAGES.DAT");
        if (member.outcome != dos_testing::MemberLookup::Outcome::found) {
            unjudged.add(file, "MESSAGES.DAT: " + member.why_not_found());
            continue;
        }
        const std::string& input = member.bytes;
        const PacketWalk walk = walk_packet(input);
        if (walk.conferences.empty()) {
            unjudged.add(file, "no message header in its MESSAGES.DAT");
            continue;
        }
        const auto not_padding = std::find_if(input.begin() + static_cast<long>(walk.end), input.end(),
                                              [](char c) { return c != '\0' && c != ' ' && c != '\x1A'; });
        if (not_padding != input.end()) {
            unjudged.add(file, "more than padding after its last message, from offset " +
                                   std::to_string(not_padding - input.begin()));
            continue;
        }
        if (!walk.headings_one_line_each) {
            unjudged.add(file, "a line feed in a heading's date or time");
            continue;
        }
        ScratchDir dir;
        const RunResult r = morbit(dir, input);
        EXPECT_EQ(r.status, 0);
        // Nothing to say, unless about conferences above 99, which share log 00.
        if (*std::max_element(walk.conferences.begin(), walk.conferences.end()) < 100) {
            EXPECT_EQ(r.err, "");
        }
        std::map<std::string, std::size_t> headings_expected;
        for (const int conference : walk.conferences)
            ++headings_expected[dos::conference_log_name("REMOTE", conference < 100 ? conference : 0)];
        std::map<std::string, std::size_t> headings_logged;
        for (const auto& log : files_in(dir)) {
            const std::string text = read_file(dir / log);
            EXPECT_EQ(text.find('\0'), std::string::npos) << log;
            // A heading's first line: "Date: ", the date, " (", the time, ")", 14 spaces, "Number: ".
            for (std::size_t p = text.find("\r\nDate: "); p != std::string::npos; p = text.find("\r\nDate: ", p + 1))
                if (text.compare(p + 23, 23, ")              Number: ") == 0)
                    ++headings_logged[log];
        }
        EXPECT_EQ(headings_logged, headings_expected);
    }
    if (packets == 0)
        GTEST_SKIP() << "no packet (*.QWK) under " << corpus;
    if (unjudged.none_judged(static_cast<std::size_t>(packets)))
        GTEST_SKIP() << unjudged.text();
    unjudged.tell();
}

} // namespace
