// MORBIT --mbox on packets built here: every mailbox is read back by a real mail
// parser (Python's mailbox and email with the default policy), which must find no
// defect in any message.
#include "dos_runtime/testing/archive_builder.h"
#include "packet_log/testing/packet_builder.h"
#include "test_support/corpus_files.h"
#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <unistd.h>

namespace {

using namespace packet_test;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::write_file;

// Walks PATH as a shell does and gives the first executable python3, or an empty string when no
// folder has one. The fixture skips its tests on that empty string, and read_back runs the path
// without checking it again.
std::string python3_path()
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // An empty entry in PATH means the current folder, so "::" yields "./python3" and not
        // "/python3".
        const std::string candidate = (dir.empty() ? "." : dir) + "/python3";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// A message as the mail parser gives it back.
struct ReadMessage {
    // The bare file name, without the scratch folder, so tests can compare it with "R02.mbox".
    std::string file;
    std::string from_line;
    // Keyed by the name as the reader prints it. A field that comes twice keeps its last value.
    std::map<std::string, std::string> headers; // decoded
    std::map<std::string, std::string> addresses;
    std::vector<std::string> defects;
    std::vector<std::string> body;

    std::string header(const std::string& name) const
    {
        // "(none)" stands for a missing field, so the expectation tables can ask for absence with
        // a plain comparison. A field that is present but empty gives "", which is a different
        // result.
        const auto at = headers.find(name);
        return at == headers.end() ? "(none)" : at->second;
    }
    std::string body_text() const
    {
        // Each line gets its line feed back, the last one too: one line "text" gives "text\n", and
        // a message without body lines gives "".
        std::string text;
        for (const std::string& line : body)
            text += line + "\n";
        return text;
    }
};

// The files of the folder, or (`mailboxes_only`) its mailboxes: regular files named
// *.mbox, not a link to a device that stands for one.
std::vector<std::string> files_in(const ScratchDir& dir, bool mailboxes_only = false)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        // is_regular_file() follows links, so the link has to be ruled out by itself. Reading a
        // link to /dev/full as a mailbox would never come to an end, since that device gives zero
        // bytes forever.
        const bool mailbox = e.path().extension() == ".mbox" && !e.is_symlink() && e.is_regular_file();
        if (mailbox || !mailboxes_only)
            names.push_back(e.path().filename().string());
    }
    // A directory is listed in no fixed order. Sorting puts R01.mbox before R02.mbox, and the
    // tests that index the result of read_back depend on it.
    std::sort(names.begin(), names.end());
    return names;
}

// The raw head of every message: ASCII only, no line over 78 characters.
void expect_sound_heads(const std::string& mailbox, const std::string& name)
{
    // True from a "From " line up to the next empty line. Body lines are passed over, as they may
    // hold UTF-8 and be of any length; a body line cannot open a head by mistake because the
    // mailbox quotes "From " there with ">".
    bool in_head = false;
    std::istringstream lines(mailbox);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("From ", 0) == 0 && !in_head) {
            in_head = true;
            continue;
        }
        if (!in_head)
            continue;
        // The first empty line ends the head; the next "From " line at the start of a line opens
        // another.
        if (line.empty()) {
            in_head = false;
            continue;
        }
        // The line feed is already gone, so 78 counts the characters alone.
        EXPECT_LE(line.size(), 78u) << name << ": " << line;
        // A carriage return or a tab fails here too, being below 0x20. A byte of 0x80 or more
        // fails whether char is signed (it is negative) or unsigned (it is above 0x7F).
        EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
            << name << ": " << line;
    }
}

