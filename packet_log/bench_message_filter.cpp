// Speed of the message text filter on plain text and on text full of colour codes.
#include "packet_log/testing/memory_log_writer.h"
#include "packet_log/message_filter.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

using namespace packet_log;

// Takes each write, reports success with 0 and stores nothing, so the timings cover the filter
// rather than a log's storage.
class DiscardLog : public LogWriter {
public:
    int write(const char*, std::size_t) override { return 0; }
};

// One timed pass is a whole message, from begin_message to end_message, through a filter object
// reused for all passes.
void run_filter(benchmark::State& state, const std::string& text)
{
    LogFailures failures(-1);
    MessageFilter filter(failures);
    DiscardLog log;
    HeadingFields fields{};
    for (auto _ : state) {
        // The filter is handed this flag's address, so the flag must outlive end_message.
        bool writable = true;
        filter.begin_message(fields, LogTarget{&log, &writable});
        filter.feed(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        filter.end_message();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_PlainText(benchmark::State& state)
{
    std::string text;
    // Each line is 64 bytes with its 0xE3 line end, so the text is 1024 lines; the spaces before
    // the line end are part of the load.
    while (text.size() < 64 * 1024)
        text += "The quick brown fox jumps over the lazy dog, 1234567890 [ok]   \xE3";
    run_filter(state, text);
}
BENCHMARK(BM_PlainText);

void BM_ColourfulText(benchmark::State& state)
{
    std::string text;
    // Two escape sequences and two @X codes in each 33 bytes keep the filter leaving its Normal
    // state.
    while (text.size() < 64 * 1024)
        text += "\x1B[1;33mHi @X1Fthere\x1B[0m @X0Ebye\r\n";
    run_filter(state, text);
}
BENCHMARK(BM_ColourfulText);

// Messages of one text record each, as small packets hold them: the heading and the
// end of each message cost as much as its text.
void BM_ShortMessages(benchmark::State& state)
{
    HeadingFields fields{};
    // Pads the field with spaces and cuts a text longer than the field.
    auto set = [](auto& field, const char* text) {
        field.fill(' ');
        for (std::size_t i = 0; text[i] != '\0' && i < field.size(); ++i)
            field[i] = text[i];
    };
    set(fields.number, "417");
    set(fields.date, "05-12-91");
    set(fields.time, "21:03");
    set(fields.addressee, "ALL");
    set(fields.sender, "JOHN DOE");
    set(fields.subject, "Hello there");
    set(fields.reference, "0");
    std::string record = "Hi Demo User!\xE3This is conference 1.\xE3Testing multi-conf parsing.\xE3";
    // The text fills 64 bytes; the other 64 are NULs, which the filter ignores.
    record.resize(128, '\0');
    LogFailures failures(-1);
    MessageFilter filter(failures);
    DiscardLog log;
    const auto* text = reinterpret_cast<const std::uint8_t*>(record.data());
    for (auto _ : state) {
        bool writable = true;
        filter.begin_message(fields, LogTarget{&log, &writable});
        filter.feed(text, record.size());
        filter.end_message();
    }
    // Each message counts as 256 bytes, twice what feed gets, so this rate cannot be set beside
    // those of run_filter.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 256);
}
BENCHMARK(BM_ShortMessages);

} // namespace
