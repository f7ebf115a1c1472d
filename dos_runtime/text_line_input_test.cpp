#include "dos_runtime/text_line_input.h"
#include "test_support/scratch_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using testing_support::ScratchDir;

std::vector<std::string> lines_of(int fd)
{
    dos::TextLineInput input(fd);
    std::vector<std::string> lines;
    char line[dos::TextLineInput::line_capacity];
    while (std::size_t n = input.read_line(line))
        lines.emplace_back(line, n);
    return lines;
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
        LineCase{"eof_mark_ends_input", "one\ntw\x1A" "o\nthree\n", {"one\n", "tw"}},
        LineCase{"eof_mark_at_line_start", "one\n\x1A" "two\n", {"one\n"}},
        LineCase{"nul_kept_in_line", std::string("a\0b\n", 4), {std::string("a\0b\n", 4)}},
        LineCase{"254_and_lf_is_one_piece", b254 + "\n", {b254 + "\n"}},
        LineCase{"255_and_lf_is_two_pieces", a255 + "\n", {a255, "\n"}},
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

TEST(TextLineInput, ReadErrorCountsAsEndOfInput)
{
    ScratchDir dir;
    int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(lines_of(fd).empty());
    close(fd);
}

} // namespace
