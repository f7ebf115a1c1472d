/*
 * Reads the packet's two date forms into a MailDate and prints one in the two forms mail needs.
 * The put functions write characters to a caller's buffer, without a terminating zero, and return
 * the end; the append functions wrap them, and the functions that return strings wrap those.
 * Weekdays and the shift to UTC go through a count of days since 1970. The printers check nothing,
 * so month and day must already be in range.
 */
#include "packet_log/mail_date.h"

#include "packet_log/packet_side_files.h"

#include <cstring>


namespace packet_log {

namespace {

constexpr const char* day_names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool is_leap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month)
{
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a day of the proleptic Gregorian calendar.
long days_from_civil(int year, int month, int day)
{
    // January and February count as the last months of the year before, so a leap day comes last
    // in its year.
    year -= month <= 2 ? 1 : 0;
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long year_of_era = year - era * 400;
    // Days before the month, counted from March: April gives (153 * 1 + 2) / 5 = 31, May (153 * 2
    // + 2) / 5 = 61.
    const long day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // A 400-year era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01, which
    // gives 0 here.
    return era * 146097 + day_of_era - 719468;
}

void civil_from_days(long z, int& year, int& month, int& day)
{
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long day_of_era = z - era * 146097;
    // Takes the leap days out before dividing by 365. On an era's last day, 146096, this gives
    // 145999 / 365 = 399; without the last term it would be year 400.
    const long year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const long mp = (5 * day_of_year + 2) / 153;
    day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
}

const char* weekday(const MailDate& d)
{
    return day_names[d.weekday >= 0 ? d.weekday : weekday_of(d)];
}

// The n digits at `at`, or -1.
int digits(std::string_view text, std::size_t at, std::size_t n)
{
    if (text.size() < at + n)
        return -1;
    int value = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool is_real(const MailDate& d)
{
    // The month is tested before days_in_month() uses it as an index.
    return d.year >= 0 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= days_in_month(d.year, d.month) &&
           d.hour >= 0 && d.hour <= 23 && d.minute >= 0 && d.minute <= 59 && d.second >= 0 && d.second <= 59;
}

std::optional<MailDate> if_real(const MailDate& d)
{
    return is_real(d) ? std::optional<MailDate>(d) : std::nullopt;
}

} // namespace

int weekday_of(const MailDate& d)
{
    const long days = days_from_civil(d.year, d.month, d.day);
    // days % 7 can be as low as -6; adding 11 makes it positive and puts day 0 on 4, Thursday.
    // 1991-05-12 is day 7801: 3 + 11 = 14, so 0, Sunday.
    return static_cast<int>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
}

std::optional<MailDate> date_from_record(std::string_view date, std::string_view time)
{
    const bool separated = date.size() == 8 && date[2] == date[5] && (date[2] == '-' || date[2] == '/');
    if (!separated || time.size() != 5 || time[2] != ':')
        return std::nullopt;
    MailDate d;
    d.month = digits(date, 0, 2);
    d.day = digits(date, 3, 2);
    const int year = digits(date, 6, 2);
    d.hour = digits(time, 0, 2);
    d.minute = digits(time, 3, 2);
    // An unreadable year must stop here: -1 would become 1999 below and could pass as real.
    if (d.month < 0 || d.day < 0 || year < 0 || d.hour < 0 || d.minute < 0)
        return std::nullopt;
    d.year = year >= 80 ? 1900 + year : 2000 + year;
    return if_real(d);
}

std::optional<MailDate> date_from_when_written(std::string_view text)
{
    const std::optional<WrittenTime> t = parse_when_written(text);
    if (!t)
        return std::nullopt;
    MailDate d;
    d.year = t->year;
    d.month = t->month;
    d.day = t->day;
    d.hour = t->hour;
    d.minute = t->minute;
    d.second = t->second;
    d.zone_minutes = t->zone_minutes;
    // Makes put_rfc5322_date() show the offset and put_asctime_date() convert to UTC.
    d.zone_known = true;
    return d;
}

namespace {
// Two decimal digits.
char* put2(char* p, int value)
{
    p[0] = static_cast<char>('0' + value / 10);
    p[1] = static_cast<char>('0' + value % 10);
    return p + 2;
}

char* put4(char* p, int value)
{
    return put2(put2(p, value / 100), value % 100);
}

char* put3(char* p, const char* name)
{
    std::memcpy(p, name, 3);
    return p + 3;
}

// "hh:mm:ss"
char* put_time(char* p, const MailDate& d)
{
    p = put2(p, d.hour);
    *p++ = ':';
    p = put2(p, d.minute);
    *p++ = ':';
    return put2(p, d.second);
}
} // namespace

char* put_rfc5322_date(char* text, const MailDate& d)
{
    const int zone = d.zone_known ? d.zone_minutes : 0;
    // Sign and size are printed apart: -330 minutes becomes 5 and 30, "-0530".
    const int size = zone < 0 ? -zone : zone;
    char* p = put3(text, weekday(d));
    *p++ = ',';
    *p++ = ' ';
    if (d.day >= 10)
        *p++ = static_cast<char>('0' + d.day / 10);
    *p++ = static_cast<char>('0' + d.day % 10);
    *p++ = ' ';
    p = put3(p, month_names[d.month - 1]);
    *p++ = ' ';
    p = put4(p, d.year);
    *p++ = ' ';
    p = put_time(p, d);
    *p++ = ' ';
    *p++ = zone < 0 || !d.zone_known ? '-' : '+';
    p = put2(p, size / 60);
    return put2(p, size % 60);
}

void append_rfc5322_date(std::string& out, const MailDate& d)
{
    char text[32];
    out.append(text, static_cast<std::size_t>(put_rfc5322_date(text, d) - text));
}

std::string rfc5322_date(const MailDate& d)
{
    std::string text;
    append_rfc5322_date(text, d);
    return text;
}

char* put_asctime_date(char* text, const MailDate& local)
{
    MailDate d = local;
    if (d.zone_known) {
        // 01:30 on 12 May at +0200 is 90 - 120 = -30 minutes into that day, so 23:30 on the day
        // before.
        long minutes = (days_from_civil(d.year, d.month, d.day) * 24 + d.hour) * 60 + d.minute - d.zone_minutes;
        // Rounds down: minute -1 belongs to day -1 and becomes 1439, 23:59. Plain division would
        // give day 0 and a negative time.
        const long days = minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
        minutes -= days * 1440;
        civil_from_days(days, d.year, d.month, d.day);
        d.hour = static_cast<int>(minutes / 60);
        d.minute = static_cast<int>(minutes % 60);
        // A stored weekday was the local day's, which the shift may have changed.
        d.weekday = -1;
    }
    char* p = put3(text, weekday(d));
    *p++ = ' ';
    p = put3(p, month_names[d.month - 1]);
    *p++ = ' ';
    *p++ = d.day >= 10 ? static_cast<char>('0' + d.day / 10) : ' ';
    *p++ = static_cast<char>('0' + d.day % 10);
    *p++ = ' ';
    p = put_time(p, d);
    *p++ = ' ';
    return put4(p, d.year);
}

void append_asctime_date(std::string& out, const MailDate& d)
{
    char text[24];
    out.append(text, static_cast<std::size_t>(put_asctime_date(text, d) - text));
}

std::string asctime_date(const MailDate& d)
{
    std::string text;
    append_asctime_date(text, d);
    return text;
}

} // namespace packet_log
