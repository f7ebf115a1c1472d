// provisk against real failures: a full device, a file-size limit, logs that cannot be
// opened, standard input that cannot be read. What a log held before stays byte for byte.
#include "dump_log/testing/provisk_banner.h"
#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::write_file;

const std::string& banner = dump_log_testing::provisk_banner;

RunResult provisk(const std::string& log, const RunOptions& options)
{
    return run_program(PROVISK_PATH, {log}, options);
}

RunOptions input(const std::string& bytes)
{
    RunOptions options;
    options.stdin_bytes = bytes;
    return options;
}

// A dump of `lines` numbered lines after its header, and the log text it gives.
std::string long_dump(int lines)
{
    std::string dump = "Msg #: 1\n";
    for (int i = 0; i < lines; ++i)
        dump += "line " + std::to_string(i) + " of a long message, with some words in it\n";
    return dump;
}

std::string as_logged(const std::string& dump)
{
    return testing_support::dos_text(dump) + "[---]\r\n\r\n";
}

const std::string no_space = "Error writing file: No space left on device\n";

// The log text fits the log's buffer, so the failure shows only when it is closed:
// still reported, and the run does not end as a success.
TEST(ProviskFaults, FullDeviceNoticedAtClose)
{
    ScratchDir dir;
    std::filesystem::create_symlink("/dev/full", dir / "REMOTE.LOG");
    RunResult r = provisk(dir / "REMOTE.LOG", input("Msg #: 1\nhello\n"));
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, banner);
    // And at the end, how many lines it did not take (the separator counts as one).
    EXPECT_EQ(r.err, no_space + (dir / "REMOTE.LOG") + ": 3 lines not written after the refused write\n");
}

// The buffer fills while copying: that write fails, copying stops, and the separator's
// attempt fails once more. The rest of the input is left unread; the lines read that
// the log did not take are counted at the end.
TEST(ProviskFaults, FullDeviceNoticedWhileCopying)
{
    ScratchDir dir;
    std::filesystem::create_symlink("/dev/full", dir / "REMOTE.LOG");
    const std::string dump = long_dump(20000);
    RunResult r = provisk(dir / "REMOTE.LOG", input(dump));
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, banner);
    const std::string counted = (dir / "REMOTE.LOG") + ": ";
    EXPECT_EQ(r.err.substr(0, 2 * no_space.size() + counted.size()), no_space + no_space + counted);
    EXPECT_NE(r.err.find(" lines not written after the refused write\n"), std::string::npos) << r.err;
    EXPECT_LT(r.stdin_consumed, dump.size());
}

