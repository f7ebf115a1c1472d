// Any text through the DOS text input, the scanner and the router, with the logs in
// a scratch folder. Checks what every log must be: DOS text with no trailing blanks.
#include "capture_log/capture_scanner.h"
#include "capture_log/capture_state.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

const std::string& log_folder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/fuzz-capture-XXXXXX";
        if (mkdtemp(name) == nullptr)
            std::abort();
        return std::string(name);
    }();
    return folder;
}

void check_and_remove_logs(const std::string& prefix)
{
    for (int conference = 0; conference < capture_log::CaptureState::conference_count; ++conference) {
        const std::string name = capture_log::conference_log_name(prefix, conference);
        FILE* f = std::fopen(name.c_str(), "rb");
        if (f == nullptr)
            continue;
        int previous = -1, c;
        while ((c = std::fgetc(f)) != EOF) {
            if (c == '\n' && previous != '\r')
                std::abort(); // every line ends in CR LF
            if (previous == '\r' && c != '\n')
                std::abort(); // a CR only ever stands before its LF
            if (c == '\r' && previous == ' ')
                std::abort(); // trailing blanks are cut
            if (c == 0x1A)
                std::abort(); // the end-of-file mark ends the input
            if (c == 0)
                std::abort(); // a NUL ends a line's text
            previous = c;
        }
        if (previous != -1 && previous != '\n')
            std::abort(); // the log ends with a whole line
        std::fclose(f);
        unlink(name.c_str());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int input = memfd_create("capture", MFD_CLOEXEC);
    if (input < 0 || (size > 0 && write(input, data, size) != static_cast<ssize_t>(size)))
        std::abort();
    lseek(input, 0, SEEK_SET);

    const std::string prefix = log_folder() + "/L";
    {
        capture_log::CaptureState state(prefix, null_fd);
        capture_log::TextInputLines lines(input);
        capture_log::scan_capture(lines, state);
        if (state.log_file.is_open())
            std::abort(); // the run always ends with its log closed
    }
    close(input);
    check_and_remove_logs(prefix);
    return 0;
}
