/*
 * Gives each test a private temporary folder, plus helpers that write, read and list files by
 * path. The constructor fixes the path that the other members work from. Fixtures must be written
 * before the folder is handed over, since only entries present at that moment change owner.
 */
#include "test_support/scratch_dir.h"

#include "test_support/run_program.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

ScratchDir::ScratchDir()
{
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp overwrites the six X's in place, so the pattern has
    // to be a writable string.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/suite-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchDir::~ScratchDir()
{
    // Filesystem errors go into ec, because an exception leaving a destructor would terminate the
    // test program.
    std::error_code ec;
    // Give back write permission first, so that read-only fixtures can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // is_directory and chmod both follow links, so without the symlink test a folder outside
        // this one could have its mode changed.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            chmod(it->path().c_str(), 0700);
    }
    chmod(path_.c_str(), 0700);
    std::filesystem::remove_all(path_, ec);
}

bool ScratchDir::hand_to_unprivileged_user() const
{
    if (geteuid() != 0)
        return true;
    std::error_code ec;
    lchown(path_.c_str(), unprivileged_id, unprivileged_id);
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        lchown(it->path().c_str(), unprivileged_id, unprivileged_id);
    // The check runs in a child, so the test process itself keeps its root rights.
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0)
        _exit(drop_privileges() && access(path_.c_str(), W_OK | X_OK) == 0 ? 0 : 1);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool file_exists(const std::string& path)
{
    struct stat st {};
    // lstat does not follow links, so a dangling symlink counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string dos_text(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        // A CR already present is not recognised: "a\n" becomes "a\r\n", but "a\r\n" becomes
        // "a\r\r\n".
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::map<std::string, std::string> files_with_contents(const ScratchDir& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files[entry.path().filename().string()] = read_file(entry.path().string());
    return files;
}

} // namespace testing_support
