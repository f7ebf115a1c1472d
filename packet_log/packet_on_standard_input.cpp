#include "packet_log/packet_on_standard_input.h"

#include "packet_log/conference_listing.h"
#include "packet_log/log_failures.h"
#include "packet_log/mailbox_sink.h"
#include "packet_log/message_header.h"
#include "packet_log/packet_input.h"
#include "packet_log/packet_members.h"
#include "packet_log/packet_reader.h"
#include "packet_log/packet_side_files.h"

#include "dos_runtime/error_text.h"
#include "dos_runtime/fd_io.h"
#include "dos_runtime/log_messages.h"
#include "dos_runtime/standard_input.h"
#include "dos_runtime/stop_signals.h"

#include <cerrno>
#include <memory>
#include <unistd.h>

namespace packet_log {

namespace {

constexpr char terminal_message[] =
    "MORBIT reads a QWK packet on standard input, not from a terminal: "
    "'morbit PREFIX < X.QWK', or 'unzip -p X.QWK MESSAGES.DAT | morbit PREFIX'\n";
constexpr char no_member_message[] = "No MESSAGES.DAT in the archive on standard input\n";
constexpr char no_message_message[] =
    "No message found on standard input: is it a QWK packet or its MESSAGES.DAT?\n";

void report(const std::string& message)
{
    dos::write_all(STDERR_FILENO, message.data(), message.size()); // nothing to do if refused
}

// The listing is what --list makes: standard output that refuses it fails the run;
// a reader that went away (`| head`) is not told of.
bool say_listing(const std::string& text)
{
    const int err = dos::write_all(STDOUT_FILENO, text.data(), text.size());
    if (err != 0 && err != EPIPE)
        report("Error writing the listing to standard output: " + dos::system_error_text(err));
    return err == 0;
}

// What the line about a stopped run counts.
const dos::StoppedRunCount& stopped_count(const ConversionOptions& options)
{
    if (options.list)
        return dos::messages_in_the_listing;
    return options.mbox ? dos::messages_in_the_mailboxes : dos::messages_in_the_logs;
}

} // namespace

int convert_packet_on(int input_fd, const std::string& prefix, const ConversionOptions& options)
{
    if (isatty(input_fd)) {
        report(terminal_message); // waiting for binary data from a keyboard helps nobody
        return status_terminal_input;
    }
    dos::StandardInput source(input_fd);
    const SideMembersWanted wanted = side_members_for(options);
    PacketSideFiles side_files;
    std::unique_ptr<PacketMembers> members;
    if (source.is_archive()) {
        members = std::make_unique<PacketMembers>(source, wanted, side_files);
        if (members->outcome() == PacketMembers::Outcome::failed) {
            if (members->failure().empty()) {
                // A stop signal before the messages: nothing was begun.
                if (const int stop = dos::stop_signals::settle())
                    report(dos::stopped_run_message(stop, 0, stopped_count(options), false));
                return 0;
            }
            report(members->failure());
            return status_input_or_log_failed;
        }
        if (members->outcome() == PacketMembers::Outcome::no_member) {
            report(no_member_message);
            return status_no_messages_member;
        }
    }
    for (const std::string& note : side_files.notes())
        report(note);
    PacketInput input(members != nullptr ? members->messages() : source);
    LogFailures failures(STDERR_FILENO);
    PacketRun run;
    bool listed = true;
    if (options.list) {
        auto listing = std::make_unique<ConferenceListing>(prefix, options.mbox, side_files);
        run = read_packet_messages(input, *listing, options, STDERR_FILENO, &side_files);
        listed = say_listing(listing->text(run.killed_skipped));
    } else if (options.mbox) {
        // The sink's fixed buffers are kept off the stack.
        auto mailboxes = std::make_unique<MailboxSink>(prefix, failures, &side_files, STDERR_FILENO);
        run = read_packet_messages(input, *mailboxes, options, STDERR_FILENO, &side_files);
    } else {
        run = convert_packet(input, prefix, failures, options, STDERR_FILENO);
    }
    // The files are closed: the run's last word, before it ends by the signal.
    if (const int stop = dos::stop_signals::settle())
        report(dos::stopped_run_message(stop, run.messages_written, stopped_count(options), run.message_cut_by_stop));
    if (!input.failure().empty()) {
        report(input.failure());
        return status_input_or_log_failed;
    }
    // More than one record and not one header: hardly a MESSAGES.DAT.
    if (!run.header_found && input.bytes_taken() > MessageHeader::size && !input.stopped())
        report(no_message_message);
    if (!run.logs_written || !listed)
        return status_input_or_log_failed;
    return run.bytes_lost ? status_bytes_passed_over : 0;
}

} // namespace packet_log
