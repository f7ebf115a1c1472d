// Message text as BBS users wrote it: names, subjects, wrapped paragraphs with the
// odd trailing blank, runs of empty lines, quotes, tear and origin lines, SEEN-BY.
// Shared by the capture and the dump generators.
#pragma once

#include "generator_support.h"

#include <string>

namespace bench {

inline const char* const names[] = {
    "Anne Sysop", "Bo Coder",   "Dana Whitfield", "Lee Ortega",  "Mika Jarvinen",
    "All",        "Pat Kowalski", "Rene Dubois",  "Sam O'Neill", "Terry Blake",
};
inline const char* const subjects[] = {
    "Board moving to a new number", "Ring buffers",       "Meeting Friday",
    "Re: Meeting Friday",           "For sale: 2400 baud modem", "Re: Ring buffers",
    "Downtime Sunday",              "New files this week", "Re: New files this week",
    "Help with my config.sys",
};
inline const char* const words[] = {
    "the",    "board",  "modem",  "file",    "message", "echo",   "sysop",  "node",  "baud",
    "upload", "and",    "is",     "to",      "of",      "a",      "new",    "call",  "line",
    "disk",   "ANSI",   "menu",   "door",    "game",    "points", "net",    "mail",  "it",
    "we",     "you",    "will",   "down",    "up",      "again",  "tonight", "QWK",  "reader",
    "packet", "before", "after",  "Friday",  "works",   "fine",   "thanks", "for",   "help",
};

inline std::string date_text(Random& random) {
    char text[32];
    std::snprintf(text, sizeof text, "%02u-%02u-93  %02u:%02u", 1 + random.below(12),
                  1 + random.below(28), random.below(24), random.below(60));
    return text;
}

// One paragraph wrapped at about 72 columns; now and then a line keeps trailing blanks.
inline void write_paragraph(Output& out, Random& random) {
    unsigned lines = 1 + random.below(6);
    for (unsigned i = 0; i < lines; ++i) {
        std::string line = random.one_in(8) ? "> " : "";
        unsigned width = 40 + random.below(36);
        while (line.size() < width) {
            if (!line.empty() && line.back() != ' ') line += ' ';
            line += random.pick(words);
        }
        if (random.one_in(5)) line.append(1 + random.below(6), ' ');
        out.line(line);
    }
}

inline void write_body(Output& out, Random& random) {
    unsigned paragraphs = 1 + random.below(5);
    for (unsigned i = 0; i < paragraphs; ++i) {
        write_paragraph(out, random);
        unsigned empty = random.one_in(4) ? 2 + random.below(2) : 1;
        for (unsigned e = 0; e < empty; ++e) out.line(random.one_in(6) ? "   " : "");
    }
    if (random.one_in(2)) {
        out.line("--- SLMR 2.1a");
        out.line(" * Origin: The Carnival BBS (1:100/200)");
    }
    unsigned seen_by = random.below(4);
    for (unsigned i = 0; i < seen_by; ++i) out.line("SEEN-BY: 100/1 100/2 100/3 200/10 200/20 300/7");
}

}  // namespace bench
