#pragma once
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// The user and group that permission tests run as when the tests run as root.
inline constexpr unsigned unprivileged_id = 65534;

// In a child process about to exec: become the unprivileged user. False on failure.
bool drop_privileges();

struct RunOptions {
    std::string stdin_bytes;        // fed through a pipe, unless stdin_path is set
    std::string stdin_path;         // a file (or directory) opened as standard input
    int stdin_fd = -1;              // or a descriptor the test holds (a pipe, a terminal)
    std::string working_dir;        // where the program runs; "" = the test's own
    long file_size_limit = -1;      // RLIMIT_FSIZE in bytes (SIGXFSZ left at its default), -1 = none
    long stack_limit = -1;          // RLIMIT_STACK in bytes, -1 = as inherited
    long address_space_limit = -1;  // RLIMIT_AS in bytes, -1 = as inherited
    // Ignored when the program starts, as nohup or a shell's background job leaves them.
    std::vector<int> ignored_signals;
    // Sent once the program has taken every byte of stdin_bytes from the pipe and
    // waits for more (the pipe is kept open until then, and closed just after); with
    // stdin_fd (a terminal the test typed into), once the program waits for input.
    // 0 = none.
    int signal_when_input_taken = 0;
    bool stdout_reader_gone = false; // standard output a pipe whose reader has closed it
    std::vector<int> closed_fds;    // standard descriptors closed before the program starts
    bool unprivileged = false;      // when the test runs as root: run as the unprivileged user
};

// Options for the two altered-stream cases, given in full without designated initialisers.
inline RunOptions stdout_reader_gone_options()
{
    RunOptions options;
    options.stdout_reader_gone = true;
    return options;
}
inline RunOptions stack_limit_options(long bytes)
{
    RunOptions options;
    options.stack_limit = bytes;
    return options;
}
inline RunOptions closed_fds_options(std::vector<int> fds)
{
    RunOptions options;
    options.closed_fds = std::move(fds);
    return options;
}

struct RunResult {
    int status = -1;                // exit status, or 128 + signal number
    std::string out;                // standard output
    std::string err;                // standard error
    std::size_t stdin_consumed = 0; // bytes of stdin_bytes the program took from the pipe
};

// Runs the program with the arguments (argv[0] is the program path) and waits.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const RunOptions& options = {});

} // namespace testing_support
