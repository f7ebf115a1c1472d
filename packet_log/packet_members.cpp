#include "packet_log/packet_members.h"

#include "dos_runtime/error_text.h"

#include <cerrno>
#include <cstring>
#include <strings.h>

namespace packet_log {

namespace {

constexpr char messages_member[] = "MESSAGES.DAT";
constexpr char control_member[] = "CONTROL.DAT";
constexpr char headers_member[] = "HEADERS.DAT";
constexpr char voting_member[] = "VOTING.DAT";
constexpr char reply_ending[] = ".MSG";

bool named(const std::string& name, const char* wanted)
{
    return strcasecmp(name.c_str(), wanted) == 0;
}

bool ends_with(const std::string& name, const char* ending)
{
    const std::size_t n = std::strlen(ending);
    return name.size() > n && strcasecmp(name.c_str() + name.size() - n, ending) == 0;
}

std::string cannot_keep(const std::string& member, int error_number)
{
    return "Cannot keep " + member + " for the run in a temporary file: " + dos::system_error_text(error_number);
}

} // namespace

PacketMembers::PacketMembers(dos::StandardInput& input, SideMembersWanted wanted, PacketSideFiles& side_files)
    : input_(input)
{
    walk(wanted, side_files);
}

bool PacketMembers::wanted_all_seen(SideMembersWanted wanted, const Seen& seen) const
{
    return (!wanted.control || seen.control) && (!wanted.headers || seen.headers) &&
           (!wanted.voting || seen.voting);
}

int PacketMembers::spool_member(bool& member_read)
{
    member_read = false;
    auto spool = std::make_unique<SpoolFile>();
    if (const int err = spool->create(); err != 0)
        return err;
    member_read = true;
    std::uint8_t block[8192];
    for (;;) {
        const std::size_t got = input_.read(block, sizeof block);
        if (got == 0)
            break;
        if (const int err = spool->append(block, got); err != 0)
            return err;
    }
    spool_ = std::move(spool);
    return 0;
}

void PacketMembers::fail(const std::string& message)
{
    outcome_ = Outcome::failed;
    failure_ = message;
}

void PacketMembers::reopen(const std::string& name)
{
    spooled_ = false;
    if (input_.rewind_archive() && input_.open_member_named(name.c_str())) {
        outcome_ = Outcome::found;
        return;
    }
    fail(input_.failure().empty() ? "The archive on standard input changed while it was read\n" : input_.failure());
}

void PacketMembers::walk(SideMembersWanted wanted, PacketSideFiles& side_files)
{
    Seen seen;
    const bool read_again = input_.can_rewind();
    int reply_spool_error = 0; // why the reply member met could not be kept
    bool messages_spooled = false;
    while (input_.next_stream()) {
        const std::string name = input_.member_name();
        if (named(name, messages_member)) {
            if (seen.messages)
                continue; // the first one holds
            seen.messages = true;
            if (wanted_all_seen(wanted, seen) || read_again) {
                if (!wanted_all_seen(wanted, seen))
                    continue; // read again once the side members after it are read
                spooled_ = false;
                outcome_ = Outcome::found;
                return; // read as it comes
            }
            bool member_read = false;
            const int err = spool_member(member_read);
            if (err != 0 && !member_read) {
                // Not a byte of it taken: it is read as it comes, the side members
                // after it left unread.
                spooled_ = false;
                side_files.note(cannot_keep(name, err));
                if (wanted.control && !seen.control)
                    side_files.control_missing();
                outcome_ = Outcome::found;
                return;
            }
            if (err != 0) {
                fail(cannot_keep(name, err));
                return;
            }
            messages_spooled = true;
        } else if (wanted.control && !seen.control && named(name, control_member)) {
            seen.control = true;
            side_files.read_control(input_);
        } else if (wanted.headers && !seen.headers && named(name, headers_member)) {
            seen.headers = true;
            side_files.keep_headers(input_);
        } else if (wanted.voting && !seen.voting && named(name, voting_member)) {
            seen.voting = true;
            side_files.keep_voting(input_);
        } else if (ends_with(name, reply_ending)) {
            if (++seen.reply_members == 1) {
                seen.reply_name = name;
                bool member_read = false;
                if (!read_again && !seen.messages)
                    reply_spool_error = spool_member(member_read);
            }
        }
        if (!input_.failure().empty() || input_.stopped())
            break;
    }
    if (input_.stopped()) {
        fail("");
        return;
    }
    if (wanted.control && !seen.control)
        side_files.control_missing();
    if (!input_.failure().empty()) {
        if (!seen.messages) {
            fail(input_.failure());
            return;
        }
        // The messages were met: only side members after the damage are lost.
        side_files.note(input_.failure());
    }
    if (seen.messages) {
        if (messages_spooled) {
            spooled_ = true;
            outcome_ = Outcome::found;
        } else {
            reopen(messages_member);
        }
        return;
    }
    if (seen.reply_members != 1) {
        outcome_ = Outcome::no_member;
        return;
    }
    if (read_again) {
        reopen(seen.reply_name);
    } else if (reply_spool_error != 0 || spool_ == nullptr) {
        fail(cannot_keep(seen.reply_name, reply_spool_error != 0 ? reply_spool_error : EIO));
    } else {
        spooled_ = true;
        outcome_ = Outcome::found;
    }
}

} // namespace packet_log
