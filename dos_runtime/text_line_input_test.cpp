#include "dos_runtime/text_line_input.h"
#include "dos_runtime/testing/dos_file_ends.h"
#include "test_support/scratch_dir.h"
#include "test_support/trickle_pipe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <algorithm>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

using dos_testing::sauce_comment_block;
using dos_testing::sauce_record;
using testing_support::ScratchDir;

// Every line also tells where its first NUL is. A line's end is a line feed here,
// whichever byte stands for it.
std::vector<std::string> lines_of(dos::TextLineInput& input)
{
    std::vector<std::string> lines;
    for (dos::TextLine line = input.next_line(); line.size != 0; line = input.next_line()) {
        std::string text(line.text, line.text_size());
        EXPECT_EQ(text.find_first_of("\r\n\x1A"), std::string::npos) << text;
        EXPECT_EQ(line.before_nul, std::min(text.find('\0'), line.size)) << text;
        if (line.ended) {
            EXPECT_TRUE(line.text[line.size - 1] == '\n' || line.text[line.size - 1] == '\r') << text;
        }
        lines.push_back(line.ended ? text + "\n" : text);
    }
    return lines;
}

std::vector<std::string> lines_of(int fd)
{
    dos::TextLineInput input(fd);
    return lines_of(input);
}

std::vector<std::string> lines_of_file(const std::string& bytes)
{
    ScratchDir dir;
    testing_support::write_file(dir / "in", bytes);
    int fd = open((dir / "in").c_str(), O_RDONLY);
    auto lines = lines_of(fd);
    close(fd);
    return lines;
}

struct LineCase {
    const char* name;
    std::string input;
    std::vector<std::string> lines;
};

class TextLineInputCases : public ::testing::TestWithParam<LineCase> {};

TEST_P(TextLineInputCases, DeliversDosTextLines)
{
    EXPECT_EQ(lines_of_file(GetParam().input), GetParam().lines);
}

const std::string a255(255, 'a');
const std::string b254(254, 'b');

