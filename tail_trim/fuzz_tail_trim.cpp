// Any file content, trimmed in memory: what stays is the file's own beginning, it ends
// just after a line feed of the last 256 bytes or at their start, and nothing before
// the window is ever lost.
#include "tail_trim/tail_trimmer.h"
#include "tail_trim/trim_window.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

std::string contents(int fd)
{
    std::string s;
    char buf[4096];
    ssize_t n;
    for (off_t at = 0; (n = pread(fd, buf, sizeof buf, at)) > 0; at += n)
        s.append(buf, static_cast<std::size_t>(n));
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const int fd = memfd_create("fuzz_tail_trim", MFD_CLOEXEC);
    require(fd >= 0);
    require(ftruncate(fd, 0) == 0);
    require(pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));
    require(lseek(fd, 0, SEEK_SET) == 0); // as a fresh open leaves it

    const tail_trim::TrimOutcome outcome = tail_trim::trim_tail(fd);
    require(outcome.failed_step == tail_trim::TrimStep::none);

    const off_t length = static_cast<off_t>(size);
    const off_t start = tail_trim::window_start(length);
    const std::string after = contents(fd);
    require(outcome.old_length == length);
    require(outcome.new_length == static_cast<off_t>(after.size()));
    require(after.size() <= size && std::memcmp(after.data(), data, after.size()) == 0);
    require(static_cast<off_t>(after.size()) >= start);
    require(start == (size >= 256 ? length - 256 : 0));
    if (static_cast<off_t>(after.size()) > start)
        require(after.back() == '\n');
    // Nothing cut away from the window is a line feed.
    require(std::memchr(data + after.size(), '\n', size - after.size()) == nullptr);
    return 0;
}
