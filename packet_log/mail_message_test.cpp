// Mail made from packet messages: dates, addresses, message IDs, header fields with
// encoded words, and the mboxrd quoting of "From " lines.
#include "packet_log/header_field.h"
#include "packet_log/mail_address.h"
#include "packet_log/mail_date.h"
#include "packet_log/mail_message.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

using namespace packet_log;

// The record holds no zone, which the -0000 of the Date field says. A row with an empty expected
// string is one that date_from_record must refuse.
TEST(MailDate, FromTheHeaderRecord)
{
    struct Case {
        const char* date;
        const char* time;
        const char* rfc5322; // "" when unreadable
        const char* asctime;
    };
    // Two-digit years turn at 80: 80 gives 1980, while 79 gives 2079 and 00 gives 2000. So
    // 02-29-00 is a real day and 02-29-99, in 1999, is not. Dashes or slashes pass, but not one of
    // each, and a blank cannot make up for a month's missing zero.
    const Case cases[] = {
        {"05-12-91", "21:03", "Sun, 12 May 1991 21:03:00 -0000", "Sun May 12 21:03:00 1991"},
        {"01-01-80", "00:00", "Tue, 1 Jan 1980 00:00:00 -0000", "Tue Jan  1 00:00:00 1980"},
        {"12-31-79", "23:59", "Sun, 31 Dec 2079 23:59:00 -0000", "Sun Dec 31 23:59:00 2079"},
        {"02-29-00", "12:00", "Tue, 29 Feb 2000 12:00:00 -0000", "Tue Feb 29 12:00:00 2000"},
        {"07/04/26", "09:15", "Sat, 4 Jul 2026 09:15:00 -0000", "Sat Jul  4 09:15:00 2026"},
        {"02-29-99", "12:00", "", ""},  // no such day
        {"13-01-91", "12:00", "", ""},
        {"05-12-91", "24:00", "", ""},
        {"05-12-91", "21:60", "", ""},
        {"5-12-91 ", "21:03", "", ""},
        {"05-12/91", "21:03", "", ""},
        {"        ", "     ", "", ""},
        {"05-12-91", "21.03", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.time);
        const auto d = date_from_record(c.date, c.time);
        ASSERT_EQ(d.has_value(), *c.rfc5322 != '\0');
        if (d) {
            EXPECT_EQ(rfc5322_date(*d), c.rfc5322);
            EXPECT_EQ(asctime_date(*d), c.asctime);
        }
    }
}