INSTANTIATE_TEST_SUITE_P(
    Table, TextLineInputCases,
    ::testing::Values(
        LineCase{"empty", "", {}},
        LineCase{"lf_lines", "one\ntwo\n", {"one\n", "two\n"}},
        LineCase{"last_line_without_lf", "one\ntwo", {"one\n", "two"}},
        LineCase{"cr_dropped_anywhere", "o\rne\r\n\r\rtwo\r", {"one\n", "two"}},
        // A mark that more text follows once ended the input here; it ends a file, and
        // the next file is read (files joined with cat).
        LineCase{"eof_mark_ends_a_file", "one\ntw\x1A" "o\nthree\n", {"one\n", "tw\n", "o\n", "three\n"}},
        LineCase{"eof_mark_at_line_start", "one\n\x1A" "two\n", {"one\n", "two\n"}},
        LineCase{"nul_kept_in_line", std::string("a\0b\n", 4), {std::string("a\0b\n", 4)}},
        LineCase{"254_and_lf_is_one_piece", b254 + "\n", {b254 + "\n"}},
        LineCase{"255_and_lf_is_two_pieces", a255 + "\n", {a255, "\n"}},
        LineCase{"255_and_cr_lf_is_two_pieces", a255 + "\r\n", {a255, "\n"}},
        LineCase{"600_chars_in_pieces", std::string(600, 'c') + "\n",
                 {std::string(255, 'c'), std::string(255, 'c'), std::string(90, 'c') + "\n"}},
        LineCase{"cr_does_not_count_towards_255", std::string(254, 'd') + "\r\r\n",
                 {std::string(254, 'd') + "\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextLineInput, LinesSpanningTheStreamBufferArriveWhole)
{
    std::string input;
    std::vector<std::string> expected;
    for (int i = 0; input.size() < 3 * dos::TextLineInput::stream_buffer_size; ++i) {
        std::string line = "line " + std::to_string(i) + std::string(i % 200, 'x') + "\n";
        input += line;
        expected.push_back(line);
    }
    EXPECT_EQ(lines_of_file(input), expected);
}

TEST(TextLineInput, PipeDeliversTheSameLines)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string text = "x\r\nyy\n" + a255 + "\nz";
    ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fds[1]);
    EXPECT_EQ(lines_of(fds[0]), (std::vector<std::string>{"x\n", "yy\n", a255, "\n", "z"}));
    close(fds[0]);
}

// A failed read once counted as the end of the input, so that a cut conversion looked
// whole; it ends the lines and is kept for the program to report.
TEST(TextLineInput, ReadErrorEndsTheLinesAndIsKept)
{
    ScratchDir dir;
    int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    dos::TextLineInput input(fd);
    EXPECT_TRUE(lines_of(input).empty());
    EXPECT_EQ(input.failure(), "Error reading standard input: Is a directory\n");
    close(fd);
}

// The rules written out plainly, a byte at a time, for one stream (no SAUCE records in
// it): a mark ends a file, the marks and NULs after it go with it, and a last line of
// a file that another follows is ended.
std::vector<std::string> model_lines(const std::string& input)
{
    std::vector<std::string> lines;
    std::string line;
    bool open = false; // the last line given has no line feed
    auto give = [&] {
        lines.push_back(line);
        open = line.back() != '\n';
        line.clear();
    };
    for (std::size_t i = 0; i < input.size(); ++i) {
        const char c = input[i];
        if (c == '\x1A') {
            std::size_t next = i + 1;
            while (next < input.size() && (input[next] == '\x1A' || input[next] == '\0'))
                ++next;
            if (next == input.size())
                break;
            if (!line.empty() || open) {
                line += '\n';
                give();
            }
            i = next - 1;
            continue;
        }
        if (c == '\r')
            continue;
        line += c;
        if (c == '\n' || line.size() == dos::TextLineInput::max_line)
            give();
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// Inputs drawn from the bytes that matter, in runs long and short, with a generator of
// our own so that a failing seed gives the same input everywhere. Some are long enough
// for lines to be cut by the ends of reads.
TEST(TextLineInput, AgreesWithThePlainRulesOnDrawnInputs)
{
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    auto draw = [&state](std::uint64_t below) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return (state >> 33) % below;
    };
    const char bytes[] = {'a', ' ', '\r', '\n', '\0', '\x1A', '\xE3'};
    for (int round = 0; round < 300; ++round) {
        std::string input;
        const std::size_t size = draw(round % 3 == 0 ? 20000 : 4000);
        while (input.size() < size) {
            const char c = bytes[draw(draw(8) == 0 ? sizeof bytes : 2)];
            input.append(draw(4) == 0 ? draw(600) : 1, c);
        }
        if (draw(3) != 0) // most inputs without a mark, so that they are read to the end
            input.erase(std::remove(input.begin(), input.end(), '\x1A'), input.end());
        ASSERT_EQ(lines_of_file(input), model_lines(input)) << "round " << round;
    }
}

TEST(TextLineInput, PipeFedAByteAtATimeDeliversTheSameLines)
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "line " + std::to_string(i) + "\r\n" + (i % 9 == 0 ? a255 + "\n" : "");
    text += "last\x1A" "after";
    testing_support::TricklePipe pipe(text);
    dos::TextLineInput input(pipe.read_fd());
    EXPECT_EQ(lines_of(input), lines_of_file(text));
    EXPECT_EQ(input.joined_files(), 2u);
}

// Streams handed over `piece` bytes at a time, as the members of an archive are (or,
// when they are not whole files, one stream as a pipe gives it); the last one may
// fail after its bytes.
class Streams final : public dos::ByteSource {
public:
    Streams(std::vector<std::string> streams, std::size_t piece, bool fail_at_end = false,
            bool whole_files = true)
        : streams_(std::move(streams)), piece_(piece), fail_at_end_(fail_at_end), whole_files_(whole_files)
    {
    }
    bool streams_are_whole_files() const override { return whole_files_; }

    std::size_t read(std::uint8_t* into, std::size_t n) override
    {
        const std::string& s = streams_[at_];
        const std::size_t take = std::min({n, piece_, s.size() - offset_});
        std::copy_n(s.data() + offset_, take, into);
        offset_ += take;
        if (take == 0 && fail_at_end_ && at_ + 1 == streams_.size())
            failure_ = "Error reading the archive on standard input: damaged\n";
        return take;
    }
    bool next_stream() override
    {
        if (!failure_.empty() || at_ + 1 == streams_.size())
            return false;
        ++at_;
        offset_ = 0;
        return true;
    }
    const std::string& failure() const override { return failure_; }

private:
    std::vector<std::string> streams_;
    std::size_t piece_;
    bool fail_at_end_;
    bool whole_files_;
    std::size_t at_ = 0;
    std::size_t offset_ = 0;
    std::string failure_;
};

struct StreamsCase {
    const char* name;
    std::vector<std::string> streams;
    std::vector<std::string> lines;
};

void PrintTo(const StreamsCase& c, std::ostream* os) { *os << c.name; }

class TextLineInputStreams : public ::testing::TestWithParam<StreamsCase> {};

// Each stream is a text of its own: what it holds up to its first 0x1A, its carriage
// returns dropped, given a line feed at its end when another stream follows.
TEST_P(TextLineInputStreams, AreTextsOneAfterAnother)
{
    for (std::size_t piece : {1u, 3u, 8192u}) {
        Streams source(GetParam().streams, piece);
        dos::TextLineInput input(source);
        EXPECT_EQ(lines_of(input), GetParam().lines) << "pieces of " << piece;
        EXPECT_EQ(input.joined_files(), 1u); // a member's mark ends the member
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextLineInputStreams,
    ::testing::Values(
        StreamsCase{"mark_ends_its_stream_only", {"a\nb\x1Ajunk\n", "c\n"}, {"a\n", "b\n", "c\n"}},
        StreamsCase{"both_end_in_a_mark", {"a\n\x1A", "b\n\x1A" "after"}, {"a\n", "b\n"}},
        StreamsCase{"last_line_ended_before_the_next", {"a", "b"}, {"a\n", "b"}},
        StreamsCase{"line_feeds_kept_none_added", {"a\n", "b\n"}, {"a\n", "b\n"}},
        StreamsCase{"empty_streams_add_nothing", {"", "a", "", "\x1A", "b"}, {"a\n", "b"}},
        StreamsCase{"an_empty_stream_follows", {"a", ""}, {"a\n"}},
        StreamsCase{"carriage_return_at_a_stream_end", {"a\r", "\rb\r\n"}, {"a\n", "b\n"}},
        StreamsCase{"line_feed_then_carriage_return", {"a\n\r", "b"}, {"a\n", "b"}},
        StreamsCase{"255_piece_at_a_stream_end", {a255, "b"}, {a255, "\n", "b"}},
        StreamsCase{"mark_at_a_stream_start", {"\x1Ax", "a\n"}, {"a\n"}},
        StreamsCase{"mark_in_the_last_stream", {"a\n", "b\x1A" "c"}, {"a\n", "b"}},
        StreamsCase{"line_across_no_boundary", {"ab", "cd\n"}, {"ab\n", "cd\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Short lines, most ending in CR LF or LF, a few holding a lone CR, a NUL or a mark,
// handed over in pieces of every kind of size: the lines found 64 bytes at a time
// agree with the plain rules wherever a line, a CR LF or a block of 64 is cut.
TEST(TextLineInput, ShortLinesAgreeWithThePlainRulesInAnyPieces)
{
    std::uint64_t state = 0x2545F4914F6CDD1Du;
    auto draw = [&state](std::uint64_t below) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return (state >> 33) % below;
    };
    const std::string odd_bytes = {'\r', '\0', '\x1A', ' '};
    for (int round = 0; round < 200; ++round) {
        std::string input;
        const std::size_t size = draw(round % 4 == 0 ? 150000 : 3000);
        while (input.size() < size) {
            std::string line(draw(draw(10) == 0 ? 300 : 70), 'x');
            for (char& c : line) {
                if (draw(40) == 0)
                    c = odd_bytes[draw(round % 5 == 0 ? 4 : 2)]; // the mark only in some rounds
            }
            input += line + (draw(3) == 0 ? "\n" : "\r\n");
        }
        const std::vector<std::string> expected = model_lines(input);
        for (std::size_t piece : {std::size_t{1}, std::size_t{63}, std::size_t{4097}, std::size_t{1} << 20}) {
            Streams source({input}, piece, false, false);
            dos::TextLineInput lines(source);
            ASSERT_EQ(lines_of(lines), expected) << "round " << round << ", pieces of " << piece;
        }
    }
}

TEST(TextLineInput, LinesBeforeAFailureAreDelivered)
{
    Streams source({"one\n", "two\nthr"}, 2, true);
    dos::TextLineInput input(source);
    EXPECT_EQ(lines_of(input), (std::vector<std::string>{"one\n", "two\n", "thr"}));
    EXPECT_EQ(input.failure(), "Error reading the archive on standard input: damaged\n");
}

struct JoinedCase {
    const char* name;
    std::string input;
    std::vector<std::string> lines;
    std::uint64_t files;
};

void PrintTo(const JoinedCase& c, std::ostream* os) { *os << c.name; }

class JoinedFiles : public ::testing::TestWithParam<JoinedCase> {};

// Files joined on Linux keep their marks (and SAUCE records): a mark that more text
// follows ends one file, and the next is read, from a file, a pipe, and in pieces of
// any size (so that a record is cut by reads at every point).
TEST_P(JoinedFiles, AreReadOneAfterAnother)
{
    const JoinedCase& c = GetParam();
    {
        ScratchDir dir;
        testing_support::write_file(dir / "in", c.input);
        const int fd = open((dir / "in").c_str(), O_RDONLY);
        dos::TextLineInput from_file(fd);
        EXPECT_EQ(lines_of(from_file), c.lines) << "from a file";
        EXPECT_EQ(from_file.joined_files(), c.files) << "from a file";
        close(fd);
    }
    {
        testing_support::TricklePipe pipe(c.input);
        dos::TextLineInput trickled(pipe.read_fd());
        EXPECT_EQ(lines_of(trickled), c.lines) << "a byte at a time through a pipe";
        EXPECT_EQ(trickled.joined_files(), c.files) << "a byte at a time through a pipe";
    }
    for (std::size_t piece : {std::size_t{2}, std::size_t{7}, std::size_t{65}}) {
        Streams source({c.input}, piece, false, false);
        dos::TextLineInput input(source);
        EXPECT_EQ(lines_of(input), c.lines) << "pieces of " << piece;
        EXPECT_EQ(input.joined_files(), c.files) << "pieces of " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, JoinedFiles,
    ::testing::Values(
        JoinedCase{"one_file", "a\r\nb\r\n", {"a\n", "b\n"}, 1},
        JoinedCase{"final_mark", "a\r\n\x1A", {"a\n"}, 1},
        JoinedCase{"final_mark_padded", std::string("a\x1A\0\0\x1A\x1A", 6), {"a"}, 1},
        JoinedCase{"marks_and_nuls_between", std::string("a\x1A\x1A\0\x1A\0b\n", 8), {"a\n", "b\n"}, 2},
        JoinedCase{"record_between", "a\r\n\x1A" + sauce_record() + "b\r\n", {"a\n", "b\n"}, 2},
        JoinedCase{"comment_and_record_between", "a\x1A" + sauce_comment_block(3) + sauce_record(3) + "b",
                   {"a\n", "b"}, 2},
        JoinedCase{"record_then_padding", "a\x1A" + sauce_record() + "\x1A" + std::string(1, '\0') + "b",
                   {"a\n", "b"}, 2},
        JoinedCase{"record_at_the_end", "a\n\x1A" + sauce_comment_block(1) + sauce_record(1), {"a\n"}, 1},
        JoinedCase{"record_cut_short_at_the_end", "a\n\x1A" + sauce_record().substr(0, 60), {"a\n"}, 1},
        JoinedCase{"comment_without_record_is_text", "a\n\x1A" "COMNT hello\n", {"a\n", "COMNT hello\n"}, 2},
        JoinedCase{"record_without_mark_is_text", "SAUCE00 x\n", {"SAUCE00 x\n"}, 1},
        JoinedCase{"255_piece_before_the_mark", a255 + "\x1A" "b", {a255, "\n", "b"}, 2},
        JoinedCase{"three_files", "a\x1A" + sauce_record() + "b\r\n\x1A" + sauce_comment_block(2) + sauce_record(2) + "c\x1A",
                   {"a\n", "b\n", "c"}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
