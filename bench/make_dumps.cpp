// Writes SIZE bytes (or a little more) of message text dumps to standard output:
// dump files one after another, each a short preamble, then "Msg #:" messages with
// heading lines, text, empty lines and SEEN-BY lines, in DOS text (CR LF).
#include "message_text.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_dumps SIZE > dumps.txt\n");
        return 2;
    }
    const std::uint64_t size = bench::parse_size(argv[1]);
    bench::Random random(0xD0D0);
    bench::Output out;
    while (out.written() < size) {
        out.line("Area: FIDO.BBS_CARNIVAL");
        out.line("(dump made by a reader program)");
        out.line("");
        const unsigned messages = 20 + random.below(40);
        for (unsigned n = 1; n <= messages; ++n) {
            char heading[64];
            std::snprintf(heading, sizeof heading, "Msg #: %u of %u", n, messages);
            out.line(heading);
            out.line("Date: " + bench::date_text(random));
            out.line(std::string("From: ") + random.pick(bench::names));
            out.line(std::string("  To: ") + random.pick(bench::names));
            out.line(std::string("Subj: ") + random.pick(bench::subjects) + (random.one_in(4) ? "   " : ""));
            out.line("");
            bench::write_body(out, random);
            out.line("");
        }
    }
}
