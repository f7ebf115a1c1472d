// Writes SIZE bytes (or a little more) of message capture text to standard output:
// "Scanning (N) Name" lines, messages from a "Date: " line to a "<<<>>>" line, in DOS
// text (CR LF). KIND says how often the conference changes: "few" (a new one every
// thousand messages or so, with empty scans between) or "every" (a new conference at
// nearly every message); or, "shapes", a capture dense in line shapes: one conference,
// a scan line every fifteen lines or so, a run of six SEEN-BY lines after most
// messages, one line in ten empty, short lines (17 bytes at the median); or,
// "switching", the same short lines with the conference changing at every message
// (every fifteen lines or so) among four, each named by a scan line of another form
// ("Scanning Local" without a number, "Scanning (12)" without a name, "Scanning Main
// (5)", "Scanning (3) Fidonet Sysops"), one line in ten a SEEN-BY line.
#include "message_text.h"

#include <cstring>

namespace {

const char* const conference_names[] = {"Main Board", "Programming Echo", "Sales", "Local Chat",
                                        "Fidonet Sysops", "Games", "Files", "Ham Radio"};

void write_scan(bench::Output& out, bench::Random& random, unsigned conference) {
    char line[80];
    std::snprintf(line, sizeof line, "Scanning (%u) %s", conference, random.pick(conference_names));
    out.line(line);
}

void write_message(bench::Output& out, bench::Random& random, unsigned number) {
    if (random.one_in(3)) out.line("");
    char date[64];
    std::snprintf(date, sizeof date, "Date: %s   Number: %u", bench::date_text(random).c_str(), number);
    out.line(date);
    out.line(std::string("From: ") + random.pick(bench::names));
    out.line(std::string("  To: ") + random.pick(bench::names));
    out.line(std::string("Subj: ") + random.pick(bench::subjects));
    out.line("");
    bench::write_body(out, random);
    out.line(random.one_in(10) ? "<<<>>>   " : "<<<>>>");
}

// Short lines, as from a reader that quotes and wraps narrowly.
void write_short_line(bench::Output& out, bench::Random& random) {
    std::string line = random.one_in(4) ? "> " : "";
    const unsigned width = 8 + random.below(20);
    while (line.size() < width) {
        if (!line.empty() && line.back() != ' ') line += ' ';
        line += random.pick(bench::words);
    }
    if (random.one_in(6)) line += ' ';
    out.line(line);
}

const char* const seen_by_lines[] = {"SEEN-BY: 1/1 2/2", "SEEN-BY: 300/7", "SEEN-BY: 100/1 100/2",
                                     "SEEN-BY: 200/10 200/20 300/7"};

// A scan line, then a short message's heading (date, sender, subject) and the empty
// line after it.
void write_scan_and_heading(bench::Output& out, bench::Random& random, const char* scan_line, unsigned number) {
    out.line(scan_line);
    char date[64];
    std::snprintf(date, sizeof date, "Date: %s", bench::date_text(random).c_str());
    out.line(date);
    out.line(std::string("From: ") + random.pick(bench::names));
    out.line(std::string("Subj: #") + std::to_string(number));
    out.line("");
}

// About fifteen lines: the scan line, the heading, a few short lines with an empty
// one among them, six SEEN-BY lines (after most messages), the separator.
void write_dense_message(bench::Output& out, bench::Random& random, unsigned number) {
    write_scan_and_heading(out, random, "Scanning (7) Fidonet Sysops", number);
    const unsigned lines = 3 + random.below(4);
    for (unsigned i = 0; i < lines; ++i) {
        if (random.one_in(8)) out.line("");
        write_short_line(out, random);
    }
    if (!random.one_in(5))
        for (unsigned i = 0; i < 6; ++i) out.line(random.pick(seen_by_lines));
    out.line("<<<>>>");
}

const char* const switching_scans[] = {"Scanning Local", "Scanning (12)", "Scanning Main (5)",
                                       "Scanning (3) Fidonet Sysops"};

// About fifteen lines in another conference than the message before.
void write_switching_message(bench::Output& out, bench::Random& random, unsigned& scan, unsigned number) {
    scan = (scan + 1 + random.below(3)) % 4;
    write_scan_and_heading(out, random, switching_scans[scan], number);
    const unsigned lines = 6 + random.below(4);
    for (unsigned i = 0; i < lines; ++i) {
        if (random.one_in(10)) out.line("");
        write_short_line(out, random);
    }
    const unsigned seen_by = 1 + random.below(2);
    for (unsigned i = 0; i < seen_by; ++i) out.line(random.pick(seen_by_lines));
    out.line("<<<>>>");
}

}  // namespace

int main(int argc, char** argv) {
    const bool every = argc == 3 && std::strcmp(argv[2], "every") == 0;
    const bool shapes = argc == 3 && std::strcmp(argv[2], "shapes") == 0;
    const bool switching = argc == 3 && std::strcmp(argv[2], "switching") == 0;
    if (argc != 3 || (!every && !shapes && !switching && std::strcmp(argv[2], "few") != 0)) {
        std::fprintf(stderr, "usage: make_captures SIZE few|every|shapes|switching > captures.cap\n");
        return 2;
    }
    const std::uint64_t size = bench::parse_size(argv[1]);
    bench::Random random(switching ? 0xCA9C : shapes ? 0xCA9D : every ? 0xCA9E : 0xCA9F);
    bench::Output out;
    out.line("Capture opened 03-14-93 21:05");
    unsigned conference = 1;
    unsigned number = 1;
    unsigned scan = 0;
    while (out.written() < size) {
        if (switching) {
            write_switching_message(out, random, scan, number++);
        } else if (shapes) {
            write_dense_message(out, random, number++);
        } else if (every) {
            // Another conference than the last one, nineteen times in twenty.
            if (!random.one_in(20)) conference = (conference + 1 + random.below(98)) % 100;
            write_scan(out, random, conference);
            write_message(out, random, number++);
        } else {
            conference = 1 + (conference + random.below(30)) % 40;
            write_scan(out, random, conference);
            const unsigned messages = 500 + random.below(1000);
            for (unsigned i = 0; i < messages && out.written() < size; ++i) write_message(out, random, number++);
            if (random.one_in(2)) write_scan(out, random, 41 + random.below(50));  // nothing new there
        }
    }
    out.line("Capture closed");
}
