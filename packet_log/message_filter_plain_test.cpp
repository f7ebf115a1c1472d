// The filter's fast loops against the plain byte-by-byte filter: the same log, in
// the same writes, whatever the text and however it is split.
#include "packet_log/testing/memory_log_writer.h"
#include "packet_log/testing/plain_filter.h"
#include "packet_log/message_filter.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace packet_log;
using packet_test::PlainFilter;

// What one run left in the log. The write sizes are compared along with the bytes, because a piece
// written at another moment leaves the bytes equal: writes of 4096 and 100 bytes would otherwise
// pass for a single write of 4196.
struct Logged {
    std::string bytes;
    std::vector<std::size_t> write_sizes;
    bool operator==(const Logged&) const = default;
};

// GoogleTest prints a failed comparison through this operator; giving sizes alone keeps thousands
// of bytes of text and control codes out of the report.
std::ostream& operator<<(std::ostream& out, const Logged& log)
{
    return out << log.bytes.size() << " bytes in " << log.write_sizes.size() << " writes";
}

// The messages through one filter object, each text fed in pieces of `step` bytes
// (0: whole), and the first one also split at `split`.
template <typename Filter>
Logged run(const HeadingFields& fields, const std::vector<std::string>& texts, std::size_t step,
           std::size_t split = std::string::npos)
{
    // Stands before the filter, which holds a reference to it, and so is destroyed after it.
    LogFailures failures(-1);
    // The two filters are built from different arguments. For each Filter the branch not taken is
    // discarded, and the lambda's result initialises the object in place, without a copy.
    Filter filter = [&] {
        if constexpr (std::is_same_v<Filter, MessageFilter>)
            return MessageFilter(failures);
        else
            return PlainFilter();
    }();
    MemoryLogWriter log;
    for (std::size_t m = 0; m < texts.size(); ++m) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(texts[m].data());
        const std::size_t n = texts[m].size();
        bool writable = true;
        if constexpr (std::is_same_v<Filter, MessageFilter>)
            filter.begin_message(fields, LogTarget{&log, &writable});
        else
            filter.begin_message(fields, &log);
        // A split at n or beyond is ignored, which is how the npos default comes to mean none; a
        // split at 0 makes an empty first feed.
        std::vector<std::size_t> cuts;
        if (m == 0 && split < n)
            cuts.push_back(split);
        for (std::size_t at = step; step != 0 && at < n; at += step)
            cuts.push_back(at);
        // The split point went in before the steps. The cuts have to ascend, because to - from is
        // unsigned and would wrap around.
        std::sort(cuts.begin(), cuts.end());
        std::size_t from = 0;
        for (std::size_t to : cuts) {
            filter.feed(bytes + from, to - from);
            from = to;
        }
        filter.feed(bytes + from, n - from);
        filter.end_message();
    }
    return {log.bytes, log.write_sizes};
}

// Puts the text at the left with spaces behind it and cuts what exceeds N bytes: "ALL" in a
// 25-byte field is followed by 22 spaces.
template <std::size_t N>
void set_field(std::array<char, N>& field, const std::string& text)
{
    field.fill(' ');
    std::copy_n(text.begin(), std::min(N, text.size()), field.begin());
}

// The reference is neither blank nor "0", so the heading has its Refer# part. That makes a heading
// of about 126 bytes, which puts the piece threshold of 4336 near the 4210th byte of plain text.
HeadingFields some_fields()
{
    HeadingFields f;
    set_field(f.number, "  417");
    set_field(f.date, "05-12-91");
    set_field(f.time, "21:03");
    set_field(f.addressee, "ALL");
    set_field(f.sender, "JOHN DOE");
    set_field(f.subject, "Hello");
    set_field(f.reference, "12");
    return f;
}

// Text of the bytes the filter treats apart, in runs as messages have them.
std::string random_text(std::mt19937& random, std::size_t size)
{
    // Whole codes stand beside fragments, so that neighbours can join up: "@X" followed by "1F" is
    // a colour code, and an escape followed by "[" opens a sequence. The long runs give the fast
    // loops stretches to cover.
    static const std::string pieces[] = {
        "word",   "Hello there", " ",     "   ",     "\xE3",   "\n",        "\r",     std::string(1, '\0'),
        "\x1B",   "\x1B[1;33m",  "[",     "12;",     "@",      "@X1F",      "@x0",    "X",
        "\t",     "\xFF\xB0",    "\r\n",  "\x1B[",   "@X",     "1F",        "\x1B\x1B",
        std::string(40, ' '),    std::string(70, '\0'), std::string(90, 'q'),
    };
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::string text;
    while (text.size() < size)
        text += pieces[pick(random)];
    // Cuts the last piece to fit, so a text may end inside a code or a sequence.
    text.resize(size);
    return text;
}

