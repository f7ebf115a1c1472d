// provisk run for real: dump text on standard input, the log in a scratch folder.
#include "dos_runtime/archive_signatures.h"
#include "dos_runtime/testing/archive_member.h"
#include "dump_log/testing/provisk_banner.h"
#include "test_support/corpus_files.h"
#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace {

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::dos_text;
using testing_support::ScratchDir;
using testing_support::write_file;

const std::string& banner = dump_log_testing::provisk_banner;

const std::string separator = "[---]\r\n\r\n";

RunResult provisk(const std::vector<std::string>& args, const std::string& input,
                  const std::string& dir = "")
{
    RunOptions options;
    options.stdin_bytes = input;
    options.working_dir = dir;
    return run_program(PROVISK_PATH, args, options);
}

struct DumpCase {
    const char* name;
    std::string input;
    std::string log; // what the run appends, with plain line feeds; "" = nothing at all
    std::string err = ""; // on standard error
};

void PrintTo(const DumpCase& c, std::ostream* os) { *os << c.name; }

const std::string x250(250, 'x');
const std::string q255(255, 'q');

const DumpCase dump_cases[] = {
    // Seeking: only an exact "Msg #:" at the start of a line starts copying.
    {"empty_input", "", ""},
    {"no_header", "Area: FIDO\nSome text\n", ""},
    {"header_other_case", "msg #: 1\nMSG #: 2\ntext\n", ""},
    {"header_without_colon", "Msg # 1\nMsg #1:\n", ""},
    {"header_indented", " Msg #: 1\n", ""},
    {"header_alone_at_end", "Msg #:", "Msg #:\n[---]\n\n"},
    {"text_before_header_discarded", "junk\n\n  \nMsg #: 12 of 40\nHello\n",
     "Msg #: 12 of 40\nHello\n[---]\n\n"},
    {"later_headers_are_ordinary_lines", "Msg #: 1\na\nMsg #: 2\nb\n",
     "Msg #: 1\na\nMsg #: 2\nb\n[---]\n\n"},
    // SEEN-BY lines: dropped only with the space, at the very start, before trimming.
    {"seen_by_dropped", "Msg #: 1\nSEEN-BY: 1/2 3/4\ntext\n", "Msg #: 1\ntext\n[---]\n\n"},
    {"seen_by_without_space_copied", "Msg #: 1\nSEEN-BY:1/2\nSEEN-BY:\n",
     "Msg #: 1\nSEEN-BY:1/2\nSEEN-BY:\n[---]\n\n"},
    {"seen_by_indented_copied", "Msg #: 1\n  SEEN-BY: 1/2\n", "Msg #: 1\n  SEEN-BY: 1/2\n[---]\n\n"},
    {"seen_by_space_then_nothing_dropped", "Msg #: 1\nSEEN-BY: \nend\n", "Msg #: 1\nend\n[---]\n\n"},
    {"seen_by_lower_case_copied", "Msg #: 1\nseen-by: 1/2\n", "Msg #: 1\nseen-by: 1/2\n[---]\n\n"},
    // Blank lines: a run becomes one; a SEEN-BY line does not break the run.
    {"the_example_dump", "Msg #: 5\ntext\n\n\nSEEN-BY: 1/1\n\nfinal\n",
     "Msg #: 5\ntext\n\nfinal\n[---]\n\n"},
    {"blanks_after_header_made_one", "Msg #: 1\n\n\n\nbody\n", "Msg #: 1\n\nbody\n[---]\n\n"},
    {"blanks_at_end_made_one", "Msg #: 1\nbody\n\n   \n\n", "Msg #: 1\nbody\n\n[---]\n\n"},
    {"spaces_only_line_is_an_empty_line", "Msg #: 1\na\n      \nb\n", "Msg #: 1\na\n\nb\n[---]\n\n"},
    // Trimming: only spaces after the last other character go.
    {"trailing_spaces_cut", "Msg #: 1   \nword  word   \n", "Msg #: 1\nword  word\n[---]\n\n"},
    {"leading_spaces_kept", "Msg #: 1\n    indented\n", "Msg #: 1\n    indented\n[---]\n\n"},
    {"trailing_tab_kept", "Msg #: 1\ntab\t\n\t\n\t \n", "Msg #: 1\ntab\t\n\t\n\t\n[---]\n\n"},
    {"form_feed_is_content", "Msg #: 1\n\f\n", "Msg #: 1\n\f\n[---]\n\n"},
    {"last_line_without_line_feed", "Msg #: 1\nlast", "Msg #: 1\nlast\n[---]\n\n"},
    // What text-mode input does to the bytes.
    {"carriage_returns_dropped", "Msg #: 1\r\nA\rB\r\n\r\r\n", "Msg #: 1\nAB\n\n[---]\n\n"},
    {"carriage_return_inside_header", "Msg \r#: 1\n", "Msg #: 1\n[---]\n\n"},
    // A mark that more text follows once ended the input (what followed was counted and
    // told); it ends one file, and the next is read on: dumps joined with cat are one
    // block, as the members of an archive are.
    {"eof_mark_ends_a_file", "Msg #: 1\nabc\x1A" "def\nmore\n", "Msg #: 1\nabc\ndef\nmore\n[---]\n\n",
     "Files joined on standard input, read one after another: 2\n"},
    {"eof_mark_before_header", "text\x1AMsg #: 1\nbody\n", "Msg #: 1\nbody\n[---]\n\n",
     "Files joined on standard input, read one after another: 2\n"},
    {"eof_mark_at_line_start", "Msg #: 1\nabc\n\x1Amore\n", "Msg #: 1\nabc\nmore\n[---]\n\n",
     "Files joined on standard input, read one after another: 2\n"},
    {"final_eof_mark_padded", std::string("Msg #: 1\nabc\n\x1A\0\x1A", 16), "Msg #: 1\nabc\n[---]\n\n"},
    {"nul_ends_content", std::string("Msg #: 1\nab\0cd\nx  \0y\n\0zz\n", 25),
     "Msg #: 1\nab\nx\n\n[---]\n\n"},
    {"nul_inside_header_prefix", std::string("Msg\0#: 1\n", 9), ""},
    // Long lines arrive in pieces of 255, each a line of its own.
    {"600_chars_in_three_pieces",
     "Msg #: 1\n" + x250 + "     " + "SEEN-BY: " + std::string(246, 'y') + std::string(90, 'z') + "\n",
     "Msg #: 1\n" + x250 + "\n" + std::string(90, 'z') + "\n[---]\n\n"},
    {"600_chars_middle_piece_spaces",
     "Msg #: 1\n" + q255 + std::string(255, ' ') + std::string(90, 'z') + "\n",
     "Msg #: 1\n" + q255 + "\n\n" + std::string(90, 'z') + "\n[---]\n\n"},
    {"exactly_255_then_line_feed_gives_a_blank_line", "Msg #: 1\n" + q255 + "\nnext\n",
     "Msg #: 1\n" + q255 + "\n\nnext\n[---]\n\n"},
    {"exactly_255_then_blank_lines", "Msg #: 1\n" + q255 + "\n\n\nnext\n",
     "Msg #: 1\n" + q255 + "\n\nnext\n[---]\n\n"},
    {"254_then_line_feed_is_one_line", "Msg #: 1\n" + std::string(254, 'w') + "\nnext\n",
     "Msg #: 1\n" + std::string(254, 'w') + "\nnext\n[---]\n\n"},
    {"header_in_second_piece_starts_copying", std::string(255, 'j') + "Msg #: 7\nbody\n",
     "Msg #: 7\nbody\n[---]\n\n"},
    {"carriage_returns_do_not_count_in_a_piece",
     "Msg #: 1\n" + std::string(200, 'a') + std::string(100, '\r') + std::string(54, 'b') + "\n",
     "Msg #: 1\n" + std::string(200, 'a') + std::string(54, 'b') + "\n[---]\n\n"},
};

