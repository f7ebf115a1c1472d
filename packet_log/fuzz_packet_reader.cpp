// Any byte stream as standard input, through the whole reader with its four log
// slots, with the logs in a temporary folder: a MESSAGES.DAT as it is, or an archive
// read for its MESSAGES.DAT member.
#include "packet_log/log_failures.h"
#include "packet_log/packet_reader.h"

#include "dos_runtime/standard_input.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Made once, and removed with its logs when the fuzzer exits. A plain array, so
// that it outlives the static destructors that run before the exit handler.
char folder_name[] = "/tmp/fuzz-packet-reader-XXXXXX";

std::filesystem::path log_folder()
{
    static const bool made = [] {
        if (!mkdtemp(folder_name))
            std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder_name, ec);
        });
        return true;
    }();
    (void)made;
    return folder_name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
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

    const std::filesystem::path folder = log_folder();
    {
        dos::StandardInput source(fd);
        if (!source.is_archive() || source.open_member_named("MESSAGES.DAT")) {
            packet_log::PacketInput input(source);
            packet_log::LogFailures failures(-1);
            if (!packet_log::convert_packet(input, (folder / "P").string(), failures).logs_written)
                std::abort(); // the folder is always writable
        }
    }
    close(fd);

    // Every log holds whole headings and no NUL; then the folder is emptied.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (log.compare(0, 8, "\r\nDate: ") != 0 || log.find('\0') != std::string::npos)
            std::abort();
        std::filesystem::remove(entry.path());
    }
    return 0;
}