// Every mailbox of the folder, read back; no message may have a defect.
std::vector<ReadMessage> read_back(const ScratchDir& dir)
{
    // The reader script is the first argument of python3 and the mailboxes follow in sorted order.
    // Its output is one record a line, a keyword and its value: "message" opens a new entry, the
    // lines after it fill that entry, and "messages" gives the total.
    std::vector<std::string> args{PACKET_MAIL_READER};
    for (const std::string& name : files_in(dir, true)) {
        args.push_back(dir / name);
        expect_sound_heads(read_file(dir / name), name);
    }
    const RunResult r = run_program(python3_path(), args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<ReadMessage> messages;
    std::istringstream lines(r.out);
    std::size_t counted = 0;
    for (std::string line; std::getline(lines, line);) {
        // Split at the first space, so the value keeps its own spaces. A line without a space is a
        // keyword with an empty value, which is how an empty body line may come.
        const std::size_t space = line.find(' ');
        const std::string kind = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (kind == "message") {
            messages.emplace_back();
            // The path ends at the last space of the value, not the first, so a scratch folder
            // with a space in its name does no harm.
            messages.back().file = std::filesystem::path(rest.substr(0, rest.rfind(' '))).filename();
        } else if (kind == "messages") {
            counted = std::stoul(rest);
        } else if (!messages.empty()) {
            ReadMessage& m = messages.back();
            // A header is cut at its first colon, and the 2 steps over the colon and the space:
            // "To: ALL" gives "To" and "ALL". The space must be there even when the value is
            // empty, or substr would throw. An address is cut at its first space.
            if (kind == "from_line")
                m.from_line = rest;
            else if (kind == "header")
                m.headers[rest.substr(0, rest.find(':'))] = rest.substr(rest.find(':') + 2);
            else if (kind == "address")
                m.addresses[rest.substr(0, rest.find(' '))] = rest.substr(rest.find(' ') + 1);
            else if (kind == "defect")
                m.defects.push_back(rest);
            else if (kind == "body")
                m.body.push_back(rest);
        }
    }
    // Finds a reader that stopped midway: without its closing total, `counted` stays 0 while
    // messages were already gathered.
    EXPECT_EQ(counted, messages.size());
    // The streamed text is evaluated only when the check fails, so front() is not reached with an
    // empty list.
    for (const ReadMessage& m : messages)
        EXPECT_TRUE(m.defects.empty()) << m.file << " " << m.header("Message-ID") << ": " << m.defects.front();
    return messages;
}

// Runs the program in the scratch folder with the packet on standard input, so its mailboxes land
// in `dir`. `args` holds the words besides --mbox; the default is the prefix alone, which gives
// names such as R07.mbox.
RunResult morbit_mbox(const ScratchDir& dir, const std::string& input, std::vector<std::string> args = {"R"})
{
    RunOptions options;
    options.stdin_bytes = input;
    options.working_dir = dir.path();
    args.insert(args.begin(), "--mbox");
    return run_program(MORBIT_PATH, args, options);
}

// A skip in SetUp keeps the test body from running, so without python3 these tests count as
// skipped and not as failed.
class Mailbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (python3_path().empty())
            GTEST_SKIP() << "no python3: the mailboxes cannot be read back by a mail parser";
    }
};

// Sets the conference, the number and the text; the other fields keep the defaults of TestMessage.
// Expectations in this file lean on those defaults: from SYSOP, to ALL, subject Test, dated 12 May
// 1991 21:03.
TestMessage message(std::uint8_t conference, const std::string& number, const std::vector<std::string>& lines)
{
    TestMessage m;
    m.conference = conference;
    m.number = number;
    m.text = qwk_lines(lines);
    return m;
}

