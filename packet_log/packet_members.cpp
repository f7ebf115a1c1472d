#include "packet_log/packet_members.h"

#include "dos_runtime/error_text.h"

#include <algorithm>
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

// A member kept in part: the spool's bytes, then those read but not kept, then the
// rest of the member as it comes.
class PartlyKept final : public dos::ByteSource {
public:
    PartlyKept(SpoolFile& kept, std::vector<std::uint8_t> unkept, dos::ByteSource& rest)
        : kept_(kept), unkept_(std::move(unkept)), rest_(rest)
    {
    }

    std::size_t read(std::uint8_t* into, std::size_t n) override
    {
        if (!kept_read_) {
            if (const std::size_t got = kept_.read(into, n); got > 0 || !failure().empty() || stopped())
                return got;
            kept_read_ = true;
        }
        if (unkept_taken_ < unkept_.size()) {
            const std::size_t take = std::min(n, unkept_.size() - unkept_taken_);
            std::memcpy(into, unkept_.data() + unkept_taken_, take);
            unkept_taken_ += take;
            return take;
        }
        return rest_.read(into, n);
    }
    const std::string& failure() const override
    {
        return kept_.failure().empty() ? rest_.failure() : kept_.failure();
    }
    bool stopped() const override { return kept_.stopped() || rest_.stopped(); }

private:
    SpoolFile& kept_;
    std::vector<std::uint8_t> unkept_;
    std::size_t unkept_taken_ = 0;
    bool kept_read_ = false;
    dos::ByteSource& rest_;
};

// Whether a CONTROL.DAT follows is not known: none is said to be missing.
std::string left_unread(const std::string& member, bool names_lost)
{
    return "The members after " + member + " are left unread" +
           (names_lost ? ": the conferences have no names\n" : "\n");
}

} // namespace

PacketMembers::PacketMembers(dos::StandardInput& input, SideMembersWanted wanted, PacketSideFiles& side_files)
    : input_(input)
{
    std::vector<PassedMember> passed;
    while (walk(wanted, side_files, passed)) {
        side_files.clear();
        if (!input_.rewind_archive()) {
            fail(input_.failure().empty() ? "The archive on standard input cannot be read again\n" : input_.failure());
            return;
        }
    }
}

bool PacketMembers::wanted_all_seen(SideMembersWanted wanted, const Seen& seen) const
{
    return (!wanted.control || seen.control) && (!wanted.headers || seen.headers) &&
           (!wanted.voting || seen.voting);
}

