#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace packet_log {

// When a message was written, as far as the packet tells it.
struct MailDate {
    int year = 1970;
    int month = 1; // 1 to 12
    int day = 1;   // 1 to the month's last day
    int hour = 0;
    int minute = 0;
    int second = 0;
    int zone_minutes = 0;   // east of UTC
    bool zone_known = false; // false: local time of an unknown zone ("-0000")
    int weekday = -1;        // 0 Sunday to 6 Saturday; -1: worked out when needed
};

// The day of the week of the date, 0 Sunday to 6 Saturday.
int weekday_of(const MailDate& date);

// The header record's date ("MM-DD-YY", or with '/') and time ("HH:MM"); a two-digit
// year of 80 to 99 is 19xx, one of 00 to 79 is 20xx. Nothing when either cannot be read
// or names no real day or time.
std::optional<MailDate> date_from_record(std::string_view date, std::string_view time);

// A WhenWritten value (as packet_side_files.h reads it): "YYYYMMDDhhmmss" and the
// zone "+hhmm" or "-hhmm"; whatever follows is not looked at. Nothing when it cannot
// be read.
std::optional<MailDate> date_from_when_written(std::string_view text);

// "Sun, 12 May 1991 21:03:00 -0000": an RFC 5322 date-time.
std::string rfc5322_date(const MailDate& date);
void append_rfc5322_date(std::string& out, const MailDate& date);
// The same put at `out`, which has room for 32 bytes; returns the end.
char* put_rfc5322_date(char* out, const MailDate& date);

// "Sun May 12 21:03:00 1991": the date of an mbox "From " line, in UTC when the zone is
// known (as the time stands otherwise).
std::string asctime_date(const MailDate& date);
void append_asctime_date(std::string& out, const MailDate& date);
// The same put at `out`, which has room for 24 bytes; returns the end.
char* put_asctime_date(char* out, const MailDate& date);

} // namespace packet_log