// The fields a header record gives, one message per case, each read back.
TEST_F(Mailbox, FieldsFromTheHeaderRecord)
{
    struct Case {
        const char* what;
        TestMessage m;
        std::map<std::string, std::string> headers; // "(none)": the field is missing
        std::map<std::string, std::string> addresses;
    };
    // Starts from one complete message and applies a single change, so each case differs from
    // "plain" in just the fields it names.
    auto with = [](auto change) {
        TestMessage m = message(7, "417", {"text"});
        m.from = "JOHN DOE";
        m.to = "ALL";
        m.subject = "Hello";
        change(m);
        return m;
    };
    const Case cases[] = {
        {"plain", with([](TestMessage&) {}),
         {{"From", "JOHN DOE <john.doe@r.invalid>"},
          {"To", "ALL <all@r.invalid>"},
          {"Subject", "Hello"},
          {"Date", "Sun, 12 May 1991 21:03:00 -0000"},
          {"Message-ID", "<7.417@r.invalid>"},
          {"In-Reply-To", "(none)"},
          {"MIME-Version", "1.0"},
          {"Content-Type", "text/plain; charset=\"UTF-8\""},
          {"Content-Transfer-Encoding", "8bit"},
          {"X-QWK-Conference", "7"},
          {"X-QWK-Number", "417"},
          {"X-QWK-Date", "(none)"}},
         {{"From", "john.doe@r.invalid"}, {"To", "all@r.invalid"}}},
        {"code page 437 text", with([](TestMessage& m) {
             // The literal is split because a hex escape takes every hex digit that follows:
             // "\xA1A" would be one escape and not í and A. In the address, É with the space after
             // it makes one dot, and í makes another.
             m.from = "JOS\x90 MAR\xA1" "A";
             m.subject = "A\xA4o nuevo \xC9\xCD\xBB";
         }),
         {{"From", "JOSÉ MARíA <jos.mar.a@r.invalid>"}, {"Subject", "Año nuevo ╔═╗"}},
         {{"From", "jos.mar.a@r.invalid"}}},
        {"specials in a name", with([](TestMessage& m) { m.from = "DOE, JOHN \"JD\""; }),
         {{"From", "\"DOE, JOHN \\\"JD\\\"\" <doe.john.jd@r.invalid>"}},
         {{"From", "doe.john.jd@r.invalid"}}},
        {"no name", with([](TestMessage& m) { m.to = ""; }), {{"To", "nobody@r.invalid"}},
         {{"To", "nobody@r.invalid"}}},
        {"year 80 is 1980", with([](TestMessage& m) { m.date = "01-01-80"; }),
         {{"Date", "Tue, 01 Jan 1980 21:03:00 -0000"}}, {}},
        {"year 79 is 2079", with([](TestMessage& m) { m.date = "12-31-79"; }),
         {{"Date", "Sun, 31 Dec 2079 21:03:00 -0000"}}, {}},
        {"unreadable date", with([](TestMessage& m) { m.date = "13-45-91"; }),
         {{"Date", "(none)"}, {"X-QWK-Date", "13-45-91 21:03"}}, {}},
        {"number with blanks and zeros", with([](TestMessage& m) { m.number = "  0417"; }),
         {{"Message-ID", "<7.417@r.invalid>"}, {"X-QWK-Number", "417"}}, {}},
        {"no number: the header's offset", with([](TestMessage& m) { m.number = ""; }),
         {{"Message-ID", "<7.at80@r.invalid>"}, {"X-QWK-Number", ""}}, {}},
        {"reference 0 is none", with([](TestMessage& m) { m.reference = "0"; }), {{"In-Reply-To", "(none)"}}, {}},
        {"reference", with([](TestMessage& m) { m.reference = "400"; }), {{"In-Reply-To", "<7.400@r.invalid>"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case: mailboxes are appended to, so a shared one would hold the
        // messages of earlier cases as well.
        ScratchDir dir;
        const RunResult r = morbit_mbox(dir, packet({c.m}));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        // Looks at all files, not just mailboxes, so a log written beside the mailbox would fail.
        // Conference 7 is padded to two digits.
        EXPECT_EQ(files_in(dir), std::vector<std::string>{"R07.mbox"});
        const std::vector<ReadMessage> read = read_back(dir);
        // Must stop here when the count is wrong, as read[0] is used below.
        ASSERT_EQ(read.size(), 1u);
        for (const auto& [name, value] : c.headers)
            EXPECT_EQ(read[0].header(name), value) << name;
        // at() throws when the reader gave no address for the field, and the test then fails.
        for (const auto& [name, value] : c.addresses)
            EXPECT_EQ(read[0].addresses.at(name), value) << name;
        EXPECT_EQ(read[0].body_text(), "text\n");
    }
}

// "To: ", "From: " and "Subject: " lines at the start of the text give those fields
// in full and leave the body, with the empty line after them; anywhere else they
// are text.
TEST_F(Mailbox, HeaderLinesAtTheStartOfTheText)
{
    // 37 characters, more than the 25 a header record has room for, so the full value can only
    // have come from the text.
    const std::string long_to = "Somebody With A Very Long Name Indeed";
    const std::string long_subject = "A subject much longer than twenty-five characters, caf\x82";
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string to, from, subject, body;
    };
    // The lines are matched after colour codes are removed: the escape sequence before "Subject: "
    // and the @X1F behind it both go, leaving "coloured". Matching ends at the first line that is
    // no header line, so "To: not a header" after the empty line stays in the body. Jane Q. Writer
    // comes back in quotes because a dot is not allowed in an unquoted display name.
    const Case cases[] = {
        {"all three",
         {"To: " + long_to, "From: Jane Q. Writer", "Subject: " + long_subject, "", "Body", "To: not a header"},
         long_to + " <somebody.with.a.very.long.name.indeed@r.invalid>",
         "\"Jane Q. Writer\" <jane.q.writer@r.invalid>",
         "A subject much longer than twenty-five characters, café", "Body\nTo: not a header\n"},
        {"one, no empty line after", {"Subject: " + long_subject, "Body"}, "ALL <all@r.invalid>",
         "SYSOP <sysop@r.invalid>", "A subject much longer than twenty-five characters, café", "Body\n"},
        {"colour codes cleaned first", {"\x1B[1;33mSubject: @X1Fcoloured", "Body"}, "ALL <all@r.invalid>",
         "SYSOP <sysop@r.invalid>", "coloured", "Body\n"},
        {"after the first line they are text", {"Hello", "Subject: no"}, "ALL <all@r.invalid>",
         "SYSOP <sysop@r.invalid>", "Test", "Hello\nSubject: no\n"},
        {"only header lines", {"From: Jane"}, "ALL <all@r.invalid>", "Jane <jane@r.invalid>", "Test", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        EXPECT_EQ(morbit_mbox(dir, packet({message(1, "5", c.lines)})).status, 0);
        const std::vector<ReadMessage> read = read_back(dir);
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].header("To"), c.to);
        EXPECT_EQ(read[0].header("From"), c.from);
        EXPECT_EQ(read[0].header("Subject"), c.subject);
        EXPECT_EQ(read[0].body_text(), c.body);
    }
}

// The body is the text of the UTF-8 log, without the heading; "From " lines are
// quoted so that no reader takes them for a new message.
TEST_F(Mailbox, BodyAsTheUtf8LogWithFromLinesQuoted)
{
    ScratchDir dir;
    // Each line has its purpose: the empty lines at the start are dropped, three in a row shrink
    // to one, and blanks at a line's end go. A line that is already quoted gets one more ">", so
    // taking one off always restores the text. "From" without a space after it is no separator and
    // stays bare.
    const TestMessage m = message(2, "9", {"", "", "\x1B[1;31mcolour @X1Fgone   ", "", "", "", "From here",
                                           ">From there", ">>From far", "From", "\xC9\xCD\xBB tab\there", ""});
    EXPECT_EQ(morbit_mbox(dir, packet({m, message(2, "10", {"next"})})).status, 0);
    const std::string mailbox = read_file(dir / "R02.mbox");
    // The raw file has one more empty line at the end than the body read back below: the first
    // belongs to the text, the second separates the messages and is removed by the parser.
    EXPECT_NE(mailbox.find("\n\ncolour gone\n\n>From here\n>>From there\n>>>From far\nFrom\n╔═╗ tab\there\n\n\n"
                           "From sysop@r.invalid "),
              std::string::npos)
        << mailbox;
    const std::vector<ReadMessage> read = read_back(dir);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].body_text(), "colour gone\n\n>From here\n>>From there\n>>>From far\nFrom\n╔═╗ tab\there\n\n");
    EXPECT_EQ(read[1].body_text(), "next\n");
}

