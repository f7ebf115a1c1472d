// The converter against a line source whose reads can be counted: where copying stops
// after a failed write, and that nothing stops it early otherwise. And the quick rule for
// most lines against the rules written out plainly, line by line and through the text
// input with its reads cut at every point.
#include "dos_runtime/byte_source.h"
#include "dos_runtime/text_line_input.h"
#include "dump_log/dump_converter.h"
#include "test_support/listed_lines.h"
#include "test_support/scratch_dir.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using testing_support::ListedLines;
using testing_support::read_file;
using testing_support::ScratchDir;

struct Converted {
    dump_log::DumpRun run;
    std::vector<int> reports; // the error numbers reported, in order
};

Converted convert_into_full_device(ListedLines& input)
{
    ScratchDir dir;
    std::filesystem::create_symlink("/dev/full", dir / "REMOTE.LOG");
    dos::DosTextLog log;
    EXPECT_EQ(log.open_append((dir / "REMOTE.LOG").c_str()), 0);
    Converted c;
    c.run = dump_log::convert_dump(input, log, [&](int error) { c.reports.push_back(error); });
    return c;
}

// Lines of `text_length` characters into a full device: the write that hands the log's
// first full buffer over fails, exactly one more line is read, and nothing after it.
// The separator's attempt fails and is reported too.
TEST(DumpConverter, FailedWriteEndsCopyingOneLineLater)
{
    for (std::size_t text_length : {1u, 77u, 253u, 254u}) {
        SCOPED_TRACE(text_length);
        std::vector<std::string> lines = {"before the header\n", "Msg #: 1\n"};
        std::size_t logged = 10; // "Msg #: 1" CR LF
        std::size_t failing_line = 0;
        while (logged <= 2 * dos::DosTextLog::buffer_size) {
            lines.push_back(std::string(text_length, 'x') + "\n");
            logged += text_length + 2;
            if (failing_line == 0 && logged > dos::DosTextLog::buffer_size)
                failing_line = lines.size(); // the read that delivered it, counted from 1
        }
        ASSERT_NE(failing_line, 0u);
        ListedLines input(lines);
        const Converted c = convert_into_full_device(input);
        EXPECT_EQ(input.reads(), failing_line + 1);
        EXPECT_EQ(c.reports, (std::vector<int>{ENOSPC, ENOSPC}));
        EXPECT_TRUE(c.run.header_found);
        EXPECT_TRUE(c.run.write_failed);
    }
}

// A failure that shows only when the log is closed does not shorten the run: every
// line is read, and the failure is reported once.
TEST(DumpConverter, FailureFoundAtTheEndReadsEverything)
{
    ListedLines input({"junk\n", "Msg #: 1\n", "text\n", "SEEN-BY: 1/1\n", "\n", "last"});
    const Converted c = convert_into_full_device(input);
    EXPECT_EQ(input.reads(), 6u);
    EXPECT_EQ(c.reports, (std::vector<int>{ENOSPC}));
    EXPECT_TRUE(c.run.write_failed);
}

// The copying rules written out plainly for lines as the text input cuts them (the
// first is the header): what the log gets, with CR LF line ends.
std::string model_log(const std::vector<std::string>& lines)
{
    std::string log;
    std::size_t previous = 0;
    for (const std::string& line : lines) {
        if (line.compare(0, 9, "SEEN-BY: ") == 0)
            continue;
        std::string content = line.substr(0, line.find_first_of(std::string("\n\0", 2)));
        content.erase(content.find_last_not_of(' ') + 1);
        if (previous != 0 || !content.empty())
            log += content + "\r\n";
        previous = content.size();
    }
    return log + "[---]\r\n\r\n";
}

std::string converted_log(dos::LineSource& input)
{
    ScratchDir dir;
    dos::DosTextLog log;
    EXPECT_EQ(log.open_append((dir / "REMOTE.LOG").c_str()), 0);
    dump_log::convert_dump(input, log, [](int error) { ADD_FAILURE() << error; });
    return read_file(dir / "REMOTE.LOG");
}