// A zone moves the "From " line's date to UTC, across days and years.
TEST(MailDate, FromWhenWritten)
{
    struct Case {
        const char* text;
        const char* rfc5322; // "" when unreadable
        const char* asctime;
    };
    // After fourteen digits come a sign and a four-digit zone; text after the zone is passed over,
    // as in the first row. The Date field keeps the local time, while the "From " line gets UTC:
    // 23:00 at -0500 becomes 04:00 on the first day of the next year, and 00:30 at +0130 goes back
    // to 23:00 on 31 December.
    const Case cases[] = {
        {"20260701024415+0000  1000", "Wed, 1 Jul 2026 02:44:15 +0000", "Wed Jul  1 02:44:15 2026"},
        {"20251231230000-0500", "Wed, 31 Dec 2025 23:00:00 -0500", "Thu Jan  1 04:00:00 2026"},
        {"20260101003000+0130", "Thu, 1 Jan 2026 00:30:00 +0130", "Wed Dec 31 23:00:00 2025"},
        {"19991231235959+0000", "Fri, 31 Dec 1999 23:59:59 +0000", "Fri Dec 31 23:59:59 1999"},
        {"2026070102441+0000", "", ""},
        {"20260701024415 0000", "", ""},
        {"20260231024415+0000", "", ""},
        {"20260701024415+2400", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto d = date_from_when_written(c.text);
        ASSERT_EQ(d.has_value(), *c.rfc5322 != '\0');
        if (d) {
            EXPECT_EQ(rfc5322_date(*d), c.rfc5322);
            EXPECT_EQ(asctime_date(*d), c.asctime);
        }
    }
}

TEST(MailAddress, MadeFromNamesUnderTheBoardsInvalidDomain)
{
    // Letters are lowered, '_' and '!' dropped and hyphens cut at the ends; an empty ID gets qwk
    // in its place.
    EXPECT_EQ(board_domain("VERT"), "vert.invalid");
    EXPECT_EQ(board_domain("My_BBS!"), "mybbs.invalid");
    EXPECT_EQ(board_domain("-x-"), "x.invalid");
    EXPECT_EQ(board_domain(""), "qwk.invalid");
    // A run of characters unfit for an address becomes one dot: the accented letter and the space
    // after it in the fourth name give the single dot of jos.mar. A name with nothing usable
    // becomes nobody. That literal is split before its last letter because the hexadecimal escape
    // would take the a as another digit.
    const std::pair<const char*, const char*> names[] = {
        {"John Doe", "john.doe@vert.invalid"},
        {"  JOHN   DOE  ", "john.doe@vert.invalid"},
        {"J.R. \"Bob\" O'Neil", "j.r.bob.o.neil@vert.invalid"},
        {"Jos\xC3\xA9 Mar\xC3\xAD" "a", "jos.mar.a@vert.invalid"},
        {"\xE2\x95\x94\xE2\x95\x90", "nobody@vert.invalid"},
        {"", "nobody@vert.invalid"},
    };
    for (const auto& [name, address] : names) {
        EXPECT_EQ(made_address(name, "vert.invalid"), address) << name;
        EXPECT_TRUE(is_addr_spec(address)) << address;
    }
    EXPECT_TRUE(is_addr_spec(made_address(std::string(300, 'a'), "vert.invalid")));
}

TEST(MailAddress, GivenAddressKeptOnlyWhenItIsOne)
{
    // A given address loses its outer blanks. Without an @, with a blank inside or with an empty
    // part, it gives way to the address made from the name.
    const std::pair<const char*, const char*> given[] = {
        {"sysop@example.org", "sysop@example.org"},
        {" sysop@example.org ", "sysop@example.org"},
        {"1:103/705", "john.doe@vert.invalid"},
        {"VERT", "john.doe@vert.invalid"},
        {"a b@example.org", "john.doe@vert.invalid"},
        {"a..b@example.org", "john.doe@vert.invalid"},
        {"@example.org", "john.doe@vert.invalid"},
        {"", "john.doe@vert.invalid"},
    };
    for (const auto& [address, used] : given)
        EXPECT_EQ(address_for("John Doe", address, "vert.invalid"), used) << address;
}

TEST(MailAddress, MessageIds)
{
    EXPECT_EQ(message_id_from("<4.1@testbbs>"), "<4.1@testbbs>");
    EXPECT_EQ(message_id_from(" 4.1@testbbs "), "<4.1@testbbs>");
    EXPECT_EQ(message_id_from("<no at sign>"), "");
    EXPECT_EQ(message_id_from("<a b@c>"), "");
    EXPECT_EQ(message_id_from(""), "");
    // The number comes as text and is trimmed, so 7 and "  417 " give 7.417. An empty number, or
    // one with a blank inside, gives no ID.
    EXPECT_EQ(made_message_id(4001, "1234", "vert.invalid"), "<4001.1234@vert.invalid>");
    EXPECT_EQ(made_message_id(7, "  417 ", "vert.invalid"), "<7.417@vert.invalid>");
    EXPECT_EQ(made_message_id(7, "", "vert.invalid"), "");
    EXPECT_EQ(made_message_id(7, "4 1", "vert.invalid"), "");
}

// Text that is not ASCII goes as encoded words of whole characters; words of plain
// text stay as they are, and the field is folded at spaces.
TEST(HeaderField, EncodedWordsAndFolding)
{
    struct Case {
        const char* text;
        const char* field;
    };
    // In these rows Q is used where ASCII prevails and B where it does not: in the sixth, six of
    // the eight encoded bytes are not ASCII. There two neighbouring words share one encoded word
    // with their space inside, since readers drop blanks between adjacent encoded words. Plain
    // text that looks like an encoded word is encoded too, or a reader would decode it.
    const Case cases[] = {
        {"Hello", "Subject: Hello\n"},
        {"caf\xC3\xA9 au lait et cr\xC3\xA8me", "Subject: =?UTF-8?Q?caf=C3=A9?= au lait et =?UTF-8?Q?cr=C3=A8me?=\n"},
        {"  Hello   there  ", "Subject: Hello there\n"},
        {"", "Subject:\n"},
        {"A\xC3\xB1o nuevo", "Subject: =?UTF-8?Q?A=C3=B1o?= nuevo\n"},
        {"Re: \xC3\xA9t\xC3\xA9 \xC3\xA0 Paris", "Subject: Re: =?UTF-8?B?w6l0w6kgw6A=?= Paris\n"},
        {"\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97", "Subject: =?UTF-8?B?4pWU4pWQ4pWX?=\n"},
        {"=?UTF-8?Q?x?=", "Subject: =?UTF-8?Q?=3D=3FUTF-8=3FQ=3Fx=3F=3D?=\n"},
        {"a_b?c", "Subject: a_b?c\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unstructured_field("Subject", c.text), c.field) << c.text;
}

// getline drops the line feeds but keeps the space that opens a folded line, so joining the lines
// undoes the folding.
std::vector<std::string> lines_of(const std::string& field)
{
    std::vector<std::string> lines;
    std::istringstream in(field);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Every line of a long field, plain or encoded, within 78 characters; every encoded
// word within 75 and ending on a whole character.
TEST(HeaderField, LongFieldsFoldWithinTheLimits)
{
    std::string plain, accented, one_word;
    for (int i = 0; i < 40; ++i) {
        plain += "word" + std::to_string(i) + " ";
        accented += "\xC3\xA9t\xC3\xA9" + std::to_string(i) + " ";
    }
    one_word = std::string(200, 'x');
    // The 200 letters offer no space to fold at, and the last text has 99 stray lead bytes before
    // its one whole character; the limits must hold for both.
    for (const std::string& text : {plain, accented, one_word, std::string(100, '\xC3') + "\xA9"}) {
        const std::string field = unstructured_field("Subject", text);
        for (const std::string& line : lines_of(field)) {
            EXPECT_LE(line.size(), 78u) << line;
            EXPECT_FALSE(line.empty());
        }
        // The opening "=?UTF-8?Q?" is ten characters long, and the search for the end starts after
        // it: in "?Q?=C3" it would otherwise find a "?=" at once. The length checked includes the
        // closing two characters.
        for (std::size_t at = field.find("=?"); at != std::string::npos; at = field.find("=?", at + 2)) {
            const std::size_t end = field.find("?=", at + 10);
            ASSERT_NE(end, std::string::npos);
            EXPECT_LE(end + 2 - at, 75u);
            at = end;
        }
    }
    // Plain words fold at spaces and come back whole.
    const std::vector<std::string> lines = lines_of(unstructured_field("Subject", plain));
    // The field has 278 characters before its line feed, and three lines of 78 hold 234, so it
    // takes at least four.
    EXPECT_GT(lines.size(), 3u);
    std::string joined;
    for (const std::string& line : lines)
        joined += line;
    EXPECT_EQ(joined, "Subject: " + plain.substr(0, plain.size() - 1));
}

TEST(HeaderField, DisplayNames)
{
    struct Case {
        const char* name;
        const char* field;
    };
    // A comma, dot or quote puts the name in a quoted string, with inner quotes escaped. Unlike a
    // Subject, an encoded name goes whole into one encoded word, with _ for its spaces, as the
    // last row shows.
    const Case cases[] = {
        {"John Doe", "From: John Doe <john.doe@vert.invalid>\n"},
        {"", "From: john.doe@vert.invalid\n"},
        {"Doe, John", "From: \"Doe, John\" <john.doe@vert.invalid>\n"},
        {"J.R. \"Bob\"", "From: \"J.R. \\\"Bob\\\"\" <john.doe@vert.invalid>\n"},
        {"Jos\xC3\xA9", "From: =?UTF-8?Q?Jos=C3=A9?= <john.doe@vert.invalid>\n"},
        {"a=?b", "From: =?UTF-8?Q?a=3D=3Fb?= <john.doe@vert.invalid>\n"},
        {"Jos\xC3\xA9 Mar\xC3\xAD" "a Fern\xC3\xA1ndez", "From: =?UTF-8?Q?Jos=C3=A9_Mar=C3=ADa_Fern=C3=A1ndez?= <john.doe@vert.invalid>\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mailbox_field("From", c.name, "john.doe@vert.invalid"), c.field) << c.name;
}

TEST(MailHead, EveryFieldInOrder)
{
    MailFields f;
    f.from_name = "John Doe";
    f.from_address = "john.doe@vert.invalid";
    f.to_name = "All";
    f.to_address = "all@vert.invalid";
    f.subject = "Hello";
    f.date = date_from_record("05-12-91", "21:03");
    f.message_id = "<7.417@vert.invalid>";
    f.in_reply_to = "<7.400@vert.invalid>";
    f.conference = 7;
    f.conference_name = "General";
    f.number = "417";
    EXPECT_EQ(mail_head(f), "From john.doe@vert.invalid Sun May 12 21:03:00 1991\n"
                            "From: John Doe <john.doe@vert.invalid>\n"
                            "To: All <all@vert.invalid>\n"
                            "Subject: Hello\n"
                            "Date: Sun, 12 May 1991 21:03:00 -0000\n"
                            "Message-ID: <7.417@vert.invalid>\n"
                            "In-Reply-To: <7.400@vert.invalid>\n"
                            "MIME-Version: 1.0\n"
                            "Content-Type: text/plain; charset=UTF-8\n"
                            "Content-Transfer-Encoding: 8bit\n"
                            "X-QWK-Conference: 7 General\n"
                            "X-QWK-Number: 417\n"
                            "\n");
    f.date.reset();
    f.unreadable_date = "99-99-99 25:00";
    f.in_reply_to.clear();
    f.conference_name.clear();
    const std::string head = mail_head(f);
    // The "From " line needs a date even when none could be read, so it gets the start of 1970.
    // The 51 characters are 5 for "From ", 21 for the address, a blank and 24 for the date.
    EXPECT_EQ(head.substr(0, 51), "From john.doe@vert.invalid Thu Jan  1 00:00:00 1970");
    EXPECT_NE(head.find("\nX-QWK-Date: 99-99-99 25:00\n"), std::string::npos);
    // The line feed in the pattern keeps it from matching the end of X-QWK-Date.
    EXPECT_EQ(head.find("\nDate:"), std::string::npos);
    EXPECT_EQ(head.find("In-Reply-To"), std::string::npos);
    EXPECT_NE(head.find("\nX-QWK-Conference: 7\n"), std::string::npos);
}

// The quoting comes out the same however the body is split.
TEST(FromQuoting, OneMoreQuoteOnFromLines)
{
    // A line counts when "From" and a space stand at its start or behind any number of > marks, so
    // "From:" and "Fromage" stay. The body ">Fro" ends while its line could still become one, and
    // must come out unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"From here\n", ">From here\n"},
        {">From here\n", ">>From here\n"},
        {">>>From here\n", ">>>>From here\n"},
        {"From\n", "From\n"},
        {"Fromage\n", "Fromage\n"},
        {"From:\n", "From:\n"},
        {" From here\n", " From here\n"},
        {">> quoted\n", ">> quoted\n"},
        {"a From b\nFrom c\n\nFrom \n", "a From b\n>From c\n\n>From \n"},
        {">Fro", ">Fro"},
        {std::string(100, '>') + "From x\n", std::string(101, '>') + "From x\n"},
        {std::string(100, '>') + "x\n", std::string(100, '>') + "x\n"},
        {"one\ntwo\nFrom x\nFile\n>From y\n\nFrom\nlast", "one\ntwo\n>From x\nFile\n>>From y\n\nFrom\nlast"},
    };
    for (const auto& [body, quoted] : cases) {
        // Pieces of 1, 2 and 3 bytes split "From " at different places; 1000 is longer than each
        // body, which then goes in one call.
        for (std::size_t piece : {1u, 2u, 3u, 1000u}) {
            FromQuoting quoting;
            std::string out;
            auto sink = [&out](const char* p, std::size_t n) { out.append(p, n); };
            quoting.begin();
            for (std::size_t at = 0; at < body.size(); at += piece)
                quoting.put(body.data() + at, std::min(piece, body.size() - at), sink);
            quoting.finish(sink);
            EXPECT_EQ(out, quoted) << body << " in pieces of " << piece;
        }
    }
}

} // namespace