// A reference to a message of the packet threads the reply under it; one to a
// message elsewhere names the ID that message has in its own packet.
TEST_F(Mailbox, RepliesThreadByReferenceNumber)
{
    TestMessage first = message(3, "100", {"first"});
    TestMessage reply = message(3, "101", {"reply"});
    reply.reference = "100";
    TestMessage elsewhere = message(3, "102", {"older"});
    elsewhere.reference = "57";
    TestMessage other_conference = message(4, "103", {"other"});
    other_conference.reference = "100";
    ScratchDir dir;
    EXPECT_EQ(morbit_mbox(dir, packet({first, reply, elsewhere, other_conference})).status, 0);
    // Conference 3 fills indexes 0 to 2 in packet order, and R04.mbox comes last.
    const std::vector<ReadMessage> read = read_back(dir);
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[0].header("In-Reply-To"), "(none)");
    EXPECT_EQ(read[1].header("In-Reply-To"), read[0].header("Message-ID"));
    EXPECT_EQ(read[2].header("In-Reply-To"), "<3.57@r.invalid>");
    EXPECT_EQ(read[3].header("In-Reply-To"), "<4.100@r.invalid>");
}

// Vote and poll records and killed messages are no mail; what was left out is told.
TEST_F(Mailbox, VotesAndKilledMessagesLeftOut)
{
    // One record without text and one with text: the status 'V' decides, not the body, and both
    // count towards the 2 in the notice.
    TestMessage vote = message(1, "2", {});
    vote.status = 'V';
    TestMessage poll = message(1, "3", {"poll text"});
    poll.status = 'V';
    TestMessage killed = message(1, "4", {"killed"});
    killed.active = 0xE2;
    ScratchDir dir;
    const RunResult r =
        morbit_mbox(dir, packet({message(1, "1", {"one"}), vote, poll, killed, message(1, "5", {"five"})}));
    // Leaving records out is no error: the notices go to standard error and the status stays 0.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Vote and poll records, not written as mail: 2\nMessages marked as killed, skipped: 1\n");
    const std::vector<ReadMessage> read = read_back(dir);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].body_text(), "one\n");
    EXPECT_EQ(read[1].body_text(), "five\n");
}