// Lines around where the quick rule hands over to the general one: 8 and 9 characters,
// 8 spaces or more at the end, a NUL within the first 8, no line feed, "SEEN-BY:" with
// and without its space; each after a text line and after a blank one.
TEST(DumpConverter, EveryLineShapeAsThePlainRulesSay)
{
    std::vector<std::string> shapes;
    for (const char* text : {"", "a", "1234567", "12345678", "123456789", "a\tb c d e f g"}) {
        for (std::size_t spaces : {0u, 1u, 7u, 8u, 9u, 17u}) {
            const std::string line = std::string(text) + std::string(spaces, ' ');
            shapes.push_back(line + "\n");
            if (line.empty())
                continue; // a line is never empty
            shapes.push_back(line); // a last line, or a piece, without its line feed
            shapes.push_back(line.substr(0, line.size() / 2) + '\0' + line.substr(line.size() / 2) + "\n");
        }
    }
    for (const char* line : {"SEEN-BY:", "SEEN-BY:\n", "SEEN-BY: ", "SEEN-BY: \n", "SEEN-BY: 1/1\n",
                                "SEEN-BY:x1/1\n", " SEEN-BY: 1/1\n", "SEEN-BY:  \n"})
        shapes.push_back(line);
    shapes.push_back(std::string(255, 'q'));
    shapes.push_back(std::string(254, 'q') + ' ');
    shapes.push_back(std::string(254, ' ') + "\n");
    for (const char* before : {"text\n", "\n"}) {
        for (const std::string& shape : shapes) {
            SCOPED_TRACE(testing::PrintToString(before + shape));
            const std::vector<std::string> lines = {"Msg #: 1\n", before, shape, "\n", "end\n"};
            ListedLines input(lines);
            EXPECT_EQ(converted_log(input), model_log(lines));
        }
    }
}

// Dump text handed over a few bytes at a time, so that lines are cut by the end of
// every read in turn and come through the text input's general path too.
class ChunkedText final : public dos::ByteSource {
public:
    ChunkedText(std::string text, std::size_t chunk) : text_(std::move(text)), chunk_(chunk) {}
    std::size_t read(std::uint8_t* into, std::size_t n) override
    {
        n = std::min({n, chunk_, text_.size() - at_});
        std::memcpy(into, text_.data() + at_, n);
        at_ += n;
        return n;
    }
    const std::string& failure() const override { return failure_; }

private:
    std::string text_;
    std::size_t chunk_;
    std::size_t at_ = 0;
    std::string failure_;
};

TEST(DumpConverter, ReadsCutAtEveryPointChangeNothing)
{
    const std::string dump = "Msg #: 3 of 9\r\nFrom: Someone   \r\n\r\n\r\n   \r\nWrapped text, some blanks  "
                             "\r\nSEEN-BY: 1/2\r\n\r\nSEEN-BY:1/2\r\n12345678        \r\nend";
    const std::vector<std::string> lines = {"Msg #: 3 of 9\n", "From: Someone   \n", "\n", "\n", "   \n",
                                            "Wrapped text, some blanks  \n", "SEEN-BY: 1/2\n", "\n",
                                            "SEEN-BY:1/2\n", "12345678        \n", "end"};
    const std::string expected = model_log(lines);
    for (std::size_t chunk = 1; chunk <= dump.size(); ++chunk) {
        SCOPED_TRACE(chunk);
        ChunkedText source(dump, chunk);
        dos::TextLineInput input(source);
        ScratchDir dir;
        dos::DosTextLog log;
        ASSERT_EQ(log.open_append((dir / "REMOTE.LOG").c_str()), 0);
        dump_log::convert_dump(input, log, [](int error) { ADD_FAILURE() << error; });
        EXPECT_EQ(read_file(dir / "REMOTE.LOG"), expected);
    }
}

} // namespace
