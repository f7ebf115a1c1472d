#pragma once
#include "packet_log/packet_side_files.h"
#include "packet_log/spool_file.h"

#include "dos_runtime/standard_input.h"

#include <memory>
#include <string>
#include <vector>

namespace packet_log {

// The member of an archive on standard input that a packet's messages are read from,
// and the side members wanted, found in one pass over the input: MESSAGES.DAT, or,
// in an archive without one, its only member whose name ends in ".MSG" (a reply
// packet). The members may come in any order. Without side members wanted, the
// messages are read straight from the archive as they come. Otherwise a member that
// comes before a side member still wanted is read again when standard input is a
// file (the archive is read a second time), or kept in a spool file when it is a
// pipe; each side member is read or kept as it comes.
class PacketMembers {
public:
    enum class Outcome {
        found,     // messages() reads the member
        no_member, // no MESSAGES.DAT and not exactly one .MSG
        failed,    // the input could not be read (failure() says why) or a stop came
    };

    PacketMembers(dos::StandardInput& input, SideMembersWanted wanted, PacketSideFiles& side_files);

    Outcome outcome() const { return outcome_; }
    dos::ByteSource& messages()
    {
        if (partly_kept_ != nullptr)
            return *partly_kept_;
        return spooled_ ? static_cast<dos::ByteSource&>(*spool_) : input_;
    }
    // The message for standard error when the outcome is `failed`; empty for a stop.
    const std::string& failure() const { return failure_; }

private:
    // What the walk has met so far.
    struct Seen {
        bool messages = false;
        bool control = false;
        bool headers = false;
        bool voting = false;
        int reply_members = 0;
        std::string reply_name; // the first .MSG member's name
    };

    // A side member whose bytes could not be read, passed over when the archive is
    // read again.
    struct PassedMember {
        std::size_t index; // among the regular members
        std::string name;
        std::string why;
    };

    // One pass over the archive; true when it must be read again from its start,
    // passing over the members in `passed`.
    bool walk(SideMembersWanted wanted, PacketSideFiles& side_files, std::vector<PassedMember>& passed);
    bool wanted_all_seen(SideMembersWanted wanted, const Seen& seen) const;
    // Keeps the member being read in a new spool; 0, or the error number of a spool
    // that could not be made (`member_read` then false: the member is left unread) or
    // written (the bytes read and not kept are then in `unkept`).
    int spool_member(bool& member_read, std::vector<std::uint8_t>& unkept);
    // Opens `name` again after reading the archive from its start.
    void reopen(const std::string& name);
    void fail(const std::string& message);

    dos::StandardInput& input_;
    std::unique_ptr<SpoolFile> spool_;
    // A MESSAGES.DAT the spool took only a part of: that part, then the rest as it comes.
    std::unique_ptr<dos::ByteSource> partly_kept_;
    bool spooled_ = false; // the member is read from the spool
    Outcome outcome_ = Outcome::no_member;
    std::string failure_;
};

} // namespace packet_log
