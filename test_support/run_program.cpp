/*
 * Runs a program in a child process under chosen conditions and collects its output, its status
 * and the amount of input it took. run_program prepares the descriptors and, for an unprivileged
 * run started by root, a reachable copy of the program before it forks; exec_child then applies
 * the options and replaces the child with the program. Meanwhile the parent feeds input and drains
 * both outputs in one poll loop, so that neither side gets stuck on a full pipe, and reaps the
 * child once both outputs have closed. The /proc helpers decide when a requested signal is due.
 */
#include "test_support/run_program.h"

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <poll.h>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

bool drop_privileges()
{
    // The order matters: groups can be changed only while the process is still root, so setuid
    // comes last.
    return setgroups(0, nullptr) == 0 && setgid(unprivileged_id) == 0 && setuid(unprivileged_id) == 0;
}

namespace {

void make_pipe(int fds[2])
{
    // Close-on-exec keeps the parent's ends out of the program; if it inherited the write end of
    // its own input, it would never see end of file.
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
}

// A copy of the program that the unprivileged user can run wherever the build is
// (a build under a private home folder is out of its reach).
class ReachableProgram {
public:
    explicit ReachableProgram(const std::string& program) : path_(program)
    {
        std::string folder = "/tmp/suite-program-XXXXXX";
        // mkdtemp replaces the X's inside the string, so folder holds the real name afterwards.
        if (!mkdtemp(folder.data()))
            throw std::runtime_error("mkdtemp failed");
        folder_ = folder;
        path_ = folder_ + "/" + std::filesystem::path(program).filename().string();
        std::filesystem::copy_file(program, path_);
        // mkdtemp creates the folder with mode 0700, which would shut the unprivileged user out.
        chmod(folder_.c_str(), 0755);
        chmod(path_.c_str(), 0755);
    }
    ~ReachableProgram()
    {
        // The error code form keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
};

[[noreturn]] void exec_child(const std::string& program, const std::vector<std::string>& args,
                             const RunOptions& options, int in_fd, int out_fd, int err_fd)
{
    // The program starts as a user's shell starts it: every signal at its default action and
    // none blocked, so what a program must do about a signal it has to do itself.
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP)
            signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // An ignored signal stays ignored across exec. This must follow the reset loop above, which
    // would undo it.
    for (int sig : options.ignored_signals)
        signal(sig, SIG_IGN);
    // Copies made by dup2 do not carry close-on-exec, so they survive exec while the originals are
    // closed by it.
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    if (options.stdout_reader_gone) {
        int gone[2];
        if (pipe(gone) != 0)
            _exit(126);
        // With no reader left, a write to standard output raises SIGPIPE, or fails with EPIPE
        // where that signal is ignored.
        close(gone[0]);
        dup2(gone[1], 1);
        close(gone[1]);
    }
    for (int fd : options.closed_fds)
        close(fd);
    // From here on the child has the unprivileged user's rights, so that user must be able to
    // enter working_dir. A failed setup step ends with status 126, which the caller sees as the
    // program's status.
    if (options.unprivileged && geteuid() == 0 && !drop_privileges())
        _exit(126);
    if (!options.working_dir.empty() && chdir(options.working_dir.c_str()) != 0)
        _exit(126);
    if (options.file_size_limit >= 0) {
        struct rlimit rl {};
        rl.rlim_cur = rl.rlim_max = static_cast<rlim_t>(options.file_size_limit);
        setrlimit(RLIMIT_FSIZE, &rl);
    }
    if (options.stack_limit >= 0) {
        struct rlimit rl {};
        // The current limits are read first so that only the soft limit changes and the hard one
        // is kept.
        getrlimit(RLIMIT_STACK, &rl);
        rl.rlim_cur = static_cast<rlim_t>(options.stack_limit);
        setrlimit(RLIMIT_STACK, &rl);
    }
    if (options.address_space_limit >= 0) {
        struct rlimit rl {};
        getrlimit(RLIMIT_AS, &rl);
        rl.rlim_cur = static_cast<rlim_t>(options.address_space_limit);
        setrlimit(RLIMIT_AS, &rl);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stream buffers inherited
    // from the test process, which would otherwise run or be flushed twice.
    _exit(127);
}

// Whether the process's main thread sleeps (state S in /proc/PID/stat).
bool is_sleeping(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[512] = {};
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    // The program name stands in parentheses and may itself contain one, so the search is for the
    // last: in "7 (a) b) S 1" the state is S.
    const char* name_end = n > 0 ? std::strrchr(text, ')') : nullptr;
    return name_end != nullptr && name_end[1] == ' ' && name_end[2] == 'S';
}

// Whether the program's main thread is blocked in a call that waits for input.
bool waits_for_input(pid_t pid)
{
    char text[64] = {};
    const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t n = fd >= 0 ? read(fd, text, sizeof text - 1) : -1;
    if (fd >= 0)
        close(fd);
    if (n <= 0)
        return is_sleeping(pid); // a kernel that does not tell the call
    // The text starts with the call number while the thread is blocked in a call. The "-1" of a
    // thread blocked outside a call is turned down here too.
    if (text[0] < '0' || text[0] > '9')
        return false; // "running"
    const long call = std::strtol(text, nullptr, 10);
    const long waiting_calls[] = {
        SYS_read, SYS_ppoll, SYS_pselect6,
#ifdef SYS_poll
        SYS_poll,
#endif
#ifdef SYS_select
        SYS_select,
#endif
    };
    for (long c : waiting_calls)
        if (call == c)
            return true;
    return false;
}

// The bytes written to the pipe and not yet read from it.
int unread_in_pipe(int writer)
{
    int unread = 0;
    // The -1 of a failed query differs from 0, so the caller does not mistake it for an empty
    // pipe.
    return ioctl(writer, FIONREAD, &unread) == 0 ? unread : -1;
}

} // namespace

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const RunOptions& options)
{
    // This stays in force in the test process after the return; exec_child restores the default
    // for the program.
    signal(SIGPIPE, SIG_IGN); // a program that leaves its input unread must not kill the test
    int in_pipe[2] = {-1, -1};
    int out_pipe[2], err_pipe[2];
    int in_fd = -1;
    // stdin_fd wins over stdin_path, and stdin_bytes is used only when neither is set.
    if (options.stdin_fd >= 0) {
        // A duplicate is taken because in_fd is closed after the fork, while the test's own
        // descriptor must stay open.
        in_fd = fcntl(options.stdin_fd, F_DUPFD_CLOEXEC, 0);
        if (in_fd < 0)
            throw std::runtime_error("cannot duplicate the standard input descriptor");
    } else if (!options.stdin_path.empty()) {
        in_fd = open(options.stdin_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (in_fd < 0)
            throw std::runtime_error("cannot open " + options.stdin_path);
    } else {
        make_pipe(in_pipe);
        in_fd = in_pipe[0];
    }
    make_pipe(out_pipe);
    make_pipe(err_pipe);

    // Lives until run_program returns, so the copy is removed only after the child has been
    // reaped.
    std::optional<ReachableProgram> copy;
    if (options.unprivileged && geteuid() == 0)
        copy.emplace(program);
    const std::string& path = copy ? copy->path() : program;

    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0)
        exec_child(path, args, options, in_fd, out_pipe[1], err_pipe[1]);

    // The parent must let go of the write ends, or the reads below would never reach end of file.
    close(in_fd);
    close(out_pipe[1]);
    close(err_pipe[1]);
    int writer = in_pipe[1];
    // A blocking write of a large input could wait for a program that is itself waiting for its
    // output to be read. The program's read end is not affected.
    if (writer >= 0)
        fcntl(writer, F_SETFL, O_NONBLOCK);

    RunResult result;
    std::size_t sent = 0;
    const bool signal_later = options.signal_when_input_taken != 0 && (writer >= 0 || options.stdin_fd >= 0);
    bool signal_sent = false;
    // With nothing to send, closing at once gives the program end of file.
    if (writer >= 0 && options.stdin_bytes.empty() && !signal_later) {
        close(writer);
        writer = -1;
    }
    int out_fd = out_pipe[0], err_fd = err_pipe[0];
    while (out_fd >= 0 || err_fd >= 0) {
        pollfd fds[3];
        int n = 0;
        int out_i = -1, err_i = -1, in_i = -1;
        if (out_fd >= 0) { fds[n] = {out_fd, POLLIN, 0}; out_i = n++; }
        if (err_fd >= 0) { fds[n] = {err_fd, POLLIN, 0}; err_i = n++; }
        const bool all_sent = sent == options.stdin_bytes.size();
        if (writer >= 0 && !all_sent) { fds[n] = {writer, POLLOUT, 0}; in_i = n++; }
        if (signal_later && !signal_sent && all_sent) {
            // Looked at every few milliseconds: a program that has taken the input
            // stays blocked until the signal comes.
            if ((writer < 0 || unread_in_pipe(writer) == 0) && waits_for_input(pid)) {
                // The signal goes out before the pipe is closed, so it meets a program still
                // waiting rather than one that has seen end of file.
                kill(pid, options.signal_when_input_taken);
                signal_sent = true;
                if (writer >= 0)
                    close(writer);
                writer = -1;
                continue;
            }
        }
        // A pipe becoming empty or a program starting to wait wakes none of the polled
        // descriptors, so the check is repeated every 5 ms. Otherwise poll may wait without limit.
        const int wait_ms = signal_later && !signal_sent && all_sent ? 5 : -1;
        if (poll(fds, static_cast<nfds_t>(n), wait_ms) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        char buf[65536];
        auto drain = [&](int& fd, int i, std::string& into) {
            if (i < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                return;
            ssize_t r = read(fd, buf, sizeof buf);
            if (r > 0)
                into.append(buf, static_cast<std::size_t>(r));
            else if (r == 0 || errno != EINTR) {
                // End of file or a real error retires the descriptor. Since fd is a reference, -1
                // takes it out of the next poll set and lets the loop end.
                close(fd);
                fd = -1;
            }
        };
        drain(out_fd, out_i, result.out);
        drain(err_fd, err_i, result.err);
        if (in_i >= 0 && (fds[in_i].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t w = write(writer, options.stdin_bytes.data() + sent,
                              options.stdin_bytes.size() - sent);
            if (w > 0)
                sent += static_cast<std::size_t>(w);
            // An error such as EPIPE, when the program has closed its input, ends the feeding but
            // not the run. With a signal still due, the pipe stays open even when all is sent.
            if ((w < 0 && errno != EAGAIN && errno != EINTR) ||
                (sent == options.stdin_bytes.size() && !signal_later)) {
                close(writer);
                writer = -1;
            }
        }
    }
    if (writer >= 0) {
        // What the program left unread in the pipe does not count as consumed.
        int unread = 0;
        // With 100 bytes sent and 40 still in the pipe, 60 count as consumed.
        if (ioctl(writer, FIONREAD, &unread) == 0 && static_cast<std::size_t>(unread) <= sent)
            sent -= static_cast<std::size_t>(unread);
        close(writer);
    }
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    // An exit with 3 gives 3; death by signal 9 gives 137.
    if (WIFEXITED(wstatus))
        result.status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus))
        result.status = 128 + WTERMSIG(wstatus);
    result.stdin_consumed = sent;
    return result;
}

} // namespace testing_support
