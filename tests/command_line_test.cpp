// What every program says about its own command line: the version line, the help, and
// the original usage text for a wrong command line, which opens, creates and reads
// nothing, after one line on standard error that says what was wrong.
#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace testing_support;

// The banners and usage texts of the three log converters.
const std::string morbit_banner =
    "\nMORBIT 1.01  QWK packet to conference log converter, by the BBS log suite developers.\n"
    "Free to use, copy and share; it appends and never truncates.\n";
const std::string morbit_usage =
    "\nPKUNZIP -c filespec1 MESSAGES.DAT| MORBIT filespec2\n\n"
    "   archive       is the name of the compressed log file\n"
    "   filespec1     is a file specification for the archive(e.g. 'REMOTE.QWK')\n"
    "   filespec2     is a file specification for the log file(e.g. 'REMOTE')\n"
    "                 to which '00.LOG' and '01.LOG' and such are appended to\n"
    "                 form the final log filespecs.\n";
const std::string taskorn_banner =
    "\nTASKORN 1.01  (c) 2026 the BBS log suite developers\n"
    "Message captures appended to conference logs; free software.\n";
const std::string taskorn_usage =
    "\nPKUNZIP -c filespec1 *.CAP | TASKORN filespec2\n\n"
    "   archive       is the name of the compressed log file\n"
    "   filespec1     is a file specification for the archive(e.g. 'REMOTE.ZIP')\n"
    "   filespec2     is a file specification for the log file(e.g. 'REMOTE')\n"
    "                 to which '00.LOG' and '01.LOG' and such are appended to\n"
    "                 form the final log filespecs.\n";
const std::string provisk_banner =
    "\nPROVISK 1.01  (c) 2026 the BBS log suite developers\n"
    "Message text dumps appended to one log; free software.\n";
const std::string provisk_usage =
    "\nPKUNZIP -c filespec1 *.TXT | PROVISK filespec2\n\n"
    "   archive       is the name of the compressed log file\n"
    "   filespec1     is a file specification for the archive(e.g. 'REMOTE.ZIP')\n"
    "   filespec2     is a file specification for the log file(e.g. 'REMOTE.LOG')\n";

// A wrong command line and what it says on standard error before the usage text.
struct WrongCommandLine {
    std::vector<std::string> args;
    std::string err;
};

struct CommandLineCase {
    const char* name;
    const char* program;
    std::string version;                  // what --version prints
    std::string banner;                   // printed first at every start ("" = none)
    std::string usage;                    // after the banner, for a wrong command line
    std::vector<WrongCommandLine> wrong;  // command lines that give the usage text
};

void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

