#pragma once
#include "packet_log/mail_date.h"

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace packet_log {

// What a message's mail head is made of, every text in UTF-8, every address and ID
// ready (mail_address.h).
struct MailFields {
    std::string from_name;
    std::string from_address;
    std::string to_name;
    std::string to_address;
    std::string subject;
    std::optional<MailDate> date;
    std::string unreadable_date; // kept in X-QWK-Date when `date` is missing
    std::string message_id;      // "<...>"; none when empty
    std::string in_reply_to;     // "<...>"; none when empty
    int conference = 0;
    std::string conference_name; // none when empty
    std::string number;          // the header's message number, cut
    // Whether each name is made of atoms (as mail_head finds it out): 1 or 0, -1 when
    // not known yet.
    int from_atoms = -1;
    int to_atoms = -1;
    int subject_plain = -1; // whether the subject stands in its field as it is

    // Without what not every message has, keeping the room the texts had.
    void clear();
};

// The start of a message in an mbox (RFC 4155, mboxrd): the "From " line (the
// sender's address and the date in asctime form, 1 January 1970 without a date), the
// header fields, and the empty line that ends them. Line ends are line feeds.
std::string mail_head(const MailFields& fields);
void append_mail_head(std::string& out, const MailFields& fields);

// The same put at `out` (plain_mail_head_room bytes) when every field can stand as it
// is on one line, as most do; returns its length, or 0 (nothing put) otherwise.
inline constexpr std::size_t plain_mail_head_room = 14 * 80 + 300;
std::size_t put_plain_mail_head(char* out, const MailFields& fields);

// The body of an mboxrd message, written in pieces split anywhere: a line that begins
// with "From " after any number of '>' gets one more '>' in front. `Sink` is called
// with runs of bytes to append, in order: sink(const char*, std::size_t).
class FromQuoting {
public:
    // At the start of a body.
    void begin() { state_ = State::line_start; }

    template <class Sink>
    void put(const char* text, std::size_t n, Sink&& sink);

    // Whatever a line begun like a "From " line held back, at the end of the body.
    template <class Sink>
    void finish(Sink&& sink);

private:
    enum class State { line_start, quotes, from, inside };
    static constexpr std::string_view from_ = "From ";

    template <class Sink>
    void release(Sink& sink);
    template <class Sink>
    static void put_quotes(std::size_t n, Sink& sink);

    State state_ = State::line_start;
    std::size_t quotes_ = 0;  // the '>' that begin the line
    std::size_t matched_ = 0; // the bytes of "From " after them
};

template <class Sink>
void FromQuoting::put_quotes(std::size_t n, Sink& sink)
{
    static constexpr char quotes[] = ">>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>";
    while (n > 0) {
        const std::size_t k = n < sizeof quotes - 1 ? n : sizeof quotes - 1;
        sink(quotes, k);
        n -= k;
    }
}

// A line that turned out no "From " line: what it held back goes as it came.
template <class Sink>
void FromQuoting::release(Sink& sink)
{
    put_quotes(quotes_, sink);
    if (matched_ > 0)
        sink(from_.data(), matched_);
    quotes_ = 0;
    matched_ = 0;
}

template <class Sink>
void FromQuoting::put(const char* text, std::size_t n, Sink&& sink)
{
    const char* p = text;
    const char* const end = text + n;
    while (p < end) {
        if (state_ == State::inside) {
            const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            const char* line_end = found ? static_cast<const char*>(found) + 1 : end;
            sink(p, static_cast<std::size_t>(line_end - p));
            p = line_end;
            if (found)
                state_ = State::line_start;
            continue;
        }
        const char c = *p;
        if (c == '>' && state_ != State::from) {
            state_ = State::quotes;
            ++quotes_;
            ++p;
        } else if (c == from_[matched_]) {
            state_ = State::from;
            ++p;
            if (++matched_ == from_.size()) {
                put_quotes(quotes_ + 1, sink);
                sink(from_.data(), from_.size());
                quotes_ = 0;
                matched_ = 0;
                state_ = State::inside;
            }
        } else {
            release(sink);
            state_ = State::inside; // the byte goes with the rest of the line
        }
    }
}

template <class Sink>
void FromQuoting::finish(Sink&& sink)
{
    release(sink);
    state_ = State::line_start;
}

} // namespace packet_log