// A second run appends the same messages with the same IDs (a reader or an importer
// sees them as duplicates); what the mailbox held stays as it was, even a last 0x1A.
TEST_F(Mailbox, TwoRunsIntoTheSameMailboxes)
{
    ScratchDir dir;
    const std::string input = packet({message(1, "1", {"one"}), message(2, "2", {"two"}), message(1, "3", {"three"})});
    // The two runs give the option before and after the prefix, and both orders must work.
    EXPECT_EQ(morbit_mbox(dir, input, {"--all-conferences", "R"}).status, 0);
    const std::string first_run = read_file(dir / "R01.mbox");
    EXPECT_EQ(morbit_mbox(dir, input, {"R", "--all-conferences"}).status, 0);
    // Byte for byte twice the first run, so nothing in a message may depend on when the program
    // ran.
    EXPECT_EQ(read_file(dir / "R01.mbox"), first_run + first_run);
    const std::vector<ReadMessage> read = read_back(dir);
    ASSERT_EQ(read.size(), 6u);
    // R01.mbox now holds messages 1, 3, 1, 3 at indexes 0 to 3 and R02.mbox holds message 2 twice
    // at 4 and 5, so 0 pairs with 2 and 4 with 5.
    EXPECT_EQ(read[0].header("Message-ID"), read[2].header("Message-ID"));
    EXPECT_EQ(read[4].header("Message-ID"), read[5].header("Message-ID"));
    EXPECT_EQ(read[4].file, "R02.mbox");
}

// Without --mbox nothing changes: logs, and no mailbox.
TEST_F(Mailbox, OnlyWithTheOption)
{
    ScratchDir dir;
    // Calls the program directly because morbit_mbox would add --mbox.
    RunOptions options;
    options.stdin_bytes = packet({message(1, "1", {"one"})});
    options.working_dir = dir.path();
    EXPECT_EQ(run_program(MORBIT_PATH, {"R"}, options).status, 0);
    EXPECT_EQ(files_in(dir), std::vector<std::string>{"R01.log"});
}

