// Any text through the DOS text input, the scanner and the router. The first byte
// chooses where the logs go: ordinary files in a scratch folder ('0', '1'), logs
// that are all a full device ('2'), or a folder that is not there ('3'), in its
// two low bits; bit 2 asks for every conference to be logged, bit 3 for UTF-8 logs,
// bits 4 and 5 how many logs may be open at once (all, 1, 2 or 5).
// The rest is the capture. Ordinary logs must be DOS text (or UTF-8 text that holds
// no control byte but LF and TAB) with no trailing blanks.
#include "dos_runtime/conference_log_name.h"
#include "capture_log/capture_scanner.h"
#include "capture_log/capture_state.h"
#include "dos_runtime/testing/fuzz_scratch_folder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using capture_log::CaptureState;
using dos::conference_log_name;

// The scratch folder, made once (and removed when the fuzzer ends), with every
// two-digit log of the prefix "F" a link to /dev/full.
const std::string& log_folder()
{
    static const std::string folder = [] {
        const std::string made = dos_testing::fuzz_scratch_folder("fuzz-capture");
        for (int conference = 0; conference <= capture_log::largest_two_digit_conference; ++conference) {
            if (symlink("/dev/full", conference_log_name(made + "/F", conference).c_str()) != 0)
                std::abort();
        }
        return made;
    }();
    return folder;
}

void check_dos_text(const std::string& name)
{
    FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr)
        std::abort();
    int previous = -1, c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '\n' && previous != '\r')
            std::abort(); // every line ends in CR LF
        if (previous == '\r' && c != '\n')
            std::abort(); // a CR only ever stands before its LF
        if (c == '\r' && previous == ' ')
            std::abort(); // trailing blanks are cut
        if (c == 0x1A || c == 0)
            std::abort(); // the end-of-file mark ends the input, a NUL ends a line
        previous = c;
    }
    if (previous != -1 && previous != '\n')
        std::abort(); // the log ends with a whole line
    std::fclose(f);
}

// Well-formed UTF-8 whose only control bytes are LF and TAB, in whole lines.
void check_utf8_text(const std::string& name)
{
    FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr)
        std::abort();
    int previous = -1, c;
    int continuation_bytes = 0; // still expected in the character being read
    while ((c = std::fgetc(f)) != EOF) {
        if (continuation_bytes > 0) {
            if ((c & 0xC0) != 0x80)
                std::abort();
            --continuation_bytes;
        } else if (c >= 0xF0 && c <= 0xF4) {
            continuation_bytes = 3;
        } else if (c >= 0xE0 && c <= 0xEF) {
            continuation_bytes = 2;
        } else if (c >= 0xC2 && c <= 0xDF) {
            continuation_bytes = 1;
        } else if (c >= 0x80) {
            std::abort(); // not a first byte
        } else if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
            std::abort(); // a byte a terminal would act on
        } else if (c == '\n' && previous == ' ') {
            std::abort(); // trailing blanks are cut
        }
        previous = c;
    }
    if (continuation_bytes != 0 || (previous != -1 && previous != '\n'))
        std::abort(); // whole characters in whole lines
    std::fclose(f);
}

// Every file the run created in the folder (links to the full device are not its
// own): checked when it is an ordinary log, then removed.
void check_and_remove_logs(bool ordinary, bool utf8)
{
    DIR* dir = opendir(log_folder().c_str());
    if (dir == nullptr)
        std::abort();
    std::vector<std::string> made;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = log_folder() + "/" + entry->d_name;
        struct stat st {};
        if (lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            made.push_back(name);
    }
    closedir(dir);
    for (const std::string& name : made) {
        if (ordinary && utf8)
            check_utf8_text(name);
        else if (ordinary)
            check_dos_text(name);
        unlink(name.c_str());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int mode = data[0] % 4;
    capture_log::CaptureOptions options;
    options.all_conferences = (data[0] & 4) != 0;
    options.utf8 = (data[0] & 8) != 0;
    static constexpr std::size_t most_open_logs[] = {capture_log::ConferenceLogs::most_open, 1, 2, 5};
    const std::size_t most_open = most_open_logs[(data[0] >> 4) & 3];
    ++data;
    --size;
    const int input = memfd_create("capture", MFD_CLOEXEC);
    if (input < 0 || (size > 0 && write(input, data, size) != static_cast<ssize_t>(size)))
        std::abort();
    lseek(input, 0, SEEK_SET);

    const std::string prefix = log_folder() + (mode < 2 ? "/L" : mode == 2 ? "/F" : "/missing/L");
    {
        CaptureState state(prefix, null_fd, options, most_open);
        dos::TextLineInput text_input(input);
        capture_log::scan_capture(text_input, state);
        if (state.logs.open_count() != 0)
            std::abort(); // the run always ends with its log closed
        if (mode < 2 && state.failure_reported)
            std::abort(); // nothing may fail in an ordinary folder
    }
    close(input);
    check_and_remove_logs(mode < 2, options.utf8);
    return 0;
}
