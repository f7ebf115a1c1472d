// glimner run for real on files in a scratch folder.
#include "test_support/corpus_files.h"
#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace {

using testing_support::read_file;
using testing_support::run_program;
using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::write_file;

RunResult glimner(const std::vector<std::string>& args, const std::string& dir = "")
{
    testing_support::RunOptions options;
    options.working_dir = dir;
    return run_program(GLIMNER_PATH, args, options);
}

// n bytes of filler (no line feed) with line feeds at the given offsets.
std::string bytes_with_line_feeds(std::size_t n, std::vector<std::size_t> line_feeds = {})
{
    std::string s(n, 'x');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + i % 26);
    for (std::size_t at : line_feeds)
        s[at] = '\n';
    return s;
}

struct TrimCase {
    const char* name;
    std::string before;
    std::string after;
    long file_size_limit = -1; // the run's limit on file size (SIGXFSZ at its default), -1 none
};

void PrintTo(const TrimCase& c, std::ostream* os) { *os << c.name; }

class GlimnerTrims : public ::testing::TestWithParam<TrimCase> {};

TEST_P(GlimnerTrims, OneRun)
{
    const TrimCase& c = GetParam();
    ScratchDir dir;
    write_file(dir / "f.txt", c.before);
    testing_support::RunOptions options;
    options.working_dir = dir.path();
    options.file_size_limit = c.file_size_limit;
    RunResult r = run_program(GLIMNER_PATH, {"f.txt"}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(dir / "f.txt"), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GlimnerTrims,
    ::testing::Values(
        TrimCase{"empty_stays_empty", "", ""},
        TrimCase{"ends_with_line_feed_kept", "abc\ndef\n", "abc\ndef\n"},
        TrimCase{"last_line_without_line_feed_lost", "abc\ndef", "abc\n"},
        TrimCase{"short_without_line_feed_emptied", "abcdef", ""},
        TrimCase{"lone_line_feed_kept", "\n", "\n"},
        TrimCase{"crlf_then_eof_mark_loses_only_the_mark", "one\r\ntwo\r\n\x1A", "one\r\ntwo\r\n"},
        TrimCase{"raw_bytes_no_translation", std::string("a\0\r\n\x1A\0b", 7),
                 std::string("a\0\r\n", 4)},
        TrimCase{"exactly_256_no_line_feed_emptied", bytes_with_line_feeds(256), ""},
        TrimCase{"exactly_256_line_feed_first_is_in_window", bytes_with_line_feeds(256, {0}), "\n"},
        TrimCase{"exactly_256_line_feed_last_kept", bytes_with_line_feeds(256, {255}),
                 bytes_with_line_feeds(256, {255})},
        TrimCase{"257_line_feed_first_outside_window", bytes_with_line_feeds(257, {0}), "\n"},
        TrimCase{"257_line_feed_second_at_window_start", bytes_with_line_feeds(257, {1}),
                 bytes_with_line_feeds(2, {1})},
        TrimCase{"last_of_several_line_feeds", bytes_with_line_feeds(600, {100, 400, 500}),
                 bytes_with_line_feeds(501, {100, 400, 500})},
        // A trim only ever shortens the file, which a limit on file size never forbids,
        // however far the file already passes it.
        TrimCase{"file_larger_than_the_size_limit", bytes_with_line_feeds(5000, {100, 4900}),
                 bytes_with_line_feeds(4901, {100, 4900}), 1000}),
    [](const auto& info) { return std::string(info.param.name); });

struct RepeatCase {
    const char* name;
    std::string before;
    std::vector<std::size_t> lengths; // the file's length after each run
};

void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }

class GlimnerRepeats : public ::testing::TestWithParam<RepeatCase> {};