// A mailbox that refuses what is written to it is told once and keeps what it held,
// no part of a message; the other mailboxes are written in full.
TEST_F(Mailbox, RefusedWritesLeaveWholeMessagesOnly)
{
    // A complete message with its closing empty line, so that read_back can parse the mailbox and
    // count it as one message.
    const std::string kept = "From earlier@r.invalid Thu Jan  1 00:00:00 1970\nSubject: kept\n"
                             "Content-Type: text/plain; charset=UTF-8\n\nkept\n\n";
    // Line i takes 24 bytes and its digits, line feed included, so the 3000 lines come to 72000 +
    // 10890 = 82890 bytes. One such message fits under the limit of 150000 together with the kept
    // one; two, at 165780, do not.
    std::vector<std::string> long_lines;
    for (int i = 0; i < 3000; ++i)
        long_lines.push_back("line " + std::to_string(i) + " of a long message");
    // The message for conference 2 lies between the two long ones, so the run has to go on after a
    // refused write to other mailboxes and keep track of each one's losses.
    const std::string input =
        packet({message(1, "1", long_lines), message(2, "2", {"fine"}), message(1, "3", long_lines)});
    struct Case {
        const char* what;
        bool full_device;
        long file_size_limit;
        std::string err;
    };
    // The device refuses the first message already, so both of conference 1 are lost. Under the
    // size limit the first is written whole and only the second is lost. The error itself appears
    // once in either case.
    const Case cases[] = {
        {"a full device", true, -1,
         "Error writing file: No space left on device\nR01.mbox: 2 messages not written after the refused write\n"},
        {"a file size limit", false, 150000,
         "Error writing file: File too large\nR01.mbox: 1 message not written after the refused write\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        // Writes to /dev/full fail with "No space left on device", so the link acts as a mailbox
        // on a full disk.
        if (c.full_device)
            ASSERT_EQ(symlink("/dev/full", (dir / "R01.mbox").c_str()), 0);
        else
            write_file(dir / "R01.mbox", kept);
        write_file(dir / "R02.mbox", kept);
        RunOptions options;
        options.stdin_bytes = input;
        options.working_dir = dir.path();
        options.file_size_limit = c.file_size_limit;
        const RunResult r = run_program(MORBIT_PATH, {"--mbox", "R"}, options);
        // Status 3 tells that output is incomplete, even though R02.mbox was written in full.
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.err, c.err);
        // The piece refused at the limit is cut back to the end of the first long
        // message, which came whole before it.
        if (!c.full_device) {
            const std::string mailbox = read_file(dir / "R01.mbox");
            EXPECT_EQ(mailbox.compare(0, kept.size(), kept), 0);
            EXPECT_EQ(mailbox.substr(mailbox.size() - 30), "\nline 2999 of a long message\n\n");
        }
        const std::vector<ReadMessage> read = read_back(dir);
        std::map<std::string, int> per_file;
        for (const ReadMessage& m : read)
            ++per_file[m.file];
        EXPECT_EQ(per_file["R02.mbox"], 2);
        // The kept message and the first long one make 2. The link to the device is not read back,
        // so its count is 0.
        EXPECT_EQ(per_file["R01.mbox"], c.full_device ? 0 : 2);
        EXPECT_EQ(read.back().body_text(), "fine\n");
    }
}

// A mailbox that is the file on standard input is not opened, and stays as it was.
TEST_F(Mailbox, MailboxThatIsTheInputIsLeftAsItIs)
{
    ScratchDir dir;
    const std::string input = packet({message(1, "1", {"one"}), message(2, "2", {"two"})});
    write_file(dir / "R01.mbox", input);
    RunOptions options;
    // The packet lies under the very name that conference 1 would be written to, so opening it for
    // appending would change the input while it is being read.
    options.stdin_path = dir / "R01.mbox";
    options.working_dir = dir.path();
    const RunResult r = run_program(MORBIT_PATH, {"--mbox", "R"}, options);
    // Only that mailbox is refused: the status tells of the failure, yet message 2 still reaches
    // R02.mbox, as the end of the test shows.
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "Unable to open output file 'R01.mbox': It is the file being read on standard input\n");
    EXPECT_EQ(read_file(dir / "R01.mbox"), input);
    // Moves the packet out of the way, since read_back takes every *.mbox file for a mailbox and
    // would hand it to the parser.
    std::filesystem::rename(dir / "R01.mbox", dir / "input.dat");
    const std::vector<ReadMessage> read = read_back(dir);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].body_text(), "two\n");
}

