#pragma once
#include "packet_log/message_header.h"
#include "packet_log/section_file.h"

#include "dos_runtime/byte_source.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace packet_log {

// Which of a packet's side members a run reads beside MESSAGES.DAT.
struct SideMembersWanted {
    bool control = false; // CONTROL.DAT: the board's ID and the conferences' names
    bool headers = false; // HEADERS.DAT: the long header fields of each message
    bool voting = false;  // VOTING.DAT: which records are votes and polls

    bool any() const { return control || headers || voting; }
};

// The fields a HEADERS.DAT section gives for one message, each empty when the
// section lacks it. Values are the file's bytes unchanged (UTF-8, or code page 437
// from older boards), blanks around them cut, each at most value_cap bytes.
struct HeaderFileFields {
    static constexpr std::size_t value_cap = 1000;

    std::string message_id;      // Message-ID
    std::string in_reply_to;     // In-Reply-To
    std::string subject;         // Subject
    std::string to;              // To
    std::string to_net_addr;     // ToNetAddr
    std::string from;            // From
    std::string sender;          // Sender
    std::string sender_net_addr; // SenderNetAddr
    std::string when_written;    // WhenWritten, as given: "YYYYMMDDhhmmss+hhmm ..."

    void clear() { *this = HeaderFileFields{}; }
};

// A WhenWritten value read: the local time of writing and its zone.
struct WrittenTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int zone_minutes = 0; // east of UTC: +0100 is 60, -0500 is -300
};

// "YYYYMMDDhhmmss" then "+hhmm" or "-hhmm" (blanks between allowed, anything after
// ignored); nothing when the value does not hold a real date and time so.
std::optional<WrittenTime> parse_when_written(std::string_view value);

// What a packet's side members tell, read once from the archive before its messages
// are (packet_members.h). Memory stays small and bounded: the names table holds at
// most conference_cap names of at most name_cap bytes each; HEADERS.DAT and
// VOTING.DAT are kept in unlinked files of their own (in TMPDIR) and read back a
// section at a time, so their size costs no memory.
class PacketSideFiles {
public:
    static constexpr std::size_t conference_cap = 4096;
    static constexpr std::size_t name_cap = 80;

    PacketSideFiles();
    ~PacketSideFiles();
    PacketSideFiles(const PacketSideFiles&) = delete;
    PacketSideFiles& operator=(const PacketSideFiles&) = delete;

    // CONTROL.DAT --------------------------------------------------------------
    // The board's ID (the 5th line, after "serial,"); empty when unknown.
    const std::string& bbs_id() const { return bbs_id_; }
    // The conference's name; empty when CONTROL.DAT is missing, damaged before it
    // or does not name it.
    std::string_view conference_name(int conference) const;

    // HEADERS.DAT --------------------------------------------------------------
    bool has_headers() const { return headers_ != nullptr; }
    // The section of the message whose header record begins `offset` bytes into
    // MESSAGES.DAT, into `fields`; false (and `fields` cleared) when there is none.
    // Asking in increasing offset order, as the packet reader goes, reads the file
    // once over.
    bool header_fields(std::uint64_t offset, HeaderFileFields& fields);

    // VOTING.DAT ---------------------------------------------------------------
    // Whether VOTING.DAT has a section for the record at `offset`.
    bool voting_names(std::uint64_t offset);
    // A vote or poll record: status byte 'V', or named by VOTING.DAT.
    bool is_vote(const HeaderRecord& header, std::uint64_t offset);

    // Notes ---------------------------------------------------------------------
    // What standard error should be told about the side members (a CONTROL.DAT
    // missing, damaged or cut; a member that could not be kept), one line each,
    // each ending with a line feed; told once, before the messages.
    const std::vector<std::string>& notes() const { return notes_; }

    // Reading (the archive walk of packet_members.h) --------------------------
    // Each reads the member from where it stands to its end.
    void read_control(dos::ByteSource& member);
    void keep_headers(dos::ByteSource& member);
    void keep_voting(dos::ByteSource& member);
    // The input held no CONTROL.DAT.
    void control_missing();
    // A member that could not be read (`why`: the archive's failure) and is passed
    // over: CONTROL.DAT costs the names, HEADERS.DAT and VOTING.DAT what they held.
    void member_unreadable(const std::string& name, const std::string& why);
    // Forgets everything read, for a walk over the archive again.
    void clear();
    // A note of the walk's own (ending with a line feed).
    void note(std::string line) { notes_.push_back(std::move(line)); }

private:
    struct ConferenceName {
        std::uint16_t number;
        std::string name;
    };

    void keep(SectionFile& file, dos::ByteSource& member, const char* name);

    std::string bbs_id_;
    std::vector<ConferenceName> names_; // sorted by number
    std::unique_ptr<SectionFile> headers_;
    std::unique_ptr<SectionFile> voting_;
    std::vector<std::string> notes_;
};

} // namespace packet_log
