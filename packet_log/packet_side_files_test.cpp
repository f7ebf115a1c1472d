// The side members of a packet as the mail writer asks for them: HEADERS.DAT's
// fields by the offset of a message's header, in any order of the file and of the
// questions; VOTING.DAT's records; CONTROL.DAT's board ID and names; WhenWritten.
#include "packet_log/packet_side_files.h"
#include "packet_log/section_file.h"
#include "packet_log/text_lines.h"

#include "packet_log/testing/packet_builder.h"

#include "dos_runtime/stop_signals.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using packet_log::HeaderFileFields;
using packet_log::PacketSideFiles;

// A member's bytes handed over a few at a time, so that lines and sections are
// split anywhere.
class PiecesSource final : public dos::ByteSource {
public:
    explicit PiecesSource(std::string bytes, std::size_t piece = 7) : bytes_(std::move(bytes)), piece_(piece) {}

    std::size_t read(std::uint8_t* into, std::size_t n) override
    {
        const std::size_t take = std::min({n, piece_, bytes_.size() - at_});
        std::copy_n(bytes_.data() + at_, take, into);
        at_ += take;
        return take;
    }
    const std::string& failure() const override { return failure_; }

private:
    std::string bytes_;
    std::size_t piece_;
    std::size_t at_ = 0;
    std::string failure_;
};

std::string hex(std::uint64_t n)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(n));
    return text;
}

// The header offset of message i of a packet whose messages are three records long.
std::uint64_t offset_of(int i)
{
    return 128 + 384 * static_cast<std::uint64_t>(i);
}

std::string section(int i)
{
    return "[" + hex(offset_of(i)) + "]\r\nMessage-ID: <" + std::to_string(i) + "@board>\r\nSubject: Subject " +
           std::to_string(i) + "\r\nWhenWritten: 20260701024415+0000  1000\r\n";
}

// Whichever order HEADERS.DAT holds its sections in, and whichever order the
// messages are asked for, each message gets its own section's fields, and one
// without a section gets none.
TEST(HeadersDat, EachMessageFindsItsOwnSection)
{
    constexpr int messages = 40;
    std::vector<int> in_order(messages);
    for (int i = 0; i < messages; ++i)
        in_order[i] = i;
    std::vector<int> reversed(in_order.rbegin(), in_order.rend());
    std::vector<int> shuffled = in_order;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(26));
    std::vector<int> with_gaps;
    for (int i = 0; i < messages; ++i)
        if (i % 3 != 1)
            with_gaps.push_back(i);
    struct Case {
        const char* what;
        std::vector<int> sections; // in file order
    };
    const std::vector<Case> files = {
        {"in order", in_order}, {"reversed", reversed}, {"shuffled", shuffled}, {"in order, some missing", with_gaps}};
    const std::vector<std::pair<const char*, std::vector<int>>> questions = {
        {"asked in order", in_order}, {"asked backwards", reversed}, {"asked at random", shuffled}};
    for (const Case& file : files) {
        std::string text;
        for (int i : file.sections)
            text += section(i);
        for (const auto& [how, order] : questions) {
            SCOPED_TRACE(std::string(file.what) + ", " + how);
            PacketSideFiles side;
            PiecesSource member(text);
            side.keep_headers(member);
            ASSERT_TRUE(side.has_headers());
            for (int i : order) {
                const bool present =
                    std::find(file.sections.begin(), file.sections.end(), i) != file.sections.end();
                HeaderFileFields f;
                f.subject = "left from before";
                EXPECT_EQ(side.header_fields(offset_of(i), f), present) << i;
                EXPECT_EQ(f.subject, present ? "Subject " + std::to_string(i) : "") << i;
                EXPECT_EQ(f.message_id, present ? "<" + std::to_string(i) + "@board>" : "") << i;
                // Between two messages' headers lies no section.
                EXPECT_FALSE(side.header_fields(offset_of(i) + 128, f)) << i;
            }
            EXPECT_TRUE(side.notes().empty());
        }
    }
}

