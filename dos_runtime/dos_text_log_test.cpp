#include "dos_runtime/dos_text_log.h"
#include "dos_runtime/error_text.h"
#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

struct AppendCase {
    const char* name;
    const char* before;   // nullptr: the file does not exist
    std::string appended; // "" writes nothing
    std::string after;
    bool utf8 = false;
    std::string grown_by = ""; // appended by another program once the log is open
    bool mailbox = false;
};

void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.name; }

class DosTextLogAppend : public ::testing::TestWithParam<AppendCase> {};

TEST_P(DosTextLogAppend, AppendsDosText)
{
    const AppendCase& c = GetParam();
    ScratchDir dir;
    const std::string path = dir / "LOG00.log";
    if (c.before)
        write_file(path, c.before);
    dos::DosTextLog log;
    log.set_utf8(c.utf8);
    log.set_mailbox(c.mailbox);
    ASSERT_EQ(log.open_append(path.c_str()), 0);
    if (!c.grown_by.empty()) {
        const int other = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(other, 0);
        ASSERT_EQ(write(other, c.grown_by.data(), c.grown_by.size()), static_cast<ssize_t>(c.grown_by.size()));
        close(other);
    }
    if (!c.appended.empty()) {
        EXPECT_TRUE(log.write(c.appended.data(), c.appended.size()));
    }
    EXPECT_EQ(log.close(), 0);
    EXPECT_EQ(read_file(path), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DosTextLogAppend,
    ::testing::Values(
        AppendCase{"created_when_missing", nullptr, "a\nb\n", "a\r\nb\r\n"},
        AppendCase{"created_empty", nullptr, "", ""},
        AppendCase{"appended_never_truncated", "old\r\n", "new\n", "old\r\nnew\r\n"},
        AppendCase{"eof_mark_replaced", "old\r\n\x1A", "new\n", "old\r\nnew\r\n"},
        AppendCase{"eof_mark_stays_when_nothing_written", "old\r\n\x1A", "", "old\r\n\x1A"},
        AppendCase{"only_the_last_mark_counts", "a\x1A" "b", "c", "a\x1A" "bc"},
        AppendCase{"lone_mark_file", "\x1A", "x\n", "x\r\n"},
        AppendCase{"nul_and_cr_written_as_given", nullptr, std::string("a\0\r\n", 4),
                   std::string("a\0\r\r\n", 5)},
        AppendCase{"utf8_line_feed_alone", nullptr, "a\n\nb\n", "a\n\nb\n", true},
        AppendCase{"utf8_eof_mark_replaced", "old\r\n\x1A", "sal\xA2n\n", "old\r\nsalón\n", true},
        AppendCase{"utf8_mark_in_text_is_a_glyph", nullptr, "a\x1A", "a→", true},
        AppendCase{"utf8_glyphs_past_a_block", nullptr,
                   "0123456789abcdefghij\xA2klmnopqrstuvwxyz0123\tend\x7F\nline two is plain text, 40 bytes\n",
                   "0123456789abcdefghij" "\xC3\xB3" "klmnopqrstuvwxyz0123\tend" "\xE2\x8C\x82"
                   "\nline two is plain text, 40 bytes\n",
                   true},
        // The mark seen at open is still in its place, but another program appended
        // after it: it is no longer the file's end, so it stays, and so does their text
        // (also when that ends in a mark of its own, or the log's text goes in pieces).
        AppendCase{"grown_since_open_mark_stays", "old\r\n\x1A", "new\n", "old\r\n\x1Aother\r\nnew\r\n",
                   false, "other\r\n"},
        AppendCase{"grown_since_open_by_a_marked_text", "old\r\n\x1A", "new\n", "old\r\n\x1Aother\x1Anew\r\n",
                   false, "other\x1A"},
        AppendCase{"grown_since_open_by_one_byte", "old\r\n\x1A", "new\n", "old\r\n\x1Aonew\r\n", false, "o"},
        AppendCase{"grown_since_open_long_text", "old\r\n\x1A", std::string(dos::DosTextLog::buffer_size + 10, 'n'),
                   "old\r\n\x1Aother\r\n" + std::string(dos::DosTextLog::buffer_size + 10, 'n'), false,
                   "other\r\n"},
        // A mailbox is UTF-8 with LF line ends, and a final 0x1A in it is a byte like any other.
        AppendCase{"mailbox_text_in_utf8", nullptr, "sal\xA2n\n\n", "salón\n\n", false, "", true},
        AppendCase{"mailbox_final_0x1a_stays", "old\n\x1A", "new\n", "old\n\x1Anew\n", false, "", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Every byte through a UTF-8 log: the code page's glyphs, control bytes included,
// so that nothing a terminal acts on is left; only LF and TAB stay.
TEST(DosTextLog, Utf8GivesEveryByteItsGlyph)
{
    const char* const rows[16] = {
        " ☺☻♥♦♣♠•◘\t\n♂♀♪♫☼", "►◄↕‼¶§▬↨↑↓→←∟↔▲▼", " !\"#$%&'()*+,-./", "0123456789:;<=>?",
        "@ABCDEFGHIJKLMNO",  "PQRSTUVWXYZ[\\]^_", "`abcdefghijklmno", "pqrstuvwxyz{|}~⌂",
        "ÇüéâäàåçêëèïîìÄÅ",  "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ", "áíóúñÑªº¿⌐¬½¼¡«»", "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
        "└┴┬├─┼╞╟╚╔╩╦╠═╬╧",  "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀", "αßΓπΣσµτΦΘΩδ∞φε∩", "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0",
    };
    ScratchDir dir;
    dos::DosTextLog log;
    log.set_utf8(true);
    ASSERT_EQ(log.open_append((dir / "log").c_str()), 0);
    std::string all(256, '\0');
    for (int b = 0; b < 256; ++b)
        all[static_cast<std::size_t>(b)] = static_cast<char>(b);
    EXPECT_TRUE(log.write(all.data(), all.size()));
    EXPECT_EQ(log.close(), 0);
    std::string expected;
    for (const char* row : rows)
        expected += row;
    EXPECT_EQ(read_file(dir / "log"), expected);
}

TEST(DosTextLog, NewFileIsOrdinaryAndFollowsTheUmask)
{
    ScratchDir dir;
    mode_t old = umask(022);
    dos::DosTextLog log;
    ASSERT_EQ(log.open_append((dir / "log").c_str()), 0);
    umask(old);
    struct stat st {};
    ASSERT_EQ(stat((dir / "log").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// Line ends and three-byte glyphs that fall on the buffer's edge, in both forms.
TEST(DosTextLog, LongTextCrossesTheBufferIntact)
{
    for (bool utf8 : {false, true}) {
        SCOPED_TRACE(utf8);
        ScratchDir dir;
        std::string text, expected;
        for (int i = 0; text.size() < 5 * dos::DosTextLog::buffer_size; ++i) {
            std::string line = std::to_string(i) + std::string(i % 97, '.');
            text += line + "\xC9\n";
            expected += line + (utf8 ? "╔\n" : "\xC9\r\n");
        }
        dos::DosTextLog log;
        log.set_utf8(utf8);
        ASSERT_EQ(log.open_append((dir / "log").c_str()), 0);
        for (std::size_t i = 0; i < text.size(); i += 1000)
            ASSERT_TRUE(log.write(text.data() + i, std::min<std::size_t>(1000, text.size() - i)));
        EXPECT_EQ(log.close(), 0);
        EXPECT_EQ(read_file(dir / "log"), expected);
    }
}

// When the text reaches the file decides which line is the one after a failed write,
// so the hand-overs must come exactly where a byte-by-byte buffer of that size makes
// them: plain writes when a byte finds the buffer full, and a message's text before
// it when the message does not fit. Texts drawn with runs of line feeds and lines of
// every length, checked against that model after every call.
TEST(DosTextLog, TextReachesTheFileWhereAByteByByteBufferWouldHandItOver)
{
    // The full buffer, and smaller ones set for logs that are kept open many at a time
    // (each large enough for the longest line message drawn).
    for (const std::size_t capacity : {dos::DosTextLog::buffer_size, std::size_t{8192}, std::size_t{1024}}) {
        SCOPED_TRACE(capacity);
        ScratchDir dir;
        const std::string path = dir / "log";
        std::uint64_t state = 0x2545F4914F6CDD1Du;
        auto draw = [&state](std::uint64_t below) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            return (state >> 33) % below;
        };
        std::size_t model_fill = 0, model_file = 0;
        auto model_put = [&](std::size_t bytes) {
            for (std::size_t i = 0; i < bytes; ++i) {
                if (model_fill == capacity) {
                    model_file += model_fill;
                    model_fill = 0;
                }
                ++model_fill;
            }
        };
        dos::DosTextLog log;
        ASSERT_EQ(log.open_append(path.c_str()), 0);
        log.set_buffer_size(capacity);
        ASSERT_EQ(log.current_buffer_size(), capacity);
        std::string expected;
        for (int round = 0; round < 3000; ++round) {
            const int kind = static_cast<int>(draw(3));
            std::string text;
            const std::size_t size = draw(kind == 0 ? 3000 : 256);
            const std::uint64_t line_feeds = draw(4) == 0 ? 2 : 40; // one in two, or one in forty
            while (text.size() < size)
                text += kind == 0 && draw(line_feeds) == 0 ? '\n' : static_cast<char>('a' + draw(26));
            const std::string stored = testing_support::dos_text(text) + (kind == 0 ? "" : "\r\n");
            if (kind == 0) {
                ASSERT_TRUE(log.write(text.data(), text.size()));
                model_put(stored.size());
            } else if (kind == 1) {
                ASSERT_TRUE(log.write_line(text.data(), text.size()));
                model_put(stored.size());
            } else {
                ASSERT_TRUE(log.write_line_message(text.data(), text.size()));
                if (model_fill + stored.size() > capacity) {
                    model_file += model_fill;
                    model_fill = 0;
                }
                model_fill += stored.size();
            }
            expected += stored;
            ASSERT_TRUE(log.wait_for_writes()); // what was handed over is in the file
            struct stat st {};
            ASSERT_EQ(stat(path.c_str(), &st), 0);
            ASSERT_EQ(static_cast<std::size_t>(st.st_size), model_file) << "round " << round;
        }
        EXPECT_EQ(log.close(), 0);
        EXPECT_EQ(read_file(path), expected);
    }
}

TEST(DosTextLog, OpenFailuresGiveTheErrorNumber)
{
    ScratchDir dir;
    dos::DosTextLog log;
    EXPECT_EQ(log.open_append((dir / "missing/log").c_str()), ENOENT);
    EXPECT_EQ(log.open_append(dir.path().c_str()), EISDIR);
    EXPECT_FALSE(log.is_open());
}

TEST(DosTextLog, FullDeviceFailsAtFlushAndAtClose)
{
    // A short text stays in the buffer: the failure shows only at the close.
    {
        dos::DosTextLog log;
        ASSERT_EQ(log.open_append("/dev/full"), 0);
        EXPECT_TRUE(log.write("short\n"));
        EXPECT_EQ(log.close(), ENOSPC);
    }
    // A text longer than the buffer fails while it is written, and stays failed.
    {
        dos::DosTextLog log;
        ASSERT_EQ(log.open_append("/dev/full"), 0);
        std::string big(dos::DosTextLog::buffer_size + 1, 'x');
        EXPECT_FALSE(log.write(big.data(), big.size()));
        EXPECT_EQ(log.error_number(), ENOSPC);
        EXPECT_FALSE(log.write("more\n"));
        EXPECT_FALSE(log.flush());
        EXPECT_EQ(log.close(), ENOSPC);
    }
}

// The file-size limit stops a write to a real log part way: the file keeps what it
// held, then as much of the new text as fitted (the mark's place included).
TEST(DosTextLog, FailedWriteKeepsWhatTheFileHeld)
{
    ScratchDir dir;
    const std::string path = dir / "log";
    write_file(path, "kept\r\n\x1A");
    std::string text;
    for (int i = 0; text.size() < 3 * dos::DosTextLog::buffer_size; ++i)
        text += "line " + std::to_string(i) + "\n";
    const std::string logged = testing_support::dos_text(text);
    const rlim_t limit = 6 + 10'000;

    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* saved_handler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit lowered = saved;
    lowered.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
    dos::DosTextLog log;
    const int opened = log.open_append(path.c_str());
    const bool written = log.write(text.data(), text.size());
    const int closed = log.close();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, saved_handler);

    ASSERT_EQ(opened, 0);
    EXPECT_FALSE(written);
    EXPECT_EQ(closed, EFBIG);
    // The refused piece keeps what ends at its last message end within the limit: the
    // text was written outside any message, so none of it (under a limit a piece is
    // written only that far, so nothing reaches the file to be cut back); the file
    // is as it was before, with the mark that the first piece replaced put back.
    EXPECT_EQ(read_file(path), "kept\r\n\x1A");
}

// The test process's limit on file size, lowered for a scope (SIGXFSZ ignored meanwhile,
// as the programs ignore it).
class FileSizeLimitFor {
public:
    explicit FileSizeLimitFor(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        saved_handler_ = signal(SIGXFSZ, SIG_IGN);
        struct rlimit lowered = saved_;
        lowered.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimitFor()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, saved_handler_);
    }

private:
    struct rlimit saved_ {};
    void (*saved_handler_)(int) = nullptr;
};

void append_unlocked(const std::string& path, const std::string& text)
{
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
}

// A refused piece is cut back to the end of the last whole message within it, never
// into text this write did not put in: a writer that takes no lock and appended
// between two pieces keeps its text, and whole messages after it stay too. The
// messages the log did not take are counted among the refused logs.
TEST(DosTextLog, RefusedPieceIsCutBackToItsLastWholeMessage)
{
    const std::string message(100, 'm'); // 100 bytes, no line feed
    struct Case {
        const char* name;
        std::string other_text; // appended without a lock after the first piece
        std::size_t limit;      // beyond the 4096-byte first piece
    };
    for (const Case& c : {Case{"alone", "", 1050}, Case{"after a writer that takes no lock", "other\r\n", 1050},
                          Case{"nothing fits", "", 99}, Case{"mark of nothing", "other\x1A", 0}}) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string path = dir / "log";
        write_file(path, "");
        dos::RefusedLogs refused;
        dos::DosTextLog log;
        log.set_refusals(&refused);
        ASSERT_EQ(log.open_append(path.c_str()), 0);
        log.set_buffer_size(4096);
        std::string expected;
        // The first piece: 40 whole messages and part of one, in the file before the limit.
        while (expected.size() + message.size() <= 4096) {
            ASSERT_TRUE(log.write_line_message(message.data(), message.size() - 2));
            expected += message.substr(0, 98) + "\r\n";
        }
        ASSERT_TRUE(log.flush());
        append_unlocked(path, c.other_text);
        expected += c.other_text;
        {
            FileSizeLimitFor limit(expected.size() + c.limit);
            for (int m = 0; m < 100; ++m)
                log.write_line_message(message.data(), message.size() - 2);
            EXPECT_FALSE(log.flush());
            EXPECT_EQ(log.error_number(), EFBIG);
            EXPECT_EQ(log.close(), EFBIG);
        }
        const std::size_t fitting = c.limit / message.size();
        for (std::size_t m = 0; m < fitting; ++m)
            expected += message.substr(0, 98) + "\r\n";
        EXPECT_EQ(read_file(path), expected);
        EXPECT_EQ(refused.report("message"),
                  "" + path + ": " + std::to_string(100 - fitting) + " messages not written after the refused write\n");
    }
}

// A refused file takes nothing more in the run: opened again (by another log, under
// another name), it opens, takes every text without a word, and counts its messages.
TEST(DosTextLog, RefusedFileTakesNothingWhenOpenedAgain)
{
    ScratchDir dir;
    const std::string path = dir / "log";
    write_file(path, "kept\r\n");
    ASSERT_EQ(link(path.c_str(), (dir / "other name").c_str()), 0);
    dos::RefusedLogs refused;
    {
        FileSizeLimitFor limit(11); // room for "one" only
        dos::DosTextLog log;
        log.set_refusals(&refused);
        ASSERT_EQ(log.open_append(path.c_str()), 0);
        log.write_line_message("one", 3);
        log.write_line_message("two", 3);
        EXPECT_EQ(log.close(), EFBIG);
    }
    EXPECT_EQ(read_file(path), "kept\r\none\r\n");
    dos::DosTextLog again;
    again.set_refusals(&refused);
    ASSERT_EQ(again.open_append((dir / "other name").c_str()), 0);
    EXPECT_TRUE(again.write_line_message("three", 5));
    again.begin_message();
    EXPECT_TRUE(again.write(std::string(3 * dos::DosTextLog::buffer_size, 'x').c_str()));
    EXPECT_TRUE(again.end_message());
    EXPECT_EQ(again.close(), 0);
    EXPECT_EQ(read_file(path), "kept\r\none\r\n");
    EXPECT_EQ(refused.report("message"), path + ": 3 messages not written after the refused write\n");
    // Another file is not kept from anything.
    dos::DosTextLog fresh;
    fresh.set_refusals(&refused);
    ASSERT_EQ(fresh.open_append((dir / "fresh").c_str()), 0);
    EXPECT_TRUE(fresh.write_line_message("four", 4));
    EXPECT_EQ(fresh.close(), 0);
    EXPECT_EQ(read_file(dir / "fresh"), "four\r\n");
}

// Mode 0200: the log is appended to, but its last byte cannot be read, so a mark
// there cannot be seen and stays. Written by a child that is the unprivileged user
// when the test is root, for whom every file may be read.
TEST(DosTextLog, AppendsWithoutReadPermission)
{
    ScratchDir dir;
    const std::string path = dir / "log";
    write_file(path, "old\r\n\x1A");
    ASSERT_EQ(chmod(path.c_str(), 0200), 0);
    if (!dir.hand_to_unprivileged_user())
        GTEST_SKIP() << "running as root, and the unprivileged user cannot be taken on here: file permissions would not apply";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (geteuid() == 0 && !testing_support::drop_privileges())
            _exit(2);
        dos::DosTextLog log;
        if (log.open_append(path.c_str()) != 0 || !log.write("new\n") || log.close() != 0)
            _exit(1);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(read_file(path), "old\r\n\x1Anew\r\n");
}

TEST(DosTextLog, WriteOnUnopenedLogFails)
{
    dos::DosTextLog log;
    EXPECT_FALSE(log.write("x"));
    EXPECT_EQ(log.error_number(), EBADF);
}

// Two logs open on one file stand for two runs. Both saw the mark at open; it is
// the first text handed over that takes its place, and the other run's text is
// never cut, even when that text itself ends in 0x1A.
TEST(DosTextLog, MarkSeenByTwoRunsIsReplacedOnce)
{
    struct Case {
        const char* first;
        const char* second;
        std::string after;
    };
    for (const Case& c : {Case{"one\n", "two\n", "old\r\none\r\ntwo\r\n"},
                          Case{"one\x1A", "two\n", "old\r\none\x1Atwo\r\n"},
                          Case{"", "two\n", "old\r\ntwo\r\n"}}) {
        SCOPED_TRACE(c.first);
        ScratchDir dir;
        const std::string path = dir / "log";
        write_file(path, "old\r\n\x1A");
        dos::DosTextLog first, second;
        ASSERT_EQ(first.open_append(path.c_str()), 0);
        ASSERT_EQ(second.open_append(path.c_str()), 0);
        first.write(c.first);
        EXPECT_EQ(first.close(), 0);
        second.write(c.second);
        EXPECT_EQ(second.close(), 0);
        EXPECT_EQ(read_file(path), c.after);
    }
}

// A message is handed to the file whole: when the next one does not fit beside
// it, the finished one goes alone and the new one waits for its end.
TEST(DosTextLog, FileSeesOnlyWholeMessages)
{
    ScratchDir dir;
    const std::string path = dir / "log";
    // Each more than half the buffer: two do not fit in it together.
    const std::size_t size = dos::DosTextLog::buffer_size / 2 + 1000;
    const std::string first(size, 'a'), second(size, 'b');
    dos::DosTextLog log;
    ASSERT_EQ(log.open_append(path.c_str()), 0);
    log.write("heading\n");
    log.begin_message();
    log.write(first.data(), first.size());
    EXPECT_TRUE(log.end_message());
    EXPECT_EQ(read_file(path), "");
    log.begin_message();
    log.write(second.data(), second.size());
    EXPECT_TRUE(log.wait_for_writes());
    EXPECT_EQ(read_file(path), "heading\r\n" + first);
    EXPECT_TRUE(log.end_message());
    EXPECT_EQ(log.close(), 0);
    EXPECT_EQ(read_file(path), "heading\r\n" + first + second);
}

// A message longer than the buffer goes in several writes, holding the file's lock
// from the first of them to its end, so that no other run writes between them.
TEST(DosTextLog, OutgrownMessageHoldsTheLockToItsEnd)
{
    ScratchDir dir;
    const std::string path = dir / "log";
    const std::string text(3 * dos::DosTextLog::buffer_size, 'x');
    dos::DosTextLog log;
    ASSERT_EQ(log.open_append(path.c_str()), 0);
    const int other = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    log.begin_message();
    log.write(text.data(), text.size() / 2);
    EXPECT_EQ(flock(other, LOCK_SH | LOCK_NB), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    log.write(text.data() + text.size() / 2, text.size() - text.size() / 2);
    EXPECT_TRUE(log.end_message());
    EXPECT_EQ(read_file(path), text);
    EXPECT_EQ(flock(other, LOCK_SH | LOCK_NB), 0);
    close(other);
    EXPECT_EQ(log.close(), 0);
}

// Standard input replaced by a file for one test, and put back after it.
class StandardInputFrom {
public:
    explicit StandardInputFrom(const std::string& path)
        : saved_(dup(STDIN_FILENO))
    {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        dup2(fd, STDIN_FILENO);
        close(fd);
    }
    ~StandardInputFrom()
    {
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }

private:
    int saved_;
};

// A message given up leaves the file as the whole messages before it left it: one in
// the buffer is dropped, one that outgrew the buffer (its first pieces in the file
// under the lock) is cut back to where it began, but not when the file has grown by
// bytes this log did not write (a writer that takes no lock): those stay, and so
// does the message's part.
TEST(DosTextLog, AbandonedMessageLeavesOnlyWholeMessages)
{
    struct Case {
        const char* name;
        std::size_t abandoned_size;
        bool other_writer;
        bool whole_one_first; // else the given-up message is the first text of the run
    };
    for (const Case c : {Case{"in the buffer", 1000, false, true}, Case{"outgrown", 3 * dos::DosTextLog::buffer_size, false, true},
                         Case{"outgrown, file grown by another", 3 * dos::DosTextLog::buffer_size, true, true},
                         Case{"outgrown, the run's first text", 3 * dos::DosTextLog::buffer_size, false, false}}) {
        ScratchDir dir;
        const std::string path = dir / "log";
        write_file(path, "earlier\r\n\x1A");
        dos::DosTextLog log;
        ASSERT_EQ(log.open_append(path.c_str()), 0);
        if (c.whole_one_first) {
            log.begin_message();
            ASSERT_TRUE(log.write("whole one\n"));
            ASSERT_TRUE(log.end_message());
        }
        log.begin_message();
        const std::string cut(c.abandoned_size, 'x');
        ASSERT_TRUE(log.write(cut.data(), cut.size())) << c.name;
        std::string grown;
        if (c.other_writer) {
            const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(write(fd, "!", 1), 1);
            close(fd);
            grown = read_file(path);
        }
        log.abandon_message();
        // A log whose only text so far was given up is as it was, with its final mark
        // (which the next text replaces).
        if (!c.whole_one_first) {
            EXPECT_EQ(read_file(path), "earlier\r\n\x1A");
        }
        log.begin_message();
        ASSERT_TRUE(log.write("whole two\n"));
        ASSERT_TRUE(log.end_message());
        EXPECT_EQ(log.close(), 0) << c.name;
        if (c.other_writer)
            EXPECT_EQ(read_file(path), grown + "whole two\r\n") << c.name;
        else
            EXPECT_EQ(read_file(path), std::string("earlier\r\n") + (c.whole_one_first ? "whole one\r\n" : "") +
                                           "whole two\r\n")
                << c.name;
    }
}

// What is written as it is stays so in either mode; a given-up message, however
// long, leaves a mailbox as it was, its final byte too.
TEST(DosTextLog, MailboxTakesBytesAsTheyAreAndGivesUpWholeMessages)
{
    for (bool mailbox : {false, true}) {
        ScratchDir dir;
        const std::string path = dir / "box";
        const std::string before = mailbox ? "From a\n\n\x1A" : "old\r\n";
        write_file(path, before);
        dos::DosTextLog log;
        log.set_mailbox(mailbox);
        ASSERT_EQ(log.open_append(path.c_str()), 0);
        log.begin_message();
        const std::string long_text(3 * dos::DosTextLog::buffer_size, 'x');
        ASSERT_TRUE(log.write_as_is(long_text.data(), long_text.size()));
        log.abandon_message();
        EXPECT_EQ(read_file(path), before) << mailbox;
        log.begin_message();
        ASSERT_TRUE(log.write_as_is("Subject: Jos\xC3\xA9\n", 15));
        ASSERT_TRUE(log.write("\x82\n", 2));
        ASSERT_TRUE(log.end_message());
        EXPECT_EQ(log.close(), 0);
        EXPECT_EQ(read_file(path), before + "Subject: José\n" + (mailbox ? "é\n" : "\x82\r\n")) << mailbox;
    }
}

// A log's buffers lie outside it, allocated at the size set; a new size takes what is
// buffered along.
TEST(DosTextLog, BuffersAreAllocatedAtTheSizeInUse)
{
    ScratchDir dir;
    const std::string path = dir / "log";
    dos::DosTextLog log;
    log.set_buffer_size(6000);
    ASSERT_EQ(log.open_append(path.c_str()), 0);
    EXPECT_EQ(log.current_buffer_size(), 6000u);
    EXPECT_LT(sizeof log, 1024u); // the buffers are not inside the log
    const std::string text(20000, 'y');
    ASSERT_TRUE(log.write(text.data(), text.size()));
    log.set_buffer_size(dos::DosTextLog::buffer_size); // allocated again, the text moved along
    ASSERT_TRUE(log.write("\n"));
    EXPECT_EQ(log.close(), 0);
    EXPECT_EQ(read_file(path), text + "\r\n");
}

// The file being read on standard input is never a log: by its own name, through a
// link or a symbolic link it is left as it is, and the open says why.
TEST(DosTextLog, InputFileIsNotOpened)
{
    ScratchDir dir;
    const std::string input = dir / "ALL.TXT";
    write_file(input, "Msg #: 1\r\n\x1A");
    ASSERT_EQ(link(input.c_str(), (dir / "LINKED.TXT").c_str()), 0);
    ASSERT_EQ(symlink(input.c_str(), (dir / "POINTED.TXT").c_str()), 0);
    StandardInputFrom redirected(input);
    for (const char* name : {"ALL.TXT", "LINKED.TXT", "POINTED.TXT"}) {
        SCOPED_TRACE(name);
        dos::DosTextLog log;
        EXPECT_EQ(log.open_append((dir / name).c_str()), dos::error_log_is_input);
        EXPECT_FALSE(log.is_open());
        EXPECT_EQ(read_file(input), "Msg #: 1\r\n\x1A");
    }
    dos::DosTextLog other;
    EXPECT_EQ(other.open_append((dir / "OTHER.LOG").c_str()), 0);
    EXPECT_EQ(dos::system_error_text(dos::error_log_is_input),
              "It is the file being read on standard input\n");
}

} // namespace
