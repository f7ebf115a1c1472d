// Failures of the reading and writing steps, which ordinary files do not produce.
#include "tail_trim/glimner_program.h"
#include "tail_trim/tail_trimmer.h"
#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

std::string fd_contents(int fd)
{
    std::string s;
    char buf[512];
    ssize_t n;
    for (off_t at = 0; (n = pread(fd, buf, sizeof buf, at)) > 0; at += n)
        s.append(buf, static_cast<std::size_t>(n));
    return s;
}

TEST(TailTrimmer, ReadFailureLeavesTheFileAlone)
{
    ScratchDir dir;
    write_file(dir / "f", "abc\ndef");
    int fd = open((dir / "f").c_str(), O_WRONLY); // reading it fails with EBADF
    ASSERT_GE(fd, 0);
    tail_trim::TrimOutcome outcome = tail_trim::trim_tail(fd);
    close(fd);
    EXPECT_EQ(outcome.failed_step, tail_trim::TrimStep::reading);
    EXPECT_EQ(outcome.error_number, EBADF);
    EXPECT_EQ(read_file(dir / "f"), "abc\ndef");
    EXPECT_EQ(tail_trim::failure_message(outcome, "f"), "\nError reading 'f': Bad file descriptor\n\n");
}

TEST(TailTrimmer, ReportsLengths)
{
    int fd = memfd_create("trim", MFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string text(1000, 'z');
    ASSERT_EQ(write(fd, text.data(), text.size()), 1000);
    ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
    tail_trim::TrimOutcome outcome = tail_trim::trim_tail(fd);
    EXPECT_EQ(outcome.failed_step, tail_trim::TrimStep::none);
    EXPECT_EQ(outcome.old_length, 1000);
    EXPECT_EQ(outcome.new_length, 744);
    EXPECT_EQ(fd_contents(fd), text.substr(0, 744));
    close(fd);
}

// A file sealed against shrinking opens for writing but refuses the new length: the
// writing message, the error number as status, and the file as it was.
TEST(Glimner, SettingTheLengthFails)
{
    int fd = memfd_create("sealed", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "abc\ndef", 7), 7);
    ASSERT_EQ(fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK), 0);
    const std::string path = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd);
    testing_support::RunResult r = testing_support::run_program(GLIMNER_PATH, {path});
    EXPECT_EQ(r.status, EPERM);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "\nError writing '" + path + "': Operation not permitted\n\n");
    EXPECT_EQ(fd_contents(fd), "abc\ndef");
    close(fd);
}

} // namespace