// A packet's messages ask for their sections in increasing offset order, most of
// them finding none in VOTING.DAT. However the file's sections stand (in order, with
// gaps, with sections of no offset between them, backwards, shuffled), each look-up
// finds its own section, and all of them together read the kept file back about
// once over, a buffer's worth each at most beside it: never once over per look-up.
TEST(SectionFile, LookUpsInPacketOrderReadTheFileAboutOnce)
{
    constexpr int messages = 3000;
    const auto name = [](int i) { return "[vote:" + hex(offset_of(i)) + "]\r\n"; };
    const auto body = [](int i) { return "Subject: Subject " + std::to_string(i) + "\r\n"; };
    std::vector<int> every(messages);
    for (int i = 0; i < messages; ++i)
        every[i] = i;
    std::vector<int> every_third;
    for (int i = 0; i < messages; i += 3)
        every_third.push_back(i);
    std::vector<int> backwards(every.rbegin(), every.rend());
    std::vector<int> shuffled = every;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(26));
    struct Case {
        const char* what;
        std::vector<int> sections; // in file order
        bool notes_between;        // a section without an offset after each
    };
    const std::vector<Case> cases = {
        {"in order", every, false},
        {"every third", every_third, false},
        {"every third, notes between", every_third, true},
        {"backwards", backwards, false},
        {"shuffled", shuffled, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        for (int i : c.sections)
            text += name(i) + body(i) + (c.notes_between ? "[note]\r\nSubject: none\r\n" : "");
        packet_log::SectionFile file;
        PiecesSource member(text, 4096);
        ASSERT_EQ(file.keep(member), 0);
        std::vector<bool> present(messages);
        for (int i : c.sections)
            present[i] = true;
        int found = 0;
        for (int i = 0; i < messages; ++i) {
            std::string subject;
            const bool got = file.find(offset_of(i), [&](std::string_view key, std::string_view value) {
                if (key == "Subject")
                    subject = value;
            });
            ASSERT_EQ(got, present[i]) << i;
            ASSERT_EQ(subject, got ? "Subject " + std::to_string(i) : "") << i;
            found += got;
        }
        EXPECT_EQ(found, static_cast<int>(c.sections.size()));
        EXPECT_LE(file.bytes_read_back(), 2 * text.size() + messages * packet_log::TextLines::buffer_size);
    }
}

