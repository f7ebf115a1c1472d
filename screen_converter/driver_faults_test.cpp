// veldran under real faults: each case checks the message, the exit status, and
// that the files already there (earlier outputs, a file in the way) are untouched.
#include "screen_converter/testing/driver_test_screens.h"
#include "screen_converter/testing/run_veldran.h"
#include "screen_converter/testing/started_program.h"

#include "screen_converter/console_output.h"
#include "screen_converter/screen_encoder.h"
#include "screen_converter/screen_reader.h"

#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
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

// Screen n names itself; screen 4 is full of text, the longest output by far.
dos::ScreenImage screen(int n)
{
    dos::ScreenImage image = screen_with_text(1, 1, "screen " + std::to_string(n), 0x1F);
    if (n == 4) {
        for (std::size_t i = 0; i < 23 * 160; i += 2) {
            image[i] = static_cast<std::uint8_t>('A' + i / 2 % 26);
            image[i + 1] = static_cast<std::uint8_t>(1 + i / 2 % 15);
        }
    }
    return image;
}

std::string screens(int count)
{
    std::string input;
    for (int n = 1; n <= count; ++n)
        input += image_bytes(screen(n));
    return input;
}

const std::string kept = "an earlier file, kept byte for byte\r\n";

struct FaultCase {
    const char* name;
    std::vector<std::string> args;
    std::string err;
    int status;
    const char* first_output = nullptr; // written whole, with screen 1, before the failure
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class VeldranFaults : public ::testing::TestWithParam<FaultCase> {};

// The scratch folder holds: in.bin (two screens), in.ans, adir/ (a directory with a
// file in it), full.002 and text.001 -> /dev/full, dir.001/ (a directory where an
// output goes), and full.003, dir.002 and OUT.001, which a failed run must leave.
TEST_P(VeldranFaults, ReportedAndNothingLost)
{
    const FaultCase& c = GetParam();
    ScratchDir dir;
    write_file(dir / "in.bin", screens(2));
    write_file(dir / "in.ans", "Hi\r\n");
    ASSERT_EQ(mkdir((dir / "adir").c_str(), 0755), 0);
    write_file(dir / "adir/inside", kept);
    ASSERT_EQ(symlink("/dev/full", (dir / "full.002").c_str()), 0);
    ASSERT_EQ(symlink("/dev/full", (dir / "text.001").c_str()), 0);
    ASSERT_EQ(mkdir((dir / "dir.001").c_str(), 0755), 0);
    write_file(dir / "dir.001/inside", kept);
    for (const char* name : {"full.003", "dir.002", "OUT.001"})
        write_file(dir / name, kept);

    const RunResult r = veldran(c.args, dir);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(read_file(dir / "adir/inside"), kept);
    EXPECT_EQ(read_file(dir / "dir.001/inside"), kept);
    EXPECT_EQ(read_file(dir / "full.003"), kept) << "a screen after the failure was written";
    EXPECT_EQ(read_file(dir / "dir.002"), kept) << "a screen after the failure was written";
    EXPECT_EQ(read_file(dir / "OUT.001"), kept) << "an output of another base was touched";
    if (c.first_output) {
        EXPECT_EQ(look_difference(screen(1), played(read_file(dir / c.first_output))), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, VeldranFaults,
    ::testing::Values(
        FaultCase{"missing_input", {"-B", "nope.bin", "X"},
                  "Error opening 'nope.bin' for input: No such file or directory\n\n", 2},
        FaultCase{"directory_as_screen_input", {"-B", "adir", "X"},
                  "\nError reading 'adir': Is a directory\n\n", 21},
        FaultCase{"directory_as_text_input", {"-T", "adir", "X"},
                  "\nError reading 'adir': Is a directory\n\n", 21},
        FaultCase{"output_folder_missing", {"-B", "in.bin", "nodir/X"},
                  "Error opening 'nodir/X.001' for output: No such file or directory\n\n", 2},
        FaultCase{"directory_in_place_of_the_output", {"-B", "in.bin", "dir"},
                  "Error opening 'dir.001' for output: Is a directory\n\n", 21},
        FaultCase{"disk_full_on_the_second_screen", {"-B", "in.bin", "full"},
                  "\nError writing 'full.002': No space left on device\n\n", 28, "full.001"},
        FaultCase{"disk_full_for_text_input", {"-T", "in.ans", "text"},
                  "\nError writing 'text.001': No space left on device\n\n", 28}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    std::string err;
    int status;
    std::string console;                // what was played before the refusal
    std::vector<std::string> new_files; // written before the refusal
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class VeldranRefuses : public ::testing::TestWithParam<RefusalCase> {};

std::map<std::string, std::string> regular_files(const ScratchDir& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), dir.path()).string()] =
                read_file(entry.path().string());
    return files;
}

// An output file that is the input, by its own name or through a link, and an output
// base that is a folder: refused before the file is changed. Every file already there
// keeps its bytes, and only the outputs before the refused one are new.
TEST_P(VeldranRefuses, BeforeAnythingIsChanged)
{
    const RefusalCase& c = GetParam();
    ScratchDir dir;
    write_file(dir / "in.bin", screens(2));
    write_file(dir / "C.001", screens(1));
    write_file(dir / "T.001", "Hi\r\n");
    write_file(dir / "in.ans", "Hi\r\n");
    ASSERT_EQ(mkdir((dir / "adir").c_str(), 0755), 0);
    write_file(dir / "adir/inside", kept);
    ASSERT_EQ(symlink("adir", (dir / "linkdir").c_str()), 0);
    ASSERT_EQ(link((dir / "in.bin").c_str(), (dir / "HARD.001").c_str()), 0);
    ASSERT_EQ(symlink("in.bin", (dir / "SYM.001").c_str()), 0);
    ASSERT_EQ(link((dir / "in.bin").c_str(), (dir / "LATE.002").c_str()), 0);
    const std::map<std::string, std::string> before = regular_files(dir);

    const RunResult r = veldran(c.args, dir);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    std::map<std::string, std::string> after = regular_files(dir);
    std::string console = c.console;
    for (const std::string& name : c.new_files) {
        ASSERT_EQ(after.count(name), 1u) << name;
        console += after[name];
        after.erase(name);
    }
    EXPECT_TRUE(after == before) << "a file was changed, or one more was made";
    EXPECT_EQ(r.out, console);
}

const std::string folder = "' for output: it is a folder, not a file name\n";
const std::string the_input = "' for output: it is the input file\n";

INSTANTIATE_TEST_SUITE_P(
    Table, VeldranRefuses,
    ::testing::Values(
        RefusalCase{"working_folder", {"-T", "in.ans", "."}, "Error opening '." + folder, 21, "", {}},
        RefusalCase{"a_folder", {"-B", "in.bin", "adir"}, "Error opening 'adir" + folder, 21, "", {}},
        RefusalCase{"a_folder_with_a_slash", {"-T", "in.ans", "adir/"},
                    "Error opening 'adir/" + folder, 21, "", {}},
        RefusalCase{"a_link_to_a_folder", {"-B", "in.bin", "linkdir"},
                    "Error opening 'linkdir" + folder, 21, "", {}},
        RefusalCase{"input_by_its_own_name", {"-B", "C.001", "C"},
                    "Error opening 'C.001" + the_input, 3, "", {}},
        RefusalCase{"input_through_a_hard_link", {"-B", "in.bin", "HARD"},
                    "Error opening 'HARD.001" + the_input, 3, "", {}},
        RefusalCase{"input_through_a_symbolic_link", {"-B", "in.bin", "SYM"},
                    "Error opening 'SYM.001" + the_input, 3, "", {}},
        RefusalCase{"input_as_the_second_output", {"-B", "in.bin", "LATE"},
                    "Error opening 'LATE.002" + the_input, 3, "", {"LATE.001"}},
        RefusalCase{"text_input_by_its_own_name", {"-T", "T.001", "T"},
                    "Error opening 'T.001" + the_input, 3, "\x1b[0m\x1b[2JHi\r\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct AppendedCase {
    const char* name;
    std::vector<std::string> args;
    bool onto_the_input; // else onto another file
};

class VeldranOutputsAppended : public ::testing::TestWithParam<AppendedCase> {};

// OUTBASE "-" with standard output appended to the input itself (`veldran -T -P --utf8
// art.ans - >> art.ans`) would play its own outputs as more of the text, and pages
// of UTF-8 text without end: refused before anything is read, the input untouched.
TEST_P(VeldranOutputsAppended, OntoTheInputIsRefused)
{
    const AppendedCase& c = GetParam();
    ScratchDir dir;
    std::string text = "TOP\r\n";
    for (int i = 0; i < 29; ++i)
        text += "\r\n";
    write_file(dir / "in.ans", text + "BOTTOM\r\n");
    write_file(dir / "in.bin", screens(2));
    write_file(dir / "other", "");
    const std::string input = dir / (c.args[c.args.size() - 2]);
    const std::string before = read_file(input);
    const int appended = ::open((c.onto_the_input ? input : dir / "other").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(appended, 0);
    int status;
    {
        StartedProgram program(VELDRAN_PATH, c.args, dir.path(), nothing, appended, dir / "stderr.txt");
        ::close(appended);
        ::close(nothing);
        status = program.wait_status();
    }
    const std::string err = read_file(dir / "stderr.txt");
    EXPECT_EQ(read_file(input), before);
    if (c.onto_the_input) {
        EXPECT_EQ(WEXITSTATUS(status), 3);
        EXPECT_EQ(err, "Error opening '-' for output: it is the input file\n");
    } else {
        EXPECT_EQ(WEXITSTATUS(status), 0) << err;
        EXPECT_NE(read_file(dir / "other"), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, VeldranOutputsAppended,
    ::testing::Values(AppendedCase{"utf8_pages", {"-T", "-P", "--utf8", "in.ans", "-"}, true},
                      AppendedCase{"ansi_pages", {"-T", "-P", "in.ans", "-"}, true},
                      AppendedCase{"a_picture_of_screens", {"-B", "--png", "in.bin", "-"}, true},
                      AppendedCase{"onto_another_file", {"-T", "-P", "--utf8", "in.ans", "-"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A read that fails after part of a screen came is reported as the failure it is,
// never taken for the input's end (nor for a screen cut short). A non-blocking pipe
// that holds a screen and a bit, with its writer still open, fails so every time.
TEST(VeldranFaults, ReadFailingAfterPartOfAScreen)
{
    for (const veldran::InputMode mode :
         {veldran::InputMode::binary_screens, veldran::InputMode::ansi_text}) {
        int pipe_ends[2];
        ASSERT_EQ(pipe2(pipe_ends, O_NONBLOCK), 0);
        const std::string bytes = screens(1) + "and a bit";
        ASSERT_EQ(write(pipe_ends[1], bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
        const int null_fd = open("/dev/null", O_WRONLY);
        ASSERT_GE(null_fd, 0);
        {
            veldran::ConsoleOutput console(null_fd, false);
            veldran::ScreenReader reader(pipe_ends[0], "the pipe", mode, false, console);
            veldran::ScreenImage image{};
            testing::internal::CaptureStderr();
            int status = reader.read_next_screen(image);
            if (mode == veldran::InputMode::binary_screens) {
                EXPECT_EQ(status, 0);
                EXPECT_FALSE(reader.input_ended());
                status = reader.read_next_screen(image);
            }
            EXPECT_EQ(status, EAGAIN);
            EXPECT_EQ(testing::internal::GetCapturedStderr(),
                      "\nError reading 'the pipe': " + std::string(std::strerror(EAGAIN)) + "\n\n");
        }
        close(null_fd);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
    }
}

// The file size limit is reached in the middle of the fourth of six screens: the
// first three are as a run without a limit writes them, the fourth, which could not
// be written whole, is removed (it used to be left holding what fitted), and the
// sixth, already there, is untouched.
TEST(VeldranFaults, FileSizeLimitMidRun)
{
    ScratchDir reference;
    write_file(reference / "in.bin", screens(6));
    ASSERT_EQ(veldran({"-B", "in.bin", "OUT"}, reference).status, 0);
    const long limit = 1000;
    ASSERT_LT(read_file(reference / "OUT.003").size(), static_cast<std::size_t>(limit));
    ASSERT_GT(read_file(reference / "OUT.004").size(), static_cast<std::size_t>(limit));

    ScratchDir dir;
    write_file(dir / "in.bin", screens(6));
    write_file(dir / "OUT.006", kept);
    const RunResult r = veldran({"-B", "in.bin", "OUT"}, dir, limit);
    EXPECT_EQ(r.err, "\nError writing 'OUT.004': File too large\n\n"
                     "'OUT.004' is removed: it could not be written whole.\n");
    EXPECT_EQ(r.status, 27);
    for (const char* name : {"OUT.001", "OUT.002", "OUT.003"})
        EXPECT_EQ(read_file(dir / name), read_file(reference / name)) << name;
    EXPECT_FALSE(file_exists(dir / "OUT.004"));
    EXPECT_FALSE(file_exists(dir / "OUT.005"));
    EXPECT_EQ(read_file(dir / "OUT.006"), kept);

    // The console was given every chunk of the encoded stream up to the one that the
    // file could not take in full, and nothing after it.
    struct ChunkEnds final : veldran::ScreenSink {
        int take(const std::uint8_t*, std::size_t count) override
        {
            ends.push_back((ends.empty() ? 0 : ends.back()) + count);
            return 0;
        }
        std::vector<std::size_t> ends;
    } chunks;
    ASSERT_EQ(veldran::encode_screen(screen(4), veldran::horizontal_scan, chunks), 0);
    std::size_t shown = 0;
    for (const std::size_t end : chunks.ends) {
        shown = end;
        if (end > static_cast<std::size_t>(limit))
            break;
    }
    ASSERT_LT(shown, read_file(reference / "OUT.004").size()) << "the limit falls in the last chunk";
    EXPECT_EQ(r.out, read_file(reference / "OUT.001") + read_file(reference / "OUT.002") +
                         read_file(reference / "OUT.003") +
                         read_file(reference / "OUT.004").substr(0, shown));
}

TEST(VeldranFaults, OutputWithoutWritePermission)
{
    ScratchDir dir;
    write_file(dir / "in.bin", screens(1));
    write_file(dir / "OUT.001", kept);
    ASSERT_EQ(chmod((dir / "OUT.001").c_str(), 0444), 0);
    if (!dir.hand_to_unprivileged_user())
        GTEST_SKIP() << "running as root, and the unprivileged user cannot be taken on here: file permissions would not apply";
    testing_support::RunOptions options;
    options.working_dir = dir.path();
    options.unprivileged = true;
    const RunResult r = run_program(VELDRAN_PATH, {"-B", "in.bin", "OUT"}, options);
    EXPECT_EQ(r.err, "Error opening 'OUT.001' for output: Permission denied\n\n");
    EXPECT_EQ(r.status, 13);
    EXPECT_EQ(read_file(dir / "OUT.001"), kept);
}

// Runs veldran with its standard streams changed as the options say; returns the
// exit status, or 128 + the signal.
int veldran_status(const std::vector<std::string>& args, const ScratchDir& dir,
                   testing_support::RunOptions options)
{
    options.working_dir = dir.path();
    return run_program(VELDRAN_PATH, args, options).status;
}

// A reader of standard output that goes away does not stop the conversion.
TEST(VeldranFaults, VanishedConsoleReaderIsNotAFailure)
{
    ScratchDir dir;
    write_file(dir / "in.bin", screens(3));
    write_file(dir / "in.ans", "Hi");
    EXPECT_EQ(veldran_status({"-B", "in.bin", "OUT"}, dir, testing_support::stdout_reader_gone_options()), 0);
    EXPECT_EQ(look_difference(screen(3), played(read_file(dir / "OUT.003"))), "");
    EXPECT_EQ(veldran_status({"-T", "in.ans", "TEXT"}, dir, testing_support::stdout_reader_gone_options()), 0);
    EXPECT_EQ(look_difference(screen_with_text(1, 1, "Hi"), played(read_file(dir / "TEXT.001"))), "");
}

// Started with its standard descriptors closed, the program must not let the input
// or an output file take their numbers: the console's copy of every chunk would then
// land in the output file too.
TEST(VeldranFaults, ClosedStandardDescriptorsAreNoOutputFile)
{
    ScratchDir dir;
    write_file(dir / "in.bin", screens(4));
    write_file(dir / "in.ans", "Hi");
    ASSERT_EQ(veldran({"-B", "in.bin", "WANT"}, dir).status, 0);
    ASSERT_EQ(veldran({"-T", "in.ans", "WANTTEXT"}, dir).status, 0);
    EXPECT_EQ(veldran_status({"-B", "in.bin", "OUT"}, dir, testing_support::closed_fds_options({0, 1, 2})), 0);
    for (const char* number : {".001", ".002", ".003", ".004"})
        EXPECT_TRUE(read_file(dir / ("OUT" + std::string(number)))
                    == read_file(dir / ("WANT" + std::string(number))))
            << number;
    EXPECT_EQ(veldran_status({"-T", "in.ans", "TEXT"}, dir, testing_support::closed_fds_options({0, 1, 2})), 0);
    EXPECT_TRUE(read_file(dir / "TEXT.001") == read_file(dir / "WANTTEXT.001"));
}

} // namespace
