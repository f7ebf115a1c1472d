/*
 * Checks the error texts, the character-device test and the guarding of the standard descriptors
 * against real system calls. The last of these runs in a forked child, which tells the parent
 * through its exit code which step failed.
 */
#include "dos_runtime/device_info.h"
#include "dos_runtime/error_text.h"
#include "dos_runtime/standard_streams.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(SystemErrorText, IsTheLibraryTextEndingWithALineFeed)
{
    EXPECT_EQ(dos::system_error_text(ENOENT), "No such file or directory\n");
    EXPECT_EQ(dos::system_error_text(ENOSPC), "No space left on device\n");
}

TEST(DeviceInfo, TellsCharacterDevicesFromPipes)
{
    int null_fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(null_fd, 0);
    EXPECT_TRUE(dos::is_character_device(null_fd));
    close(null_fd);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_FALSE(dos::is_character_device(fds[0]));
    close(fds[0]);
    close(fds[1]);
    EXPECT_FALSE(dos::is_character_device(-1));
}

// In a child, since the test closes its own standard descriptors.
TEST(StandardStreams, ClosedDescriptorsGetDevNullAndSigpipeIsIgnored)
{
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(STDIN_FILENO);
        close(STDERR_FILENO);
        dos::guard_standard_streams();
        int fds[2];
        // pipe takes the lowest free numbers, so with 0 or 2 still closed fds[0] would be 0 or 2.
        if (pipe(fds) != 0 || fds[0] <= STDERR_FILENO)
            _exit(1); // a closed standard number was reused
        close(fds[0]);
        if (write(fds[1], "x", 1) != -1 || errno != EPIPE)
            _exit(2); // SIGPIPE would have ended the child here
        if (write(STDERR_FILENO, "x", 1) != 1)
            _exit(3);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The exit status has a meaning only after a normal exit, so a child ended by a signal stops
    // the test here.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