RunResult run_in(const ScratchDir& dir, const CommandLineCase& c, const std::vector<std::string>& args)
{
    RunOptions options;
    options.working_dir = dir.path();
    options.stdin_bytes = std::string(4000, '\x07'); // something any of them could convert
    return run_program(c.program, args, options);
}

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, WrongCommandLineGivesTheUsageTextAndTouchesNothing)
{
    const CommandLineCase& c = GetParam();
    // The usage text alone once left a user to guess what was wrong; the line on
    // standard error now says it (the usage text, its stream and the status as before).
    for (const WrongCommandLine& w : c.wrong) {
        SCOPED_TRACE(::testing::PrintToString(w.args));
        ScratchDir dir;
        const RunResult r = run_in(dir, c, w.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.banner + c.usage);
        EXPECT_EQ(r.err, w.err);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

TEST_P(CommandLine, VersionAlone)
{
    const CommandLineCase& c = GetParam();
    ScratchDir dir;
    const RunResult r = run_in(dir, c, {"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.version);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())); // no log named --version
}

// -h is --help: the help on standard output after the banner, status 0, no file made
// (a log named "-h00.log" or "-h" was what -h gave once).
TEST_P(CommandLine, ShortAndLongHelpAreTheSame)
{
    const CommandLineCase& c = GetParam();
    ScratchDir dir;
    const RunResult long_help = run_in(dir, c, {"--help"});
    const RunResult short_help = run_in(dir, c, {"-h"});
    EXPECT_EQ(long_help.status, 0);
    EXPECT_EQ(long_help.err, "");
    EXPECT_EQ(short_help.status, 0);
    EXPECT_EQ(short_help.out, long_help.out);
    EXPECT_EQ(long_help.out.substr(0, c.banner.size()), c.banner);
    EXPECT_GT(long_help.out.size(), c.banner.size());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(
    AllFive, CommandLine,
    ::testing::Values(
        CommandLineCase{
            "veldran", VELDRAN_PATH, "VELDRAN 1.01\n", "",
            "\nVELDRAN 1.01  Text screen to compact ANSI converter, by the BBS log suite developers.\n"
            "Free to use, copy and share; every screen is redrawn as it is converted.\n"
            "\nVELDRAN [-V] [-T] [-B] infile.ext outpath\n\n"
            "   infile.ext    is the input path, filename and extension(e.g. 'INPUT.BIN')\n"
            "   outpath       is the output path and filename(e.g. 'OUTPUT')\n"
            "   -V            is optional, requesting vertical rather than horizontal scan.\n"
            "   -B            input is in binary screen format with 4000 bytes per screen.\n"
            "                 When this is specified, file extensions are numbered in\n"
            "                 ascending order (e.g. 'OUTPUT.001', 'OUTPUT.002') where each\n"
            "                 file represents one 4000-byte image from the input file.\n"
            "   -T            When this is specified, the input file is taken to be\n"
            "                 already in ANSI format, and is re-scanned into a single file.\n\n"
            " Notes:          Either -B or -T must be specified, but not both.\n"
            "                 ANSI.SYS or an equivalent must be loaded.\n"
            "                 (under Desqview use DVANSI.COM or an equivalent)\n",
            {{{}, "No name given; two are needed\nNeither -B nor -T given; one of them is needed\n"},
             {{"-B", "in"}, "1 name given (in); two are needed\n"}}}, // more in veldran's own table
        CommandLineCase{
            "morbit", MORBIT_PATH, "MORBIT 1.01\n",
            morbit_banner, morbit_usage,
            {{{}, "No name given; one is needed\n"},
             {{"A", "B"}, "2 names given (A, B); one is needed\n"},
             {{"--utf8", "--all-conferences"}, "No name given; one is needed\n"},
             {{"A", "--utf8", "B"}, "2 names given (A, B); one is needed\n"},
             {{"-utf8", "R"}, "2 names given (-utf8, R); one is needed\n"}, // one dash: a name
             // A shell's wildcard: the first three are named.
             {{"A.QWK", "B.QWK", "C.QWK", "D.QWK"}, "4 names given (A.QWK, B.QWK, C.QWK, ...); one is needed\n"}}},
        CommandLineCase{
            "taskorn", TASKORN_PATH, "TASKORN 1.01\n",
            taskorn_banner, taskorn_usage,
            {{{}, "No name given; one is needed\n"},
             {{"A", "B"}, "2 names given (A, B); one is needed\n"},
             {{"--all-conferences", "A", "B", "C"}, "3 names given (A, B, C); one is needed\n"}}},
        CommandLineCase{
            "provisk", PROVISK_PATH, "PROVISK 1.01\n",
            provisk_banner, provisk_usage,
            {{{}, "No name given; one is needed\n"},
             {{"a.log", "b.log"}, "2 names given (a.log, b.log); one is needed\n"},
             {{"--utf8"}, "No name given; one is needed\n"},
             {{"a.log", "--utf8", "b.log"}, "2 names given (a.log, b.log); one is needed\n"},
             {{"--help", "a.log"}, "2 names given (--help, a.log); one is needed\n"}}},
        CommandLineCase{
            "glimner", GLIMNER_PATH, "GLIMNER 1.01\n", "",
            "\nGLIMNER filespec\n\n"
            "   filespec      is the name of the file from which characters following the\n"
            "                 last newline(line feed) character are to be removed.\n",
            {{{}, "No name given; one is needed\n"},
             {{"a", "b"}, "2 names given (a, b); one is needed\n"},
             {{"a", "b", "c"}, "3 names given (a, b, c); one is needed\n"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The log converters' names: a word that begins with "--" and is no option was once
// taken for the name ("--utf-8" made --utf-800.log); it is a mistyped option now, a
// wrong command line. The word "--" ends the options, so that such a name can still
// be given; a word with one dash is a name as it always was.
struct LogConverterCase {
    const char* name;
    const char* program;
    std::string banner;
    std::string usage;
    std::string input;      // gives one log
    std::string log_suffix; // what the program puts after the name of its log
};

void PrintTo(const LogConverterCase& c, std::ostream* os) { *os << c.name; }

class LogConverterWords : public ::testing::TestWithParam<LogConverterCase> {};

std::string help_beside_another_word(const LogConverterCase& c)
{
    // PROVISK takes -h, --help and --version where its name would stand.
    return std::string(c.name) == "provisk" ? "" : "'--help' is an option only when it stands alone\n";
}

TEST_P(LogConverterWords, MistypedOptionIsAWrongCommandLine)
{
    const LogConverterCase& c = GetParam();
    const auto unknown = [](const std::string& word) {
        return "Unknown option '" + word + "' (a name that begins with -- goes after the word --)\n";
    };
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--utf-8"}, unknown("--utf-8")},
        {{"--bogus", "R"}, unknown("--bogus")},
        {{"R", "--utf8", "--all"}, unknown("--all")},
        {{"---", "R"}, unknown("---")},
        {{"--x", "--y", "R"}, unknown("--x")}, // the first one is named
        // No mistyped word: the count of names is told (it once said nothing).
        {{"--", "A", "B"}, "2 names given (A, B); one is needed\n"},
        {{"--"}, "No name given; one is needed\n"},
        {{"--", "--x", "B"}, "2 names given (--x, B); one is needed\n"},
    };
    for (const auto& w : cases) {
        SCOPED_TRACE(::testing::PrintToString(w.args));
        ScratchDir dir;
        RunOptions options;
        options.working_dir = dir.path();
        options.stdin_bytes = c.input;
        const RunResult r = run_program(c.program, w.args, options);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.banner + c.usage);
        EXPECT_EQ(r.err, w.err);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
    if (const std::string err = help_beside_another_word(c); !err.empty()) {
        ScratchDir dir;
        RunOptions options;
        options.working_dir = dir.path();
        const RunResult r = run_program(c.program, {"--utf8", "--help"}, options);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.banner + c.usage);
        EXPECT_EQ(r.err, err);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

TEST_P(LogConverterWords, NameAfterTheEndOfTheOptions)
{
    const LogConverterCase& c = GetParam();
    const struct {
        std::vector<std::string> args;
        std::string name; // the name the log is made from
    } cases[] = {
        {{"--", "--odd"}, "--odd"},
        {{"--utf8", "--", "--odd"}, "--odd"},
        {{"--", "--utf8"}, "--utf8"}, // an option's word, taken as the name
        {{"--", "-h"}, "-h"},
        {{"--", "--help"}, "--help"},
        {{"./--odd"}, "--odd"},
        {{"-x.log"}, "-x.log"},
        {{"-"}, "-"},
    };
    for (const auto& w : cases) {
        SCOPED_TRACE(::testing::PrintToString(w.args));
        ScratchDir dir;
        RunOptions options;
        options.working_dir = dir.path();
        options.stdin_bytes = c.input;
        const RunResult r = run_program(c.program, w.args, options);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.banner);
        EXPECT_EQ(r.err, "");
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            files.push_back(e.path().filename().string());
        EXPECT_EQ(files, std::vector<std::string>{w.name + c.log_suffix});
    }
}

// A header of one record for conference 0 after the packet's first record.
std::string one_message_packet()
{
    std::string header(128, ' ');
    header[116] = '1';
    header[122] = '\xE1';
    header[123] = '\0';
    return std::string(128, ' ') + header;
}

INSTANTIATE_TEST_SUITE_P(
    ThreeConverters, LogConverterWords,
    ::testing::Values(
        LogConverterCase{"morbit", MORBIT_PATH, morbit_banner, morbit_usage, one_message_packet(), "00.log"},
        LogConverterCase{"taskorn", TASKORN_PATH, taskorn_banner, taskorn_usage,
                         "Scanning (1)\nDate: 1\n<<<>>>\n", "01.log"},
        LogConverterCase{"provisk", PROVISK_PATH, provisk_banner, provisk_usage, "Msg #: 1\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