// One window per run: a long unfinished line goes 256 bytes at a time.
TEST_P(GlimnerRepeats, SeveralRuns)
{
    const RepeatCase& c = GetParam();
    ScratchDir dir;
    write_file(dir / "f", c.before);
    for (std::size_t run = 0; run < c.lengths.size(); ++run) {
        RunResult r = glimner({dir / "f"});
        ASSERT_EQ(r.status, 0) << "run " << run + 1 << ": " << r.err;
        EXPECT_EQ(read_file(dir / "f"), c.before.substr(0, c.lengths[run])) << "run " << run + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, GlimnerRepeats,
    ::testing::Values(
        RepeatCase{"1000_line_feed_at_500", bytes_with_line_feeds(1000, {500}), {744, 501, 501}},
        RepeatCase{"1000_without_line_feed", bytes_with_line_feeds(1000), {744, 488, 232, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// A wrong command line (its usage text is checked with the other programs') trims
// none of the files named.
TEST(Glimner, WrongCommandLineTrimsNothing)
{
    ScratchDir dir;
    write_file(dir / "a", "keep\nthis");
    write_file(dir / "b", "and\nthis");
    for (const auto& args : std::vector<std::vector<std::string>>{{"a", "b"}, {"a", "b", "c"}}) {
        RunResult r = glimner(args, dir.path());
        EXPECT_EQ(r.status, 1) << args.size() << " arguments";
    }
    EXPECT_EQ(read_file(dir / "a"), "keep\nthis");
    EXPECT_EQ(read_file(dir / "b"), "and\nthis");
}
// The help: the Linux command line, each option, examples, the exit statuses and the man
// page, in lines that fit a terminal. A file really named -h or --help is not trimmed.
TEST(Glimner, HelpShowsTheLinuxUse)
{
    ScratchDir dir;
    write_file(dir / "-h", "keep\nthis");
    write_file(dir / "--help", "keep\nthis");
    for (const char* option : {"-h", "--help"}) {
        RunResult help = glimner({option}, dir.path());
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind("Usage: glimner FILE\n", 0), 0u) << help.out;
        for (const char* part : {"\n  -h, --help ", "\n  --version ", "\nExamples:\n  glimner ",
                                 "\nExit status:\n  0 ", "\n  1 ", "\n  errno ", "man glimner",
                                 "man -l tail_trim/glimner.1"})
            EXPECT_NE(help.out.find(part), std::string::npos) << part;
        std::istringstream lines(help.out);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), 79u) << line;
    }
    EXPECT_EQ(read_file(dir / "-h"), "keep\nthis");
    EXPECT_EQ(read_file(dir / "--help"), "keep\nthis");
}

struct OpenFailureCase {
    const char* name;
    std::string argument;
    std::string message;
    int status;
};

void PrintTo(const OpenFailureCase& c, std::ostream* os) { *os << c.name; }

class GlimnerRefuses : public ::testing::TestWithParam<OpenFailureCase> {};

// The file is never created, and nothing that is not a regular file is read or cut;
// a FIFO must not make the program wait for a writer.
TEST_P(GlimnerRefuses, AtOpening)
{
    const OpenFailureCase& c = GetParam();
    ScratchDir dir;
    std::filesystem::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0666), 0);
    RunResult r = glimner({c.argument}, dir.path());
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.message);
    EXPECT_FALSE(testing_support::file_exists(dir / "missing.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, GlimnerRefuses,
    ::testing::Values(
        OpenFailureCase{"missing_file", "missing.txt",
                        "Error opening 'missing.txt' for input: No such file or directory\n\n", 2},
        OpenFailureCase{"missing_folder", "nowhere/f.txt",
                        "Error opening 'nowhere/f.txt' for input: No such file or directory\n\n", 2},
        OpenFailureCase{"directory", "folder",
                        "Error opening 'folder' for input: Is a directory\n\n", 21},
        // Not "Invalid argument" (EINVAL's text) any more: what the file is, with
        // EINVAL's number as the status still.
        OpenFailureCase{"fifo", "pipe", "Error opening 'pipe' for input: Not a regular file (a FIFO)\n\n", 22},
        OpenFailureCase{"character_device", "/dev/null",
                        "Error opening '/dev/null' for input: Not a regular file (a character device)\n\n", 22}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Glimner, ReadOnlyFileIsRefusedAndKept)
{
    ScratchDir dir;
    write_file(dir / "ro", "kept\nas is");
    ASSERT_EQ(chmod((dir / "ro").c_str(), 0444), 0);
    if (!dir.hand_to_unprivileged_user())
        GTEST_SKIP() << "running as root, and the unprivileged user cannot be taken on here: file permissions would not apply";
    testing_support::RunOptions options;
    options.working_dir = dir.path();
    options.unprivileged = true;
    RunResult r = run_program(GLIMNER_PATH, {"ro"}, options);
    EXPECT_EQ(r.status, 13);
    EXPECT_EQ(r.err, "Error opening 'ro' for input: Permission denied\n\n");
    EXPECT_EQ(read_file(dir / "ro"), "kept\nas is");
}

TEST(Glimner, FollowsASymbolicLinkToTheFile)
{
    ScratchDir dir;
    write_file(dir / "target", "line\npartial");
    std::filesystem::create_symlink("target", dir / "link");
    RunResult r = glimner({"link"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir / "target"), "line\n");
}

// Real files nobody here wrote: each loses exactly what follows the last line feed of its
// last 256 bytes, and what stays is the file's own beginning.
TEST(Glimner, CorpusFiles)
{
    const std::filesystem::path corpus = SUITE_CORPUS_DIR;
    if (!std::filesystem::is_directory(corpus))
        GTEST_SKIP() << "no corpus at " << corpus;
    ScratchDir dir;
    int files = 0;
    for (const auto& file : testing_support::corpus_files(corpus)) {
        const std::string before = read_file(file);
        write_file(dir / "f", before);
        RunResult r = glimner({dir / "f"});
        ASSERT_EQ(r.status, 0) << file << ": " << r.err;
        const std::string after = read_file(dir / "f");
        const std::size_t start = before.size() >= 256 ? before.size() - 256 : 0;
        const std::size_t last_line_feed = before.rfind('\n');
        const std::size_t expected =
            last_line_feed != std::string::npos && last_line_feed >= start ? last_line_feed + 1 : start;
        EXPECT_EQ(after, before.substr(0, expected)) << file;
        ++files;
    }
    if (files == 0)
        GTEST_SKIP() << "no file under " << corpus;
}

} // namespace