// Each text passes through the same filter twice, so that anything left over from the first
// message would show in the second. The longest text has 296 bytes, too few to reach the piece
// threshold, so the splits alone are at work here.
TEST(FilterPaths, ShortTextsSplitAtEveryPointLogAsThePlainFilter)
{
    std::mt19937 random(1991);
    const HeadingFields fields = some_fields();
    for (int round = 0; round < 60; ++round) {
        const std::string text = random_text(random, 1 + static_cast<std::size_t>(round) * 5);
        const std::vector<std::string> texts{text, text};
        const Logged plain = run<PlainFilter>(fields, texts, 0);
        ASSERT_EQ(run<MessageFilter>(fields, texts, 0), plain) << "round " << round;
        for (std::size_t split = 0; split <= text.size(); ++split)
            ASSERT_EQ(run<MessageFilter>(fields, texts, 0, split), plain) << "round " << round << " split " << split;
        // A step cuts both messages, while a split cuts the first alone.
        ASSERT_EQ(run<MessageFilter>(fields, texts, 1), plain) << "round " << round << " byte by byte";
    }
}

// Long enough for several pieces, so that the threshold falls on every kind of byte.
TEST(FilterPaths, LongTextsLogAsThePlainFilter)
{
    std::mt19937 random(417);
    const HeadingFields fields = some_fields();
    for (int round = 0; round < 40; ++round) {
        // The short message in the middle follows one that wrote pieces, so positions not reset by
        // begin_message would show there.
        const std::vector<std::string> texts{random_text(random, 9000 + static_cast<std::size_t>(round) * 37),
                                             random_text(random, 300), random_text(random, 5000)};
        const Logged plain = run<PlainFilter>(fields, texts, 0);
        for (std::size_t step : {0u, 1u, 13u, 64u, 128u, 2048u})
            ASSERT_EQ(run<MessageFilter>(fields, texts, step), plain) << "round " << round << " step " << step;
    }
}

// Every byte value at every place around the piece threshold and a window's end.
TEST(FilterPaths, EveryByteAroundThePieceThresholdLogsAsThePlainFilter)
{
    const HeadingFields fields = some_fields();
    for (int value = 0; value < 256; ++value) {
        // Steps of 7 give 12 distances, 4180 to 4257, on both sides of the threshold.
        for (std::size_t before = 4180; before < 4260; before += 7) {
            std::string text(before, 'a');
            text += static_cast<char>(value);
            text += "b  \xE3\xE3";
            // The second copy stands at the start of a line and right before a colour code, so it
            // may alter how the code is read: with '@' the text becomes "@@X1F", which is kept
            // whole.
            text += static_cast<char>(value);
            text += "@X1Fc\xE3";
            const std::vector<std::string> texts{text};
            ASSERT_EQ(run<MessageFilter>(fields, texts, 0), run<PlainFilter>(fields, texts, 0))
                << "byte " << value << " after " << before;
        }
    }
}

// A message that ends just before, at or just after the threshold: whether a piece
// was written first shows in the writes.
TEST(FilterPaths, MessagesEndingAroundThePieceThresholdLogAsThePlainFilter)
{
    const HeadingFields fields = some_fields();
    for (const std::string& ending : std::vector<std::string>{"", "   ", "\xE3", std::string(3, '\0'), "\x1B[1m"}) {
        for (std::size_t length = 4180; length < 4260; ++length) {
            const std::vector<std::string> texts{std::string(length, 'a') + ending};
            ASSERT_EQ(run<MessageFilter>(fields, texts, 0), run<PlainFilter>(fields, texts, 0))
                << length << " bytes and " << ending.size() << " more";
        }
    }
}

TEST(FilterPaths, HeadingsAsThePlainFilter)
{
    std::mt19937 random(5);
    // The NUL is added as a char, since inside the literal it would end the string. A lone '0'
    // drawn for the reference also reaches the rule that hides it.
    const std::string bytes = std::string("  0AZ az-:") + '\0' + "\xE3\xFF";
    std::uniform_int_distribution<std::size_t> pick(0, bytes.size() - 1);
    for (int round = 0; round < 2000; ++round) {
        HeadingFields f;
        // The draw is 0 to 12, reduced to the field's width: the 5-byte time gets 0 to 5 drawn
        // bytes, a 25-byte name at most 12, and the rest is padding.
        auto fill = [&](auto& field) {
            // Mostly padded on the right, as packers write them.
            const std::size_t length = pick(random) % (field.size() + 1);
            for (std::size_t i = 0; i < field.size(); ++i)
                field[i] = i < length ? bytes[pick(random)] : (round % 3 == 0 ? '\0' : ' ');
        };
        fill(f.number);
        fill(f.date);
        fill(f.time);
        fill(f.addressee);
        fill(f.sender);
        fill(f.subject);
        fill(f.password);
        fill(f.reference);
        const std::vector<std::string> texts{"text\xE3"};
        ASSERT_EQ(run<MessageFilter>(f, texts, 0), run<PlainFilter>(f, texts, 0)) << "round " << round;
    }
}

} // namespace
