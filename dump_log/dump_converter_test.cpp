// The converter against a line source whose reads can be counted: where copying stops
// after a failed write, and that nothing stops it early otherwise.
#include "dump_log/dump_converter.h"
#include "test_support/listed_lines.h"
#include "test_support/scratch_dir.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using testing_support::ListedLines;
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

} // namespace
