#pragma once
// For the tests that stop veldran by a signal: the program started as a shell starts
// it (every signal at its default action and none blocked, or one of them ignored as
// under nohup), left running while the test watches what it waits for, then waited
// for. Standard input and output are descriptors the test holds; standard error goes
// to a file.
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace veldran::driver_testing {

class StartedProgram {
public:
    StartedProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& working_dir, int stdin_fd, int stdout_fd,
                   const std::string& stderr_path, int ignored_signal = 0)
    {
        pid_ = fork();
        if (pid_ != 0)
            return;
        for (int s = 1; s < NSIG; ++s)
            std::signal(s, SIG_DFL);
        if (ignored_signal)
            std::signal(ignored_signal, SIG_IGN);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const int err = ::open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err < 0 || chdir(working_dir.c_str()) != 0 || dup2(stdin_fd, 0) < 0 ||
            dup2(stdout_fd, 1) < 0 || dup2(err, 2) < 0)
            _exit(126);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    ~StartedProgram()
    {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            wait_status();
        }
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    pid_t pid() const { return pid_; }

    // Whether the program is asleep in the system call (SYS_read, SYS_write, ...):
    // the first number of /proc/PID/syscall, which the kernel gives for a blocked task.
    bool blocked_in(long call) const
    {
        std::ifstream file("/proc/" + std::to_string(pid_) + "/syscall");
        long number = -1;
        return file >> number && number == call;
    }

    // Waits (polling a millisecond at a time, at most about 20 seconds) until `ready`.
    template <typename Ready>
    bool wait_until(Ready ready) const
    {
        for (int i = 0; i < 20000; ++i) {
            if (ready())
                return true;
            usleep(1000);
        }
        return false;
    }

    // The raw status from waitpid.
    int wait_status()
    {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        waited_ = true;
        return status;
    }

private:
    pid_t pid_ = -1;
    bool waited_ = false;
};

} // namespace veldran::driver_testing
