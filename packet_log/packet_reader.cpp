#include "packet_log/packet_reader.h"

#include "packet_log/header_search.h"
#include "packet_log/log_router.h"
#include "packet_log/message_filter.h"
#include "packet_log/message_header.h"
#include "packet_log/packet_input.h"
#include "packet_log/packet_notes.h"
#include "packet_log/packet_side_files.h"

#include <algorithm>
#include <array>
#include <memory>

namespace packet_log {

namespace {
constexpr int records_per_read = 16;
constexpr std::size_t record_size = HeaderRecord::size;

// The messages into their conferences' logs, through the text filter.
class LogSink final : public MessageSink {
public:
    LogSink(const std::string& prefix, LogFailures& failures, bool utf8)
        : failures_(failures), router_(prefix, failures, utf8), filter_(failures)
    {
    }

    void begin_message(const PacketMessage& message) override
    {
        filter_.begin_message(message.header.heading_fields(), router_.target_for(message.conference));
    }
    void feed(const std::uint8_t* text, std::size_t n) override { filter_.feed(text, n); }
    void end_message() override
    {
        if (filter_.end_message())
            ++messages_written_;
    }
    void abandon_message() override { filter_.abandon_message(); }
    void finish() override
    {
        router_.close_all();
        failures_.tell_not_written(router_.refused_logs());
    }
    std::string destination_name(int conference) const override { return router_.log_name(conference); }
    bool all_written() const override { return !failures_.any(); }
    std::uint64_t messages_written() const override
    {
        return messages_written_ - router_.refused_logs().taken_then_lost();
    }

private:
    LogFailures& failures_;
    std::uint64_t messages_written_ = 0;
    LogRouter router_;
    MessageFilter filter_;
};

// Everything a run holds, in one place.
struct Converter {
    Converter(PacketInput& input, MessageSink& sink, const ConversionOptions& options, int notes_fd,
              PacketSideFiles* side_files)
        : input(input), sink(sink), all_conferences(options.all_conferences), mailboxes(options.mbox),
          notes(notes_fd),
          side_files(side_files)
    {
    }

    PacketInput& input;
    MessageSink& sink;
    bool all_conferences;
    bool mailboxes;
    PacketNotes notes;
    PacketSideFiles* side_files;
    bool message_cut_by_stop = false;

    int conference_of(const HeaderRecord& header) const
    {
        return all_conferences ? header.full_conference() : header.conference();
    }

    // Takes the text records of a message, into the sink or (`feed` false) nowhere;
    // false when the input ended in them.
    bool take_text(const HeaderRecord& header, bool feed)
    {
        int remaining = header.block_count() - 1;
        while (remaining > 0) {
            const std::size_t want = static_cast<std::size_t>(std::min(remaining, records_per_read)) * record_size;
            // The text is fed where it lies in the input's buffer; the sink takes
            // it split anywhere.
            std::size_t got = 0;
            const std::uint8_t* piece = nullptr;
            while (got < want) {
                const std::size_t n = input.take_in_place(want - got, piece);
                if (n == 0)
                    break;
                if (feed)
                    sink.feed(piece, n);
                got += n;
            }
            if (got == 0)
                return false;
            remaining -= static_cast<int>(got / record_size);
        }
        return true;
    }

    // Hands one message to the sink; false when the input ended in its text.
    // Everything is taken from the header before the text is read: a header in the
    // input's buffer lasts only until the next read.
    bool convert_message(const HeaderRecord& header, std::uint64_t offset)
    {
        const bool above_two_digits = begin_message(header, offset);
        const bool input_left = take_text(header, true);
        return end_message(above_two_digits, !input_left && input.stopped()) && input_left;
    }

    // A message whose block count is no number: its text is everything up to the
    // next header the search finds, which is put in `next`. False when the input
    // ended first.
    bool convert_message_up_to_next_header(const HeaderRecord& header, std::uint64_t offset,
                                           MessageHeader& next)
    {
        notes.unreadable_block_count(header.heading_fields(), HeadingFields{}.number.size(),
                                     header.block_count_field(), HeaderRecord::block_count_width, offset);
        const bool above_two_digits = begin_message(header, offset);
        const PassedOver text = find_header_after_text(
            input, next, [this](const std::uint8_t* piece, std::size_t n) { sink.feed(piece, n); });
        return end_message(above_two_digits, !text.header_found && input.stopped()) && text.header_found;
    }