int PacketMembers::spool_member(bool& member_read, std::vector<std::uint8_t>& unkept)
{
    member_read = false;
    auto spool = std::make_unique<SpoolFile>();
    if (const int err = spool->create(); err != 0)
        return err;
    member_read = true;
    std::uint8_t block[8192];
    int err = 0;
    for (;;) {
        const std::size_t got = input_.read(block, sizeof block);
        if (got == 0)
            break;
        const std::uint64_t before = spool->size();
        if (err = spool->append(block, got); err != 0) {
            const std::size_t kept = static_cast<std::size_t>(spool->size() - before);
            unkept.assign(block + kept, block + got);
            break;
        }
    }
    spool_ = std::move(spool);
    return err;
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

bool PacketMembers::walk(SideMembersWanted wanted, PacketSideFiles& side_files, std::vector<PassedMember>& passed)
{
    Seen seen;
    const bool read_again = input_.can_rewind();
    int reply_spool_error = 0;  // why the reply member met could not be kept
    bool messages_spooled = false;
    bool ended_in_kept = false; // the failure that ended the walk came inside a member kept
    for (std::size_t index = 0; input_.next_stream(); ++index) {
        const std::string name = input_.member_name();
        const auto was_passed =
            std::find_if(passed.begin(), passed.end(), [&](const PassedMember& m) { return m.index == index; });
        if (was_passed != passed.end()) {
            side_files.member_unreadable(was_passed->name, was_passed->why);
            seen.control = seen.control || named(name, control_member);
            seen.headers = seen.headers || named(name, headers_member);
            seen.voting = seen.voting || named(name, voting_member);
            continue;
        }
        bool side_member = false;
        bool kept = false; // this member went into the spool
        if (named(name, messages_member)) {
            if (seen.messages)
                continue; // the first one holds
            seen.messages = true;
            if (wanted_all_seen(wanted, seen) || read_again) {
                if (!wanted_all_seen(wanted, seen))
                    continue; // read again once the side members after it are read
                spooled_ = false;
                outcome_ = Outcome::found;
                return false; // read as it comes
            }
            bool member_read = false;
            std::vector<std::uint8_t> unkept;
            const int err = spool_member(member_read, unkept);
            if (err != 0) {
                // No spool, or one that took only a part (TMPDIR filled up, say): the
                // messages are read from what it took, then on as they come, and the
                // side members after them are left unread.
                side_files.note(cannot_keep(name, err));
                side_files.note(left_unread(name, wanted.control && !seen.control));
                spooled_ = false;
                if (member_read)
                    partly_kept_ = std::make_unique<PartlyKept>(*spool_, std::move(unkept), input_);
                outcome_ = Outcome::found;
                return false;
            }
            messages_spooled = kept = true;
        } else if (wanted.control && !seen.control && named(name, control_member)) {
            seen.control = side_member = true;
            side_files.read_control(input_);
        } else if (wanted.headers && !seen.headers && named(name, headers_member)) {
            seen.headers = side_member = true;
            side_files.keep_headers(input_);
        } else if (wanted.voting && !seen.voting && named(name, voting_member)) {
            seen.voting = side_member = true;
            side_files.keep_voting(input_);
        } else if (ends_with(name, reply_ending)) {
            if (++seen.reply_members == 1) {
                seen.reply_name = name;
                bool member_read = false;
                std::vector<std::uint8_t> unkept;
                if (!read_again && !seen.messages) {
                    reply_spool_error = spool_member(member_read, unkept);
                    kept = member_read;
                }
            }
        }
        if (input_.stopped())
            break;
        if (input_.failure().empty())
            continue;
        if (kept) {
            // Read as far as it came; its failure is told after its messages (and
            // goes with it: a member kept later in its place does not tell it).
            spool_->carry_failure(input_.failure());
            if (input_.pass_over_damaged_member())
                continue;
            ended_in_kept = true;
            break;
        }
        if (side_member) {
            // A side member that cannot be read costs only what it holds: from a
            // file the archive is read again without it; on a pipe the reader goes
            // on past it when it can.
            if (read_again) {
                passed.push_back({index, name, input_.failure()});
                return true;
            }
            const std::string why = input_.failure();
            if (input_.pass_over_damaged_member()) {
                side_files.member_unreadable(name, why);
                continue;
            }
        }
        break;
    }
    if (input_.stopped()) {
        fail("");
        return false;
    }
    // A member the damage kept from being reached is not said to be missing.
    if (wanted.control && !seen.control && input_.failure().empty())
        side_files.control_missing();
    if (!input_.failure().empty() && !ended_in_kept) {
        if (!seen.messages) {
            fail(input_.failure());
            return false;
        } else {
            // The messages were met: only side members after the damage are lost.
            side_files.note(input_.failure());
        }
    }
    if (seen.messages) {
        if (messages_spooled) {
            spooled_ = true;
            outcome_ = Outcome::found;
        } else {
            reopen(messages_member);
        }
        return false;
    }
    if (seen.reply_members != 1) {
        outcome_ = Outcome::no_member;
        return false;
    }
    if (read_again) {
        reopen(seen.reply_name);
    } else if (reply_spool_error != 0 || spool_ == nullptr) {
        fail(cannot_keep(seen.reply_name, reply_spool_error != 0 ? reply_spool_error : EIO));
    } else {
        spooled_ = true;
        outcome_ = Outcome::found;
    }
    return false;
}

} // namespace packet_log
