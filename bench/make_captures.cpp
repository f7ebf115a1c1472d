// Writes SIZE bytes (or a little more) of message capture text to standard output:
// "Scanning (N) Name" lines, messages from a "Date: " line to a "<<<>>>" line, in DOS
// text (CR LF). CHANGES says how often the conference changes: "few" (a new one every
// thousand messages or so, with empty scans between) or "every" (a new conference at
// nearly every message).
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

}  // namespace

int main(int argc, char** argv) {
    const bool every = argc == 3 && std::strcmp(argv[2], "every") == 0;
    if (argc != 3 || (!every && std::strcmp(argv[2], "few") != 0)) {
        std::fprintf(stderr, "usage: make_captures SIZE few|every > captures.cap\n");
        return 2;
    }
    const std::uint64_t size = bench::parse_size(argv[1]);
    bench::Random random(every ? 0xCA9E : 0xCA9F);
    bench::Output out;
    out.line("Capture opened 03-14-93 21:05");
    unsigned conference = 1;
    unsigned number = 1;
    while (out.written() < size) {
        if (every) {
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