// The index of a file out of order is made a section at a time, a stop signal ending
// the work (a long file once held the stop up until its last section). Done in a
// child process, which takes the signal.
TEST(SectionFile, StopEndsTheIndexOfAFileOutOfOrder)
{
    std::string text;
    for (int i = 2000; i > 0; --i)
        text += "[" + hex(offset_of(i)) + "]\r\n";
    EXPECT_EXIT(
        {
            dos::stop_signals::catch_them();
            std::raise(SIGTERM);
            packet_log::SectionFile file;
            PiecesSource member(text, 4096);
            const int err = file.keep(member);
            std::exit(err == EINTR && !file.is_kept() && !file.find(offset_of(1)) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Two sections for one offset: the first holds, in a file in order or not.
TEST(SectionFile, FirstOfTwoSectionsForAnOffsetHolds)
{
    for (const std::string text : {"[80]\nSubject: first\n[80]\nSubject: second\n[100]\nSubject: other\n",
                                   "[100]\nSubject: other\n[80]\nSubject: first\n[80]\nSubject: second\n"}) {
        packet_log::SectionFile file;
        PiecesSource member(text);
        ASSERT_EQ(file.keep(member), 0);
        for (const std::uint64_t offset : {0x80u, 0x100u, 0x80u}) {
            std::string subject;
            EXPECT_TRUE(file.find(offset, [&](std::string_view, std::string_view value) { subject = value; }));
            EXPECT_EQ(subject, offset == 0x80 ? "first" : "other") << text;
        }
        EXPECT_FALSE(file.find(0x180));
    }
}

// The keys a section may hold and the forms its lines come in.
TEST(HeadersDat, KeysAndLineForms)
{
    const std::string long_subject(3000, 's');
    const std::string text = "[80]\r\n"
                             "message-id: <a@b>\r\n"
                             "In-Reply-To=<parent@b>\r\n"
                             "Subject:   Re: a=b   \r\n"
                             "To: Everybody\n"
                             "ToNetAddr: every@body.example\r\n"
                             "From: Sysop\r\n"
                             "Sender: The Sysop\r\n"
                             "SenderNetAddr: sysop@board.example\r\n"
                             "WhenWritten: 19991231235959-0500 ab\r\n"
                             "Subject: a second subject, not taken\r\n"
                             "Unknown: ignored\r\n"
                             "no separator at all\r\n"
                             "[ 0x200 ]\r\n"
                             "Subject: " +
                             long_subject +
                             "\r\n"
                             "[0280]\r\n"
                             "Subject: before the end mark\r\n"
                             "\x1A[300]\r\nSubject: after the end mark\r\n";
    PacketSideFiles side;
    PiecesSource member(text, 5);
    side.keep_headers(member);
    HeaderFileFields f;
    ASSERT_TRUE(side.header_fields(0x80, f));
    EXPECT_EQ(f.message_id, "<a@b>");
    EXPECT_EQ(f.in_reply_to, "<parent@b>");
    EXPECT_EQ(f.subject, "Re: a=b");
    EXPECT_EQ(f.to, "Everybody");
    EXPECT_EQ(f.to_net_addr, "every@body.example");
    EXPECT_EQ(f.from, "Sysop");
    EXPECT_EQ(f.sender, "The Sysop");
    EXPECT_EQ(f.sender_net_addr, "sysop@board.example");
    EXPECT_EQ(f.when_written, "19991231235959-0500 ab");
    ASSERT_TRUE(side.header_fields(0x200, f));
    EXPECT_EQ(f.subject, long_subject.substr(0, HeaderFileFields::value_cap));
    ASSERT_TRUE(side.header_fields(0x280, f));
    EXPECT_EQ(f.subject, "before the end mark");
    EXPECT_FALSE(side.header_fields(0x300, f));
}

// VOTING.DAT's sections, whatever their kind, name vote and poll records; so does
// the status byte 'V'.
TEST(VotingDat, SectionsAndStatusNameVotes)
{
    PacketSideFiles side;
    PiecesSource member("[poll:1a80]\r\nSubject: Which editor?\r\n[vote:2000]\r\nPoll: 1a80\r\n[close:2080]\r\n");
    side.keep_voting(member);
    packet_test::TestMessage m;
    const std::string plain = packet_test::header_record(m);
    m.status = 'V';
    const std::string vote = packet_test::header_record(m);
    const packet_log::HeaderRecord plain_record(reinterpret_cast<const std::uint8_t*>(plain.data()));
    const packet_log::HeaderRecord vote_record(reinterpret_cast<const std::uint8_t*>(vote.data()));
    for (const std::uint64_t offset : {0x1a80u, 0x2000u, 0x2080u})
        EXPECT_TRUE(side.is_vote(plain_record, offset)) << offset;
    for (const std::uint64_t offset : {0x80u, 0x1a00u, 0x2100u})
        EXPECT_FALSE(side.is_vote(plain_record, offset)) << offset;
    EXPECT_TRUE(side.is_vote(vote_record, 0x80));
    PacketSideFiles none;
    EXPECT_TRUE(none.is_vote(vote_record, 0x80));
    EXPECT_FALSE(none.is_vote(plain_record, 0x1a80));
}

// CONTROL.DAT's board ID and names: a number named twice keeps its first name, a
// long name is cut, and a name is looked up by number.
TEST(ControlDat, BoardIdAndNames)
{
    const std::string long_name(200, 'n');
    PacketSideFiles side;
    PiecesSource member("Board\r\nTown\r\nPhone\r\nSysop\r\n  123 , MYBBS  \r\nDate\r\nUser\r\n\r\n0\r\n5\r\n3\r\n"
                        "4001\r\nDOVE-Net General\r\n7\r\n" +
                        long_name + "\r\n4001\r\nTwice\r\n65535\r\nLast\r\nHELLO\r\n");
    side.read_control(member);
    EXPECT_EQ(side.bbs_id(), "MYBBS");
    EXPECT_EQ(side.conference_name(4001), "DOVE-Net General");
    EXPECT_EQ(side.conference_name(7), long_name.substr(0, PacketSideFiles::name_cap));
    EXPECT_EQ(side.conference_name(65535), "Last");
    EXPECT_EQ(side.conference_name(0), "");
    EXPECT_TRUE(side.notes().empty());
}

// Past the names it keeps, CONTROL.DAT costs the others their names, and says so
// once (they were once left out without a word).
TEST(ControlDat, NamesPastTheCapAreToldOf)
{
    std::string text = "Board\r\nTown\r\nPhone\r\nSysop\r\n1,MYBBS\r\nDate\r\nUser\r\n\r\n0\r\n5\r\n" +
                       std::to_string(PacketSideFiles::conference_cap + 1) + "\r\n";
    for (std::size_t i = 0; i <= PacketSideFiles::conference_cap + 1; ++i)
        text += std::to_string(i) + "\r\nConference " + std::to_string(i) + "\r\n";
    PacketSideFiles side;
    PiecesSource member(text, 4096);
    side.read_control(member);
    EXPECT_EQ(side.conference_name(0), "Conference 0");
    EXPECT_EQ(side.conference_name(PacketSideFiles::conference_cap - 1),
              "Conference " + std::to_string(PacketSideFiles::conference_cap - 1));
    EXPECT_EQ(side.conference_name(PacketSideFiles::conference_cap), "");
    EXPECT_EQ(side.notes(), std::vector<std::string>{"CONTROL.DAT names more conferences than the " +
                                                     std::to_string(PacketSideFiles::conference_cap) +
                                                     " kept: the others have no names\n"});
}

TEST(WhenWritten, ReadWithItsZone)
{
    struct Case {
        const char* value;
        std::optional<std::vector<int>> read; // year, month, day, hour, minute, second, zone minutes
    };
    const std::vector<Case> cases = {
        {"20260701024415+0000  1000", std::vector<int>{2026, 7, 1, 2, 44, 15, 0}},
        {"19991231235959-0500", std::vector<int>{1999, 12, 31, 23, 59, 59, -300}},
        {"  20240229120000 +0130", std::vector<int>{2024, 2, 29, 12, 0, 0, 90}},
        {"20230229120000+0000", std::nullopt}, // no 29 February that year
        {"20260701024415", std::nullopt},      // no zone
        {"2026070102441+0000", std::nullopt},
        {"20261301024415+0000", std::nullopt},
        {"20260701024415+0060", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto t = packet_log::parse_when_written(c.value);
        ASSERT_EQ(t.has_value(), c.read.has_value()) << c.value;
        if (!t)
            continue;
        EXPECT_EQ((std::vector<int>{t->year, t->month, t->day, t->hour, t->minute, t->second, t->zone_minutes}),
                  *c.read)
            << c.value;
    }
}

} // namespace
