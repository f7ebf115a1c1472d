// Any byte stream as standard input, through the whole reader with its four log
// slots, with the logs in a temporary folder: a MESSAGES.DAT as it is, or an archive
// read for its MESSAGES.DAT member (or its one .MSG member). The last byte of the
// input also chooses the options (bit 0 --all-conferences, bit 1 --utf8, bit 3
// --mbox) and whether the side members are read (bit 2).
#include "packet_log/log_failures.h"
#include "packet_log/mailbox_sink.h"
#include "packet_log/packet_members.h"
#include "packet_log/packet_reader.h"
#include "packet_log/testing/fuzz_log_folder.h"

#include "dos_runtime/standard_input.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// "P", two to five digits (two only below 100; 99 at most without the option),
// ".log".
bool is_log_name(const std::string& name, bool all_conferences)
{
    if (name.size() < 7 || name.size() > 10 || name[0] != 'P' || name.compare(name.size() - 4, 4, ".log") != 0)
        return false;
    const std::string digits = name.substr(1, name.size() - 5);
    for (char c : digits)
        if (c < '0' || c > '9')
            return false;
    const long number = std::strtol(digits.c_str(), nullptr, 10);
    if (!all_conferences)
        return digits.size() == 2;
    return number <= 65535 && (digits.size() == 2) == (number < 100) && (number < 100 || digits[0] != '0');
}

// "Pnn.mbox" as a log is named, less its ".log".
bool is_mailbox_name(const std::string& name, bool all_conferences)
{
    return name.size() > 5 && name.compare(name.size() - 5, 5, ".mbox") == 0 &&
           is_log_name(name.substr(0, name.size() - 5) + ".log", all_conferences);
}

// An mboxrd mailbox of whole messages: each a "From " line, then its head of printable
// ASCII (no line longer than RFC 5322 allows), beginning with the From field and ended
// by an empty line, then the body, in which no line begins with "From ", and the empty
// line that ends the message.
bool is_whole_mailbox(const std::string& box)
{
    if (box.compare(0, 5, "From ") != 0 || box.size() < 2 || box.compare(box.size() - 2, 2, "\n\n") != 0 ||
        !packet_test::is_safe_utf8(box))
        return false;
    bool in_head = false;
    bool after_from_line = false;
    bool after_empty = true;
    for (std::size_t at = 0; at < box.size();) {
        const std::size_t end = box.find('\n', at);
        const std::string line = box.substr(at, end - at);
        at = end + 1;
        if (line.compare(0, 5, "From ") == 0) {
            if (!after_empty || in_head)
                return false; // a body line that is not quoted, or a head cut short
            in_head = true;
            after_from_line = true;
            continue;
        }
        if (after_from_line && line.compare(0, 5, "From:") != 0)
            return false;
        after_from_line = false;
        if (in_head) {
            if (line.empty())
                in_head = false;
            else if (line.size() > 998 || line.find_first_not_of(" !\"#$%&'()*+,-./0123456789:;<=>?@"
                                                               "ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                                                               "abcdefghijklmnopqrstuvwxyz{|}~") != std::string::npos)
                return false;
        }
        after_empty = line.empty();
    }
    return !in_head;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    packet_log::ConversionOptions options;
    if (size > 0) {
        options.all_conferences = (data[size - 1] & 1) != 0;
        options.utf8 = (data[size - 1] & 2) != 0;
        options.mbox = (data[size - 1] & 8) != 0;
    }
    const int fd = memfd_create("packet", MFD_CLOEXEC);
    if (fd < 0)
        std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t w = write(fd, data + done, size - done);
        if (w <= 0)
            std::abort();
        done += static_cast<std::size_t>(w);
    }
    lseek(fd, 0, SEEK_SET);

    const std::filesystem::path folder = packet_test::fuzz_log_folder();
    {
        dos::StandardInput source(fd);
        // Bit 2: the side members are read on the way, as --list and --mbox read them.
        packet_log::SideMembersWanted wanted;
        wanted.control = wanted.headers = wanted.voting = size > 0 && (data[size - 1] & 4) != 0;
        packet_log::PacketSideFiles side_files;
        std::unique_ptr<packet_log::PacketMembers> members;
        if (source.is_archive())
            members = std::make_unique<packet_log::PacketMembers>(source, wanted, side_files);
        if (members == nullptr || members->outcome() == packet_log::PacketMembers::Outcome::found) {
            packet_log::PacketInput input(members != nullptr ? members->messages() : source);
            packet_log::LogFailures failures(-1);
            if (options.mbox) {
                auto mailboxes =
                    std::make_unique<packet_log::MailboxSink>((folder / "P").string(), failures, &side_files, -1);
                if (!packet_log::read_packet_messages(input, *mailboxes, options, -1, &side_files).logs_written)
                    std::abort();
            } else if (!packet_log::convert_packet(input, (folder / "P").string(), failures, options).logs_written) {
                std::abort(); // the folder is always writable
            }
        }
    }
    close(fd);

    // Every log holds whole headings and no NUL, in UTF-8 nothing a terminal acts
    // on; every mailbox whole messages; then the folder is emptied.
    const std::string heading_start = options.utf8 ? "\nDate: " : "\r\nDate: ";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (options.mbox) {
            if (!is_mailbox_name(entry.path().filename().string(), options.all_conferences) ||
                !is_whole_mailbox(packet_test::file_bytes(entry.path())))
                std::abort();
            std::filesystem::remove(entry.path());
            continue;
        }
        if (!is_log_name(entry.path().filename().string(), options.all_conferences))
            std::abort();
        const std::string log = packet_test::file_bytes(entry.path());
        if (log.compare(0, heading_start.size(), heading_start) != 0 || log.find('\0') != std::string::npos)
            std::abort();
        if (options.utf8 && !packet_test::is_safe_utf8(log))
            std::abort();
        std::filesystem::remove(entry.path());
    }
    return 0;
}
