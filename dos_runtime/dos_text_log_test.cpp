#include "dos_runtime/dos_text_log.h"
#include "test_support/scratch_dir.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

struct AppendCase {
    const char* name;
    const char* before;   // nullptr: the file does not exist
    std::string appended; // "" writes nothing
    std::string after;
};

class DosTextLogAppend : public ::testing::TestWithParam<AppendCase> {};

TEST_P(DosTextLogAppend, AppendsDosText)
{
    const AppendCase& c = GetParam();
    ScratchDir dir;
    const std::string path = dir / "LOG00.log";
    if (c.before)
        write_file(path, c.before);
    dos::DosTextLog log;
    ASSERT_EQ(log.open_append(path.c_str()), 0);
    if (!c.appended.empty()) {
        EXPECT_TRUE(log.write(c.appended.data(), c.appended.size()));
    }
    EXPECT_EQ(log.close(), 0);
    EXPECT_EQ(read_file(path), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DosTextLogAppend,
    ::testing::Values(
        AppendCase{"created_when_missing", nullptr, "a\nb\n", "a\r\nb\r\n"},
        AppendCase{"created_empty", nullptr, "", ""},
        AppendCase{"appended_never_truncated", "old\r\n", "new\n", "old\r\nnew\r\n"},
        AppendCase{"eof_mark_replaced", "old\r\n\x1A", "new\n", "old\r\nnew\r\n"},
        AppendCase{"eof_mark_stays_when_nothing_written", "old\r\n\x1A", "", "old\r\n\x1A"},
        AppendCase{"only_the_last_mark_counts", "a\x1A" "b", "c", "a\x1A" "bc"},
        AppendCase{"lone_mark_file", "\x1A", "x\n", "x\r\n"},
        AppendCase{"nul_and_cr_written_as_given", nullptr, std::string("a\0\r\n", 4),
                   std::string("a\0\r\r\n", 5)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DosTextLog, NewFileIsOrdinaryAndFollowsTheUmask)
{
    ScratchDir dir;
    mode_t old = umask(022);
    dos::DosTextLog log;
    ASSERT_EQ(log.open_append((dir / "log").c_str()), 0);
    umask(old);
    struct stat st {};
    ASSERT_EQ(stat((dir / "log").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(DosTextLog, LongTextCrossesTheBufferIntact)
{
    ScratchDir dir;
    std::string text, expected;
    for (int i = 0; text.size() < 5 * dos::DosTextLog::buffer_size; ++i) {
        std::string line = std::to_string(i) + std::string(i % 97, '.');
        text += line + "\n";
        expected += line + "\r\n";
    }
    dos::DosTextLog log;
    ASSERT_EQ(log.open_append((dir / "log").c_str()), 0);
    for (std::size_t i = 0; i < text.size(); i += 1000)
        ASSERT_TRUE(log.write(text.data() + i, std::min<std::size_t>(1000, text.size() - i)));
    EXPECT_EQ(log.close(), 0);
    EXPECT_EQ(read_file(dir / "log"), expected);
}

TEST(DosTextLog, OpenFailuresGiveTheErrorNumber)
{
    ScratchDir dir;
    dos::DosTextLog log;
    EXPECT_EQ(log.open_append((dir / "missing/log").c_str()), ENOENT);
    EXPECT_EQ(log.open_append(dir.path().c_str()), EISDIR);
    EXPECT_FALSE(log.is_open());
}

TEST(DosTextLog, FullDeviceFailsAtFlushAndAtClose)
{
    // A short text stays in the buffer: the failure shows only at the close.
    {
        dos::DosTextLog log;
        ASSERT_EQ(log.open_append("/dev/full"), 0);
        EXPECT_TRUE(log.write("short\n"));
        EXPECT_EQ(log.close(), ENOSPC);
    }
    // A text longer than the buffer fails while it is written, and stays failed.
    {
        dos::DosTextLog log;
        ASSERT_EQ(log.open_append("/dev/full"), 0);
        std::string big(dos::DosTextLog::buffer_size + 1, 'x');
        EXPECT_FALSE(log.write(big.data(), big.size()));
        EXPECT_EQ(log.error_number(), ENOSPC);
        EXPECT_FALSE(log.write("more\n"));
        EXPECT_FALSE(log.flush());
        EXPECT_EQ(log.close(), ENOSPC);
    }
}

TEST(DosTextLog, FailedWriteKeepsWhatTheFileHeld)
{
    ScratchDir dir;
    const std::string path = dir / "log";
    write_file(path, "kept\r\n");
    ASSERT_EQ(symlink("/dev/full", (dir / "full").c_str()), 0);
    dos::DosTextLog log;
    ASSERT_EQ(log.open_append((dir / "full").c_str()), 0);
    log.write("lost\n");
    EXPECT_EQ(log.close(), ENOSPC);
    EXPECT_EQ(read_file(path), "kept\r\n");
}

TEST(DosTextLog, WriteOnUnopenedLogFails)
{
    dos::DosTextLog log;
    EXPECT_FALSE(log.write("x"));
    EXPECT_EQ(log.error_number(), EBADF);
}

} // namespace