class ProviskConverts : public ::testing::TestWithParam<DumpCase> {};

TEST_P(ProviskConverts, IntoANewLog)
{
    const DumpCase& c = GetParam();
    ScratchDir dir;
    RunResult r = provisk({"REMOTE.LOG"}, c.input, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner);
    EXPECT_EQ(r.err, c.err);
    ASSERT_TRUE(file_exists(dir / "REMOTE.LOG")); // created even when nothing is written
    EXPECT_EQ(read_file(dir / "REMOTE.LOG"), dos_text(c.log));
}

INSTANTIATE_TEST_SUITE_P(Table, ProviskConverts, ::testing::ValuesIn(dump_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A long input, so that lines cross the input buffer and the log crosses its buffer
// many times; only the first header is special.
TEST(Provisk, ManyMessagesThroughBothBuffers)
{
    std::string input = "preamble\n", expected;
    for (int i = 0; i < 20000; ++i) {
        input += "Msg #: " + std::to_string(i) + "\ntext   \n\n\nSEEN-BY: 1/1\n\nfinal\n";
        expected += "Msg #: " + std::to_string(i) + "\ntext\n\nfinal\n";
    }
    expected += "[---]\n\n";
    ScratchDir dir;
    RunResult r = provisk({dir / "log"}, input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir / "log"), dos_text(expected));
}

struct ExistingLogCase {
    const char* name;
    std::string before;
    std::string input;
    std::string after;
};

void PrintTo(const ExistingLogCase& c, std::ostream* os) { *os << c.name; }

class ProviskAppends : public ::testing::TestWithParam<ExistingLogCase> {};

TEST_P(ProviskAppends, ToAnExistingLog)
{
    const ExistingLogCase& c = GetParam();
    ScratchDir dir;
    write_file(dir / "REMOTE.LOG", c.before);
    RunResult r = provisk({"REMOTE.LOG"}, c.input, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(dir / "REMOTE.LOG"), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProviskAppends,
    ::testing::Values(
        ExistingLogCase{"appended_after_old_text", "old\r\n", "Msg #: 2\nnew\n",
                        "old\r\nMsg #: 2\r\nnew\r\n" + separator},
        ExistingLogCase{"eof_mark_replaced", "old\r\n\x1A", "Msg #: 2\nnew\n",
                        "old\r\nMsg #: 2\r\nnew\r\n" + separator},
        ExistingLogCase{"eof_mark_stays_when_nothing_written", "old\r\n\x1A", "no header\n",
                        "old\r\n\x1A"},
        ExistingLogCase{"old_text_without_line_end_kept", "partial", "Msg #: 2\n",
                        "partialMsg #: 2\r\n" + separator}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Provisk, TwoRunsAppendTwoBlocks)
{
    ScratchDir dir;
    write_file(dir / "REMOTE.LOG", "kept\r\n");
    const std::string dump = "Msg #: 1\nhello\n\n";
    ASSERT_EQ(provisk({"REMOTE.LOG"}, dump, dir.path()).status, 0);
    ASSERT_EQ(provisk({"REMOTE.LOG"}, dump, dir.path()).status, 0);
    const std::string block = "Msg #: 1\r\nhello\r\n\r\n" + separator;
    EXPECT_EQ(read_file(dir / "REMOTE.LOG"), "kept\r\n" + block + block);
}

// A wrong command line (its usage text is checked with the other programs') leaves an
// existing log as it is.
TEST(Provisk, WrongCommandLineLeavesAnExistingLog)
{
    ScratchDir dir;
    write_file(dir / "a.log", "a\r\n\x1A");
    for (const auto& args : std::vector<std::vector<std::string>>{{"a.log", "b.log"}, {"--utf8"}}) {
        RunResult r = provisk(args, "Msg #: 1\ntext\n", dir.path());
        EXPECT_EQ(r.status, 1) << args[0];
    }
    EXPECT_EQ(read_file(dir / "a.log"), "a\r\n\x1A");
    EXPECT_FALSE(file_exists(dir / "b.log"));
}
// --utf8, before or after the name: the same lines as the default log (the same
// heading, trimming, SEEN-BY and blank-line rules), decoded from code page 437 with LF
// line ends; control bytes kept in the text are written as their glyphs, a tab stays.
// An existing log is appended to as it is, its end-of-file mark replaced.
TEST(Provisk, Utf8Log)
{
    const std::string dump = "preamble \x82\n"
                             "Msg #: 1 of 2\r\n"
                             "From: Jos\x82 Garc\xA1" "a   \n"
                             "\n\n"
                             "SEEN-BY: 1/1\n"
                             "\xC9\xCD\xBB box\ttab  \n"
                             "\x1B[0m esc \x07 bell \x7F house\n"
                             "Msg #: 2 of 2\n"
                             "last\x1A" "the next file\n";
    const std::string text = "Msg #: 1 of 2\n"
                             "From: Jos\u00e9 Garc\u00eda\n"
                             "\n"
                             "\u2554\u2550\u2557 box\ttab\n"
                             "\u2190[0m esc \u2022 bell \u2302 house\n"
                             "Msg #: 2 of 2\n"
                             "last\n"
                             "the next file\n"
                             "[---]\n\n";
    for (const auto& args : std::vector<std::vector<std::string>>{{"--utf8", "U.LOG"}, {"U.LOG", "--utf8"}}) {
        ScratchDir dir;
        write_file(dir / "U.LOG", "old \x82\r\n\x1A");
        RunResult r = provisk(args, dump, dir.path());
        EXPECT_EQ(r.status, 0) << args[0];
        EXPECT_EQ(r.out, banner);
        EXPECT_EQ(r.err, "Files joined on standard input, read one after another: 2\n");
        EXPECT_EQ(read_file(dir / "U.LOG"), "old \x82\r\n" + text) << args[0];
    }
}

// The help after the banner: the Linux command line, each option, examples, every exit
// status and the man page, in lines that fit a terminal; also when an option comes with it.
TEST(Provisk, HelpShowsTheLinuxUse)
{
    ScratchDir dir;
    RunResult help = provisk({"--help"}, "", dir.path());
    EXPECT_EQ(help.status, 0);
    ASSERT_EQ(help.out.rfind(banner + "\nUsage: provisk [--utf8] LOGFILE < DUMPS\n", 0), 0u) << help.out;
    for (const char* part : {"\n  --utf8 ", "\n  -h, --help ", "\n  --version ", "\nExamples:\n  provisk ALL.LOG < DUMPS.ZIP ",
                             "\n  cat *.TXT | provisk ALL.LOG ", "\nExit status:\n  0 ", "\n  1 ",
                             "\n  2 ", "\n  3 ", "man provisk", "man -l dump_log/provisk.1"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 79u) << line;

    RunResult with_option = provisk({"--utf8", "-h"}, "", dir.path()); // an option is no name
    EXPECT_EQ(with_option.status, 0);
    EXPECT_EQ(with_option.out, help.out);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Whether a text, as standard input reads it (carriage returns dropped, an end-of-file
// mark ending it, lines cut after a line feed or at 255 characters), holds a line that
// begins "Msg #:".
bool holds_header_line(const std::string& text)
{
    std::string line;
    for (const char c : text) {
        if (c == '\x1A')
            break;
        if (c == '\r')
            continue;
        line += c;
        if (c == '\n' || line.size() == 255) {
            if (line.rfind("Msg #:", 0) == 0)
                return true;
            line.clear();
        }
    }
    return line.rfind("Msg #:", 0) == 0;
}

// Real bytes nobody here wrote (ANSI art, packets), given as the file itself: a log is
// written when a "Msg #:" line is in them (in any member of an archive, each read as a
// text of its own), and nothing otherwise. Behind a header line they are copied as DOS
// text lines ending the block.
TEST(Provisk, CorpusFiles)
{
    const std::filesystem::path corpus = SUITE_CORPUS_DIR;
    ScratchDir dir;
    testing_support::Unjudged unjudged;
    int files = 0;
    for (const auto& file : testing_support::corpus_files(corpus)) {
        SCOPED_TRACE(file.string());
        ++files;
        const std::string bytes = read_file(file);
        std::vector<std::string> texts{bytes};
        if (dos::find_archive_signature(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) {
            auto members = dos_testing::regular_members(bytes);
            if (!members) {
                unjudged.add(file, "an archive that the archive reader cannot read whole");
                continue;
            }
            texts = std::move(*members);
        }
        const bool header = std::any_of(texts.begin(), texts.end(), holds_header_line);
        std::filesystem::remove(dir / "plain.log");
        RunOptions from_file;
        from_file.stdin_path = file;
        RunResult plain = run_program(PROVISK_PATH, {dir / "plain.log"}, from_file);
        EXPECT_EQ(plain.status, 0);
        const std::string plain_log = read_file(dir / "plain.log");
        if (header) {
            EXPECT_EQ(plain_log.rfind("Msg #:", 0), 0u);
            EXPECT_TRUE(plain_log.ends_with(separator));
        } else {
            EXPECT_EQ(plain_log, "");
        }

        std::filesystem::remove(dir / "copied.log");
        RunResult copied = provisk({dir / "copied.log"}, "Msg #: 1\n" + bytes);
        EXPECT_EQ(copied.status, 0);
        const std::string log = read_file(dir / "copied.log");
        ASSERT_GE(log.size(), separator.size());
        EXPECT_EQ(log.substr(0, 10), "Msg #: 1\r\n");
        EXPECT_EQ(log.substr(log.size() - separator.size()), separator);
        EXPECT_EQ(log.find('\x1A'), std::string::npos);
        for (std::size_t at = log.find('\r'); at != std::string::npos; at = log.find('\r', at + 1))
            ASSERT_EQ(log[at + 1], '\n') << "at " << at;
        EXPECT_EQ(log.find(" \r\n"), std::string::npos);
        EXPECT_EQ(log.find("\r\n\r\n\r\n"), std::string::npos);
    }
    if (files == 0)
        GTEST_SKIP() << "no corpus at " << corpus;
    if (unjudged.none_judged(static_cast<std::size_t>(files)))
        GTEST_SKIP() << unjudged.text();
    unjudged.tell();
}

} // namespace
