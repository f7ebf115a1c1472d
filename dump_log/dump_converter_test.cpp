// The converter against a line source whose reads can be counted: where copying stops
// after a failed write, and that nothing stops it early otherwise.
#include "dump_log/dump_converter.h"
#include "test_support/scratch_dir.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using testing_support::ScratchDir;

// Hands out the given lines (already cut as the DOS text input cuts them) and counts
// how many were asked for.
class ListedLines final : public dump_log::DumpLines {
public:
    explicit ListedLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    std::size_t read_line(char* line) override
    {
        if (reads_ == lines_.size())
            return 0;
        const std::string& next = lines_[reads_++];
        next.copy(line, next.size());
        line[next.size()] = '\0';
        return next.size();
    }
    std::size_t reads() const { return reads_; }

private:
    std::vector<std::string> lines_;
    std::size_t reads_ = 0;
};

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
        while (lines.size() < 5000) {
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

} // namespace