TEST(ProviskFaults, FullDeviceUntouchedWithoutAHeader)
{
    ScratchDir dir;
    std::filesystem::create_symlink("/dev/full", dir / "REMOTE.LOG");
    RunResult r = provisk(dir / "REMOTE.LOG", input("no header here\n"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

// The file-size limit is reached in the middle of a long run: the old text is intact,
// what was appended is every line of the block that fits (the refused piece is cut
// back to its last whole line, where it was once taken back whole), and the run ends
// with status 3, the lines read that the log did not take counted at the end.
TEST(ProviskFaults, FileSizeLimitMidRun)
{
    ScratchDir dir;
    std::string old;
    for (int i = 0; i < 100; ++i)
        old += "an older block's line " + std::to_string(i) + "\r\n";
    write_file(dir / "REMOTE.LOG", old);
    const std::string dump = long_dump(12000);
    RunOptions options = input(dump);
    options.file_size_limit = static_cast<long>(old.size()) + 20000;
    RunResult r = provisk(dir / "REMOTE.LOG", options);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, banner);
    const std::string too_large = "Error writing file: File too large\n";
    EXPECT_EQ(r.err.substr(0, 2 * too_large.size()), too_large + too_large);
    EXPECT_NE(r.err.find(" lines not written after the refused write\n"), std::string::npos) << r.err;
    const std::string log = read_file(dir / "REMOTE.LOG");
    ASSERT_GE(log.size(), old.size());
    EXPECT_EQ(log.substr(0, old.size()), old);
    EXPECT_LE(log.size(), static_cast<std::size_t>(options.file_size_limit));
    const std::string whole = old + as_logged(dump);
    EXPECT_EQ(whole.substr(0, log.size()), log);
    // What the refused write put in is cut back to the last whole line within the limit.
    const std::size_t last_line_end = whole.rfind("\r\n", options.file_size_limit - 2);
    EXPECT_EQ(log.size(), last_line_end + 2);
}

struct OpenFailureCase {
    const char* name;
    std::string log;     // relative to the scratch folder
    std::string message; // after "Unable to open output file: "
};

void PrintTo(const OpenFailureCase& c, std::ostream* os) { *os << c.name; }

class ProviskCannotOpen : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(ProviskCannotOpen, EndsWithStatus2)
{
    const OpenFailureCase& c = GetParam();
    ScratchDir dir;
    std::filesystem::create_directory(dir / "folder");
    write_file(dir / "folder/inside", "kept\r\n");
    RunResult r = provisk(dir / c.log, input("Msg #: 1\ntext\n"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, banner);
    EXPECT_EQ(r.err, "Unable to open output file: " + c.message + "\n");
    EXPECT_FALSE(file_exists(dir / "missing"));
    EXPECT_EQ(read_file(dir / "folder/inside"), "kept\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProviskCannotOpen,
    ::testing::Values(OpenFailureCase{"missing_directory", "missing/REMOTE.LOG", "No such file or directory"},
                      OpenFailureCase{"directory_in_place_of_the_log", "folder", "Is a directory"},
                      OpenFailureCase{"path_through_a_file", "folder/inside/REMOTE.LOG", "Not a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProviskFaults, ReadOnlyLogIsNotOpened)
{
    ScratchDir dir;
    write_file(dir / "REMOTE.LOG", "kept\r\n\x1A");
    ASSERT_EQ(chmod((dir / "REMOTE.LOG").c_str(), 0444), 0);
    if (!dir.hand_to_unprivileged_user())
        GTEST_SKIP() << "running as root, and the unprivileged user cannot be taken on here: file permissions would not apply";
    RunOptions options = input("Msg #: 1\ntext\n");
    options.unprivileged = true;
    RunResult r = provisk(dir / "REMOTE.LOG", options);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "Unable to open output file: Permission denied\n");
    EXPECT_EQ(read_file(dir / "REMOTE.LOG"), "kept\r\n\x1A");
}

// A directory on standard input fails to read. That was once taken for the end of the
// input, which made a cut conversion look whole; it is reported, with status 3.
TEST(ProviskFaults, UnreadableInputIsReported)
{
    ScratchDir dir;
    std::filesystem::create_directory(dir / "folder");
    write_file(dir / "REMOTE.LOG", "kept\r\n\x1A");
    RunOptions options;
    options.stdin_path = dir / "folder";
    RunResult r = provisk(dir / "REMOTE.LOG", options);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "Error reading standard input: Is a directory\n");
    EXPECT_EQ(read_file(dir / "REMOTE.LOG"), "kept\r\n\x1A");

    RunResult fresh = provisk(dir / "NEW.LOG", options);
    EXPECT_EQ(fresh.status, 3);
    EXPECT_TRUE(file_exists(dir / "NEW.LOG"));
    EXPECT_EQ(read_file(dir / "NEW.LOG"), "");
}

// Standard input that is a file (read through the same buffer as a pipe), ending
// in the middle of a line.
TEST(ProviskFaults, InputFileEndingMidLine)
{
    ScratchDir dir;
    const std::string dump = long_dump(500) + "unfinished";
    write_file(dir / "dump.txt", dump);
    RunOptions options;
    options.stdin_path = dir / "dump.txt";
    RunResult r = provisk(dir / "REMOTE.LOG", options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir / "REMOTE.LOG"), as_logged(dump + "\n"));
}

} // namespace
