#pragma once
#include <cstddef>
#include <string>
#include <thread>

namespace testing_support {

// A pipe whose writer hands over its bytes one at a time, each only once the
// reader has taken the one before: the smallest pieces a pipe can deliver. With a
// larger `piece` (at most PIPE_BUF, so that each is written whole at once), the
// bytes go in pieces of that size: a reader then gets the same pieces in every run,
// however busy the machine is.
class TricklePipe {
public:
    explicit TricklePipe(std::string bytes, std::size_t piece = 1);
    ~TricklePipe(); // waits for the writer
    TricklePipe(const TricklePipe&) = delete;
    TricklePipe& operator=(const TricklePipe&) = delete;

    // The reading end, for the test to read or to give a program as standard input
    // (close-on-exec: a program gets its own copy).
    int read_fd() const { return read_fd_; }

private:
    int read_fd_ = -1;
    int write_fd_ = -1;
    std::thread writer_;
};

} // namespace testing_support
