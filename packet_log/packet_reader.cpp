#include "packet_log/packet_reader.h"

#include "packet_log/header_search.h"
#include "packet_log/log_router.h"
#include "packet_log/message_filter.h"
#include "packet_log/message_header.h"
#include "packet_log/packet_input.h"

#include <algorithm>
#include <array>
#include <memory>

namespace packet_log {

namespace {
constexpr int records_per_read = 16;
constexpr std::size_t record_size = HeaderRecord::size;

// Everything a run holds, in one place of fixed size.
struct Converter {
    Converter(PacketInput& input, const std::string& prefix, LogFailures& failures,
              const ConversionOptions& options)
        : input(input), router(prefix, failures, options.utf8), filter(failures),
          all_conferences(options.all_conferences)
    {
    }

    PacketInput& input;
    LogRouter router;
    MessageFilter filter;
    bool all_conferences;

    int conference_of(const HeaderRecord& header) const
    {
        return all_conferences ? header.full_conference() : header.conference();
    }

    // Runs one message through the filter; false when the input ended in its text.
    // Everything is taken from the header before the text is read: a header in the
    // input's buffer lasts only until the next read.
    bool convert_message(const HeaderRecord& header)
    {
        int remaining = header.block_count() - 1;
        filter.begin_message(header.heading_fields(), router.target_for(conference_of(header)));
        bool input_left = true;
        while (remaining > 0) {
            const std::size_t want = static_cast<std::size_t>(std::min(remaining, records_per_read)) * record_size;
            // The text is fed where it lies in the input's buffer; the filter takes
            // it split anywhere.
            std::size_t got = 0;
            const std::uint8_t* piece = nullptr;
            while (got < want) {
                const std::size_t n = input.take_in_place(want - got, piece);
                if (n == 0)
                    break;
                filter.feed(piece, n);
                got += n;
            }
            if (got == 0) {
                input_left = false;
                break;
            }
            remaining -= static_cast<int>(got / record_size);
        }
        if (!input_left && input.stopped())
            filter.abandon_message(); // cut by a stop signal
        else
            filter.end_message();
        return input_left;
    }

    // The next record as a header: where it lies in the input's buffer, or kept in
    // `kept` when the buffer ends inside it. False when the input ends first.
    bool next_header(MessageHeader& kept, HeaderRecord& header)
    {
        const std::uint8_t* in_place = nullptr;
        const std::size_t n = input.take_in_place(HeaderRecord::size, in_place);
        if (n == HeaderRecord::size) {
            header = HeaderRecord(in_place);
            return true;
        }
        std::copy_n(in_place, n, kept.bytes.begin());
        if (n == 0 || input.read_raw(kept.bytes.data() + n, HeaderRecord::size - n) != HeaderRecord::size - n)
            return false;
        header = kept.record();
        return true;
    }
};
} // namespace

PacketRun convert_packet(PacketInput& input, const std::string& prefix, LogFailures& failures,
                         const ConversionOptions& options)
{
    // The fixed buffers are kept off the stack.
    auto converter = std::make_unique<Converter>(input, prefix, failures, options);
    PacketRun run;
    MessageHeader found;
    run.header_found = find_first_header(converter->input, found);
    if (run.header_found) {
        MessageHeader kept;
        HeaderRecord header = found.record();
        while (converter->convert_message(header)) {
            if (!converter->next_header(kept, header) || !header.is_active())
                break;
        }
    }
    converter->router.close_all();
    run.logs_written = !failures.any();
    return run;
}

} // namespace packet_log
