// Any heading fields and any text: the filter must stay inside its buffer, the log
// must be what the plain byte-by-byte filter writes, in the same writes, and the
// same whether the text comes in one piece or split anywhere. The
// last byte of the input also chooses whether the text goes on through a log file
// (bit 0 DOS text, bit 1 UTF-8), which must then hold that same text.
#include "packet_log/conference_log.h"
#include "packet_log/message_filter.h"
#include "packet_log/testing/fuzz_log_folder.h"
#include "packet_log/testing/memory_log_writer.h"
#include "packet_log/testing/plain_filter.h"

#include "dos_runtime/cp437_glyphs.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace packet_log;

constexpr std::size_t heading_bytes = 7 + 8 + 5 + 25 + 25 + 25 + 7;

HeadingFields read_fields(const std::uint8_t* data)
{
    HeadingFields f;
    std::size_t at = 0;
    auto take = [&](auto& field) {
        std::memcpy(field.data(), data + at, field.size());
        at += field.size();
    };
    take(f.number);
    take(f.date);
    take(f.time);
    take(f.addressee);
    take(f.sender);
    take(f.subject);
    take(f.reference);
    return f;
}

// What each of two messages wrote: its log, and the sizes of its writes.
struct Logs {
    std::vector<std::string> bytes;
    std::vector<std::vector<std::size_t>> write_sizes;
    bool operator==(const Logs&) const = default;
};

// Two messages through one filter object, the text given in the pieces the split
// points make.
Logs run(const HeadingFields& fields, const std::uint8_t* text, std::size_t n,
                             const std::vector<std::size_t>& splits)
{
    LogFailures failures(-1);
    MessageFilter filter(failures);
    Logs logs;
    for (int message = 0; message < 2; ++message) {
        MemoryLogWriter log;
        bool writable = true;
        filter.begin_message(fields, LogTarget{&log, &writable});
        std::size_t from = 0;
        for (std::size_t to : splits) {
            filter.feed(text + from, to - from);
            from = to;
        }
        filter.feed(text + from, n - from);
        filter.end_message();
        if (failures.any() || !writable)
            std::abort();
        for (std::size_t size : log.write_sizes)
            if (size == 0)
                std::abort();
        logs.bytes.push_back(log.bytes);
        logs.write_sizes.push_back(log.write_sizes);
    }
    return logs;
}

// The same two messages through the plain filter.
Logs run_plain(const HeadingFields& fields, const std::uint8_t* text, std::size_t n)
{
    packet_test::PlainFilter filter;
    Logs logs;
    for (int message = 0; message < 2; ++message) {
        MemoryLogWriter log;
        filter.begin_message(fields, &log);
        filter.feed(text, n);
        filter.end_message();
        logs.bytes.push_back(log.bytes);
        logs.write_sizes.push_back(log.write_sizes);
    }
    return logs;
}

// The filter's text as a log file stores it.
std::string as_stored(const std::string& text, bool utf8)
{
    std::string stored;
    for (char c : text) {
        if (c == '\n')
            stored += utf8 ? "\n" : "\r\n";
        else if (utf8 && c != '\t')
            stored += dos::cp437_glyph(static_cast<std::uint8_t>(c));
        else
            stored += c;
    }
    return stored;
}

// One message through the filter into a log file, in DOS text or UTF-8; returns
// what the file holds.
std::string run_through_file(const HeadingFields& fields, const std::uint8_t* text, std::size_t n, bool utf8)
{
    const std::filesystem::path path = packet_test::fuzz_log_folder() / "log";
    LogFailures failures(-1);
    MessageFilter filter(failures);
    {
        ConferenceLog log;
        if (log.open_append(path.c_str(), utf8, false, nullptr) != 0)
            std::abort();
        bool writable = true;
        filter.begin_message(fields, LogTarget{&log, &writable});
        filter.feed(text, n);
        filter.end_message();
        if (log.close() != 0 || failures.any())
            std::abort();
    }
    std::string stored = packet_test::file_bytes(path);
    std::filesystem::remove(path);
    return stored;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < heading_bytes + 1)
        return 0;
    const HeadingFields fields = read_fields(data);
    // One byte chooses the split points: a stride and a phase.
    const unsigned pick = data[heading_bytes];
    const std::uint8_t* text = data + heading_bytes + 1;
    const std::size_t n = size - heading_bytes - 1;

    const Logs whole = run(fields, text, n, {});
    if (whole != run_plain(fields, text, n))
        std::abort();
    const std::string& first_log = whole.bytes[0];
    if (whole.bytes[0] != whole.bytes[1])
        std::abort();
    if (first_log.find('\0') != std::string::npos || first_log.compare(0, 7, "\nDate: ") != 0)
        std::abort();

    std::vector<std::size_t> splits;
    const std::size_t stride = 1 + pick % 37;
    for (std::size_t i = (pick / 37) % stride; i < n; i += stride + (i % 3))
        splits.push_back(i);
    if (run(fields, text, n, splits) != whole)
        std::abort();
    if (n > 0 && run(fields, text, n, {n / 2}) != whole)
        std::abort();

    const unsigned log_choice = n > 0 ? text[n - 1] & 3 : 0;
    if (log_choice != 0) {
        const bool utf8 = log_choice & 2;
        const std::string stored = run_through_file(fields, text, n, utf8);
        if (stored != as_stored(first_log, utf8) || (utf8 && !packet_test::is_safe_utf8(stored)))
            std::abort();
    }
    return 0;
}
