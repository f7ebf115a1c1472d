// Any text as a dump, with the log in a scratch folder. The first byte picks what the log
// held before and whether it is written as UTF-8; the rest is standard input, which may
// be an archive of dumps. The log must be exactly what a plain model of the rules gives
// (for an archive, of the text its members make), and no write may fail.
#include "dos_runtime/archive_library.h"
#include "dos_runtime/archive_signatures.h"
#include "dos_runtime/cp437_glyphs.h"
#include "dos_runtime/dos_text_log.h"
#include "dos_runtime/testing/fuzz_scratch_folder.h"
#include "dos_runtime/text_line_input.h"
#include "dump_log/dump_converter.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// How many bytes at `at` are a SAUCE record (with its comment block) that ends a DOS
// file after its mark: a record cut short by the end of the input too; 0 for none.
std::size_t sauce_record_at(const std::string& input, std::size_t at)
{
    const std::size_t rest = input.size() - at;
    std::size_t record = 0;
    if (input.compare(at, 7, "SAUCE00") != 0) {
        if (input.compare(at, 5, "COMNT") != 0 || rest < 5)
            return 0;
        for (std::size_t lines = 1;; ++lines) {
            record = 5 + 64 * lines;
            if (lines > 255 || record + 7 > rest)
                return 0;
            if (input.compare(at + record, 7, "SAUCE00") == 0)
                break;
        }
    }
    return std::min(record + 128, rest);
}

// Plain input as one text: carriage returns dropped; a mark ends a file, the marks,
// NULs and SAUCE records after it go with it, and a file's last line is ended when
// another file follows.
std::string plain_text(const std::string& input)
{
    std::string text;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '\x1A') {
            std::size_t next = i + 1;
            for (;;) {
                while (next < input.size() && (input[next] == '\x1A' || input[next] == '\0'))
                    ++next;
                const std::size_t record = next < input.size() ? sauce_record_at(input, next) : 0;
                if (record == 0)
                    break;
                next += record;
            }
            if (next == input.size())
                break;
            if (!text.empty() && text.back() != '\n')
                text += '\n';
            i = next - 1;
        } else if (input[i] != '\r') {
            text += input[i];
        }
    }
    return text;
}

// The rules, written out plainly on the whole text (carriage returns and marks gone):
// the text appended, with plain line feeds ("" when no header came).
std::string model_text(const std::string& text)
{
    std::string log;
    bool copying = false;
    std::size_t previous = 0;
    for (std::size_t at = 0; at < text.size();) {
        // Up to and including a line feed, at most 255 characters.
        std::size_t end = at;
        while (end < text.size() && end - at < 255) {
            if (text[end++] == '\n')
                break;
        }
        const std::string line = text.substr(at, end - at);
        at = end;
        if (!copying && line.size() >= 6 && line.compare(0, 6, "Msg #:") == 0)
            copying = true;
        if (!copying)
            continue;
        if (line.size() >= 9 && line.compare(0, 9, "SEEN-BY: ") == 0)
            continue;
        std::string content = line.substr(0, line.find_first_of(std::string("\n\0", 2)));
        content.erase(content.find_last_not_of(' ') + 1);
        if (previous != 0 || !content.empty())
            log += content + "\n";
        previous = content.size();
    }
    return copying ? log + "[---]\n\n" : log;
}

// The text the members of an archive make, read here on its own from memory: each
// regular member up to its first 0x1A, carriage returns dropped, and a line feed
// before the next member where the text so far does not end in one. Nothing when the
// archive cannot be read whole.
std::optional<std::string> archive_text(const std::string& input, const dos::ArchiveSignature& signature)
{
    std::string why;
    const dos::ArchiveLibrary* library = dos::archive_library(why);
    require(library != nullptr);
    struct archive* a = archive_read_new();
    library->enable(signature.format_reader)(a);
    if (signature.filter != nullptr)
        library->enable(signature.filter)(a);
    std::optional<std::string> text;
    if (archive_read_open_memory(a, input.data(), input.size()) == ARCHIVE_OK) {
        text.emplace();
        bool first = true;
        struct archive_entry* entry = nullptr;
        int r;
        while ((r = archive_read_next_header(a, &entry)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
            if (archive_entry_filetype(entry) != AE_IFREG)
                continue;
            if (!first && !text->empty() && text->back() != '\n')
                *text += '\n';
            first = false;
            bool marked = false;
            char block[4096];
            la_ssize_t n;
            while ((n = archive_read_data(a, block, sizeof block)) > 0) {
                for (la_ssize_t i = 0; i < n && !marked; ++i) {
                    if (block[i] == '\x1A')
                        marked = true;
                    else if (block[i] != '\r')
                        *text += block[i];
                }
            }
            if (n < 0) {
                r = ARCHIVE_FATAL;
                break;
            }
        }
        if (r != ARCHIVE_EOF)
            text.reset();
    }
    archive_read_free(a);
    return text;
}

// The text as the log stores it: CR LF line ends, or UTF-8 with LF line ends and every
// other byte as its code page 437 glyph (a tab stays a tab).
std::string stored(const std::string& text, bool utf8)
{
    std::string bytes;
    for (char c : text) {
        if (c == '\n')
            bytes += utf8 ? "\n" : "\r\n";
        else if (!utf8 || c == '\t')
            bytes += c;
        else
            bytes += dos::cp437_glyph(static_cast<std::uint8_t>(c));
    }
    return bytes;
}

std::string read_all(const char* path)
{
    std::string s;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        s.append(buf, static_cast<std::size_t>(n));
    close(fd);
    return s;
}

const char* log_path()
{
    static const std::string path = std::string(dos_testing::fuzz_scratch_folder("fuzz-dump-converter")) + "/REMOTE.LOG";
    return path.c_str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char* const before_choices[] = {nullptr, "old\r\n", "old\r\n\x1A"};
    const char* before = before_choices[data[0] % 3];
    const bool utf8 = data[0] / 3 % 2 != 0;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);

    static const int input_fd = memfd_create("fuzz_dump_input", MFD_CLOEXEC);
    require(input_fd >= 0);
    require(ftruncate(input_fd, 0) == 0);
    require(pwrite(input_fd, input.data(), input.size(), 0) == static_cast<ssize_t>(input.size()));
    require(lseek(input_fd, 0, SEEK_SET) == 0);

    const char* path = log_path();
    unlink(path);
    if (before) {
        int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        require(fd >= 0 && write(fd, before, std::strlen(before)) == static_cast<ssize_t>(std::strlen(before)));
        close(fd);
    }

    dos::DosTextLog log;
    require(log.open_append(path) == 0);
    log.set_utf8(utf8);
    dos::TextLineInput text_input(input_fd);
    int failures = 0;
    const dump_log::DumpRun run = dump_log::convert_dump(text_input, log, [&](int) { ++failures; });
    require(failures == 0 && !run.write_failed);

    const dos::ArchiveSignature* signature =
        dos::find_archive_signature(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    const std::optional<std::string> text = signature ? archive_text(input, *signature) : plain_text(input);
    if (!text)
        return 0; // a damaged archive: what came before the damage was converted, or all
    require(text_input.failure().empty());
    const std::string appended = stored(model_text(*text), utf8);
    require(run.header_found == !appended.empty());
    std::string expected = before ? before : "";
    if (!appended.empty() && !expected.empty() && expected.back() == '\x1A')
        expected.pop_back();
    expected += appended;
    require(read_all(path) == expected);
    return 0;
}
