// Any byte stream as standard input, through the whole reader with its four log
// slots, with the logs in a temporary folder: a MESSAGES.DAT as it is, or an archive
// read for its MESSAGES.DAT member (or its one .MSG member). The last byte of the
// input also chooses the options (bit 0 --all-conferences, bit 1 --utf8) and whether
// the side members are read (bit 2).
#include "packet_log/log_failures.h"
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    packet_log::ConversionOptions options;
    if (size > 0) {
        options.all_conferences = (data[size - 1] & 1) != 0;
        options.utf8 = (data[size - 1] & 2) != 0;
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
            if (!packet_log::convert_packet(input, (folder / "P").string(), failures, options).logs_written)
                std::abort(); // the folder is always writable
        }
    }
    close(fd);

    // Every log holds whole headings and no NUL, in UTF-8 nothing a terminal acts
    // on; then the folder is emptied.
    const std::string heading_start = options.utf8 ? "\nDate: " : "\r\nDate: ";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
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
