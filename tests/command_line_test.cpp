// What every program says about its own command line: the version line, the help, and
// the original usage text for a wrong command line, which opens, creates and reads
// nothing.
#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace testing_support;

struct CommandLineCase {
    const char* name;
    const char* program;
    std::string version;                         // what --version prints
    std::string banner;                          // printed first at every start ("" = none)
    std::string usage;                           // after the banner, for a wrong command line
    std::vector<std::vector<std::string>> wrong; // command lines that give the usage text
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
    for (const auto& args : c.wrong) {
        ScratchDir dir;
        const RunResult r = run_in(dir, c, args);
        EXPECT_EQ(r.status, 1) << args.size() << " arguments";
        EXPECT_EQ(r.out, c.banner + c.usage) << args.size() << " arguments";
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << args.size() << " arguments";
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
            {{}, {"-B", "in"}}},
        CommandLineCase{
            "morbit", MORBIT_PATH, "MORBIT 1.01\n",
            "\nMORBIT 1.01  QWK packet to conference log converter, by the BBS log suite developers.\n"
            "Free to use, copy and share; it appends and never truncates.\n",
            "\nPKUNZIP -c filespec1 MESSAGES.DAT| MORBIT filespec2\n\n"
            "   archive       is the name of the compressed log file\n"
            "   filespec1     is a file specification for the archive(e.g. 'REMOTE.QWK')\n"
            "   filespec2     is a file specification for the log file(e.g. 'REMOTE')\n"
            "                 to which '00.LOG' and '01.LOG' and such are appended to\n"
            "                 form the final log filespecs.\n",
            {{}, {"A", "B"}, {"--utf8", "--all-conferences"}, {"A", "--utf8", "B"}}},
        CommandLineCase{
            "taskorn", TASKORN_PATH, "TASKORN 1.01\n",
            "\nTASKORN 1.01  (c) 2026 the BBS log suite developers\n"
            "Message captures appended to conference logs; free software.\n",
            "\nPKUNZIP -c filespec1 *.CAP | TASKORN filespec2\n\n"
            "   archive       is the name of the compressed log file\n"
            "   filespec1     is a file specification for the archive(e.g. 'REMOTE.ZIP')\n"
            "   filespec2     is a file specification for the log file(e.g. 'REMOTE')\n"
            "                 to which '00.LOG' and '01.LOG' and such are appended to\n"
            "                 form the final log filespecs.\n",
            {{}, {"A", "B"}}},
        CommandLineCase{
            "provisk", PROVISK_PATH, "PROVISK 1.01\n",
            "\nPROVISK 1.01  (c) 2026 the BBS log suite developers\n"
            "Message text dumps appended to one log; free software.\n",
            "\nPKUNZIP -c filespec1 *.TXT | PROVISK filespec2\n\n"
            "   archive       is the name of the compressed log file\n"
            "   filespec1     is a file specification for the archive(e.g. 'REMOTE.ZIP')\n"
            "   filespec2     is a file specification for the log file(e.g. 'REMOTE.LOG')\n",
            {{}, {"a.log", "b.log"}, {"--utf8"}, {"a.log", "--utf8", "b.log"}}},
        CommandLineCase{
            "glimner", GLIMNER_PATH, "GLIMNER 1.01\n", "",
            "\nGLIMNER filespec\n\n"
            "   filespec      is the name of the file from which characters following the\n"
            "                 last newline(line feed) character are to be removed.\n",
            {{}, {"a", "b"}, {"a", "b", "c"}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