    // Hands the header to the sink; whether its conference is folded into 0 (and told:
    // a vote is no mail).
    bool begin_message(const HeaderRecord& header, std::uint64_t offset)
    {
        PacketMessage message{header, offset, conference_of(header), false};
        message.vote = side_files != nullptr ? side_files->is_vote(header, offset) : header.is_vote();
        sink.begin_message(message);
        return !all_conferences && header.full_conference() != header.conference() && !(message.vote && mailboxes);
    }

    // After the message's text; false when a stop signal cut it, which is then left out.
    bool end_message(bool above_two_digits, bool cut_by_stop)
    {
        if (cut_by_stop) {
            sink.abandon_message();
            message_cut_by_stop = true;
            return false;
        }
        sink.end_message();
        if (above_two_digits)
            notes.message_above_two_digits();
        return true;
    }

    // The next record, where it lies in the input's buffer or copied into `kept`
    // when the buffer ends inside it: how many of its bytes came (128 but at the end
    // of the input).
    std::size_t next_record(MessageHeader& kept, const std::uint8_t*& record)
    {
        const std::size_t n = input.take_in_place(HeaderRecord::size, record);
        if (n == HeaderRecord::size || n == 0)
            return n;
        std::copy_n(record, n, kept.bytes.begin());
        record = kept.bytes.data();
        return n + input.read_raw(kept.bytes.data() + n, HeaderRecord::size - n);
    }

    // Takes the messages from the first header on, to the end of the input.
    void convert_messages(HeaderRecord header, std::uint64_t header_offset)
    {
        MessageHeader kept;
        MessageHeader found;
        for (;;) {
            if (header.is_active() && !header.block_count_readable()) {
                MessageHeader next;
                if (!convert_message_up_to_next_header(header, header_offset, next))
                    return;
                found = next;
                header = found.record();
                header_offset = input.bytes_taken() - HeaderRecord::size;
                continue;
            }
            const bool input_left =
                header.is_active() ? convert_message(header, header_offset) : take_text(header, false);
            if (!input_left)
                return;
            const std::uint64_t offset = input.bytes_taken();
            const std::uint8_t* record = nullptr;
            const std::size_t n = next_record(kept, record);
            if (n == 0)
                return;
            if (n == HeaderRecord::size) {
                header = HeaderRecord(record);
                header_offset = offset;
                if (header.is_active())
                    continue;
                if (header.is_killed()) {
                    notes.killed_message_skipped();
                    continue;
                }
            }
            // Damage, a wrong block count or a second packet: the header is searched
            // for again, from this record on.
            const PassedOver passed = find_next_header(record, n, input, found);
            if (input.stopped())
                return; // what a stop signal cut short is no stretch of damage
            notes.passed_over(offset, passed.size, passed.only_padding, !passed.header_found);
            if (!passed.header_found)
                return;
            header = found.record();
            header_offset = input.bytes_taken() - HeaderRecord::size;
        }
    }
};
} // namespace

PacketRun read_packet_messages(PacketInput& input, MessageSink& sink, const ConversionOptions& options,
                               int notes_fd, PacketSideFiles* side_files)
{
    Converter converter(input, sink, options, notes_fd, side_files);
    PacketRun run;
    MessageHeader found;
    bool no_message_but_other_bytes = false;
    run.header_found = find_first_header(converter.input, found, &no_message_but_other_bytes);
    if (run.header_found)
        converter.convert_messages(found.record(), input.bytes_taken() - HeaderRecord::size);
    // Both ways above read the input to its end, so that an archive member always
    // has its checksum checked: a damaged one says so in the input's failure.
    sink.finish();
    converter.notes.tell_counts(sink.destination_name(0), sink.writes_mailboxes());
    run.logs_written = sink.all_written();
    // Input that held more than a first record, and no message at all, was no packet.
    run.bytes_lost = converter.notes.lost_bytes() || (no_message_but_other_bytes && !input.stopped());
    run.messages_written = sink.messages_written();
    run.message_cut_by_stop = converter.message_cut_by_stop;
    run.killed_skipped = converter.notes.killed();
    return run;
}

SideMembersWanted side_members_for(const ConversionOptions& options)
{
    SideMembersWanted wanted;
    wanted.control = options.list || options.mbox;
    wanted.voting = options.list || options.mbox;
    wanted.headers = options.mbox && !options.list;
    return wanted;
}

PacketRun convert_packet(PacketInput& input, const std::string& prefix, LogFailures& failures,
                         const ConversionOptions& options, int notes_fd)
{
    // The fixed buffers are kept off the stack.
    auto sink = std::make_unique<LogSink>(prefix, failures, options.utf8);
    return read_packet_messages(input, *sink, options, notes_fd);
}

} // namespace packet_log
