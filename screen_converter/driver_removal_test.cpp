// veldran stopped by a signal, or refused a write: the output being written is
// removed, the files written before it stay whole, and a signal ends the program by
// that same signal. The signals are sent deterministically: once the program waits
// for input that the test holds back, or for a console reader that does not read.
#include "screen_converter/testing/driver_test_screens.h"
#include "screen_converter/testing/run_veldran.h"
#include "screen_converter/testing/started_program.h"

#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <vector>

namespace {

using namespace veldran::driver_testing;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::write_file;
using veldran::driver_testing::veldran; // the run, not the namespace

bool system_calls_visible()
{
    std::ifstream file("/proc/self/syscall");
    long number = -1;
    return static_cast<bool>(file >> number);
}

std::string lines(int first, int last)
{
    std::string text;
    for (int i = first; i <= last; ++i)
        text += "\x1b[1;3" + std::to_string(i % 8) + "mline " + std::to_string(i) + "\r\n";
    return text;
}

std::string page_name(int n)
{
    const std::string digits = std::to_string(n);
    return "OUT." + std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
}

int unread_bytes(int pipe_writer)
{
    int unread = -1;
    ioctl(pipe_writer, FIONREAD, &unread);
    return unread;
}

struct Pipe {
    Pipe()
    {
        if (pipe2(fds, O_CLOEXEC) != 0)
            fds[0] = fds[1] = -1;
    }
    ~Pipe()
    {
        close_reader();
        close_writer();
    }
    void close_reader()
    {
        if (fds[0] >= 0)
            ::close(fds[0]);
        fds[0] = -1;
    }
    void close_writer()
    {
        if (fds[1] >= 0)
            ::close(fds[1]);
        fds[1] = -1;
    }
    int fds[2];
};

struct SignalCase {
    const char* name;
    int signal_number;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class VeldranStopped : public ::testing::TestWithParam<SignalCase> {};

// -T -P reads its text from a pipe the test holds open. Pages are written as their
// rows scroll off; once the pipe is drained and the program waits for more, the
// signal ends it by that signal, and every page written is whole. (The text fills
// whole 4000-byte pieces, so that a reader of such pieces has played all of it.)
TEST_P(VeldranStopped, WhileWaitingForTextThePagesWrittenStay)
{
    if (!system_calls_visible())
        GTEST_SKIP() << "/proc/PID/syscall cannot be read here";
    const SignalCase& c = GetParam();
    std::string text = lines(1, 1000).substr(0, 12000 - 2) + "\r\n";
    ScratchDir reference;
    write_file(reference / "in.ans", text);
    ASSERT_EQ(veldran({"-T", "-P", "in.ans", "OUT"}, reference).status, 0);

    ScratchDir dir;
    Pipe input;
    const int console = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_EQ(::write(input.fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    StartedProgram program(VELDRAN_PATH, {"-T", "-P", "/dev/stdin", "OUT"}, dir.path(), input.fds[0],
                           console, dir / "err");
    ::close(console);
    ASSERT_TRUE(program.wait_until([&] {
        return unread_bytes(input.fds[1]) == 0 && program.blocked_in(SYS_read);
    }));
    ASSERT_EQ(kill(program.pid(), c.signal_number), 0);
    const int status = program.wait_status();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal_number) << status;
    int pages = 0;
    while (file_exists(dir / page_name(pages + 1))) {
        ++pages;
        EXPECT_EQ(read_file(dir / page_name(pages)), read_file(reference / page_name(pages))) << pages;
    }
    EXPECT_GE(pages, 3) << "the pages of the text played were not written";
    EXPECT_TRUE(file_exists(reference / page_name(pages + 1))) << "the last page, which waits for the"
                                                                  " final screen, was written";
    EXPECT_EQ(read_file(dir / "err"), "");
}

// The screens' files are written while the console's reader does not read: the
// program waits inside a screen's file, whose chunks it is echoing. That file goes;
// those before it stay whole.
TEST_P(VeldranStopped, WhileWritingAFileThatFileIsRemoved)
{
    if (!system_calls_visible())
        GTEST_SKIP() << "/proc/PID/syscall cannot be read here";
    const SignalCase& c = GetParam();
    std::string screens;
    for (int n = 0; n < 40; ++n) {
        dos::ScreenImage image = screen_with_text(1, 1, "");
        for (std::size_t i = 0; i < 23 * 160; i += 2) {
            image[i] = static_cast<std::uint8_t>('A' + (i / 2 + n) % 26);
            image[i + 1] = static_cast<std::uint8_t>(1 + (i / 2 + n) % 15);
        }
        screens += image_bytes(image);
    }
    ScratchDir reference;
    write_file(reference / "in.bin", screens);
    ASSERT_EQ(veldran({"-B", "in.bin", "OUT"}, reference).status, 0);

    ScratchDir dir;
    write_file(dir / "in.bin", screens);
    Pipe console;
    fcntl(console.fds[1], F_SETPIPE_SZ, 4096);
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    StartedProgram program(VELDRAN_PATH, {"-B", "in.bin", "OUT"}, dir.path(), nothing, console.fds[1],
                           dir / "err");
    ::close(nothing);
    console.close_writer();
    ASSERT_TRUE(program.wait_until([&] { return program.blocked_in(SYS_write); }));
    int being_written = 0;
    while (file_exists(dir / ("OUT.0" + std::string(being_written + 1 < 10 ? "0" : "") +
                              std::to_string(being_written + 1))))
        ++being_written;
    ASSERT_GE(being_written, 1);
    ASSERT_LT(being_written, 40);
    ASSERT_EQ(kill(program.pid(), c.signal_number), 0);
    const int status = program.wait_status();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal_number) << status;
    for (int n = 1; n <= 40; ++n) {
        const std::string name = "OUT.0" + std::string(n < 10 ? "0" : "") + std::to_string(n);
        if (n < being_written)
            EXPECT_EQ(read_file(dir / name), read_file(reference / name)) << name;
        else
            EXPECT_FALSE(file_exists(dir / name)) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, VeldranStopped,
                         ::testing::Values(SignalCase{"interrupt", SIGINT},
                                           SignalCase{"terminate", SIGTERM},
                                           SignalCase{"hang_up", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

// A signal ignored when the program started (as under nohup) stays ignored: the run
// goes on to its end when the text ends.
TEST(VeldranStopped, ASignalIgnoredAtTheStartStaysIgnored)
{
    if (!system_calls_visible())
        GTEST_SKIP() << "/proc/PID/syscall cannot be read here";
    const std::string text = lines(1, 100);
    ScratchDir dir;
    Pipe input;
    const int console = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_EQ(::write(input.fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    StartedProgram program(VELDRAN_PATH, {"-T", "-P", "/dev/stdin", "OUT"}, dir.path(), input.fds[0],
                           console, dir / "err", SIGHUP);
    ::close(console);
    ASSERT_TRUE(program.wait_until([&] {
        return unread_bytes(input.fds[1]) == 0 && program.blocked_in(SYS_read);
    }));
    ASSERT_EQ(kill(program.pid(), SIGHUP), 0);
    input.close_writer();
    const int status = program.wait_status();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(file_exists(dir / "OUT.005"));
    EXPECT_FALSE(file_exists(dir / "OUT.006"));
}

// Pages of -P meet a file-size limit in the second page: the first stays whole, the
// second is removed and the message says so, and the text is played no further.
TEST(VeldranRefused, APageThatCannotBeWrittenWholeIsRemoved)
{
    std::string text = lines(1, 23);
    for (int i = 24; i <= 120; ++i) {
        text += "\x1b[0m";
        for (int c = 0; c < 79; ++c)
            text += "\x1b[" + std::to_string(40 + (c + i) % 8) + ";3" + std::to_string(c % 8) + "m" +
                    static_cast<char>('a' + c % 26);
        text += "\r\n";
    }
    ScratchDir reference;
    write_file(reference / "in.ans", text);
    ASSERT_EQ(veldran({"-T", "-P", "in.ans", "OUT"}, reference).status, 0);
    const std::size_t first = read_file(reference / "OUT.001").size();
    const std::size_t second = read_file(reference / "OUT.002").size();
    ASSERT_LT(first, second);
    const long limit = static_cast<long>((first + second) / 2);

    ScratchDir dir;
    write_file(dir / "in.ans", text);
    const RunResult r = veldran({"-T", "-P", "in.ans", "OUT"}, dir, limit);
    EXPECT_EQ(r.status, 27);
    EXPECT_EQ(r.err, "\nError writing 'OUT.002': File too large\n\n"
                     "'OUT.002' is removed: it could not be written whole.\n");
    EXPECT_EQ(read_file(dir / "OUT.001"), read_file(reference / "OUT.001"));
    EXPECT_FALSE(file_exists(dir / "OUT.002"));
    EXPECT_FALSE(file_exists(dir / "OUT.003"));
    EXPECT_LT(r.out.size(), ("\x1b[0m\x1b[2J" + text).size()) << "the text was played to its end";
}

// The same for UTF-8 text, and for the one output of -T: nothing half written stays.
TEST(VeldranRefused, UnfinishedTextOutputsAreRemoved)
{
    std::string screens;
    for (int n = 1; n <= 3; ++n) {
        dos::ScreenImage image = screen_with_text(1, 1, "");
        for (std::size_t i = 0; i < 23 * 160; i += 2) {
            image[i] = static_cast<std::uint8_t>(n == 2 ? 0xB0 + i / 2 % 3 : 'a');
            image[i + 1] = static_cast<std::uint8_t>(n == 2 ? 1 + i / 2 % 15 : 0x07);
        }
        screens += image_bytes(image);
    }
    ScratchDir dir;
    write_file(dir / "in.bin", screens);
    write_file(dir / "in.ans", lines(1, 20) + std::string(1500, 'x'));
    const RunResult text = veldran({"-B", "--utf8", "in.bin", "U"}, dir, 5000);
    EXPECT_EQ(text.status, 27);
    EXPECT_EQ(text.err, "\nError writing 'U.002': File too large\n\n"
                        "'U.002' is removed: it could not be written whole.\n");
    EXPECT_TRUE(file_exists(dir / "U.001"));
    EXPECT_FALSE(file_exists(dir / "U.002"));
    EXPECT_FALSE(file_exists(dir / "U.003"));
    const RunResult played_text = veldran({"-T", "in.ans", "T"}, dir, 100);
    EXPECT_EQ(played_text.status, 27);
    EXPECT_EQ(played_text.err, "\nError writing 'T.001': File too large\n\n"
                               "'T.001' is removed: it could not be written whole.\n");
    EXPECT_FALSE(file_exists(dir / "T.001"));

    // Through a link the link stays, and the file it names is cut to nothing.
    write_file(dir / "target", "an older screen");
    ASSERT_EQ(symlink("target", (dir / "L.001").c_str()), 0);
    const RunResult linked = veldran({"-T", "in.ans", "L"}, dir, 100);
    EXPECT_EQ(linked.status, 27);
    EXPECT_EQ(linked.err, "\nError writing 'L.001': File too large\n\n"
                          "'L.001' is cut to nothing: it could not be written whole.\n");
    EXPECT_TRUE(file_exists(dir / "L.001"));
    EXPECT_EQ(read_file(dir / "target"), "");
}

} // namespace
