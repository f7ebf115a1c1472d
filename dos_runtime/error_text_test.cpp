#include "dos_runtime/device_info.h"
#include "dos_runtime/error_text.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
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