// A CONTROL.DAT of the board TESTBBS with the conferences' names (DOS text).
std::string control_dat(const std::vector<std::pair<int, std::string>>& conferences)
{
    // The board's ID is the part after the comma in "04711,TESTBBS". The line before the
    // conferences holds their count less one, so two conferences give "1".
    std::string text = "Test Board\nSomewhere\n555-0100\nThe Sysop\n04711,TESTBBS\n01-04-2027,08:00:00\n"
                       "A USER\n\n0\n7\n" +
                       std::to_string(static_cast<int>(conferences.size()) - 1) + "\n";
    for (const auto& [number, name] : conferences)
        text += std::to_string(number) + "\n" + name + "\n";
    return testing_support::dos_text(text);
}

// HEADERS.DAT, CONTROL.DAT and the header lines of the text, each field from the best
// source that gives it: the board's ID names the domain, a conference's name goes
// beside its number, and a section stands for the message whose header record
// begins at its offset.
TEST_F(Mailbox, FieldsFromTheSideMembersFirst)
{
    // Each message takes two records: their headers lie at 0x80, 0x180, 0x280, ...
    std::vector<TestMessage> messages;
    // Numbers 10 to 15. A header record and one text record of 128 bytes each make 0x100 a
    // message, so the headers run from 0x80 to 0x580.
    for (int i = 0; i < 6; ++i)
        messages.push_back(message(1, std::to_string(10 + i), {"Body " + std::to_string(i)}));
    // The new text, about 50 bytes, still fits into one record. A longer one would move the
    // headers behind it, and the sections below would no longer match them.
    messages[2].text = qwk_lines({"Subject: from the text", "To: Text Addressee", "", "Body 2"});
    messages[3].reference = "10";
    // Section names are offsets in hexadecimal. Values that cannot be used make the program fall
    // back: a bad WhenWritten to the record's date, a malformed In-Reply-To to the reference
    // number, a malformed Message-ID to the made one. Text that is valid UTF-8 is read as such,
    // the rest as code page 437. Message 5, at 0x580, has no section.
    const std::string headers = testing_support::dos_text(
        "[80]\nMessage-ID: <4.1@testbbs.example>\nSubject: A subject much longer than the record's 25\n"
        "To: All The Readers\nFrom: Felonius Writer\nSenderNetAddr: felonius@example.org\n"
        "WhenWritten: 20260701024415-0500  1000\n"
        "[180]\nSender: Only A Sender\nSenderNetAddr: 1:103/705\nIn-Reply-To: <4.1@testbbs.example>\n"
        "Subject: Caf\xC3\xA9 cr\xC3\xA8me\nWhenWritten: not a time\n"
        "[280]\nSubject: HEADERS.DAT wins\n"
        "[380]\nMessage-ID: no angle brackets@testbbs.example\nIn-Reply-To: not an id\n"
        "[480]\nSubject: Caf\x82 in code page 437\nTo: Somebody\nToNetAddr: somebody@example.org\n");
    const std::string archive = dos_testing::make_archive(
        dos_testing::ArchiveKind::zip, {{"MESSAGES.DAT", packet(messages)},
                                        {"CONTROL.DAT", control_dat({{0, "Main"}, {1, "General \x9A"}})},
                                        {"HEADERS.DAT", headers}});
    ScratchDir dir;
    EXPECT_EQ(morbit_mbox(dir, archive).status, 0);
    const std::vector<ReadMessage> read = read_back(dir);
    ASSERT_EQ(read.size(), 6u);
    struct Expected {
        std::map<std::string, std::string> headers;
        std::string body;
    };
    // One entry for each message in packet order; fields not listed are not compared. In the
    // third, the section's subject beats the "Subject: " line of the text, while the addressee
    // comes from the text because the section gives none. The address 1:103/705 is no mail
    // address, so the second gets one made from the name.
    const Expected expected[] = {
        {{{"Message-ID", "<4.1@testbbs.example>"},
          {"Subject", "A subject much longer than the record's 25"},
          {"To", "All The Readers <all.the.readers@testbbs.invalid>"},
          {"From", "Felonius Writer <felonius@example.org>"},
          {"Date", "Wed, 01 Jul 2026 02:44:15 -0500"},
          {"X-QWK-Conference", "1 General Ü"},
          {"X-QWK-Number", "10"}},
         "Body 0\n"},
        {{{"Message-ID", "<1.11@testbbs.invalid>"},
          {"From", "Only A Sender <only.a.sender@testbbs.invalid>"},
          {"In-Reply-To", "<4.1@testbbs.example>"},
          {"Subject", "Café crème"},
          {"Date", "Sun, 12 May 1991 21:03:00 -0000"}},
         "Body 1\n"},
        {{{"Subject", "HEADERS.DAT wins"}, {"To", "Text Addressee <text.addressee@testbbs.invalid>"}}, "Body 2\n"},
        {{{"Message-ID", "<1.13@testbbs.invalid>"}, {"In-Reply-To", "<1.10@testbbs.invalid>"}},
         "Body 3\n"},
        {{{"Subject", "Café in code page 437"}, {"To", "Somebody <somebody@example.org>"}}, "Body 4\n"},
        {{{"Message-ID", "<1.15@testbbs.invalid>"}, {"Subject", "Test"}, {"From", "SYSOP <sysop@testbbs.invalid>"}},
         "Body 5\n"},
    };
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        for (const auto& [name, value] : expected[i].headers)
            EXPECT_EQ(read[i].header(name), value) << name;
        EXPECT_EQ(read[i].body_text(), expected[i].body);
    }
}

// The real packets: one mail for each message of each packet, none with a defect.
// A packet the logs cannot be made of cleanly (damage, a cut, no message) is no
// test of the mail: the mailboxes must end as the logs do, and the packet is named.
TEST_F(Mailbox, CorpusPacketsReadBackWithoutDefects)
{
    const std::filesystem::path corpus = std::filesystem::path(SUITE_CORPUS_DIR) / "qwk";
    testing_support::Unjudged unjudged;
    std::size_t packets = 0;
    for (const auto& file : testing_support::corpus_files(corpus)) {
        if (!testing_support::has_extension(file, ".qwk"))
            continue;
        SCOPED_TRACE(file.string());
        // Counted before the packet is judged, so that the end can tell an empty corpus from one
        // where no packet could be judged.
        ++packets;
        ScratchDir dir;
        RunOptions options;
        options.stdin_path = file.string();
        options.working_dir = dir.path();
        const RunResult r = run_program(MORBIT_PATH, {"--mbox", "--all-conferences", "R"}, options);
        // The logs go to a folder of their own; in the first one they would mix with the
        // mailboxes.
        ScratchDir logs;
        options.working_dir = logs.path();
        const RunResult logged = run_program(MORBIT_PATH, {"--all-conferences", "R"}, options);
        // Compared before damaged packets are set aside, so these too must end with the same
        // status in both modes.
        EXPECT_EQ(r.status, logged.status) << r.err;
        if (logged.status != 0 || files_in(logs).empty()) {
            unjudged.add(file, logged.status != 0 ? "its logs end with status " + std::to_string(logged.status)
                                                  : "no message");
            continue;
        }
        const std::vector<ReadMessage> read = read_back(dir);
        EXPECT_FALSE(read.empty());
        for (const ReadMessage& m : read)
            EXPECT_NE(m.header("Message-ID"), "(none)");
        // As many mails as the listing counts messages.
        const RunResult listed = run_program(MORBIT_PATH, {"--list", "--mbox", "--all-conferences", "R"}, options);
        // The last "Total: " line counts. The 8 added below is the length of the text searched
        // for, line feed included, so the comparison starts at the number.
        const std::size_t total = listed.out.rfind("\nTotal: ");
        ASSERT_NE(total, std::string::npos) << listed.out;
        // One message is counted in the singular. The comma is part of the comparison, so "1
        // message," does not pass for "1 messages,".
        const std::string count = std::to_string(read.size()) + (read.size() == 1 ? " message," : " messages,");
        EXPECT_EQ(listed.out.substr(total + 8, count.size()), count);
    }
    if (packets == 0)
        GTEST_SKIP() << "no packet (*.QWK) under " << corpus;
    if (unjudged.none_judged(packets))
        GTEST_SKIP() << unjudged.text();
    unjudged.tell();
}

} // namespace
